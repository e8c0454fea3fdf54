/*
 * Fills a store with the records a test needs, opens the home dashboard on it, and checks which
 * cards for waiting work appear, in what order, with what text, and what tapping or answering them
 * does. `Dashboard` owns the world and both seeds it and drives the screen; the fixture mixes it
 * into each test, while the table test builds one per row. Seed first, then call `open()`, then
 * act: a record stored behind an open dashboard shows up only when its sections are read again, by
 * another `open()` or by a sheet closing. Results are checked on the widgets and, for reopen
 * answers, in the stored JSON as well.
 */
#include "home_world.h"

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_screen.h"
#include "features/home/widgets/home_card.h"
#include "features/retrieval/daily_decision.h"
#include "features/solo/closeout/check_in_sheet.h"
#include "features/summary/check_in_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace qm::test {
namespace home_sections_test {

using namespace std::chrono_literals;

// Only the home route gets a screen here, so the tests follow other routes by their location. The
// factory keeps a reference to the world's container, so the returned screens must not be used
// after the world is gone.
AppScreens homeScreens(HomeWorld& world)
{
    AppScreens screens;
    screens.home = [&c = world.container()] { return new HomeScreen(c); };
    return screens;
}

// The world with the waiting work a test needs, and the dashboard on it.
class Dashboard {
public:
    // Records seeded after an earlier open are read afresh.
    void open(int width = 420)
    {
        // Has to come before the new screen is built. The container lives as long as the world, so
        // a second `open()` in one test works with the same container as the first.
        invalidateSessionData(world.container());
        world.open(QStringLiteral("/"), homeScreens(world), QSize(width, 900));
        // The section is awaited before its skeleton, because a skeleton is also absent while
        // nothing is built yet and the second wait would then pass at once. A failed ASSERT
        // returns from this helper only; the calling test carries on.
        ASSERT_TRUE(world.waitFor(QStringLiteral("home_recent_section")));
        ASSERT_TRUE(qm::test::runUntil([this] { return !world.shows(QStringLiteral("home_recent_skeleton")); }));
        ScreenWorld::settle();
    }
    HomeCard* card(const QString& key) const { return world.find<HomeCard>(key); }
    // The click goes to the card's accessible node rather than the card itself, so the part that
    // assistive tools see is also the part that has to react.
    void tap(const QString& key)
    {
        HomeCard* found = card(key);
        ASSERT_NE(found, nullptr) << key.toStdString();
        ScreenWorld::click(found->accessibleNode());
        ScreenWorld::settle();
    }
    void press(const QString& key)
    {
        auto* button = world.find<KitButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // A disabled button fails here under its own key. Without this check the test would fail
        // later, on an effect that never came, and the cause would be harder to find.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        ScreenWorld::settle();
    }

    // A finished sprint decided `decision`, whose next action fell due a day ago.
    void decided(const QString& id, const QString& problem, std::optional<Decision> decision,
                 std::optional<int> confidence = std::nullopt)
    {
        // Three cards with the index on the last one, started 30 days ago, so the session finished
        // five minutes short of 30 days ago.
        world.session(id, SoloMode::guidedSprint, SessionStatus::completed, problem, 3, 2, 30 * 24h);
        NextAction::Fields n;
        n.experiment = QStringLiteral("Call five leads");
        n.dueDate = world.clock().now() - 24h;
        n.confidence = confidence;
        // Written 29 days ago, which puts the plan after the session's finish and long before its
        // due date. The shared session id is what ties the plan, the session and the opportunity
        // together.
        world.seed(nextActionInsight(id, NextAction(n), world.clock().now() - 29 * 24h).fields());
        Opportunity::Fields o;
        o.id = QStringLiteral("o-") + id;
        o.sessionId = id;
        o.problem = problem;
        // Passed on as it is: nullopt stores an opportunity that has no decision yet.
        o.decision = decision;
        world.opportunity(o);
    }
    // An open daily card answered today, with or without a draft decision.
    void pendingDaily(const QString& id, std::optional<DailyDecision> draft = std::nullopt)
    {
        // One card gives the session the single card id `see_01`, the same id the note below
        // answers. The two have to agree for the note to be an answer to this session's card.
        world.session(id, SoloMode::dailyThinking, SessionStatus::active, QString(), 1, 0, 60min);
        world.seed(Insight::Fields{.id = id + QStringLiteral("-note"), .sessionId = id,
                                   .cardId = QStringLiteral("see_01"), .text = QStringLiteral("Queue repairs"),
                                   .createdAt = world.clock().now()});
        // Without a draft nothing is written, which is a different state from an empty draft. The
        // save is awaited so that the draft is in the store before the caller opens the dashboard.
        if (draft) {
            DailyDraft value;
            value.decision = draft;
            qm::test::await(saveDailyDraft(world.sessions(), id, value, world.clock()));
        }
    }
    // A parked daily idea whose reopen date came yesterday.
    void parkedDaily(const QString& id, const QString& counter)
    {
        // Finished 15 days back, so the idea was parked well before the reopen date set below.
        world.session(id, SoloMode::dailyThinking, SessionStatus::completed, QString(), 1, 0, 15 * 24h);
        world.seed(Insight::Fields{.id = id + QStringLiteral("-note"), .sessionId = id,
                                   .cardId = QStringLiteral("see_01"), .text = QStringLiteral("A leave-days bot"),
                                   .createdAt = world.clock().now() - 15 * 24h});
        DailyClosure::Fields closure;
        closure.reopenReason = QStringLiteral("HR has a new handbook");
        // Handed on untrimmed, so callers can pass a null or blank string and test that neither
        // counts as a counter.
        closure.parkCounter = counter;
        closure.reopenDate = world.clock().now() - 24h;
        // Goes through the app's own save instead of a seeded record, so the JSON that
        // `decisionRecord()` reads has the shape the app writes. The closure must be filled in
        // before this call.
        qm::test::await(saveDailyDecision(world.sessions(), QStringLiteral("see_01"), DailyClosure(closure),
                                          DailyDecision::park, id, world.clock()));
    }
    // Reads the store and not the widgets, so a test can tell what was saved from what is merely
    // shown. The decision is kept as JSON text in an insight with a card id of its own.
    QJsonObject decisionRecord(const QString& sessionId)
    {
        for (const Insight& insight : qm::test::await(world.sessions().insightsFor(sessionId)))
            if (insight.cardId() == QStringLiteral("__daily_decision__"))
                return QJsonDocument::fromJson(insight.text().toUtf8()).object();
        // No decision record gives an empty object, and so does text that is not a JSON object. A
        // check that a key is absent therefore passes in those cases too; pair it with a key that
        // must be present when the record itself matters.
        return {};
    }
    // The keys of the sections shown, top to bottom (left column first).
    QStringList sectionOrder() const
    {
        QList<HomeSection*> sections = world.page()->findChildren<HomeSection*>();
        // Sections stay in the widget tree while hidden, so they are filtered out by visibility
        // relative to the window.
        sections.removeIf([](HomeSection* s) { return !s->isVisibleTo(s->window()); });
        // Whole-number division by 300 sorts x positions into columns. Sections at x 16 and x 40
        // both give 0 and are ordered by y, while x 700 gives 2 and comes after both, however high
        // it stands. Small indents inside a column thus don't disturb the order.
        std::stable_sort(sections.begin(), sections.end(), [](HomeSection* a, HomeSection* b) {
            const QPoint pa = a->mapTo(a->window(), QPoint());
            const QPoint pb = b->mapTo(b->window(), QPoint());
            return pa.x() / 300 != pb.x() / 300 ? pa.x() < pb.x() : pa.y() < pb.y();
        });
        QStringList keys;
        for (HomeSection* s : sections)
            keys << s->objectName();
        return keys;
    }

    // Public so that a test outside the fixture can seed it directly, as the table test does for
    // its second round.
    HomeWorld world;
};

// googletest builds a new fixture object for each test, so no records pass from one test to the
// next. Keeping the helpers in a base that is not a test lets a plain TEST create several
// dashboards.
class HomeSectionsTest : public ::testing::Test, public Dashboard {};

TEST_F(HomeSectionsTest, nothingWaitingShowsNoneOfTheSections)
{
    // A quick flip left at the second of three cards is seeded so that the store is not empty: an
    // active session of this mode must not count as waiting work.
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    open();
    for (const char* key : {"home_check_in_section", "home_pending_daily_section", "home_pending_sprint_section",
                            "home_reopen_section"})
        EXPECT_FALSE(world.shows(QString::fromLatin1(key))) << key;
}

TEST_F(HomeSectionsTest, anOpenDailyAndAnUnfinishedSprintShowTwoPendingSectionsThatLeadOn)
{
    pendingDaily(QStringLiteral("daily"));
    // No opportunity is stored for this session, so the sprint is finished but undecided, and that
    // is what makes it pending.
    world.session(QStringLiteral("sprint"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait"), 4, 3, 3h);
    open();
    HomeCard* daily = card(QStringLiteral("pending_daily_card"));
    HomeCard* sprint = card(QStringLiteral("pending_sprint_card"));
    ASSERT_NE(daily, nullptr);
    ASSERT_NE(sprint, nullptr);
    for (const char* key : {"home_pending_daily_section", "home_pending_sprint_section"}) {
        auto* header = world.find(QString::fromLatin1(key))->findChild<SectionHeader*>();
        ASSERT_NE(header, nullptr);
        // Thai script has no upper case, so `toUpper()` leaves this title as it is; the call keeps
        // the expectation in line with a header that shows its title in capitals.
        EXPECT_EQ(header->shownTitle(), QStringLiteral("ยังค้างอยู่").toUpper());
    }
    // Only the prefix is checked for the daily, because its session has no problem text to name;
    // the sprint's title below is compared in full.
    EXPECT_TRUE(daily->titleLabel()->text().startsWith(QStringLiteral("ยังไม่ได้ตัดสินใจ: ")));
    EXPECT_EQ(daily->subtitleLabel()->text(), QStringLiteral("เก็บไว้ใช้ · พักไว้ก่อน · ทิ้ง — เลือกหนึ่งอย่าง"));
    EXPECT_EQ(sprint->titleLabel()->text(), QStringLiteral("ยังไม่ได้ตัดสินใจ: Leads wait"));
    EXPECT_EQ(sprint->subtitleLabel()->text(), QStringLiteral("BUILD · TEST · PARK · KILL — เลือกหนึ่งอย่าง"));

    tap(QStringLiteral("pending_daily_card"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/daily")));
    // The first tap left the dashboard for `/daily`, so it has to be opened again before the other
    // card can be tapped.
    open();
    tap(QStringLiteral("pending_sprint_card"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/summary/sprint")));
}

TEST_F(HomeSectionsTest, aDraftedDailyNamesItsDecision)
{
    struct Row {
        DailyDecision draft;
        const char* word;
    };
    // All rows share one world, so the dailies pile up: by the third row three are open, and the
    // card must speak for the latest.
    for (const Row& row : {Row{DailyDecision::keep, "เก็บไว้ใช้"}, Row{DailyDecision::park, "พักไว้ก่อน"},
                           Row{DailyDecision::kill, "ทิ้ง"}}) {
        SCOPED_TRACE(row.word);
        const QString id = QStringLiteral("daily-") + valueName(row.draft);
        // `pendingDaily()` starts a session 60 minutes before the clock's now. Without the step
        // all three would start at the same instant; with it each row's session starts one minute
        // after the one before.
        world.clock().advance(1min); // the newest pending daily is shown
        pendingDaily(id, row.draft);
        open();
        ASSERT_NE(card(QStringLiteral("pending_daily_card")), nullptr);
        EXPECT_EQ(card(QStringLiteral("pending_daily_card"))->subtitleLabel()->text(),
                  QStringLiteral("ทำต่อจากที่ค้างไว้ · ") + QString::fromUtf8(row.word));
    }
}

TEST_F(HomeSectionsTest, severalUnfinishedSprintsShowTheNewestWithTheCountOfTheOthers)
{
    world.session(QStringLiteral("old"), SoloMode::guidedSprint, SessionStatus::completed, QStringLiteral("Old"), 4,
                  3, 5h);
    // The baseline with a single sprint: nothing else is waiting, so the subtitle must carry no
    // count.
    open();
    EXPECT_EQ(card(QStringLiteral("pending_sprint_card"))->subtitleLabel()->text(),
              QStringLiteral("BUILD · TEST · PARK · KILL — เลือกหนึ่งอย่าง"));
    world.session(QStringLiteral("mid"), SoloMode::guidedSprint, SessionStatus::completed, QStringLiteral("Mid"), 4,
                  3, 4h);
    // Started 3 hours ago against 4 and 5 for the others, so this is the one shown, and the count
    // is 3 - 1 = 2. It has no problem text, so the title falls back to the name of its mode, which
    // also shows that deep sessions and guided sprints are counted together.
    world.session(QStringLiteral("new"), SoloMode::deepSession, SessionStatus::completed, QString(), 4, 3, 3h);
    open();
    HomeCard* sprint = card(QStringLiteral("pending_sprint_card"));
    ASSERT_NE(sprint, nullptr);
    EXPECT_EQ(sprint->titleLabel()->text(), QStringLiteral("ยังไม่ได้ตัดสินใจ: Deep Dive"));
    EXPECT_EQ(sprint->subtitleLabel()->text(),
              QStringLiteral("BUILD · TEST · PARK · KILL — เลือกหนึ่งอย่าง · อีก 2 รอบที่ยังค้างอยู่"));
}

TEST(HomeCheckInCard, readsTheRoundTheDateAndTheStatedConfidence)
{
    // The decision, confidence and round go in; the subtitle is what must come out. A confidence
    // of 70 adds "you said 70%", nullopt leaves that part off, and a park review leaves it off
    // even though 55 is stored.
    struct Row {
        const char* name;
        std::optional<Decision> decision;
        std::optional<int> confidence;
        bool secondRound;
        QString subtitle;
    };
    // The clock reads 7 March 2025; every next action fell due on the 6th.
    const std::vector<Row> rows = {
        {"test with a confidence", Decision::test, 70, false, QStringLiteral("Due 6 Mar · you said 70%")},
        {"build without one", Decision::build, std::nullopt, false, QStringLiteral("Due 6 Mar")},
        {"a second look", Decision::test, 40, true, QStringLiteral("Second look · 6 Mar · you said 40%")},
        {"a park review", Decision::park, 55, false, QStringLiteral("Parked · reopen date 6 Mar")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row reuses the session id `s`, so each needs a world of its own; in a shared one
        // the rows would mix their records.
        Dashboard d;
        d.decided(QStringLiteral("s"), QStringLiteral("   "), row.decision, row.confidence);
        if (row.secondRound) {
            // The first outcome was answered 22 days ago, so the second look is due.
            const CheckIn first(d.world.storedSessions().first(), NextAction(), 1, row.decision);
            // `storedSessions().first()` is unambiguous here because this row's world holds just
            // the session that `decided()` made. The outcome must be stored before `open()`, or
            // the card would still ask for the first round.
            d.world.seed(
                outcomeInsight({}, first, Outcome::worked, std::nullopt, d.world.clock().now() - 22 * 24h).fields());
        }
        d.open();
        HomeCard* found = d.card(QStringLiteral("check_in_card"));
        ASSERT_NE(found, nullptr);
        // The problem seeded above is three spaces, so this also checks that whitespace counts as
        // no problem and the mode's name is used.
        EXPECT_EQ(found->titleLabel()->text(), QStringLiteral("Guided Sprint")) << "a blank problem";
        EXPECT_EQ(found->subtitleLabel()->text(), row.subtitle);
    }
}

TEST_F(HomeSectionsTest, answeringTheCheckInInItsSheetTakesTheCardOffTheDashboard)
{
    decided(QStringLiteral("s"), QStringLiteral("Leads wait"), Decision::test, 80);
    open();
    ASSERT_NE(card(QStringLiteral("check_in_card")), nullptr);
    tap(QStringLiteral("check_in_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_flow")));
    ScreenWorld::click(world.find(QStringLiteral("outcome_worked")));
    ScreenWorld::settle();
    // `press()` asserts that the button is enabled, so this step also proves that picking an
    // outcome is enough to move on. The confidence of 80 needs no answer of its own.
    press(QStringLiteral("check_in_next"));
    press(QStringLiteral("check_in_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_done")));
    press(QStringLiteral("check_in_done"));
    // Two separate waits: the sheet closing and the dashboard reading its records again need not
    // finish together.
    EXPECT_TRUE(qm::test::runUntil([&] { return !world.shows(QStringLiteral("check_in_flow")); }));
    EXPECT_TRUE(qm::test::runUntil([&] { return !world.shows(QStringLiteral("check_in_card")); }));
    // The sheet lies over the dashboard, so the location must not have changed at any point that
    // lasts.
    EXPECT_EQ(world.location(), QStringLiteral("/"));
}

TEST_F(HomeSectionsTest, dismissingTheCheckInSheetLeavesTheCheckInDue)
{
    decided(QStringLiteral("s"), QStringLiteral("Leads wait"), Decision::test);
    open();
    tap(QStringLiteral("check_in_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_flow")));
    auto* route = OverlayRoute::topOf(world.window());
    ASSERT_NE(route, nullptr);
    // Closes the topmost overlay the way a dismissal does, without pressing any button of the
    // flow, so no outcome is saved.
    qm::test::await(route->maybeClose());
    EXPECT_TRUE(qm::test::runUntil([&] { return !world.shows(QStringLiteral("check_in_flow")); }));
    // Gives a new reading of the sections time to finish. Checked straight away, the card could be
    // one left over from before the sheet closed.
    ScreenWorld::settle();
    EXPECT_TRUE(world.shows(QStringLiteral("check_in_card")));
}

TEST_F(HomeSectionsTest, closingTheCheckInSheetWithoutASave_stillHasEverySectionReadAgain)
{
    decided(QStringLiteral("s"), QStringLiteral("Leads wait"), Decision::test);
    open();
    // Shows that the daily card is not there to begin with, so its appearance at the end means
    // something.
    ASSERT_FALSE(world.shows(QStringLiteral("pending_daily_card")));
    tap(QStringLiteral("check_in_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_flow")));
    // Stored while the sheet is open, by nothing that tells the dashboard.
    pendingDaily(QStringLiteral("daily"));
    ScreenWorld::settle();
    // The control step: the record is stored, yet the dashboard has not changed. What brings the
    // card later must then be the closing of the sheet and not the write.
    ASSERT_FALSE(world.shows(QStringLiteral("pending_daily_card")));
    auto* route = OverlayRoute::topOf(world.window());
    ASSERT_NE(route, nullptr);
    qm::test::await(route->maybeClose());
    EXPECT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("pending_daily_card")); }));
    EXPECT_TRUE(world.shows(QStringLiteral("check_in_card")));
}

TEST_F(HomeSectionsTest, aReopenWithoutACounterClosesForGoodWithoutAVerdict)
{
    // Three spaces stand for a counter that was left blank; they must be treated as none.
    parkedDaily(QStringLiteral("p"), QStringLiteral("   "));
    open();
    HomeCard* reopen = card(QStringLiteral("reopen_card"));
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->titleLabel()->text(), QStringLiteral("A leave-days bot"));
    // The date is the clock's 7 March less the 24 hours set in `parkedDaily()`.
    EXPECT_EQ(reopen->subtitleLabel()->text(),
              QStringLiteral("พักไว้จนถึง 6 Mar · เปิดใหม่เมื่อ: HR has a new handbook"));
    tap(QStringLiteral("reopen_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("reopen_sheet")));
    // With no counter to ask about there is just one step, so the step count, the question and the
    // way back are all left out.
    EXPECT_FALSE(world.shows(QStringLiteral("reopen_progress")));
    EXPECT_FALSE(world.shows(QStringLiteral("reopen_counter")));
    EXPECT_FALSE(world.shows(QStringLiteral("reopen_back")));
    press(QStringLiteral("reopen_close"));
    EXPECT_TRUE(qm::test::runUntil([&] { return !world.shows(QStringLiteral("reopen_card")); }));
    const QJsonObject record = decisionRecord(QStringLiteral("p"));
    // The key has to be missing altogether, not stored empty, so that an unasked question can be
    // told from an answered one.
    EXPECT_FALSE(record.contains(QStringLiteral("park_counter_verdict")));
    const auto reopenedAt = qm::Instant::parseIso8601(record.value(QStringLiteral("reopened_at")).toString());
    ASSERT_TRUE(reopenedAt);
    // Exact equality works because the test clock moves only when advanced, and it requires the
    // ISO text to keep the full precision of the instant.
    EXPECT_EQ(*reopenedAt, world.clock().now());
}

TEST_F(HomeSectionsTest, aReopenWithACounterAsksItFirstKeepsTheChoiceAndSnoozesThirtyDays)
{
    parkedDaily(QStringLiteral("p"), QStringLiteral("People prefer to ask a person"));
    open();
    tap(QStringLiteral("reopen_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("reopen_sheet")));
    EXPECT_EQ(world.find<KitText>(QStringLiteral("reopen_progress"))->text(), QStringLiteral("1/2"));
    EXPECT_EQ(world.find<KitText>(QStringLiteral("reopen_counter"))->text(),
              QStringLiteral("ตอนพักไว้ คุณคิดว่า \"People prefer to ask a person\" ยังจริงไหม?"));
    // Moving on is blocked until a choice is made; the `press()` after the click checks the other
    // half, that the choice unblocks it.
    EXPECT_FALSE(world.find<KitButton>(QStringLiteral("reopen_next"))->isEnabled());
    ScreenWorld::click(world.find(QStringLiteral("reopen_counter_failed")));
    ScreenWorld::settle();
    press(QStringLiteral("reopen_next"));
    EXPECT_EQ(world.find<KitText>(QStringLiteral("reopen_progress"))->text(), QStringLiteral("2/2"));
    press(QStringLiteral("reopen_back"));
    // Looked up again after going back, since the chip on the first step may have been rebuilt. It
    // must still be selected.
    ASSERT_NE(world.find<ChoiceChip>(QStringLiteral("reopen_counter_failed")), nullptr);
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("reopen_counter_failed"))->isSelected());
    press(QStringLiteral("reopen_next"));
    press(QStringLiteral("reopen_snooze"));
    EXPECT_TRUE(qm::test::runUntil([&] { return !world.shows(QStringLiteral("reopen_card")); }));
    const QJsonObject record = decisionRecord(QStringLiteral("p"));
    EXPECT_EQ(record.value(QStringLiteral("park_counter_verdict")).toString(), QStringLiteral("failed"));
    const auto reopenDate = qm::Instant::parseIso8601(record.value(QStringLiteral("reopen_date")).toString());
    ASSERT_TRUE(reopenDate);
    // 30 days of 86,400 seconds make 2,592,000, so a snooze on 7 March leads to 6 April. It is
    // counted from now and not from the old reopen date, which was yesterday.
    EXPECT_EQ(*reopenDate, world.clock().now() + std::chrono::seconds(2'592'000));
    // A snooze moves the date and leaves the idea parked, so it must not be marked as reopened.
    EXPECT_FALSE(record.contains(QStringLiteral("reopened_at")));

    // Thirty days on it is due again.
    world.clock().advance(std::chrono::seconds(2'592'000));
    // The clock now stands exactly on the stored reopen date, so this also fixes the boundary: the
    // date itself already counts as due.
    open();
    EXPECT_NE(card(QStringLiteral("reopen_card")), nullptr);
}

TEST_F(HomeSectionsTest, answeringAReopen_hasEverySectionReadAgain)
{
    parkedDaily(QStringLiteral("p"), QString());
    open();
    ASSERT_FALSE(world.shows(QStringLiteral("pending_daily_card")));
    tap(QStringLiteral("reopen_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("reopen_sheet")));
    // Stored while the sheet is open, by nothing that tells the dashboard.
    pendingDaily(QStringLiteral("daily"));
    ScreenWorld::settle();
    // As with the check-in sheet, the write alone must not refresh the dashboard; only then does
    // the next wait prove that the answer did it.
    ASSERT_FALSE(world.shows(QStringLiteral("pending_daily_card")));
    press(QStringLiteral("reopen_close"));
    EXPECT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("pending_daily_card")); }));
    EXPECT_FALSE(world.shows(QStringLiteral("reopen_card")));
}

TEST_F(HomeSectionsTest, aFailedReopenWriteSaysSoAndKeepsTheCard)
{
    parkedDaily(QStringLiteral("p"), QString());
    open();
    tap(QStringLiteral("reopen_card"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("reopen_sheet")));
    // Armed only now, after the seeding and the opening of the sheet, so that the write which
    // fails is the one made by the close button.
    world.sessions().failWrite();
    press(QStringLiteral("reopen_close"));
    SnackBarHost* snacks = SnackBarHost::of(world.window());
    ASSERT_TRUE(qm::test::runUntil([&] { return snacks->current() != nullptr; }));
    EXPECT_EQ(snacks->current()->text(), QStringLiteral("Could not save. Try again."));
    EXPECT_TRUE(world.shows(QStringLiteral("reopen_card")));
    // Checked in the store too: the card staying on screen alone would not show that nothing was
    // saved.
    EXPECT_FALSE(decisionRecord(QStringLiteral("p")).contains(QStringLiteral("reopened_at")));
}

TEST_F(HomeSectionsTest, theSectionsStandInTheOrderOfEachLayout)
{
    decided(QStringLiteral("s"), QStringLiteral("Leads wait"), Decision::test);
    pendingDaily(QStringLiteral("daily"));
    // Has no opportunity, unlike the session from `decided()`, so it fills the pending section
    // while the other fills the check-in. With the daily and the parked idea, each waiting section
    // has something to show.
    world.session(QStringLiteral("sprint"), SoloMode::guidedSprint, SessionStatus::completed, QStringLiteral("x"), 4,
                  3, 3h);
    parkedDaily(QStringLiteral("p"), QString());
    open(420);
    QStringList order = sectionOrder();
    // The stats section is taken out of both lists, so its place is deliberately left open by this
    // test.
    order.removeAll(QStringLiteral("home_stats_section"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("home_pending_daily_section"),
                                  QStringLiteral("home_pending_sprint_section"), QStringLiteral("home_daily_section"),
                                  QStringLiteral("home_check_in_section"), QStringLiteral("home_reopen_section"),
                                  QStringLiteral("home_ideas_section"), QStringLiteral("home_recent_section")}));
    // The same records in a wide window: the daily and check-in sections now come ahead of the two
    // pending ones. `sectionOrder()` reads the left column to its end first, so the list does not
    // tell where one column stops and the next begins.
    open(1280);
    order = sectionOrder();
    order.removeAll(QStringLiteral("home_stats_section"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("home_daily_section"), QStringLiteral("home_check_in_section"),
                                  QStringLiteral("home_pending_daily_section"),
                                  QStringLiteral("home_pending_sprint_section"), QStringLiteral("home_reopen_section"),
                                  QStringLiteral("home_ideas_section"), QStringLiteral("home_recent_section")}));
}

} // namespace home_sections_test
} // namespace qm::test
