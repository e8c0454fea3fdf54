// The canvas screen at "/canvas/<id>" on a real store.
#include "support/records.h"
#include "support/screen_world.h"


#include "core/routing/app_navigation.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "features/canvas/screens/canvas_screen.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/canvas/widgets/canvas_field_tile.h"

#include <QAccessible>
#include <QTest>

namespace qm::test {
namespace {

// Drives the real screen through the router. A test seeds the store first and opens the screen
// afterwards, since loading a session without a canvas creates one from whatever the store holds
// then.
class CanvasScreenTest : public ::testing::Test {
protected:
    // Each case of a table on a session of its own: the canvas controller
    // keeps a session's canvas for the whole run.
    void next(const char* id) { kSession = QString::fromLatin1(id); }

    void seedSession(SessionStatus status)
    {
        world.seed(qm::test::session(kSession, world.clock().now(), SoloMode::guidedSprint, status,
                                     {QStringLiteral("see_01"), QStringLiteral("build_01")},
                                     QStringLiteral("Leads wait three days for a reply")));
    }
    // Fills the first fields in canvas order with their label plus " text". With 2, problem and
    // user are filled and user reads "USER text"; with 11, risk alone stays empty; with 0, even
    // the problem is blank.
    void seedCanvas(int filled)
    {
        Opportunity::Fields o;
        o.id = QStringLiteral("o-") + kSession;
        o.sessionId = kSession;
        o.createdAt = world.clock().now();
        o.updatedAt = world.clock().now();
        Opportunity canvas(o);
        int i = 0;
        for (const CanvasField& field : canvas.canvasFields()) {
            if (i++ < filled)
                canvas = canvas.withField(field.key, field.label + QStringLiteral(" text"));
        }
        // Written straight to the store, so the controller finds this canvas on opening and does
        // not create its own.
        qm::test::await(world.sessions().saveOpportunity(canvas));
    }
    void seedAnswer(const QString& card, const QString& text)
    {
        world.seed(qm::test::answer(kSession, card, text, world.clock().now()));
    }
    // Opens the canvas by going to it (nothing below), or pushed over the cards.
    void open(bool pushed = false)
    {
        AppScreens screens;
        screens.canvas = [&c = world.container()](const QString& id) { return new CanvasScreen(c, id); };
        if (pushed) {
            world.open(QStringLiteral("/play/") + kSession, screens);
            // push gives a task for the page's result. It is kept in the fixture instead of
            // awaited, as the page stays open while the test goes on.
            pushes.push_back(world.router().push(QStringLiteral("/canvas/") + kSession));
        } else {
            world.open(QStringLiteral("/canvas/") + kSession, screens);
        }
        // The list appears once the canvas has loaded, and settling afterwards lets the page
        // transition finish before anything is clicked.
        ASSERT_TRUE(world.waitFor(QStringLiteral("canvas_list")));
        ScreenWorld::settle();
    }
    // A missing label gives a readable mismatch in the test output instead of a crash on a null
    // pointer.
    QString text(const QString& key) const
    {
        auto* view = world.find<KitText>(key);
        return view ? view->text() : QStringLiteral("<missing>");
    }
    // May be null, and is looked up anew on each call, so tests need not hold on to a tile while
    // the screen updates after a save.
    CanvasFieldTile* tile(const QString& key) const
    {
        return world.find<CanvasFieldTile>(QStringLiteral("canvas_field_") + key);
    }
    CanvasFieldEditor* openEditor(const QString& key)
    {
        world.click(QStringLiteral("canvas_field_") + key);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The caller may therefore get null.
        EXPECT_TRUE(world.waitFor(QStringLiteral("canvas_field_editor")));
        ScreenWorld::settle();
        return world.find<CanvasFieldEditor>(QStringLiteral("canvas_field_editor"));
    }
    // Reads the store and not the controller, so it shows what was really saved. There is no value
    // when the session has no canvas.
    std::optional<Opportunity> stored()
    {
        return qm::test::await(world.sessions().opportunityForSession(kSession));
    }
    // A bar on its way out is passed over, so an old message is not taken for a new one. Empty
    // when none is showing, which lets a test poll for the first message.
    QString snack() const
    {
        for (SnackBar* bar : world.window()->findChildren<SnackBar*>())
            if (bar->isVisible() && !bar->isClosing())
                return bar->text();
        return {};
    }

    // Seeding, opening and reading all use this id, so next() has to be called before any of them.
    QString kSession = QStringLiteral("s-canvas");
    ScreenWorld world;
    // Declared after world and so destroyed before it, while the router that issued the tasks
    // still exists.
    std::vector<QCoro::Task<std::optional<QVariant>>> pushes;
};

TEST_F(CanvasScreenTest, progressCountsTheFilledFieldsAndTurnsGreenWhenAllAreFilled)
{
    struct Case {
        int filled;
        QString title;
        QString count;
        qreal bar;
    };
    // The decision does not count: progress is over the twelve text fields, so 11 filled gives a
    // bar of 11 / 12, about 0.917, and 12 gives 1.
    for (const Case& c : {Case{11, QStringLiteral("Fill this in as you go"), QStringLiteral("11 / 12"), 11.0 / 12},
                          Case{12, QStringLiteral("Canvas complete"), QStringLiteral("12 / 12"), 1.0}}) {
        SCOPED_TRACE(c.filled);
        next(c.filled == 11 ? "s-eleven" : "s-twelve");
        seedSession(SessionStatus::active);
        seedCanvas(c.filled);
        open();
        EXPECT_EQ(text(QStringLiteral("canvas_progress_title")), c.title);
        EXPECT_EQ(text(QStringLiteral("canvas_progress_count")), c.count);
        auto* bar = world.find<LinearProgressBar>(QStringLiteral("canvas_progress_bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_NEAR(bar->value(), c.bar, 1e-9);
        auto* icon = world.find<KitIcon>(QStringLiteral("canvas_progress_icon"));
        ASSERT_NE(icon, nullptr);
        // Comparing two booleans checks both directions: green at twelve and not green at eleven.
        EXPECT_EQ(icon->color() == QColor(0xFF16A34A), c.filled == 12);
        EXPECT_EQ(world.find(QStringLiteral("canvas_progress"))->accessibleName(),
                  QString::number(c.filled) + QStringLiteral(" of 12 canvas fields filled in"));
        // Twelve tiles in the canvas's order, numbered from 01.
        ASSERT_NE(tile(QStringLiteral("risk")), nullptr);
        EXPECT_EQ(tile(QStringLiteral("risk"))->numberLabel()->text(), QStringLiteral("12"));
        // Risk is the twelfth and last field, so it is the one left empty when eleven are filled.
        EXPECT_EQ(tile(QStringLiteral("risk"))->isEmpty(), c.filled < 12);
    }
}

TEST_F(CanvasScreenTest, aNewSessionGetsItsCanvasWithTheProblemFilledIn)
{
    // No canvas is seeded, so opening the screen creates it and copies the session's problem,
    // which makes the count 1 of 12.
    seedSession(SessionStatus::active);
    open();
    EXPECT_EQ(text(QStringLiteral("canvas_progress_count")), QStringLiteral("1 / 12"));
    const std::optional<Opportunity> canvas = stored();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->problem(), QStringLiteral("Leads wait three days for a reply"));
    EXPECT_FALSE(tile(QStringLiteral("problem"))->isEmpty());
}

TEST_F(CanvasScreenTest, tabRunsDownTheFieldsInTheirOrder_alsoTheFirstTimeTheCanvasOpens)
{
    seedSession(SessionStatus::active);
    open();
    QStringList order;
    QWidget* window = world.window();
    // The focus chain is a ring, so the walk ends when it is back at the window. It passes through
    // other widgets as well, hence the filter for visible tiles.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (qobject_cast<CanvasFieldTile*>(w) && w->isVisibleTo(window))
            order << w->objectName();
    }
    QStringList fields;
    for (const CanvasField& field : stored()->canvasFields())
        fields << QStringLiteral("canvas_field_") + field.key;
    EXPECT_EQ(order, fields);
}

TEST_F(CanvasScreenTest, aSnippetAppendedAndSavedIsStoredAndShown)
{
    seedSession(SessionStatus::active);
    // Starting from a wholly blank canvas keeps the session's problem out of the count, so the one
    // edit below brings it to 1 / 12.
    seedCanvas(0);
    // see_01 belongs to the see deck, which feeds currentWorkflow, so this answer is offered as
    // that field's one snippet.
    seedAnswer(QStringLiteral("see_01"), QStringLiteral("Reps re-type every lead into the CRM"));
    open();
    CanvasFieldEditor* editor = openEditor(QStringLiteral("currentWorkflow"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->field()->placeholderText(), QStringLiteral("How does the work happen today, step by step?"));
    ASSERT_EQ(editor->sourceChips().size(), 1);
    editor->field()->setText(QStringLiteral("By hand"));
    ScreenWorld::click(editor->sourceChips()[0]);
    ScreenWorld::click(editor->saveButton());
    // Saving goes on after the click returns, so the test runs the event loop until the store has
    // the text, then waits for the tile separately.
    ASSERT_TRUE(qm::test::runUntil([this] {
        const std::optional<Opportunity> canvas = stored();
        return canvas && !canvas->currentWorkflow().isEmpty();
    }));
    EXPECT_EQ(stored()->currentWorkflow(), QStringLiteral("By hand\nReps re-type every lead into the CRM"));
    ASSERT_TRUE(qm::test::runUntil([this] { return tile(QStringLiteral("currentWorkflow")) && !tile(QStringLiteral("currentWorkflow"))->isEmpty(); }));
    EXPECT_EQ(tile(QStringLiteral("currentWorkflow"))->value(), QStringLiteral("By hand\nReps re-type every lead into the CRM"));
    EXPECT_EQ(text(QStringLiteral("canvas_progress_count")), QStringLiteral("1 / 12"));
    // Comparing the whole list also checks that the flow gives exactly one haptic click.
    EXPECT_EQ(world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
}

TEST_F(CanvasScreenTest, savingOnlySpacesClearsTheFieldAndCancelWritesNothing)
{
    seedSession(SessionStatus::active);
    seedCanvas(2);
    open();
    // Counted once the canvas is open, so a write made while loading cannot blur the check that
    // cancelling writes nothing.
    const int writes = world.sessions().writes();
    CanvasFieldEditor* editor = openEditor(QStringLiteral("user"));
    editor->field()->setText(QStringLiteral("something else"));
    ScreenWorld::click(editor->cancelButton());
    ScreenWorld::settle();
    EXPECT_EQ(world.sessions().writes(), writes);
    EXPECT_EQ(stored()->user(), QStringLiteral("USER text"));

    editor = openEditor(QStringLiteral("user"));
    // The editor hands back the three spaces as typed and setField trims them to an empty text.
    // That differs from "USER text", so it is saved and the tile turns empty.
    editor->field()->setText(QStringLiteral("   "));
    ScreenWorld::click(editor->saveButton());
    ASSERT_TRUE(qm::test::runUntil([this] { return stored()->user().isEmpty(); }));
    ASSERT_TRUE(qm::test::runUntil([this] { return tile(QStringLiteral("user")) && tile(QStringLiteral("user"))->isEmpty(); }));
    EXPECT_EQ(tile(QStringLiteral("user"))->valueLabel()->text(), QStringLiteral("Not filled in yet"));
}

TEST_F(CanvasScreenTest, aFieldWithoutMatchingAnswersOpensWithoutSnippets)
{
    seedSession(SessionStatus::active);
    seedCanvas(0);
    seedAnswer(QStringLiteral("see_01"), QStringLiteral("Reps re-type every lead"));
    open();
    // Risk takes its snippets from the prove deck, so an answer to a see card offers nothing here.
    CanvasFieldEditor* editor = openEditor(QStringLiteral("risk"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->sourceChips().isEmpty());
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_sources")));
}

TEST_F(CanvasScreenTest, aFailedSaveIsReportedAndTheCanvasStays)
{
    seedSession(SessionStatus::active);
    seedCanvas(0);
    open();
    CanvasFieldEditor* editor = openEditor(QStringLiteral("data"));
    editor->field()->setText(QStringLiteral("CRM exports"));
    // Armed just before the save: any earlier, and the seeding or the opening could use up the
    // failure.
    world.sessions().failWrite();
    ScreenWorld::click(editor->saveButton());
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(world.location(), QStringLiteral("/canvas/") + kSession);
    // Checked in the store, since the controller publishes an edit before saving it and keeps it
    // after a failure.
    EXPECT_TRUE(stored()->data().isEmpty());
}

TEST_F(CanvasScreenTest, theLeadingButtonGoesBackWhenPushedElseToTheCardsOrHome)
{
    struct Case {
        const char* name;
        bool pushed;
        std::optional<SessionStatus> status;
        AppIcon glyph;
        QString tooltip;
        bool toCards;
        bool summary;
    };
    // The way the canvas was opened picks the button, the session's status picks where Close
    // leads: an active one to its cards, a completed or missing one home. The summary button is
    // there for a completed session alone.
    const Case cases[] = {
        {"pushedOverTheCards", true, SessionStatus::active, AppIcons::arrowBack, QStringLiteral("Back"), true, false},
        {"activeSession", false, SessionStatus::active, AppIcons::close, QStringLiteral("Close"), true, false},
        {"completedSession", false, SessionStatus::completed, AppIcons::close, QStringLiteral("Close"), false, true},
        // A canvas whose session was deleted (an id naming neither shows a
        // not-found state: unknown_session_test).
        {"noSuchSession", false, std::nullopt, AppIcons::close, QStringLiteral("Close"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next(c.name);
        // Without a status only the canvas is stored, which gives the case of a canvas whose
        // session is gone.
        if (c.status)
            seedSession(*c.status);
        else
            seedCanvas(0);
        open(c.pushed);
        auto* screen = qobject_cast<CanvasScreen*>(world.page());
        ASSERT_NE(screen, nullptr);
        IconButton* leading = screen->scaffold()->leadingButton();
        EXPECT_EQ(leading->glyph(), c.glyph);
        EXPECT_EQ(leading->toolTip(), c.tooltip);
        EXPECT_EQ(world.shows(QStringLiteral("canvas_summary")), c.summary);
        ScreenWorld::click(leading);
        const QString destination = c.toCards ? QStringLiteral("/play/") + kSession : QStringLiteral("/");
        EXPECT_TRUE(world.wentTo(destination)) << world.location().toStdString();
        // Back must pop the canvas off the cards. Going to the cards as a new page would reach the
        // same address but could leave a page below.
        if (c.pushed)
            EXPECT_FALSE(world.router().canPop());
    }
}

// Needs a completed session, as the summary button is not shown for an active one.
TEST_F(CanvasScreenTest, summaryGoesToTheCloseOut)
{
    seedSession(SessionStatus::completed);
    open();
    world.click(QStringLiteral("canvas_summary"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/summary/") + kSession));
}

} // namespace
} // namespace qm::test
