/*
 * Checks the Markdown that growthMarkdown, buildCanvasMarkdown and buildOpportunityMarkdown
 * produce, in two ways. Exact comparisons pin headings, order, blank lines and the footer, for a
 * filled fixture and for empty input. Outline comparisons parse the export as CommonMark after
 * putting difficult user text into the fields, and check that the text stays in its place instead
 * of turning into structure. Fixed wording appears in the exact strings and again in the outline
 * helpers, so a changed label may have to be changed in both.
 */
#include "features/summary/markdown_export.h"

#include "features/closeout/next_action_record.h"
#include "features/summary/canvas_block.h"
#include "features/summary/growth_plan_record.h"

#include "summary_fixture.h"

#include "qm/commonmark_outline.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::canvas;
using qm::test::insight;

namespace markdown_export_test {

// A fixed current moment keeps the exports repeatable. Its year matters for due dates: with 2025
// here, 14 March 2025 is printed as `14 Mar`, while 2 January 2026 in a later test is printed as
// `2 Jan 2026`.
const qm::Instant now = qm::Instant::local(2025, 3, 10, 12, 0);

// A decided TEST session of three cards.
struct Fixture {
    // Members are initialised in the order they are declared, and the insights at the end are
    // built from `action` and `plan`, so those two must stay above them. The three card ids give
    // the `3 cards` of the session line, and the time gives its `7 Mar 2025, 09:05`.
    SoloSession session = test::session(QStringLiteral("s1"), qm::Instant::local(2025, 3, 7, 9, 5), SoloMode::guidedSprint,
                                        SessionStatus::completed,
                                        {QStringLiteral("see_01"), QStringLiteral("think_12"), QStringLiteral("build_05")},
                                        QStringLiteral("ลูกค้ารอตอบนานเกินไป"));
    // The problem text has a space on each side, and the expected titles and sections show it
    // trimmed. `mvp` is not set, so the session export has no section for it.
    Opportunity opportunity = canvas({
        .problem = QStringLiteral(" ลูกค้ารอตอบนานเกินไป "),
        .user = QStringLiteral("ทีมขาย"),
        .currentWorkflow = QStringLiteral("ไล่อ่านอีเมลทีละฉบับ"),
        .solution = QStringLiteral("จัดคิวอีเมลตามความด่วน"),
        .aiRole = QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"),
        .humanRole = QStringLiteral("หัวหน้าทีมตรวจก่อนส่ง"),
        .data = QStringLiteral("อีเมลลูกค้าใน Gmail"),
        .value = QStringLiteral("ตอบเร็วขึ้น ลูกค้าไม่หนี"),
        .risk = QStringLiteral("ส่งคำตอบผิดคน"),
        .decision = Decision::test,
    });
    // The canvas export spreads these values out: the metric has its own block, the pre-mortem
    // goes under the risk, and the experiment, owner, due date and confidence form the last list.
    // `exampleIo` and `basis` are filled in but appear in neither expected export.
    NextAction action = NextAction({
        .experiment = QStringLiteral("ลองจัดคิว 20 อีเมล"),
        .owner = QStringLiteral("คุณ"),
        .dueDate = qm::Instant::local(2025, 3, 14),
        .metric = QStringLiteral("ตอบภายใน 4 ชั่วโมง"),
        .preMortem = QStringLiteral("ทีมไม่เชื่ออันดับ"),
        .exampleIo = QStringLiteral("อีเมลร้องเรียนเรื่องบิล → HIGH, ตอบวันนี้"),
        .confidence = 65,
        .basis = QStringLiteral("assumption"),
    });
    // The arguments are the user's own line, the fetched suggestions and the pinned ones. Text
    // from the second argument must not show up in growthSection. A `true` at the end of a
    // suggestion is what brings the italic note that marks it as coming from AI.
    GrowthPlan plan = GrowthPlan(
        QStringLiteral(" ใช้กับทีมบริการด้วย "),
        {GrowthSuggestion(GrowthHorizon::self, QStringLiteral("ไม่ได้ปักหมุด"), false)},
        {GrowthSuggestion(GrowthHorizon::team, QStringLiteral("ชวนทีมบริการลองหนึ่งสัปดาห์"), true),
         GrowthSuggestion(GrowthHorizon::product, QStringLiteral("คุยกับลูกค้า 5 ราย"), false)});
    // Five insights go in and two come out as notes: the blank think_12 text is dropped, and the
    // next-action and growth-plan records are not notes. The growth-plan record still matters,
    // because buildOpportunityMarkdown takes no plan argument and gets its growth section from
    // here.
    QList<Insight> insights{
        insight(QStringLiteral("i_s1_see_01"), QStringLiteral("s1"), QStringLiteral("see_01"),
                QStringLiteral(" ลูกค้าโทรตามซ้ำ 3 ครั้ง "), now),
        insight(QStringLiteral("i_s1_think_12"), QStringLiteral("s1"), QStringLiteral("think_12"), QStringLiteral("  "),
                now),
        nextActionInsight(QStringLiteral("s1"), action, now),
        growthPlanInsight(QStringLiteral("s1"), plan, now),
        insight(QStringLiteral("i_s1_build_05"), QStringLiteral("s1"), QStringLiteral("build_05"),
                QStringLiteral("หัวหน้าดูก่อนส่ง"), now),
    };
};

// Both whole-export tests append this just before the footer. It ends in a blank line, so the
// footer's `---` can follow without a separator of its own.
const QString growthSection = QStringLiteral(
    "## ต่อยอดได้อะไรบ้าง\n"
    "\n"
    "- **ของฉัน:** ใช้กับทีมบริการด้วย\n"
    "- **ขยายให้ทีม / องค์กร:** ชวนทีมบริการลองหนึ่งสัปดาห์ _(ข้อเสนอจาก AI)_\n"
    "- **ทำเป็นผลิตภัณฑ์ / ธุรกิจ:** คุยกับลูกค้า 5 ราย\n"
    "\n");

// One line, one fetched suggestion and two pins go in, and three bullets come out. Each pin is
// labelled by its horizon, and only the team pin, built with `true`, carries the AI note.
TEST(GrowthMarkdown, listsTheLineAndThePinsOnly)
{
    EXPECT_EQ(growthMarkdown(Fixture().plan), growthSection);
}

TEST(GrowthMarkdown, fetchedSuggestionsWithoutPinsExportOnlyTheLine)
{
    const Fixture f;
    // Passing the fixture's pins and suggestions together as the second argument makes all three
    // unpinned, so the line is the only bullet left.
    const GrowthPlan plan(QStringLiteral("ใช้กับทีมบริการด้วย"), f.plan.pinned() + f.plan.suggestions(), {});
    EXPECT_EQ(growthMarkdown(plan), QStringLiteral("## ต่อยอดได้อะไรบ้าง\n\n- **ของฉัน:** ใช้กับทีมบริการด้วย\n\n"));
    // With neither a line nor a pin the result is an empty string. The heading goes too, so an
    // export never shows an empty growth section.
    EXPECT_EQ(growthMarkdown(GrowthPlan({}, f.plan.suggestions(), {})), QString());
    EXPECT_EQ(growthMarkdown(GrowthPlan()), QString());
}

// Each block is a heading, a blank line and its text. Two blocks gain a bullet: the solution under
// the AI role and the pre-mortem under the risk. The metric is taken from the action, not from the
// opportunity.
TEST(CanvasMarkdown, exportsTheWholeCanvas)
{
    const Fixture f;
    EXPECT_EQ(buildCanvasMarkdown(f.action, f.plan, f.opportunity, now),
              QStringLiteral("# AI Opportunity Canvas — ลูกค้ารอตอบนานเกินไป\n"
                             "\n"
                             "## โจทย์\n"
                             "\n"
                             "ลูกค้ารอตอบนานเกินไป\n"
                             "\n"
                             "## ผู้ใช้\n"
                             "\n"
                             "ทีมขาย\n"
                             "\n"
                             "## ขั้นตอนเดิม / ต้นทุน\n"
                             "\n"
                             "ไล่อ่านอีเมลทีละฉบับ\n"
                             "\n"
                             "## AI ทำอะไร\n"
                             "\n"
                             "อ่าน → จัดอันดับ → แจ้งเตือน\n"
                             "\n"
                             "- ทางแก้: จัดคิวอีเมลตามความด่วน\n"
                             "\n"
                             "## คนทำอะไร\n"
                             "\n"
                             "หัวหน้าทีมตรวจก่อนส่ง\n"
                             "\n"
                             "## ข้อมูล\n"
                             "\n"
                             "อีเมลลูกค้าใน Gmail\n"
                             "\n"
                             "## คุณค่า\n"
                             "\n"
                             "ตอบเร็วขึ้น ลูกค้าไม่หนี\n"
                             "\n"
                             "## ตัวชี้วัด\n"
                             "\n"
                             "ตอบภายใน 4 ชั่วโมง\n"
                             "\n"
                             "## ความเสี่ยง\n"
                             "\n"
                             "ส่งคำตอบผิดคน\n"
                             "\n"
                             "- Pre-mortem: ทีมไม่เชื่ออันดับ\n"
                             "\n"
                             "## ทดลองต่อไป\n"
                             "\n"
                             "- **การทดลอง:** ลองจัดคิว 20 อีเมล\n"
                             "- **คนรับผิดชอบ:** คุณ\n"
                             "- **ครบกำหนด:** 14 Mar\n"
                             "- **ความมั่นใจ:** 65%\n"
                             "\n")
                  + growthSection + QStringLiteral("---\n_Made with QUILLMERE_\n"));
}

// With nothing filled in, the title loses its dash and problem text, the nine blocks show a
// question as a hint instead of disappearing, and the four bullets of the last section show a
// dash. The growth section does disappear, so the footer comes right after that list.
TEST(CanvasMarkdown, emptyCanvasShowsHintsAndDashes)
{
    EXPECT_EQ(buildCanvasMarkdown(NextAction(), GrowthPlan(), canvas({}), now),
              QStringLiteral("# AI Opportunity Canvas\n"
                             "\n"
                             "## โจทย์\n\n_(ยังว่าง) ปัญหาที่อยากแก้คืออะไร ในหนึ่งประโยค?_\n\n"
                             "## ผู้ใช้\n\n_(ยังว่าง) ใครเจอปัญหานี้บ่อยที่สุด?_\n\n"
                             "## ขั้นตอนเดิม / ต้นทุน\n\n_(ยังว่าง) ตอนนี้งานนี้ทำกันยังไง และเสียเวลาหรือเงินไปเท่าไหร่?_\n\n"
                             "## AI ทำอะไร\n\n_(ยังว่าง) AI ทำอะไร — เขียนเป็นคำกริยา เช่น อ่าน → สรุป → เตือน_\n\n"
                             "## คนทำอะไร\n\n_(ยังว่าง) คนยังต้องตรวจ ตัดสินใจ หรือแก้ตรงไหน?_\n\n"
                             "## ข้อมูล\n\n_(ยังว่าง) AI ต้องเห็นข้อมูลอะไรถึงจะทำงานได้?_\n\n"
                             "## คุณค่า\n\n_(ยังว่าง) ถ้าได้ผล ใครได้อะไร และคุ้มแค่ไหน?_\n\n"
                             "## ตัวชี้วัด\n\n_(ยังว่าง) ตัวเลขไหนบอกว่ามันได้ผล?_\n\n"
                             "## ความเสี่ยง\n\n_(ยังว่าง) ถ้าพลาด อะไรจะพัง และใครเจ็บ?_\n\n"
                             "## ทดลองต่อไป\n"
                             "\n"
                             "- **การทดลอง:** —\n"
                             "- **คนรับผิดชอบ:** —\n"
                             "- **ครบกำหนด:** —\n"
                             "- **ความมั่นใจ:** —\n"
                             "\n"
                             "---\n"
                             "_Made with QUILLMERE_\n"));
}

// An extra bullet counts as content, so the block shows no hint. The searched string runs from the
// risk heading over the bullet to the next heading, and a hint left in between would break the
// match.
TEST(CanvasMarkdown, aBlockWithOnlyAnExtraLineShowsIt)
{
    const QString md = buildCanvasMarkdown(NextAction({.preMortem = QStringLiteral("x")}), GrowthPlan(), canvas({}), now);
    EXPECT_TRUE(md.contains(QStringLiteral("## ความเสี่ยง\n\n- Pre-mortem: x\n\n## ทดลองต่อไป")));
}

// The session gives the italic line below the title, and the insights give both the notes and the
// growth section. The action's pre-mortem and confidence are not in its list, and its empty notes
// leave no bullet behind.
TEST(OpportunityMarkdown, exportsTheWholeSession)
{
    const Fixture f;
    EXPECT_EQ(buildOpportunityMarkdown(f.action, f.opportunity, now, {.insights = f.insights, .session = f.session}),
              QStringLiteral("# AI OPPORTUNITY — ลูกค้ารอตอบนานเกินไป\n"
                             "\n"
                             "_7 Mar 2025, 09:05 · 3 cards_\n"
                             "\n"
                             "## PROBLEM\n\nลูกค้ารอตอบนานเกินไป\n\n"
                             "## USER\n\nทีมขาย\n\n"
                             "## CURRENT WORKFLOW\n\nไล่อ่านอีเมลทีละฉบับ\n\n"
                             "## SOLUTION\n\nจัดคิวอีเมลตามความด่วน\n\n"
                             "## AI ROLE\n\nอ่าน → จัดอันดับ → แจ้งเตือน\n\n"
                             "## HUMAN ROLE\n\nหัวหน้าทีมตรวจก่อนส่ง\n\n"
                             "## DATA\n\nอีเมลลูกค้าใน Gmail\n\n"
                             "## VALUE\n\nตอบเร็วขึ้น ลูกค้าไม่หนี\n\n"
                             "## RISK\n\nส่งคำตอบผิดคน\n\n"
                             "## DECISION\n"
                             "\n"
                             "**TEST**\n"
                             "\n"
                             "## NEXT ACTION\n"
                             "\n"
                             "- **Experiment:** ลองจัดคิว 20 อีเมล\n"
                             "- **Owner:** คุณ\n"
                             "- **Due:** 14 Mar\n"
                             "- **Metric:** ตอบภายใน 4 ชั่วโมง\n"
                             "\n"
                             "## WHAT I NOTICED\n"
                             "\n"
                             "- ลูกค้าโทรตามซ้ำ 3 ครั้ง\n"
                             "- หัวหน้าดูก่อนส่ง\n"
                             "\n")
                  + growthSection + QStringLiteral("---\n_Made with QUILLMERE_\n"));
}

// The last argument can be left out. Empty parts take no space in this export: the one filled
// field, trimmed to `one week`, is followed directly by the footer, with no decision or
// next-action heading in between.
TEST(OpportunityMarkdown, withoutInsightsOrSessionThereIsNoNotesGrowthOrSessionLine)
{
    const QString md = buildOpportunityMarkdown(NextAction(), canvas({.mvp = QStringLiteral(" one week ")}), now);
    EXPECT_EQ(md, QStringLiteral("# AI OPPORTUNITY\n\n## 7-DAY MVP\n\none week\n\n---\n_Made with QUILLMERE_\n"));
}

// The count is a number before the fixed word `cards`, so one card gives `1 cards`. Unlike a due
// date, the session date keeps its year even when that is the year of `now`, as `7 Mar 2025` in
// the fixture's export shows.
TEST(OpportunityMarkdown, oneCardStillReadsCards)
{
    const SoloSession one =
        test::session(QStringLiteral("s1"), qm::Instant::local(2024, 12, 31, 23, 5), SoloMode::guidedSprint,
                      SessionStatus::completed, {QStringLiteral("see_01")});
    EXPECT_TRUE(buildOpportunityMarkdown(NextAction(), canvas({}), now, {.session = one})
                    .startsWith(QStringLiteral("# AI OPPORTUNITY\n\n_31 Dec 2024, 23:05 · 1 cards_\n\n---")));
}

// A pre-mortem makes the action non-empty, which brings the heading, but it is not one of the
// listed fields, so no bullet follows. Hence the two blank lines: one after the heading and one
// that closes the empty list. The confidence of 50 is present in both cases, so the pre-mortem
// alone makes the difference.
TEST(OpportunityMarkdown, anActionWithOnlyAPreMortemStillHasItsHeading)
{
    const QString md =
        buildOpportunityMarkdown(NextAction({.preMortem = QStringLiteral("x"), .confidence = 50}), canvas({}), now);
    EXPECT_EQ(md, QStringLiteral("# AI OPPORTUNITY\n\n## NEXT ACTION\n\n\n---\n_Made with QUILLMERE_\n"));
    // An empty action (a confidence alone) has no heading.
    EXPECT_EQ(buildOpportunityMarkdown(NextAction({.confidence = 50}), canvas({}), now),
              QStringLiteral("# AI OPPORTUNITY\n\n---\n_Made with QUILLMERE_\n"));
}

TEST(OpportunityMarkdown, theNextActionListsItsFiveFieldsInOrderAndNothingElse)
{
    // The fields outside the list are filled as well, so if one of them leaked into the export the
    // exact comparison would fail.
    const NextAction action({.experiment = QStringLiteral("ลอง 20 อีเมล"),
                             .owner = QStringLiteral("Nok"),
                             .dueDate = qm::Instant::local(2026, 1, 2),
                             .metric = QStringLiteral("ตอบภายใน 4 ชั่วโมง"),
                             .notes = QStringLiteral("เริ่มทีมเหนือ\nแล้วค่อยขยาย"),
                             .preMortem = QStringLiteral("not listed"),
                             .exampleIo = QStringLiteral("not listed"),
                             .confidence = 60,
                             .basis = QStringLiteral("fact"),
                             .reason = QStringLiteral("not listed"),
                             .parkCounter = QStringLiteral("not listed"),
                             .aiRole = QStringLiteral("not listed")});
    // The second line of the notes is indented by two spaces, the width of `- `, which lines it up
    // with the text of its bullet.
    EXPECT_EQ(buildOpportunityMarkdown(action, canvas({}), now),
              QStringLiteral("# AI OPPORTUNITY\n\n## NEXT ACTION\n\n"
                             "- **Experiment:** ลอง 20 อีเมล\n"
                             "- **Owner:** Nok\n"
                             "- **Due:** 2 Jan 2026\n"
                             "- **Metric:** ตอบภายใน 4 ชั่วโมง\n"
                             "- **Notes:** เริ่มทีมเหนือ\n  แล้วค่อยขยาย\n"
                             "\n---\n_Made with QUILLMERE_\n"));
}

// Every text of the user's set to one hostile text, as a reader of the
// export sees it.
struct HostileSession {
    // The order in the body matters: `action` and `plan` must have their text before `insights` is
    // built from them. The decision, the due date and the confidence are the same for every text,
    // so the tests can expect fixed values for them.
    explicit HostileSession(const QString& text)
    {
        // The keys come from canvasFields() itself, so a field added there is filled here too.
        // withField hands back the changed opportunity, so its result has to be assigned.
        for (const CanvasField& field : canvas({}).canvasFields())
            opportunity = opportunity.withField(field.key, text);
        action = NextAction({
            .experiment = text,
            .owner = text,
            .dueDate = qm::Instant::local(2025, 3, 14),
            .metric = text,
            .notes = text,
            .preMortem = text,
            .confidence = 65,
        });
        // A line, no fetched suggestions and one AI pin for the team give exactly the two bullets
        // that growthOutline expects.
        plan = GrowthPlan(text, {}, {GrowthSuggestion(GrowthHorizon::team, text, true)});
        // The two card insights have the same text, and both are expected in the export: equal
        // notes are not merged.
        insights = {
            insight(QStringLiteral("i_s1_see_01"), QStringLiteral("s1"), QStringLiteral("see_01"), text, now),
            nextActionInsight(QStringLiteral("s1"), action, now),
            growthPlanInsight(QStringLiteral("s1"), plan, now),
            insight(QStringLiteral("i_s1_build_05"), QStringLiteral("s1"), QStringLiteral("build_05"), text, now),
        };
    }

    Opportunity opportunity = canvas({.decision = Decision::test});
    NextAction action;
    GrowthPlan plan;
    QList<Insight> insights;
};

// One list item in the notation of commonMarkOutline, with the item indented by two spaces and its
// paragraph by four. Inline markup in the text must already be written with ⟦ and ⟧.
QString item(const QString& text)
{
    return QStringLiteral("  item\n    paragraph: ") + text + u'\n';
}

// The colon belongs inside the strong marks because the exports write `**Label:** text`. `Due` and
// `14 Mar` give `⟦strong⟧Due:⟦/strong⟧ 14 Mar`.
QString labelled(const QString& label, const QString& text)
{
    return item(QStringLiteral("⟦strong⟧") + label + QStringLiteral(":⟦/strong⟧ ") + text);
}

// Describes the plan of HostileSession, so it must change together with that plan. The caller
// passes the text with its line breaks already written as ⏎, because the growth section keeps
// breaks in both exports.
QString growthOutline(const QString& broken)
{
    return QStringLiteral("heading 2: ต่อยอดได้อะไรบ้าง\nlist bullet\n") + labelled(QStringLiteral("ของฉัน"), broken)
        + labelled(growthHorizonLabel(GrowthHorizon::team), broken + QStringLiteral(" ⟦emph⟧(ข้อเสนอจาก AI)⟦/emph⟧"));
}

// There is no newline after the last paragraph of an outline, so this has to be the last piece
// added to an expected one.
const QString footerOutline = QStringLiteral("thematic_break\nparagraph: ⟦emph⟧Made with QUILLMERE⟦/emph⟧");

// The hostile texts, then the ordinary sentences, which read as written.
std::vector<test::HostileText> readerTexts()
{
    // A pair holds the text as typed and the text a reader should see once the Markdown is parsed.
    std::vector<test::HostileText> texts = test::hostileMarkdownTexts();
    for (const QString& text : test::ordinaryMarkdownTexts())
        texts.push_back({text, text});
    return texts;
}

// The export is parsed before it is compared, so a text that managed to open a heading, a list or
// a quote would show up as extra outline lines. Comparing raw Markdown would pin the escapes
// instead of their effect.
TEST(CanvasMarkdown, aHostileTextKeepsToItsBlockOnOneLine)
{
    for (const test::HostileText& h : readerTexts()) {
        SCOPED_TRACE(h.text.toStdString());
        const HostileSession s(h.text);
        // A risk of its own, so that the pre-mortem gets its line.
        const Opportunity canvas = s.opportunity.withField(u"risk", QStringLiteral("ส่งผิดคน"));
        // `replace` changes the string it is called on, so it works on a copy of the const
        // `h.read`. The canvas flattens a text to one line: `a`, a newline and `b` are expected as
        // `a b`.
        const QString line = QString(h.read).replace(u'\n', u' ');
        QString expected = QStringLiteral("heading 1: AI Opportunity Canvas — ") + line + u'\n';
        // Order and labels come from canvasBlocks, so this test checks where the texts land. The
        // literal labels are pinned by exportsTheWholeCanvas.
        for (const CanvasBlockContent& block : canvasBlocks(canvas, s.action)) {
            expected += QStringLiteral("heading 2: ") + canvasBlockLabel(block.block()) + QStringLiteral("\nparagraph: ")
                + (block.block() == CanvasBlock::risk ? QStringLiteral("ส่งผิดคน") : line) + u'\n';
            // The solution is expected even though its text equals the AI role, while the
            // pre-mortem needs a risk that differs from it.
            if (block.block() == CanvasBlock::aiRole)
                expected += QStringLiteral("list bullet\n") + item(QStringLiteral("ทางแก้: ") + line);
            if (block.block() == CanvasBlock::risk)
                expected += QStringLiteral("list bullet\n") + item(QStringLiteral("Pre-mortem: ") + line);
        }
        // The growth section is the one part of the canvas that keeps a user's line breaks, so it
        // gets its own copy of the text, with ⏎ where `line` has a space.
        expected += QStringLiteral("heading 2: ทดลองต่อไป\nlist bullet\n") + labelled(QStringLiteral("การทดลอง"), line)
            + labelled(QStringLiteral("คนรับผิดชอบ"), line) + labelled(QStringLiteral("ครบกำหนด"), QStringLiteral("14 Mar"))
            + labelled(QStringLiteral("ความมั่นใจ"), QStringLiteral("65%"))
            + growthOutline(QString(h.read).replace(u'\n', u'⏎')) + footerOutline;
        EXPECT_EQ(test::commonMarkOutline(buildCanvasMarkdown(s.action, s.plan, canvas, now)), expected);
    }
}

// Only the title is flattened to one line here. Fields, bullets and notes keep their line breaks,
// expected as ⏎. The session comes from the ordinary fixture, so its italic line is the same for
// every text.
TEST(OpportunityMarkdown, aHostileTextKeepsToItsPlace)
{
    const Fixture f;
    for (const test::HostileText& h : readerTexts()) {
        SCOPED_TRACE(h.text.toStdString());
        const HostileSession s(h.text);
        const QString broken = QString(h.read).replace(u'\n', u'⏎');
        QString expected = QStringLiteral("heading 1: AI OPPORTUNITY — ") + QString(h.read).replace(u'\n', u' ')
            + QStringLiteral("\nparagraph: ⟦emph⟧7 Mar 2025, 09:05 · 3 cards⟦/emph⟧\n");
        // HostileSession fills each field that canvasFields() lists, so no section is skipped as
        // empty.
        for (const CanvasField& field : s.opportunity.canvasFields())
            expected += QStringLiteral("heading 2: ") + field.label + QStringLiteral("\nparagraph: ") + broken + u'\n';
        // The pre-mortem and the confidence are set as well, but this list ends with the notes.
        expected += QStringLiteral("heading 2: DECISION\nparagraph: ⟦strong⟧TEST⟦/strong⟧\n"
                                   "heading 2: NEXT ACTION\nlist bullet\n")
            + labelled(QStringLiteral("Experiment"), broken) + labelled(QStringLiteral("Owner"), broken)
            + labelled(QStringLiteral("Due"), QStringLiteral("14 Mar")) + labelled(QStringLiteral("Metric"), broken)
            + labelled(QStringLiteral("Notes"), broken) + QStringLiteral("heading 2: WHAT I NOTICED\nlist bullet\n")
            + item(broken) + item(broken) + growthOutline(broken) + footerOutline;
        EXPECT_EQ(test::commonMarkOutline(buildOpportunityMarkdown(
                      s.action, s.opportunity, now, {.insights = s.insights, .session = f.session})),
                  expected);
    }
}

// An ordinary sentence is carried character for character into every place
// an export gives it: no escape is added.
TEST(MarkdownExports, anOrdinarySentenceComesOutAsTyped)
{
    // An escape such as `\*` vanishes when Markdown is parsed, so the outline tests cannot notice
    // a needless one. Searching the raw export can.
    const Fixture f;
    for (const QString& text : test::ordinaryMarkdownTexts()) {
        SCOPED_TRACE(text.toStdString());
        const HostileSession s(text);
        const QString canvas = buildCanvasMarkdown(s.action, s.plan, s.opportunity, now);
        const QString session =
            buildOpportunityMarkdown(s.action, s.opportunity, now, {.insights = s.insights, .session = f.session});
        // The newline added to each entry demands that the text ends its line. The entries stand
        // for the title, a block, an extra bullet, an action bullet and the growth line.
        for (const QString& line : {QStringLiteral("# AI Opportunity Canvas — ") + text, QStringLiteral("## โจทย์\n\n") + text,
                                    QStringLiteral("- ทางแก้: ") + text, QStringLiteral("- **การทดลอง:** ") + text,
                                    QStringLiteral("- **ของฉัน:** ") + text})
            EXPECT_TRUE(canvas.contains(line + u'\n')) << line.toStdString();
        // The last entry, a plain `- ` and the text, can only match a note, since the other
        // bullets start with a bold label.
        for (const QString& line : {QStringLiteral("# AI OPPORTUNITY — ") + text, QStringLiteral("## PROBLEM\n\n") + text,
                                    QStringLiteral("- **Notes:** ") + text, QStringLiteral("- ") + text})
            EXPECT_TRUE(session.contains(line + u'\n')) << line.toStdString();
    }
}

} // namespace markdown_export_test
