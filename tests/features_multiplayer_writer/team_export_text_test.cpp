// The team's blocks of the summary export as a Markdown reader sees them
// when every text in them is one hostile text: the members' words stay
// inside the items the blocks give them.

#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/flows/team_record_markdown.h"
#include "features/multiplayer/model/team_close_model.h"

#include "qm/commonmark_outline.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm {
namespace team_export_text_test {

using test::commonMarkOutline;
using test::hostileMarkdownTexts;
using test::HostileText;

// One bullet as the outline prints it: an item with a single paragraph. A text that broke out into
// a heading, another item or a second paragraph would add lines and spoil the comparison. The
// newline at the end is cut from the last expected item with chopped(1), as the outline ends
// without one.
QString item(const QString& text)
{
    return QStringLiteral("  item\n    paragraph: ") + text + u'\n';
}

QString labelled(const QString& label, const QString& text)
{
    // The colon belongs inside the strong marks; the member's text starts after them, so markup in
    // it cannot be taken for part of the label.
    return item(QStringLiteral("⟦strong⟧") + label + QStringLiteral(":⟦/strong⟧ ") + text);
}

// The hostile texts, then the ordinary sentences, which read as written.
std::vector<HostileText> readerTexts()
{
    std::vector<HostileText> texts = hostileMarkdownTexts();
    for (const QString& text : test::ordinaryMarkdownTexts())
        texts.push_back({text, text});
    return texts;
}

QString brokenAt(QString read)
{
    // For places where a line break survives inside the item: the outline shows it as a sign, so
    // "a\nb" is expected as "a⏎b".
    return read.replace(u'\n', u'⏎');
}

QString oneLine(QString read)
{
    // For names, which the record puts on one line: "a\nb" is expected as "a b".
    return read.replace(u'\n', u' ');
}

TEST(TeamExportText, theTeamCloseKeepsEachAnswerInItsLine)
{
    for (const HostileText& h : readerTexts()) {
        SCOPED_TRACE(h.text.toStdString());
        NextAction::Fields plan;
        // One text fills nine fields although the expected outline has fewer lines than that. A
        // field that a PARK should not print would therefore add a line and fail the test.
        plan.experiment = plan.owner = plan.metric = plan.notes = plan.preMortem = plan.exampleIo = plan.reason =
            plan.parkCounter = plan.aiRole = h.text;
        // The basis follows "70% · " on its line.
        plan.basis = h.text.trimmed();
        plan.confidence = 70;
        const TeamCloseDraft draft({NextAction(plan), qm::Instant::local(2031, 3, 5), QStringLiteral("pim")});
        const QString broken = brokenAt(h.read);
        // A PARK has no prompt draft.
        EXPECT_EQ(commonMarkOutline(teamCloseMarkdown(Opportunity(), Decision::park, draft)),
                  QStringLiteral("heading 2: Team close\nlist bullet\n") + labelled(QStringLiteral("AI does"), broken)
                      + labelled(QStringLiteral("Example (input → accepted output)"), broken)
                      + labelled(QStringLiteral("Pre-mortem"), broken)
                      + labelled(QStringLiteral("Confidence"), QStringLiteral("70% · ") + broken)
                      + labelled(QStringLiteral("Reopen when"), broken)
                      + labelled(QStringLiteral("Strongest reason it should not come back"), broken)
                      + labelled(QStringLiteral("Look again on"), QStringLiteral("2031-03-05")).chopped(1));
    }
}

TEST(TeamExportText, thePromptDraftIsOneCodeBlockWhateverItHolds)
{
    // The problem holds lines of three and four backticks. In CommonMark a fence is closed by a
    // run at least as long as the one that opened it, so a backtick fence around this prompt needs
    // five or more.
    const Opportunity opportunity({
        .problem = QStringLiteral("เซลส์ตอบลีดใหม่ช้าเกินไปจนลูกค้าหันไปหาคู่แข่ง <b>ทุกวัน</b>\n```\n# not a heading\n````"),
        .aiRole = QStringLiteral("อ่านอีเมล → จัดอันดับ → แจ้งเตือน"),
        .data = QStringLiteral("อีเมลลีดย้อนหลังหกเดือนพร้อมผลการขาย"),
        .successMetric = QStringLiteral("ลีด HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%"),
        .risk = QStringLiteral("จัดอันดับผิดแล้วลีดใหญ่ถูกปล่อยทิ้งไว้หลายวัน"),
    });
    NextAction::Fields plan;
    // The pre-mortem is the one answer given, so the list is expected to have a single item; empty
    // answers leave no line.
    plan.preMortem = QStringLiteral("ทีมขายไม่เชื่อคะแนน");
    const TeamCloseDraft draft({NextAction(plan), std::nullopt, std::nullopt});
    const std::optional<QString> prompt = teamPromptDraft(opportunity, Decision::test, draft);
    ASSERT_TRUE(prompt);
    // Makes sure the backtick lines reach the prompt unchanged. Were they dropped or altered on
    // the way, the outline check below would pass without testing the fence.
    ASSERT_TRUE(prompt->contains(QStringLiteral("\n```\n# not a heading\n````")));
    // The whole prompt has to come back as one code block. The last ⏎ is the newline that ends a
    // code block's content.
    EXPECT_EQ(commonMarkOutline(teamCloseMarkdown(opportunity, Decision::test, draft)),
              QStringLiteral("heading 2: Team close\nlist bullet\n")
                  + labelled(QStringLiteral("Pre-mortem"), QStringLiteral("ทีมขายไม่เชื่อคะแนน"))
                  + QStringLiteral("heading 2: Prompt draft\ncode_block: ") + brokenAt(*prompt) + u'⏎');
}

TEST(TeamExportText, theTeamRecordKeepsNamesAndNotesInTheirItems)
{
    for (const HostileText& h : readerTexts()) {
        SCOPED_TRACE(h.text.toStdString());
        TeamGameView view;
        view.myUserId = QStringLiteral("pim");
        TeamPlayer pim;
        pim.userId = QStringLiteral("pim");
        pim.name = h.text;
        view.players = {pim};
        view.roles = TeamRoleMap{{TeamRole::owner, QStringLiteral("pim")}};
        // Just BUILD has a count. The three other decisions are still listed, each with 0.
        view.finalCounts = {{QStringLiteral("build"), 1}};
        view.finalLeaders = {QStringLiteral("build")};
        // The three notes share id, author and body, so what tells them apart in the output is
        // their kind, and the target for the objection.
        const auto note = [&h](TeamNoteKind kind, std::optional<QString> targetId = std::nullopt) {
            return TeamNote({.id = QStringLiteral("n"), .kind = kind, .userId = QStringLiteral("pim"), .body = h.text,
                             .targetId = std::move(targetId)});
        };
        view.minority = {note(TeamNoteKind::minority)};
        // The target is hostile too. It matches no known name and is printed between the brackets
        // as it stands, on one line like a name.
        view.objections = {note(TeamNoteKind::objection, h.text)};
        view.dissents = {note(TeamNoteKind::dissent)};
        // The same text is expected in two readings: joined into one line where it is a name or a
        // target, and with its breaks kept where it is the body of a note.
        const QString name = oneLine(h.read);
        const QString broken = brokenAt(h.read);

        // The sections come in a fixed order, not the one in which the view was filled: dissents,
        // then objections, then the minority note under the devil's advocate.
        EXPECT_EQ(commonMarkOutline(teamRecordMarkdown(view)),
                  QStringLiteral("heading 2: Roles\nlist bullet\n")
                      + item(TeamRoleX::label(TeamRole::owner) + QStringLiteral(": ") + name)
                      + QStringLiteral("heading 2: Final vote\nlist bullet\n") + item(QStringLiteral("BUILD: 1"))
                      + item(QStringLiteral("TEST: 0")) + item(QStringLiteral("PARK: 0")) + item(QStringLiteral("KILL: 0"))
                      + QStringLiteral("heading 2: Dissent recorded\nlist bullet\n")
                      + item(name + QStringLiteral(": ") + broken)
                      + QStringLiteral("heading 2: Objections to the close\nlist bullet\n")
                      + item(name + QStringLiteral(" (") + name + QStringLiteral("): ") + broken)
                      + QStringLiteral("heading 2: Devil's advocate\nlist bullet\n")
                      + item(name + QStringLiteral(": ") + broken).chopped(1));
    }
}

// An ordinary sentence as a name and a note comes out character for
// character, escaped together or alone.
TEST(TeamExportText, anOrdinarySentenceComesOutAsTyped)
{
    for (const QString& text : test::ordinaryMarkdownTexts()) {
        SCOPED_TRACE(text.toStdString());
        TeamGameView view;
        view.myUserId = QStringLiteral("pim");
        TeamPlayer pim;
        pim.userId = QStringLiteral("pim");
        pim.name = text;
        view.players = {pim};
        view.dissents = {TeamNote({.id = QStringLiteral("n"), .kind = TeamNoteKind::dissent,
                                   .userId = QStringLiteral("pim"), .body = text})};
        // Compares the Markdown source and not its outline, because an outline reads an escaped
        // character and a plain one alike and would hide a needless backslash. The dissents are
        // the last section here, so the text must end the export.
        EXPECT_TRUE(teamRecordMarkdown(view).endsWith(QStringLiteral("- ") + text + QStringLiteral(": ") + text));
        NextAction::Fields plan;
        plan.preMortem = text;
        const TeamCloseDraft draft({NextAction(plan), std::nullopt, std::nullopt});
        // The newline after the text shows that nothing was added behind it on its line.
        EXPECT_TRUE(teamCloseMarkdown(Opportunity(), Decision::park, draft)
                        .contains(QStringLiteral("- **Pre-mortem:** ") + text + u'\n'));
    }
}

} // namespace team_export_text_test
} // namespace qm
