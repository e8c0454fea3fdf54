// The group norm views that need no server: the roles strip, the timer
// notice, the devil's-advocate section and composer, the team record on
// screen and as Markdown, and the snippet of a quoted idea.

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/widgets/dissent_composer.h"
#include "features/multiplayer/widgets/dissent_section.h"
#include "features/multiplayer/widgets/group_norms_common.h"
#include "features/multiplayer/flows/team_record_markdown.h"
#include "features/multiplayer/widgets/team_record_section.h"
#include "features/multiplayer/widgets/team_roles_strip.h"
#include "features/multiplayer/widgets/team_timer_notice.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

TeamPlayer player(const QString& id, const QString& name)
{
    TeamPlayer p;
    p.userId = id;
    p.name = name;
    p.isConnected = true;
    return p;
}

// Without a target, an objection is written as one to the close: "Player (close): no".
TeamNote note(const QString& id, TeamNoteKind kind, const QString& userId, const QString& body,
              std::optional<QString> targetId = std::nullopt)
{
    return TeamNote({.id = id, .kind = kind, .userId = userId, .body = body, .targetId = std::move(targetId)});
}

// The session id matches the one in team(), and the answer is already revealed, as the ideas
// quoted by the dissent section are.
TeamAnswer answer(const QString& id, const QString& userId, const QString& content)
{
    return TeamAnswer({.id = id, .sessionId = QStringLiteral("s1"), .sessionCardId = QStringLiteral("c1"),
                       .userId = userId, .content = content, .isRevealed = true});
}

// Hana, Pim and Kit, seen by Pim.
TeamGameView team()
{
    // Fields not set here keep their defaults, so a test fills in just the part it is about. The
    // order of ids matters little, but myUserId does: the dissent tests make Pim the dissenter to
    // get the composer, and switch this id to Kit to see the same round from outside.
    TeamGameView view;
    view.sessionId = QStringLiteral("s1");
    view.myUserId = QStringLiteral("pim");
    view.players = {player(QStringLiteral("hana"), QStringLiteral("Hana")), player(QStringLiteral("pim"), QStringLiteral("Pim")),
                    player(QStringLiteral("kit"), QStringLiteral("Kit"))};
    return view;
}

// Searches the whole tree below the root, hidden labels included, so the list tells what was built
// and not what a user could see at that moment.
QStringList texts(const QWidget& root)
{
    QStringList out;
    for (const KitText* text : root.findChildren<KitText*>())
        out << text->text();
    return out;
}

// The limit includes the dots: 80 units pass whole, while 81 become 77 units and three dots, 80
// again. A cut that kept 80 and then added the dots would fail the second check.
TEST(Snippet, cutsAt80CodeUnits)
{
    const QString eighty = QString(80, u'x');
    EXPECT_EQ(snippet(eighty), eighty);
    EXPECT_EQ(snippet(QString(81, u'y')), QString(77, u'y') + QStringLiteral("..."));
    // Blanks at the ends go, and a line break inside turns into one space, so a quoted idea stays
    // on one line.
    EXPECT_EQ(snippet(QStringLiteral("  two\nlines  ")), QStringLiteral("two lines"));
    // The length is counted after trimming.
    EXPECT_EQ(snippet(QStringLiteral("   ") + eighty + QStringLiteral("\n")), eighty);
    // QString compares null and empty as equal, so this accepts either.
    EXPECT_EQ(snippet(QString()), QString());
}

// Players alone make no section. The result must be wholly empty, without a stray heading, so that
// a caller can test for emptiness to know there is nothing to record.
TEST(TeamRecordMarkdown, nothingToRecordIsEmpty)
{
    EXPECT_EQ(teamRecordMarkdown(team()), QString());
}

// The counts name two decisions, yet all four lines are printed, with 0 for those nobody chose.
// The lines keep the order BUILD, TEST, PARK, KILL whatever the order of counts or leaders. Two
// leaders, here at 2 votes each, add the closing line about the tie.
TEST(TeamRecordMarkdown, aTiedFinalVoteAlone)
{
    TeamGameView view = team();
    view.finalCounts = {{QStringLiteral("park"), 2}, {QStringLiteral("test"), 2}};
    view.finalLeaders = {QStringLiteral("test"), QStringLiteral("park")};
    EXPECT_EQ(teamRecordMarkdown(view), QStringLiteral("## Final vote\n- BUILD: 0\n- TEST: 2\n- PARK: 2\n- KILL: 0\n"
                                                       "- (tie — the team did not settle it)"));
}

// One view with every section filled, compared as a whole string, so order, blank lines between
// sections and the missing blank line at the end are all pinned down.
TEST(TeamRecordMarkdown, everySectionInOrderWithTheMembersMarkupEscaped)
{
    TeamGameView view = team();
    // The timekeeper is listed first here but the owner is printed first: the order comes from the
    // roles, not from the initialiser.
    view.roles = TeamRoleMap{{TeamRole::timekeeper, QStringLiteral("kit")}, {TeamRole::owner, QStringLiteral("hana")}};
    view.finalCounts = {{QStringLiteral("build"), 2}, {QStringLiteral("kill"), 1}};
    // A single leader, so no tie line follows the counts, unlike in the test above.
    view.finalLeaders = {QStringLiteral("build")};
    // The asterisks would make the word italic in Markdown, so each gets a backslash; the doubled
    // backslashes below are C++ escapes for one. The # in the dissent further down is left alone,
    // since in the middle of a line it starts no heading.
    view.minority = {note(QStringLiteral("m1"), TeamNoteKind::minority, QStringLiteral("kit"), QStringLiteral("*too* soon"))};
    // The two objections cover both fallbacks. The first has a target, printed as it is in
    // brackets. The second has none, which prints "close", and its user id is not among the
    // players, as for a member who has left, which prints "Player".
    view.objections = {note(QStringLiteral("o1"), TeamNoteKind::objection, QStringLiteral("pim"), QStringLiteral("metric?"),
                            QStringLiteral("successMetric")),
                       note(QStringLiteral("o2"), TeamNoteKind::objection, QStringLiteral("gone"), QStringLiteral("no"))};
    view.dissents = {note(QStringLiteral("d1"), TeamNoteKind::dissent, QStringLiteral("pim"), QStringLiteral("It breaks if # rises"))};
    EXPECT_EQ(teamRecordMarkdown(view),
              QStringLiteral("## Roles\n- เจ้าของเรื่อง (Owner): Hana\n- คนคุมเวลา (Timekeeper): Kit\n\n"
                             "## Final vote\n- BUILD: 2\n- TEST: 0\n- PARK: 0\n- KILL: 1\n\n"
                             "## Dissent recorded\n- Kit: \\*too\\* soon\n\n"
                             "## Objections to the close\n- Pim (successMetric): metric?\n- Player (close): no\n\n"
                             "## Devil's advocate\n- Pim: It breaks if # rises"));
}

TEST(TeamRolesStrip, heldRolesOwnerFirst)
{
    // Upper-casing the id makes the callback visible: "HANA" on a chip can come only from nameFor,
    // not from the raw id "hana".
    const auto nameFor = [](const QString& id) { return id.toUpper(); };
    TeamRolesStrip strip(TeamRoleMap{{TeamRole::timekeeper, QStringLiteral("kit")}, {TeamRole::owner, QStringLiteral("hana")}},
                         nameFor);
    const QList<Pill*> chips = strip.findChildren<Pill*>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("เจ้าของเรื่อง: HANA"));
    EXPECT_EQ(chips[1]->text(), QStringLiteral("คนคุมเวลา: KIT"));
    EXPECT_EQ(strip.objectName(), QStringLiteral("team_roles_strip"));

    // The strip needs a parent for this check. A top-level widget that was never shown counts as
    // hidden anyway, while a child does so only after it was hidden explicitly. The parent also
    // deletes the strip.
    QWidget parent;
    auto* empty = new TeamRolesStrip(TeamRoleMap(), nameFor, &parent);
    EXPECT_TRUE(empty->findChildren<Pill*>().isEmpty());
    EXPECT_TRUE(empty->isHidden());
}

// Each row gives one combination of inputs and the parts it must produce. The expired box and the
// time line exclude each other in these rows, and with neither of them the notice hides itself.
TEST(TeamTimerNotice, showsExpiredBeforeTimeAndTheTimeByPause)
{
    struct Case {
        const char* why;
        std::optional<std::chrono::milliseconds> remaining;
        bool expired;
        bool host;
        bool paused;
        std::optional<QString> keeper;
        bool expiredBox;
        QString line;  // the time line's text; "" when none
        QStringList mustShow;
        QString spoken = {}; // the time line's label; "" when none
    };
    // The time is whole minutes and seconds with the fraction dropped: 75 s is 1 min and 15 s, so
    // "1:15", and 75.9 s gives "1:15" as well, not "1:16". In the second row 42 s are still left,
    // but the expired flag wins and no time line is built. The host reads a different sentence
    // from the others, since the host decides what happens next.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, false, false, false, std::nullopt, false, {}, {}},
        {"expired wins over 0:42", 42s, true, false, false, std::nullopt, true, {},
         {QStringLiteral("หมดเวลาแนะนำแล้ว"),
          QStringLiteral("ไม่มีอะไรถูกล็อก เขียนต่อให้จบแล้วส่งได้ — โฮสต์จะเป็นคนเปิดคำตอบ")}},
        {"expired for the host, with a timekeeper", std::nullopt, true, true, false, QStringLiteral("Kit"), true, {},
         {QStringLiteral("ไม่มีอะไรถูกล็อก คนที่ยังเขียนอยู่ส่งต่อได้ — คุณเลือกเองว่าจะเพิ่มเวลาหรือเปิดคำตอบ"),
          QStringLiteral("คนคุมเวลา: Kit")}},
        {"running 75 s", 75s, false, false, false, std::nullopt, false, QStringLiteral("เวลาแนะนำ 1:15"), {},
         QStringLiteral("Suggested time remaining 1:15")},
        {"paused 75 s", 75'900ms, false, true, true, std::nullopt, false, QStringLiteral("1:15 · พักเวลา"), {},
         QStringLiteral("Suggested time remaining 1:15, paused")},
    };
    for (const Case& c : cases) {
        QWidget parent;  // a view that hides itself is hidden in its parent
        TeamTimerNotice& notice = *new TeamTimerNotice(c.remaining, c.expired, c.host, c.paused, c.keeper, &parent);
        // Comparing presence with the flag checks both directions: the box must be there when
        // expired and must be missing otherwise.
        EXPECT_EQ(notice.findChild<QWidget*>(QStringLiteral("team_timer_expired")) != nullptr, c.expiredBox) << c.why;
        const auto* line = notice.findChild<KitText*>(QStringLiteral("team_timer_text"));
        // A missing line reads as an empty string, so a row with no text also passes when the
        // label was never built. The spoken label below is read the same way.
        EXPECT_EQ(line ? line->text() : QString(), c.line) << c.why;
        const auto* spoken = notice.findChild<QWidget*>(QStringLiteral("team_timer_line"));
        EXPECT_EQ(spoken ? spoken->accessibleName() : QString(), c.spoken) << c.why;
        for (const QString& text : c.mustShow)
            EXPECT_TRUE(texts(notice).contains(text)) << c.why << " " << text.toStdString();
        // Rows with a keeper name the expected text in mustShow; this covers the opposite, that no
        // empty keeper line is left behind.
        if (!c.keeper)
            EXPECT_EQ(notice.findChild<QWidget*>(QStringLiteral("team_timer_keeper")), nullptr) << c.why;
        // Hidden exactly when there is neither a box nor a time line, as in the first row; an
        // empty notice would otherwise keep its place in a layout.
        EXPECT_EQ(notice.isHidden(), !c.expiredBox && c.line.isEmpty()) << c.why;
    }
}

// Records the counter-arguments sent; fails a send when told to.
class RecordingActions final : public TeamGameActions {
public:
    // The actions that report an outcome answer with done() at once and never suspend, so a
    // section can be given a complete set of actions without a server or an event loop.
    QCoro::Task<TeamActionOutcome> advancePhase(SessionPhase) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> nextCard() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> redrawCard() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> lockAnswers() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> revealAnswers() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> forceOpenVoting() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<> togglePause() override { co_return; }
    QCoro::Task<TeamActionOutcome> addTime(std::chrono::seconds) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> muteReactions(bool) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> removePlayer(QString) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> endSession() override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> submitAnswer(QString) override { co_return TeamActionOutcome::done(); }
    void draftAnswer(QString) override {}
    QCoro::Task<TeamActionOutcome> voteInsight(QString) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> voteFinal(Decision) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> react(QString, RevealReaction) override { co_return TeamActionOutcome::done(); }
    // The text is taken by value, which keeps it in the coroutine's frame; a reference could
    // outlive the caller's string.
    QCoro::Task<TeamActionOutcome> postDissent(QString text) override
    {
        dissents << text;
        co_return TeamActionOutcome::done();
    }
    QCoro::Task<TeamActionOutcome> postMinorityReason(QString) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<TeamActionOutcome> pinInsight(QString) override { co_return TeamActionOutcome::done(); }
    QCoro::Task<> reload() override { co_return; }
    QStringList dissents;
};

// Walks one round through its states: no dissenter, the dissenter writing, another member waiting,
// and the posted note. What is built depends on dissenterId against myUserId, and on whether a
// dissent has arrived.
TEST(DissentSection, composerForTheDevilsAdvocateWaitingForOthersCardForAll)
{
    auto actions = std::make_shared<RecordingActions>();
    TeamGameView view = team();
    view.revealedAnswers = {answer(QStringLiteral("a1"), QStringLiteral("hana"), QStringLiteral("Pair new hires"))};
    // The id points into revealedAnswers above. The section shows that answer's content in quotes,
    // not the id, so both must be set for the idea line to appear.
    view.leadingIdeaId = QStringLiteral("a1");

    // Given a parent because a section that was never shown would count as hidden without having
    // hidden itself.
    QWidget parent;
    auto* none = new DissentSection(view, actions, &parent);
    EXPECT_TRUE(none->isHidden());

    // This is the viewer's own id from team(), so the section offers the composer.
    view.dissenterId = QStringLiteral("pim");
    DissentSection mine(view, actions);
    ASSERT_NE(mine.composer(), nullptr);
    EXPECT_EQ(mine.findChild<KitText*>(QStringLiteral("dissent_leading_idea"))->text(),
              QStringLiteral("ไอเดียที่นำอยู่: \"Pair new hires\""));

    // A copy, so that view stays Pim's: it is changed again below and handed to the section Pim
    // already has.
    TeamGameView others = view;
    others.myUserId = QStringLiteral("kit");
    DissentSection waiting(others, actions);
    EXPECT_EQ(waiting.composer(), nullptr);
    EXPECT_EQ(waiting.findChild<KitText*>(QStringLiteral("dissent_waiting_text"))->text(),
              QStringLiteral("ผู้ค้าน (Devil's advocate) รอบนี้: Pim — กำลังเขียนข้อค้านไอเดียที่นำอยู่"));

    // The note arrives: the devil's advocate sees the card too.
    view.dissent = note(QStringLiteral("d1"), TeamNoteKind::dissent, QStringLiteral("pim"), QStringLiteral("Mentors burn out"),
                        QStringLiteral("a1"));
    // The section is updated in place rather than built anew. The posted note outranks the
    // viewer's role, so the composer goes although Pim is still the dissenter.
    mine.setView(view);
    EXPECT_EQ(mine.composer(), nullptr);
    // A fatal check, as the labels of the card are dereferenced right after it.
    ASSERT_NE(mine.findChild<QWidget*>(QStringLiteral("dissent_card")), nullptr);
    EXPECT_EQ(mine.findChild<KitText*>(QStringLiteral("dissent_card_author"))->text(),
              QStringLiteral("ผู้ค้าน (Devil's advocate) · Pim"));
    EXPECT_EQ(mine.findChild<KitText*>(QStringLiteral("dissent_card_target"))->text(),
              QStringLiteral("ค้านไอเดีย: \"Pair new hires\""));
    EXPECT_EQ(mine.findChild<KitText*>(QStringLiteral("dissent_card_body"))->text(), QStringLiteral("Mentors burn out"));
}

// New views arrive whenever anything in the session changes, for instance when another member
// submits. Rebuilding the composer each time would throw away a half-written text, so it must stay
// the same object while the viewer is still the one to write.
TEST(DissentSection, aNewViewKeepsTheComposerAndItsText)
{
    auto actions = std::make_shared<RecordingActions>();
    TeamGameView view = team();
    view.dissenterId = QStringLiteral("pim");
    DissentSection section(view, actions);
    DissentComposer* composer = section.composer();
    ASSERT_NE(composer, nullptr);
    composer->findChild<GrowingTextField*>(QStringLiteral("dissent_field"))->setText(QStringLiteral("Half written"));
    // A change that does not concern the dissent, standing for any unrelated update.
    view.submittedCount = 3;
    section.setView(view);
    // The pointer is compared as well as the text: a new composer filled with the old text would
    // still lose focus and cursor.
    EXPECT_EQ(section.composer(), composer);
    EXPECT_EQ(composer->text(), QStringLiteral("Half written"));
}

TEST(DissentComposer, sendsTheTrimmedTextOnlyWhenThereIsOne)
{
    QStringList sent;
    // The callback writes to sent by reference, so sent is declared first and is destroyed after
    // the composer.
    DissentComposer composer(std::nullopt, QString(), [&sent](QString text) -> QCoro::Task<> {
        sent << text;
        co_return;
    });
    auto* field = composer.findChild<GrowingTextField*>(QStringLiteral("dissent_field"));
    auto* submit = composer.findChild<BusyButton*>(QStringLiteral("dissent_submit"));
    // With no idea given, the label is not built at all, rather than left empty.
    EXPECT_EQ(composer.findChild<KitText*>(QStringLiteral("dissent_leading_idea")), nullptr);
    EXPECT_FALSE(submit->isEnabled());
    // Blanks alone count as no text, so the button follows the trimmed text and not the length of
    // the field.
    field->setText(QStringLiteral("    "));
    EXPECT_FALSE(submit->isEnabled());
    field->setText(QStringLiteral("  It fails when mentors leave \n"));
    EXPECT_TRUE(submit->isEnabled());
    submit->click();
    // Lets work queued by the click finish before the result is read.
    QApplication::processEvents();
    // Comparing the whole list also shows that one click sends once. The blanks and the line break
    // at the ends are removed from what is sent, not from the field.
    EXPECT_EQ(sent, QStringList{QStringLiteral("It fails when mentors leave")});
    // The text stays until the note replaces the composer.
    EXPECT_EQ(field->text(), QStringLiteral("  It fails when mentors leave \n"));
    // The composer does not remove itself after a success; it becomes ready again and waits for
    // its owner to replace it.
    EXPECT_FALSE(composer.isSending());
    EXPECT_TRUE(submit->isEnabled());
}

TEST(DissentComposer, aFailedSendReenablesTheButtonAndPassesTheFailureOn)
{
    // The co_return is never reached but makes the lambda a coroutine. The exception is then kept
    // in the task and rises at the co_await; in a plain function it would be thrown by the call
    // itself. The text passed in here fills the field, so there is something to send without
    // typing.
    DissentComposer composer(std::nullopt, QStringLiteral("Weak spot"),
                             [](QString) -> QCoro::Task<> { throw std::runtime_error("server said no"); co_return; });
    bool failed = false;
    // A test body cannot use co_await, so a small coroutine awaits the send and catches the
    // failure. The composer and the flag are parameters, not captures, because the lambda object
    // is a temporary and its captures would be gone if the coroutine resumed later.
    [](DissentComposer& c, bool& failed) -> QCoro::Task<> {
        try {
            co_await c.send();
        } catch (const std::runtime_error&) {
            failed = true;
        }
    }(composer, failed);
    QApplication::processEvents();
    EXPECT_TRUE(failed);
    // The busy state must end on the failure path too, or the button would stay disabled. The text
    // is kept, so the member can try again.
    EXPECT_FALSE(composer.isSending());
    EXPECT_TRUE(composer.findChild<BusyButton*>(QStringLiteral("dissent_submit"))->isEnabled());
    EXPECT_EQ(composer.text(), QStringLiteral("Weak spot"));
}

// The limit holds for text set by code, not just for typing. 501 characters here are 1503 code
// units, and the field keeps 1500 of them; a limit counted in code units would stop at 500, inside
// the 167th character. The counter uses the same count, so it reads 500 and not 1500.
TEST(DissentComposer, keepsAtMost500UserPerceivedCharacters)
{
    DissentComposer composer(std::nullopt, QString(), [](QString) -> QCoro::Task<> { co_return; });
    auto* field = composer.findChild<GrowingTextField*>(QStringLiteral("dissent_field"));
    // Each "กุ้" is one character of three code units.
    field->setText(QStringLiteral("กุ้").repeated(501));
    EXPECT_EQ(field->text(), QStringLiteral("กุ้").repeated(500));
    EXPECT_EQ(composer.findChild<KitText*>(QStringLiteral("dissent_counter"))->text(), QStringLiteral("500/500"));
}

TEST(TeamRecordSection, blocksOnlyWithContent)
{
    TeamGameView view = team();
    {
        // The view has players but nothing to record, so not even a heading is built.
        TeamRecordSection empty(view);
        EXPECT_TRUE(texts(empty).isEmpty());
    }
    view.roles = TeamRoleMap{{TeamRole::owner, QStringLiteral("hana")}};
    // The same tie of 2 to 2 as in the Markdown test, so two decisions lead and both are set in
    // bold.
    view.finalCounts = {{QStringLiteral("park"), 2}, {QStringLiteral("test"), 2}};
    view.finalLeaders = {QStringLiteral("test"), QStringLiteral("park")};
    view.objections = {note(QStringLiteral("o9"), TeamNoteKind::objection, QStringLiteral("kit"), QStringLiteral("too vague"))};
    view.dissents = {note(QStringLiteral("d1"), TeamNoteKind::dissent, QStringLiteral("pim"), QStringLiteral("Breaks at scale"),
                          QStringLiteral("a1"))};
    TeamRecordSection record(view);
    const QStringList shown = texts(record);
    EXPECT_TRUE(shown.contains(QStringLiteral("บทบาท (ROLES)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ผลโหวตสุดท้าย (FINAL VOTE)")));
    // No minority note was set, so its heading must be missing although the blocks around it are
    // there.
    EXPECT_FALSE(shown.contains(QStringLiteral("เสียงที่ไม่เห็นด้วย (DISSENT RECORDED)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ผู้ค้าน (DEVIL'S ADVOCATE)")));
    // The label's name ends in the note's id, which lets a test find one objection among several.
    // The note has no target, so "close" stands in the brackets.
    EXPECT_EQ(record.findChild<KitText*>(QStringLiteral("team_record_objection_o9"))->text(),
              QStringLiteral("Kit (close): \"too vague\""));
    // The winners in bold, the others not.
    EXPECT_EQ(record.findChild<KitText*>(QStringLiteral("team_record_tally_test"))->style().weight, 700);
    EXPECT_EQ(record.findChild<KitText*>(QStringLiteral("team_record_tally_park"))->style().weight, 700);
    // Nobody chose build or kill, yet both have a row, as in the Markdown; they show 0 and keep
    // the normal weight.
    EXPECT_NE(record.findChild<KitText*>(QStringLiteral("team_record_tally_build"))->style().weight, 700);
    EXPECT_EQ(record.findChild<KitText*>(QStringLiteral("team_record_tally_kill"))->text(), QStringLiteral("KILL 0"));
    // The record's devil's advocate cards carry no attacked idea line.
    EXPECT_EQ(record.findChild<KitText*>(QStringLiteral("dissent_card_target")), nullptr);
}

} // namespace
} // namespace qm::test
