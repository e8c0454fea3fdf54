// The close-out as a keyboard and screen reader user meets it on a small
// window: each page of the next action said with where the form stands, the
// focus on a control the user can see, and every new step (after the plan's
// reveal, the bridge line, the summary) opened on its own first control,
// never on the Done button of the bar.

#include "closeout_world.h"
#include "support/keyboard_reach.h"
#include "support/manual_animations.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_store.h"
#include "features/summary/summary_store.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <map>

namespace qm::test {
namespace {

using Step = SummaryScreen::Step;

// What each text page takes to pass its rule.
const std::map<ActionField, QString> kTexts{
    {ActionField::experiment, QStringLiteral("Score 200 leads by hand and compare")},
    {ActionField::owner, QStringLiteral("Nok")},
    {ActionField::metric, QStringLiteral("80% of leads answered within a day")},
    {ActionField::preMortem, QStringLiteral("Sales stop reading the scores after a week")},
    {ActionField::exampleIo, QStringLiteral("Input: a lead form -> Output: a high score with a reason")},
    {ActionField::aiRole, QStringLiteral("Read new leads -> score -> tell sales")},
};

class CloseOutKeyboardTest : public ::testing::Test {
protected:
    CloseOutKeyboardTest()
    {
        // As the app's root view does.
        KeyboardSupport::install();
        FocusRing::setKeyboardInUse(true);
    }
    ~CloseOutKeyboardTest() override { FocusRing::setKeyboardInUse(false); }

    void openOnDecision()
    {
        w.seedSession(std::nullopt, QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์"));
        w.open();
        w.resize(QSize(800, 600));
        w.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
        CloseOutWorld::settle();
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    static std::string describe(const QWidget* widget)
    {
        for (const QWidget* up = widget; up; up = up->parentWidget()) {
            if (!up->objectName().isEmpty())
                return up->objectName().toStdString() + " (" + widget->metaObject()->className() + ")";
        }
        return widget ? widget->metaObject()->className() : "nothing";
    }
    // Whether the focus is on the view of the key or inside it.
    static bool focusIn(const QString& key)
    {
        for (const QWidget* up = focus(); up; up = up->parentWidget()) {
            if (up->objectName() == key)
                return true;
        }
        return false;
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(focus() ? focus() : w.window(), k);
        CloseOutWorld::settle();
    }
    // The focused control lies inside the part of the page's scroll area
    // that is shown.
    static ::testing::AssertionResult inView(const QWidget* control)
    {
        for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
            const auto* area = qobject_cast<const QScrollArea*>(up);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
                continue;
            const QRect shown(area->viewport()->mapTo(control->window(), QPoint()), area->viewport()->size());
            const QRect at(control->mapTo(control->window(), QPoint()), control->size());
            if (!shown.contains(at))
                return ::testing::AssertionFailure()
                       << describe(control) << " at y " << at.top() << ".." << at.bottom() << ", shown "
                       << shown.top() << ".." << shown.bottom();
        }
        return ::testing::AssertionSuccess();
    }
    // After a step change the focus is on a control of the new step that
    // the user can see.
    void expectFocusOnStep(const QString& stepKey, const QString& control)
    {
        ASSERT_TRUE(qm::test::runUntil([&] { return focusIn(control); }))
            << "on " << stepKey.toStdString() << " the focus is on " << describe(focus());
        EXPECT_TRUE(focusIn(stepKey));
        EXPECT_FALSE(KeyboardSupport::isChrome(focus()));
        EXPECT_TRUE(inView(focus()));
    }

    CloseOutWorld w;
};

TEST_F(CloseOutKeyboardTest, eachActionPageIsSaidWithItsPlaceAndTheFocusedControlIsInView)
{
    openOnDecision();
    ASSERT_TRUE(w.waitFor(QStringLiteral("decision_test")));
    w.find(QStringLiteral("decision_test"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::nextAction; }));
    CloseOutFlow& flow = w.screen()->flow();
    const int total = int(w.screen()->state().buildPages.size()) + 1;
    ASSERT_GE(total, 3);
    for (int page = 1; page <= total; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(qm::test::runUntil([&] { return w.screen()->state().page == page - 1 && focus(); }));
        CloseOutWorld::settle();
        auto* progress = w.find<KitText>(QStringLiteral("action_progress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->text(), QStringLiteral("%1/%2").arg(page).arg(total));
        // The place and the page's first words: its question.
        const QString said = Accessibility::lastAnnouncement(w.window());
        EXPECT_TRUE(said.startsWith(QStringLiteral("%1/%2. ").arg(page).arg(total))) << said.toStdString();
        EXPECT_GT(said.size(), QStringLiteral("%1/%2. ").arg(page).arg(total).size()) << said.toStdString();
        ASSERT_NE(focus(), nullptr);
        EXPECT_FALSE(KeyboardSupport::isChrome(focus())) << describe(focus());
        EXPECT_TRUE(inView(focus()));
        if (page == total)
            break;
        // Each page answered just enough to go on.
        const ActionField field = w.screen()->state().buildPages[page - 1];
        if (field == ActionField::confidence)
            flow.setConfidence(70);
        else if (field == ActionField::basis)
            flow.setBasis(QStringLiteral("fact"));
        else if (field == ActionField::dueDate)
            flow.setPickedDue(QDate(2025, 3, 14));
        else
            flow.setText(field, kTexts.at(field));
        CloseOutWorld::settle();
        // On to the page's next button and press it, as Tab would.
        for (int i = 0; i < 30 && !focusIn(QStringLiteral("action_next")); ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(QStringLiteral("action_next"))) << describe(focus());
        EXPECT_TRUE(inView(focus()));
        key(Qt::Key_Return);
        ASSERT_FALSE(w.screen()->state().actionError) << w.screen()->state().actionError->toStdString();
    }
    // The review page's save, reached by Tab, is shown when it has the focus.
    for (int i = 0; i < 40 && !focusIn(QStringLiteral("action_next")); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focusIn(QStringLiteral("action_next")));
    EXPECT_TRUE(inView(focus()));
}

TEST_F(CloseOutKeyboardTest, theRevealTheBridgeAndTheSummaryOpenOnTheirOwnFirstControl)
{
    // A TEST action complete but for its confidence: one page, then the review.
    NextAction::Fields f;
    f.experiment = QStringLiteral("Score 200 leads by hand and compare");
    f.owner = QStringLiteral("Nok");
    f.dueDate = qm::Instant::local(2025, 3, 14);
    f.metric = QStringLiteral("Reply time under 1 day for 80% of leads");
    f.preMortem = QStringLiteral("The sales team ignores the score after one week");
    f.exampleIo = QStringLiteral("Input: lead form from ACME → Output: score High with a reason");
    f.basis = QStringLiteral("fact");
    f.aiRole = QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์");
    w.seedSession(std::nullopt, QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์"));
    qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, NextAction(f), w.clock()));
    w.open();
    w.resize(QSize(800, 600));
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    CloseOutWorld::settle();

    w.find(QStringLiteral("decision_test"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(w.waitFor(QStringLiteral("confidence_slider")));
    expectFocusOnStep(QStringLiteral("action_stepper"), QStringLiteral("confidence_slider"));
    // Untouched it shows "—" and reads as not set; moved, it reads its value.
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(focus());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(w.find<KitText>(QStringLiteral("confidence_value"))->text(), QStringLiteral("—"));
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("HOW SURE ARE YOU THIS WILL WORK?"));
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("not set"));
    key(Qt::Key_Right);
    EXPECT_EQ(w.find<KitText>(QStringLiteral("confidence_value"))->text(), QStringLiteral("60%"));
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("60%"));
    for (int i = 0; i < 30 && !focusIn(QStringLiteral("action_next")); ++i)
        key(Qt::Key_Tab);
    key(Qt::Key_Return);
    ASSERT_TRUE(w.waitFor(QStringLiteral("action_review")));
    for (int i = 0; i < 40 && !focusIn(QStringLiteral("action_next")); ++i)
        key(Qt::Key_Tab);
    // The reveal's time stands still until it is skipped.
    std::optional<ManualAnimations> animations(std::in_place);
    key(Qt::Key_Return);
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::plan; }));
    ASSERT_TRUE(w.waitFor(QStringLiteral("plan_reveal")));
    ASSERT_TRUE(qm::test::runUntil([] { return focusIn(QStringLiteral("plan_reveal")); })) << describe(focus());
    key(Qt::Key_Space);
    animations.reset();
    ASSERT_FALSE(w.shows(QStringLiteral("plan_reveal")));
    expectFocusOnStep(QStringLiteral("plan_step"), QStringLiteral("plan_step"));

    for (int i = 0; i < 60 && !focusIn(QStringLiteral("plan_continue")); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focusIn(QStringLiteral("plan_continue")));
    key(Qt::Key_Return);
    ASSERT_TRUE(w.waitFor(QStringLiteral("bridge_step")));
    expectFocusOnStep(QStringLiteral("bridge_step"), QStringLiteral("bridge_field"));

    QTest::keyClicks(focus(), QStringLiteral("Use it for the household budget"));
    for (int i = 0; i < 30 && !focusIn(QStringLiteral("bridge_save")); ++i)
        key(Qt::Key_Tab);
    key(Qt::Key_Return);
    ASSERT_TRUE(w.waitFor(QStringLiteral("summary_step")));
    ASSERT_TRUE(w.shows(QStringLiteral("prompt_input_gate")));
    // It opens at its top, on its headline, not on the field mid-page.
    expectFocusOnStep(QStringLiteral("summary_step"), QStringLiteral("summary_headline"));
    for (QScrollArea* area : w.find(QStringLiteral("summary_step"))->findChildren<QScrollArea*>())
        EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    key(Qt::Key_Tab);
    EXPECT_TRUE(focusIn(QStringLiteral("prompt_input_field"))) << describe(focus());

    // Tab reads the prompt's card where it stands: before COPY and EXPORT.
    QStringList order;
    for (int i = 0; i < 40 && !focusIn(QStringLiteral("summary_ideas")); ++i) {
        key(Qt::Key_Tab);
        if (focus() && !focus()->objectName().isEmpty())
            order << focus()->objectName();
    }
    const auto at = [&order](const char* k) { return order.indexOf(QString::fromLatin1(k)); };
    ASSERT_GE(at("prompt_input_save"), 0) << order.join(u' ').toStdString();
    EXPECT_LT(at("prompt_input_save"), at("summary_copy")) << order.join(u' ').toStdString();
    EXPECT_LT(at("summary_copy"), at("summary_export")) << order.join(u' ').toStdString();
    EXPECT_LT(at("summary_export"), at("summary_ideas")) << order.join(u' ').toStdString();
}

// At the largest text scale on a small window, Tab still reaches every
// control of each step and shows it, and nothing is left in a scroll area
// that the keyboard cannot scroll.
TEST(CloseOutLargeText, everyStepKeepsEachControlReachable)
{
    const auto killed = [] {
        NextAction::Fields f;
        f.reason = QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว ทีมขายใช้สเปรดชีตอยู่และไม่มีใครบ่นอีกเลย");
        f.killedBy = QStringLiteral("__none__");
        return NextAction(f);
    };
    struct Case {
        const char* name;
        std::optional<Decision> decision;
        bool action; // a complete next action stored
        bool bridge; // a bridge line stored
        bool draft;  // an open close draft
        const char* step;
        const char* control; // a control the walk must meet
    };
    const std::vector<Case> cases{
        {"decision", std::nullopt, false, false, false, "decision_step", "decision_kill"},
        {"next action", Decision::park, false, false, true, "action_stepper", "action_back"},
        {"bridge", Decision::kill, true, false, true, "bridge_step", "bridge_save"},
        {"summary", Decision::kill, true, true, true, "summary_step", "summary_ideas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseOutWorld w;
        w.seedSession(c.decision, QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์ เพราะไม่มีใครเห็นคิวของลีดที่รออยู่"));
        if (c.action)
            qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, killed(), w.clock()));
        if (c.bridge)
            qm::test::await(saveSessionBridge(w.sessions(), DeckId::prove, CloseOutWorld::kSession,
                                              QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"), w.clock()));
        if (c.draft)
            qm::test::await(saveCloseDraft(w.sessions(), CloseOutWorld::kSession,
                                           CloseDraft(c.action ? killed() : NextAction(), QString(), true), w.clock()));
        w.open();
        LargeText large(w.window());
        w.resize(QSize(800, 600));
        w.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
        ASSERT_TRUE(w.waitFor(QString::fromLatin1(c.step)));
        CloseOutWorld::settle();
        const TabWalk walk = walkTabs(w.window());
        EXPECT_TRUE(std::any_of(walk.stops.begin(), walk.stops.end(),
                                [&c](const QString& stop) { return stop.startsWith(QString::fromLatin1(c.control)); }))
            << walk.stops.join(QStringLiteral(" > ")).toStdString();
        EXPECT_TRUE(walk.outOfView.isEmpty()) << walk.outOfView.join(u',').toStdString();
        EXPECT_TRUE(walk.unreachable.isEmpty()) << walk.unreachable.join(u',').toStdString();
    }
}

} // namespace
} // namespace qm::test
