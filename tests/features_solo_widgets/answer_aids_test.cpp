/*
 * Checks the small views that help a person answer a card: the basis chips and their summary, the
 * evidence nudge, the deck guidance with its sheet, the worked example and the one-insight note.
 * Each view is put in the fixture's window with show, then examined through its accessors, its
 * object name or the texts found inside it. Clicks are reported through callbacks that write to
 * local variables, and the guidance sheet is reached through the topmost OverlayRoute of the
 * window.
 */
#include "support/solo_widgets_fixture.h"

#include "core/theme/deck_style.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/section_views.h"
#include "core/widgets/view_finder.h"
#include "features/cards/basis_tag.h"
#include "features/cards/evidence_nudge.h"
#include "features/cards/worked_example_card.h"
#include "features/closeout/bridge_line.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/solo/widgets/answer_guidance_sheet.h"
#include "features/solo/widgets/basis_tag_summary.h"
#include "features/solo/widgets/one_insight_note.h"

#include "qm/testsupport.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace qm {
namespace {

class AnswerAidsTest : public test::KitFixture {
protected:
    // Every text drawn inside the view.
    static QStringList texts(QWidget* view)
    {
        QStringList out;
        // findChildren searches the whole subtree, so nested texts are included. Several tests
        // compare the result by position, which makes the order of the texts inside a view part of
        // what they check.
        for (KitText* text : view->findChildren<KitText*>())
            out << text->text();
        return out;
    }
};

TEST_F(AnswerAidsTest, basisTagStartsUnchosenAndReportsEveryChoiceNeverTheEmptyBasis)
{
    // Collects each reported basis in order, so a repeated or missing report shows up as well as a
    // wrong one.
    std::vector<QString> reported;
    auto* tag = show(new BasisTag(QString(), [&](const QString& basis) { reported.push_back(basis); }));
    ASSERT_EQ(ViewFinder::find(window(), QStringLiteral("basis_tag")), tag);
    auto* fact = ViewFinder::find<ChoiceChip>(window(), QStringLiteral("basis_fact"));
    auto* assumption = ViewFinder::find<ChoiceChip>(window(), QStringLiteral("basis_assumption"));
    ASSERT_TRUE(fact && assumption);
    EXPECT_TRUE(texts(tag).contains(QStringLiteral("คำตอบนี้คือ…")));
    EXPECT_EQ(fact->label(), QStringLiteral("ข้อเท็จจริง"));
    EXPECT_EQ(assumption->label(), QStringLiteral("สมมติฐาน"));
    EXPECT_FALSE(fact->isSelected());
    EXPECT_FALSE(assumption->isSelected());
    // With nothing chosen there is no note object at all, not merely an empty one.
    EXPECT_EQ(tag->principleNote(), nullptr);

    assumption->click();
    EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("assumption")}));
    EXPECT_TRUE(assumption->isSelected());
    // Must stop the test on failure, because the next line dereferences the note.
    ASSERT_NE(tag->principleNote(), nullptr);
    EXPECT_EQ(tag->principleNote()->text(), QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?"));

    // The selected chip again: the same value again, still selected.
    assumption->click();
    EXPECT_EQ(reported.back(), QStringLiteral("assumption"));
    EXPECT_TRUE(assumption->isSelected());

    fact->click();
    // The second click on the same chip counts as a report of its own, hence "assumption" twice
    // before "fact".
    EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("assumption"), QStringLiteral("assumption"),
                                              QStringLiteral("fact")}));
    EXPECT_TRUE(fact->isSelected());
    // The chips exclude each other: choosing one clears the other without a click on it.
    EXPECT_FALSE(assumption->isSelected());
    EXPECT_EQ(tag->principleNote()->text(),
              QStringLiteral("ข้อเท็จจริงคือสิ่งที่คุณเห็นเองหรือมีตัวเลข — ถ้ายังไม่เคยเห็น มันคือสมมติฐาน"));
}

TEST_F(AnswerAidsTest, basisTagWithAnUnknownValueSelectsNothingAndShowsNoNote)
{
    auto* tag = show(new BasisTag(QStringLiteral("maybe"), [](const QString&) {}));
    EXPECT_FALSE(tag->factChip()->isSelected());
    EXPECT_FALSE(tag->assumptionChip()->isSelected());
    EXPECT_EQ(tag->principleNote(), nullptr);
}

TEST_F(AnswerAidsTest, basisSummaryNamesTheBasisAndNotesOnlyAnAssumption)
{
    // The note flag says whether the summary should carry a principle note for that basis.
    struct Case {
        QString basis;
        QString label;
        bool note;
    };
    // Any value other than "assumption" is expected to read as a fact: "other" gets the fact label
    // and no note. BasisTag differs here, since an unknown value selects neither of its chips.
    const Case cases[] = {
        {QStringLiteral("fact"), QStringLiteral("ติดป้ายไว้: ข้อเท็จจริง"), false},
        {QStringLiteral("assumption"), QStringLiteral("ติดป้ายไว้: สมมติฐาน — จะถูกถามกลับตอนเช็คผล"), true},
        {QStringLiteral("other"), QStringLiteral("ติดป้ายไว้: ข้อเท็จจริง"), false},
    };
    for (const Case& c : cases) {
        auto* summary = show(new BasisTagSummary(c.basis));
        EXPECT_EQ(summary->objectName(), QStringLiteral("basis_summary"));
        EXPECT_EQ(summary->label(), c.label);
        // Compares presence in both directions, so an unwanted note fails as surely as a missing
        // one, and the text check below has a note to read.
        ASSERT_EQ(summary->principleNote() != nullptr, c.note) << c.basis.toStdString();
        if (c.note) {
            EXPECT_EQ(summary->principleNote()->text(), QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?"));
        }
        // Deleted in each round so that the window never holds two summaries with the same object
        // name.
        delete summary;
    }
}

TEST_F(AnswerAidsTest, nudgeShowsTheGapAndOffersSendAnywayThenReviseAtTheEndOfItsRow)
{
    int revised = 0;
    int sent = 0;
    // The gap carries no principle of its own; the sentence to show is handed to the nudge as a
    // separate argument.
    const EvidenceGap gap{QStringLiteral("\"หลาย\" คือเท่าไหร่?"), QStringLiteral("ยกตัวอย่างหนึ่งครั้ง"), std::nullopt};
    auto* nudge = show(new EvidenceNudge(gap, QStringLiteral("หลักการ"), [&] { ++revised; }, [&] { ++sent; }));
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("evidence_nudge")), nudge);
    // Only the first three texts are compared, in reading order: headline, follow-up, principle.
    // Texts that come after them are left open.
    EXPECT_EQ(texts(nudge).mid(0, 3), (QStringList{gap.headline, gap.followUp, QStringLiteral("หลักการ")}));
    KitButton* send = nudge->sendAnywayButton();
    KitButton* revise = nudge->reviseButton();
    EXPECT_EQ(send->label(), QStringLiteral("ส่งแบบนี้"));
    EXPECT_EQ(revise->label(), QStringLiteral("แก้คำตอบ"));
    // Both buttons are mapped into the nudge's coordinates, because positions relative to
    // different parents could not be compared.
    const QRect sendBox(send->mapTo(nudge, QPoint(0, 0)), send->size());
    const QRect reviseBox(revise->mapTo(nudge, QPoint(0, 0)), revise->size());
    EXPECT_LT(sendBox.right(), reviseBox.left());
    // Send is the left one of the two, so if it starts past the middle, the whole pair sits in the
    // right half.
    EXPECT_GT(sendBox.left(), nudge->width() / 2); // pushed to the end
    send->click();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(revised, 0);
    revise->click();
    EXPECT_EQ(revised, 1);
}

TEST_F(AnswerAidsTest, nudgePrincipleIsTheGapsOwnElseTheDecksSentence)
{
    EvidenceGap gap{QStringLiteral("h"), QStringLiteral("f"), QStringLiteral("own principle")};
    EXPECT_EQ(EvidenceNudge::principleFor(gap, DeckId::build), QStringLiteral("own principle"));
    // With its own principle removed, the same gap must fall back to the sentence of the deck
    // passed in.
    gap.principle.reset();
    EXPECT_EQ(EvidenceNudge::principleFor(gap, DeckId::build), deckPrinciple(DeckId::build));
}

TEST_F(AnswerAidsTest, everyDeckGivesTheGuidanceItsOwnTipAndPrincipleAndTheSheetItsOwnBlock)
{
    // For each deck, the first string is the tip shown in the guidance itself and the second is
    // the line in the sheet's deck block. The principle is not listed, as it is compared with
    // deckPrinciple.
    const std::map<DeckId, std::pair<QString, QString>> expected{
        {DeckId::see,
         {QStringLiteral("ตอบจากเหตุการณ์จริง — เกิดบ่อยแค่ไหน? กี่คน? กี่ชั่วโมง?"), QStringLiteral("ใช้เปิดปัญหา ไม่ใช่เปิด Solution")}},
        {DeckId::think,
         {QStringLiteral("ยังไม่ต้องเลือก ChatGPT, Copilot, Agent หรือ Vendor ใด ๆ"),
          QStringLiteral("เปลี่ยนจาก Tool Thinking เป็น Capability Thinking")}},
        {DeckId::imagine,
         {QStringLiteral("ไม่จำเป็นต้องทำ Idea ตามการ์ดจริง 100% การ์ดมีหน้าที่เปิดมุมคิด"),
          QStringLiteral("ใช้ Constraint เพื่อบังคับให้คิดออกจากวิธีเดิม")}},
        {DeckId::build,
         {QStringLiteral("อย่าออกแบบระบบใหญ่ ให้หา Version ที่ทดลองกับ User จริงได้เร็วที่สุด"),
          QStringLiteral("ทำให้ Idea มี User, Input, Output, Human Role, Workflow และ MVP")}},
        {DeckId::prove,
         {QStringLiteral("การสรุปว่า KILL ก็เป็นผลลัพธ์ที่ดี หากช่วยหยุดการลงทุนผิดทาง"),
          QStringLiteral("ทดสอบ Value, Adoption, Risk และเหตุผลที่ไม่ควรสร้าง")}},
    };
    for (const auto& [deck, lines] : expected) {
        // All decks run through the same assertions, so the trace is what names the failing one.
        SCOPED_TRACE(wireName(deck).toStdString());
        auto* guidance = show(new AnswerGuidance(deck));
        EXPECT_TRUE(texts(guidance).contains(lines.first));
        EXPECT_EQ(guidance->principleNote()->text(), deckPrinciple(deck));
        EXPECT_EQ(guidance->howToButton()->label(), QStringLiteral("วิธีตอบ"));
        EXPECT_EQ(guidance->howToButton()->accessibleName(), QStringLiteral("How to answer so it yields an insight"));

        guidance->howToButton()->click();
        OverlayRoute* route = OverlayRoute::topOf(window());
        ASSERT_NE(route, nullptr);
        auto* sheet = route->findChild<AnswerGuidanceSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->deck(), deck);
        const QStringList block = texts(sheet->deckBlock());
        // An exact comparison, so the block may hold nothing besides the deck label and its line.
        // A line from another deck would fail here.
        EXPECT_EQ(block, (QStringList{DeckStyle::of(deck).label, lines.second}));
        route->close();
        // The route may still be on top right after close, so the loop runs events until it is
        // gone. Otherwise the next round could pick up the sheet of the previous deck.
        ASSERT_TRUE(qm::test::runUntil([&] { return OverlayRoute::topOf(window()) == nullptr; }));
        delete guidance;
    }
}

TEST_F(AnswerAidsTest, guidanceSheetListsTheSixRulesAndStaysWithin80PercentOfASmallWindow)
{
    // The window is made small before the sheet opens, so that the height limit really applies.
    window()->resize(360, 480);
    auto* guidance = show(new AnswerGuidance(DeckId::see));
    guidance->openSheet();
    OverlayRoute* route = OverlayRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    // Lets pending layout work finish before the height and the scroll range are read below.
    QApplication::processEvents();
    auto* sheet = route->findChild<AnswerGuidanceSheet*>();
    ASSERT_NE(sheet, nullptr);
    const QStringList shown = texts(sheet);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{QStringLiteral("วิธีตอบการ์ดให้ได้ Insight"), QStringLiteral("ไม่ใช่แค่คำตอบสวย")}));
    // Looks for the rules anywhere in the sheet, so their order is not fixed here.
    for (const GuideRule& rule : guideRules()) {
        EXPECT_TRUE(shown.contains(rule.title));
        EXPECT_TRUE(shown.contains(rule.body));
    }
    EXPECT_EQ(guideRules()[0].body,
              QStringLiteral("แทน \"ลูกค้ารอนาน\" ให้ตอบ \"ลูกค้าอนุมัติเอกสารเฉลี่ย 2 วัน เพราะต้องส่งให้ 3 คนตรวจ\""));
    // 480 * 0.8 is 384, the tallest the sheet may be in this window.
    EXPECT_LE(sheet->height(), int(480 * 0.8));
    // A maximum above 0 means the content is taller than the viewport, so the limit did not simply
    // fit everything in.
    EXPECT_GT(sheet->verticalScrollBar()->maximum(), 0); // the rest scrolls
}

TEST_F(AnswerAidsTest, workedExampleShowsTheExampleAndWhyItWorks)
{
    // The third field is the reason alone; the card wraps it in a fixed lead-in and a closing
    // reminder, as the last expected text shows.
    const WorkedExample example{QStringLiteral("ทุกวันจันทร์ใช้ 3 ชั่วโมง"), QStringLiteral("Every Monday takes 3 hours"),
                                QStringLiteral("บอกว่าเกิดเมื่อไหร่")};
    auto* card = show(new WorkedExampleCard(example));
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("deck_worked_example")), card);
    // The whole list is compared, so an extra text or a swapped Thai and English answer fails.
    EXPECT_EQ(texts(card), (QStringList{QStringLiteral("ตัวอย่างคำตอบที่ดี \u00B7 A good answer"), example.answerTh,
                                         example.answerEn,
                                         QStringLiteral("ทำไมใช้ได้: บอกว่าเกิดเมื่อไหร่ — เทียบกับของคุณ อย่าลอก")}));
}

TEST_F(AnswerAidsTest, oneInsightNoteIsOneNodeReadWithItsTitle)
{
    auto* note = show(new OneInsightNote());
    // text() gives the body without the title, while the spoken name below joins title and body
    // with a full stop, so a screen reader gets both in one go.
    EXPECT_EQ(note->text(), QStringLiteral("ไม่ต้องตอบทุกมุม เลือก Insight ที่มีผลต่อโจทย์มากที่สุด"));
    EXPECT_EQ(test::spokenName(note),
              QStringLiteral("หนึ่งการ์ด หนึ่ง Insight. ไม่ต้องตอบทุกมุม เลือก Insight ที่มีผลต่อโจทย์มากที่สุด"));
}

} // namespace
} // namespace qm
