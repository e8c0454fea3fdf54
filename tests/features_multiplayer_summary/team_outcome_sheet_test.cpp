// The team outcome sheet and the outcomes section against the development
// server: readiness, the owner's outcome and look-again from the home's team
// check-in section, the server's refusals, and the outcomes the summary lists.

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/widgets/team_outcome_sheet.h"
#include "features/multiplayer/widgets/team_outcomes_section.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Takes only the home builder from the standard screens and leaves the other AppScreens members at
// their defaults, which is enough for tests that never leave "/".
AppScreens homeScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.home = standardScreens(container).home;
    return screens;
}

// A missing text yields a placeholder instead of a null dereference, so a failed comparison names
// the key: "<team_basis_line not shown>", for example.
QString textOf(ScreenWorld& world, const QString& key)
{
    auto* text = world.find<KitText>(key);
    return text ? text->text() : QStringLiteral("<%1 not shown>").arg(key);
}

// False covers a missing button as well as a disabled one. A test that must know the button is
// gone asks world.shows instead.
bool submitEnabled(ScreenWorld& world)
{
    auto* button = world.find<KitButton>(QStringLiteral("team_outcome_submit"));
    return button && button->isEnabled();
}

// setText replaces the whole note rather than adding to it. The fatal assertion needs a void
// function and leaves only this helper, so the calling test runs on after a failure here.
void typeNote(ScreenWorld& world, const QString& note)
{
    auto* field = world.find<GrowingTextField>(QStringLiteral("team_outcome_note"));
    ASSERT_NE(field, nullptr);
    field->setText(note);
    ScreenWorld::settle();
}

// A team of an account host and a guest on a started session, whose canvas
// takes the experiments the host saves.
class TeamOutcomeTest : public ::testing::Test {
protected:
    // The order matters: the host joins before the guest, which fixes the indexes host() and
    // guest() rely on, and the canvas can be asked for only once start() has given a session id. A
    // fatal failure here keeps the test body from running.
    void SetUp() override
    {
        team.host(QStringLiteral("Hana"));
        team.guest(QStringLiteral("Gus"));
        team.gather();
        sessionId = team.start();
        const auto sessions = host().container().read(teamSessionRepositoryProvider);
        const std::optional<CanvasSnapshot> canvas = await(sessions->opportunity(sessionId));
        ASSERT_TRUE(canvas.has_value());
        // Experiments are saved and listed under the canvas's opportunity id, not under the
        // session id, so save() and stored() both depend on this value.
        opportunityId = canvas->opportunity.id();
    }

    TeamPlayer& host() { return *team.players().at(0); }
    TeamPlayer& guest() { return *team.players().at(1); }

    // Saved by the host with the guest as its owner, due today on the server.
    TeamExperiment save(Decision decision, NextAction::Fields plan, bool guestOwns = true)
    {
        const auto store = host().container().read(experimentStoreProvider);
        const std::optional<QString> owner = guestOwns ? std::optional<QString>(guest().user.id()) : std::nullopt;
        // Only a park carries a reopen date. The other decisions bring their date in plan.dueDate,
        // and a plan without one is saved without one.
        const std::optional<qm::Instant> reopen =
            decision == Decision::park ? std::optional<qm::Instant>(qm::Instant::utc(2025, 3, 7, 0, 0, 0)) : std::nullopt;
        await(store->save(opportunityId, NextAction(plan), decision, owner, reopen));
        // The saved experiment is found by listing the canvas again and taking the last entry.
        // This relies on the server listing in the order of saving, and on the list not being
        // empty, which last() requires.
        const QList<TeamExperiment> all = await(store->list(opportunityId));
        return all.last();
    }

    // Reads through the host's store although the guest records the outcomes, so a match shows
    // that the result reached another member and not only the window that sent it. An unknown id
    // fails the test and returns a default experiment, because a function with a return value
    // cannot use a fatal assertion.
    TeamExperiment stored(const QString& id)
    {
        const auto store = host().container().read(experimentStoreProvider);
        for (const TeamExperiment& experiment : await(store->list(opportunityId)))
            if (experiment.id() == id)
                return experiment;
        ADD_FAILURE() << "no experiment " << id.toStdString();
        return {};
    }

    // The member's home, with the sheet of the experiment opened from its card.
    void openFromHome(TeamPlayer& member, const TeamExperiment& experiment)
    {
        ScreenWorld& world = member.world();
        world.open(QStringLiteral("/"), homeScreens(member.container()));
        const QString open = QStringLiteral("team_check_in_open_") + experiment.id();
        // The card's key holds the experiment's id, so this wait succeeds only when the member's
        // check-in section lists this very experiment.
        ASSERT_TRUE(world.waitFor(open));
        world.click(open);
        ASSERT_TRUE(world.waitFor(QStringLiteral("team_outcome_note")));
    }

    // The sheet of the experiment shown on its own in the member's window.
    void openSheet(TeamPlayer& member, const TeamExperiment& experiment)
    {
        ScreenWorld& world = member.world();
        world.open(QStringLiteral("/"), homeScreens(member.container()));
        // Bypasses the check-in section, so the sheet can also be shown to a member who does not
        // own the experiment, or for an id the server does not know. Home is opened first to give
        // the sheet a page to stand on.
        showTeamOutcomeSheet(world.page(), member.container(), experiment);
        ASSERT_TRUE(world.waitFor(QStringLiteral("team_outcome_note")));
    }

    TeamWorld team;
    QString sessionId;
    QString opportunityId;
};

// Each case saves an experiment of its own and opens a new sheet in the guest's window. Nothing is
// submitted, so the experiments pile up on one canvas without affecting each other.
TEST_F(TeamOutcomeTest, readiness_needsANoteOfThreeVisibleCharactersAndEveryAskedVerdict)
{
    const NextAction::Fields plain{.experiment = QStringLiteral("Buddy week"), .dueDate = qm::Instant::utc(2025, 3, 6, 0, 0, 0)};
    // A copy of the plain plan with nothing but the pre-mortem added, so a different result
    // between the two can come only from the verdict it asks for.
    NextAction::Fields feared = plain;
    feared.preMortem = QStringLiteral("nobody volunteers");
    // Two spaces stand for a counter argument left blank: the sheet must treat them as none and
    // ask for no verdict.
    const NextAction::Fields parked{.parkCounter = QStringLiteral("  ")};
    const NextAction::Fields countered{.parkCounter = QStringLiteral("no budget this year")};
    struct Case {
        const char* name;
        Decision decision;
        NextAction::Fields plan;
        QStringList clicks;   // chips chosen before the note
        QString note;
        bool ready;
    };
    // The note is judged by its letters, not its length: "abc" is enough, while " a b !! ... " has
    // twelve characters but only two letters and is refused. Thai letters count as well. Each case
    // that lacks a verdict has a partner with the verdict added, which must then be ready.
    const std::vector<Case> cases = {
        {"test, outcome and three letters", Decision::test, plain, {"team_outcome_worked"}, "abc", true},
        {"test, two letters with spaces and marks", Decision::test, plain, {"team_outcome_worked"}, " a b !! ... ", false},
        {"test without an outcome", Decision::test, plain, {}, "a long enough note", false},
        {"pre-mortem without its verdict", Decision::test, feared, {"team_outcome_didnt"}, "a long enough note", false},
        {"pre-mortem with its verdict", Decision::test, feared, {"team_outcome_didnt", "team_pre_mortem_partly"},
         "a long enough note", true},
        {"park without a counter argument", Decision::park, parked, {}, "ทีมใหม่", true},
        {"park counter without its verdict", Decision::park, countered, {}, "budget came back", false},
        {"park counter with its verdict", Decision::park, countered, {"team_counter_held"}, "budget came back", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TeamExperiment experiment = save(c.decision, c.plan);
        ScreenWorld& world = guest().world();
        openSheet(guest(), experiment);
        // With no chip chosen and no note the button must start disabled, so an enabled button
        // later is the work of the steps below.
        EXPECT_FALSE(submitEnabled(world));
        for (const QString& chip : c.clicks) {
            ASSERT_TRUE(world.shows(chip)) << chip.toStdString();
            world.click(chip);
            ScreenWorld::settle();
        }
        typeNote(world, c.note);
        EXPECT_EQ(submitEnabled(world), c.ready);
        // Only a parked idea with a counter argument asks about it.
        EXPECT_EQ(world.shows(QStringLiteral("team_counter_held")),
                  c.decision == Decision::park && !c.plan.parkCounter.trimmed().isEmpty());
        // None of the plans above sets a confidence, so the line must be absent in every case.
        EXPECT_EQ(world.shows(QStringLiteral("team_outcome_confidence")), false);
    }
}

TEST_F(TeamOutcomeTest, owner_recordsTheOutcomeFromHome_andReadsTheLesson)
{
    // Fills every field the lesson draws on: the confidence, the basis and the pre-mortem. The
    // spaces around the pre-mortem check that the sheet trims it before quoting it.
    const TeamExperiment experiment = save(Decision::test, {.experiment = QStringLiteral("Buddy week"),
                                                            .dueDate = qm::Instant::utc(2025, 3, 7, 0, 0, 0),
                                                            .metric = QStringLiteral("D7 retention above 60%"),
                                                            .preMortem = QStringLiteral(" nobody volunteers "),
                                                            .confidence = 80,
                                                            .basis = QStringLiteral("fact")});
    ScreenWorld& world = guest().world();
    world.open(QStringLiteral("/"), homeScreens(guest().container()));
    // Seeing the section here gives its absence after the submit a meaning: it was shown and then
    // went away.
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_check_in")));
    openFromHome(guest(), experiment);
    EXPECT_EQ(textOf(world, QStringLiteral("team_outcome_confidence")), QStringLiteral("ทีมเคยมั่นใจ 80%"));
    EXPECT_EQ(textOf(world, QStringLiteral("team_outcome_pre_mortem")), QStringLiteral("“nobody volunteers”"));

    world.click(QStringLiteral("team_outcome_didnt"));
    ScreenWorld::settle();
    // The plan has a pre-mortem, so the submit button stays disabled until this verdict is chosen,
    // even with an outcome and a long enough note.
    world.click(QStringLiteral("team_pre_mortem_happened"));
    ScreenWorld::settle();
    typeNote(world, QStringLiteral("  only two of nine paired  "));
    ASSERT_TRUE(submitEnabled(world));
    world.click(QStringLiteral("team_outcome_submit"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_calibration_line")));

    // The wording follows from the confidence together with the outcome: 80 and "didn't work" ask
    // which assumption was wrong. An experiment without a confidence gets another line, as the
    // next test shows.
    EXPECT_EQ(textOf(world, QStringLiteral("team_calibration_line")),
              QStringLiteral("You said 80% and it did not work. Which assumption did the confidence rest on?"));
    EXPECT_EQ(textOf(world, QStringLiteral("team_basis_line")),
              QStringLiteral("You called it a fact. What did you actually observe, and what did you infer?"));
    EXPECT_TRUE(world.shows(QStringLiteral("team_pre_mortem_line")));
    // The lesson takes the place of the form, so the same sheet offers no second submit.
    EXPECT_FALSE(world.shows(QStringLiteral("team_outcome_submit")));
    // The server has it for the whole team, the note trimmed.
    const TeamExperiment after = stored(experiment.id());
    EXPECT_EQ(after.outcome(), TeamOutcome::didnt);
    EXPECT_EQ(after.outcomeNote(), QStringLiteral("only two of nine paired"));

    // The due list reloaded without it; GOT IT closes the sheet with its notice.
    EXPECT_TRUE(team.waitUntil([&] { return !world.shows(QStringLiteral("team_check_in")); }));
    world.click(QStringLiteral("team_outcome_done"));
    ScreenWorld::settle();
    EXPECT_TRUE(team.waitUntil([&] { return !world.shows(QStringLiteral("team_outcome_sheet")); }));
    // The notice says, in Thai, that the result is saved and the whole team sees it.
    EXPECT_EQ(textOf(world, QStringLiteral("snack_bar_text")), QStringLiteral("บันทึกแล้ว — ทั้งทีมเห็นผลนี้"));
}

TEST_F(TeamOutcomeTest, withoutAConfidence_theLessonAsksForOneNextTime)
{
    // A build decision goes through the same sheet as a test. Its date, 1 March, is six days
    // before the 7 March used elsewhere, so an overdue experiment must still be listed on the
    // home.
    const TeamExperiment experiment =
        save(Decision::build, {.experiment = QStringLiteral("Ship the pairing page"), .dueDate = qm::Instant::utc(2025, 3, 1, 0, 0, 0)});
    ScreenWorld& world = guest().world();
    openFromHome(guest(), experiment);
    EXPECT_FALSE(world.shows(QStringLiteral("team_outcome_confidence")));
    world.click(QStringLiteral("team_outcome_worked"));
    ScreenWorld::settle();
    typeNote(world, QStringLiteral("shipped"));
    world.click(QStringLiteral("team_outcome_submit"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_calibration_line")));
    EXPECT_EQ(textOf(world, QStringLiteral("team_calibration_line")), QStringLiteral("Next time, say how sure you are up front."));
    EXPECT_FALSE(world.shows(QStringLiteral("team_basis_line")));
}

// All three cases share one stored experiment. That works only because no refused submit may
// record anything, which each round checks before the next begins.
TEST_F(TeamOutcomeTest, refusals_keepTheChoices_andSayWhy)
{
    const TeamExperiment experiment =
        save(Decision::test, {.experiment = QStringLiteral("Buddy week"), .dueDate = qm::Instant::utc(2025, 3, 7, 0, 0, 0)});
    // Copies the real experiment and changes only its id, so the sheet looks and behaves the same
    // and the refusal must come from the server.
    TeamExperiment::Fields gone = experiment.fields();
    gone.id = QStringLiteral("no-such-experiment");
    struct Case {
        const char* name;
        bool byOwner;
        TeamExperiment experiment;
        bool madeUpToken;
        QString text;
    };
    // In order, the Thai texts say that only the experiment's owner can record a result, that
    // saving failed and should be tried again, and that the session has expired and needs a new
    // sign-in.
    const std::vector<Case> cases = {
        {"not the owner", false, experiment, false, QStringLiteral("มีแค่เจ้าของการทดลองที่บันทึกผลได้")},
        {"an unknown experiment", true, TeamExperiment(gone), false, QStringLiteral("บันทึกไม่สำเร็จ — ลองอีกครั้ง")},
        {"signed out meanwhile", true, experiment, true, QStringLiteral("เซสชันหมดอายุ — ลงชื่อเข้าใช้อีกครั้งแล้วลองใหม่")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamPlayer& member = c.byOwner ? guest() : host();
        ScreenWorld& world = member.world();
        // Opened directly rather than from home, since an id the server does not know has no card
        // to click.
        openSheet(member, c.experiment);
        world.click(QStringLiteral("team_outcome_unclear"));
        ScreenWorld::settle();
        typeNote(world, QStringLiteral("hard to say yet"));
        // Kept so that it can be put back at the end of the round. The token is swapped only after
        // the sheet is open and filled in, so it is the submit alone that the server refuses.
        const std::optional<QString> token = member.tokens().token();
        if (c.madeUpToken)
            member.tokens().set(QStringLiteral("made-up"));
        world.click(QStringLiteral("team_outcome_submit"));
        ASSERT_TRUE(team.waitUntil([&] { return world.shows(QStringLiteral("team_outcome_error")); }));
        EXPECT_EQ(textOf(world, QStringLiteral("team_outcome_error")), c.text);
        // The answer stays, and the member can try again.
        EXPECT_TRUE(submitEnabled(world));
        EXPECT_EQ(world.find<GrowingTextField>(QStringLiteral("team_outcome_note"))->text(), QStringLiteral("hard to say yet"));
        // Looks at the real experiment even when the sheet held the unknown one. The read uses the
        // host's token, so it works while the guest's is still made up.
        EXPECT_EQ(stored(experiment.id()).outcome(), std::nullopt);
        member.tokens().set(token);
    }
}

TEST_F(TeamOutcomeTest, park_looksAgain_withAndWithoutItsCounterArgument)
{
    const TeamExperiment plain = save(Decision::park, {.reason = QStringLiteral("a second team asks for it")});
    const TeamExperiment countered = save(Decision::park, {.parkCounter = QStringLiteral(" the budget is gone ")});
    ScreenWorld& world = guest().world();
    openFromHome(guest(), plain);
    EXPECT_FALSE(world.shows(QStringLiteral("team_reopen_counter")));
    EXPECT_FALSE(world.shows(QStringLiteral("team_outcome_confidence")));
    // Without a counter argument there is no chip to choose, so the note alone makes the sheet
    // ready.
    typeNote(world, QStringLiteral("nobody asked"));
    world.click(QStringLiteral("team_outcome_submit"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_reopen_line")));
    // The Thai line says it is saved and the whole team sees that this idea has been looked at
    // again.
    EXPECT_EQ(textOf(world, QStringLiteral("team_reopen_line")),
              QStringLiteral("บันทึกแล้ว — ทั้งทีมเห็นว่าไอเดียนี้ถูกกลับมาดูแล้ว"));
    const TeamExperiment looked = stored(plain.id());
    // Looking again at a parked idea sets only the time. The outcome stays empty, so outcomeAt(),
    // not outcome(), tells whether a park has been answered.
    EXPECT_TRUE(looked.outcomeAt().has_value());
    EXPECT_EQ(looked.counterVerdict(), std::nullopt);
    EXPECT_EQ(looked.outcome(), std::nullopt);

    world.click(QStringLiteral("team_outcome_done"));
    // The next sheet uses the same widget keys, so the first must be gone before it opens.
    // Otherwise openFromHome could find the old note field and take it for the new one.
    EXPECT_TRUE(team.waitUntil([&] { return !world.shows(QStringLiteral("team_outcome_sheet")); }));
    openFromHome(guest(), countered);
    EXPECT_EQ(textOf(world, QStringLiteral("team_reopen_counter")), QStringLiteral("“the budget is gone”"));
    world.click(QStringLiteral("team_counter_failed"));
    ScreenWorld::settle();
    typeNote(world, QStringLiteral("budget is back"));
    world.click(QStringLiteral("team_outcome_submit"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_reopen_line")));
    // The Thai line says the counter argument no longer holds, so the reason for stopping is gone
    // and the idea should be reopened in the next session.
    EXPECT_EQ(textOf(world, QStringLiteral("team_reopen_line")),
              QStringLiteral("ข้อโต้แย้งไม่จริงแล้ว — เหตุผลที่เคยหยุดหายไป ถึงเวลาเปิดไอเดียนี้ใหม่ในเซสชันถัดไป"));
    EXPECT_EQ(stored(countered.id()).counterVerdict(), CounterVerdict::failed);
}

TEST_F(TeamOutcomeTest, outcomesSection_listsWhatCameOfTheExperiments_inTheServersOrder)
{
    // The outcomes are posted through the guest's store because save() makes the guest the owner,
    // and the server accepts a result from the owner only.
    const auto ownersStore = guest().container().read(experimentStoreProvider);
    const TeamExperiment worked = save(Decision::test, {.experiment = QStringLiteral("Buddy week"),
                                                        .owner = QStringLiteral("Gus"),
                                                        .metric = QStringLiteral("D7 above 60%")});
    await(ownersStore->postOutcome(worked.id(), TeamOutcome::worked, QStringLiteral("7 of 9 stayed"), std::nullopt));
    // Saved between the others and left without an outcome, to check that the section skips it
    // without disturbing the order of the rest.
    const TeamExperiment open = save(Decision::test, {.experiment = QStringLiteral("Still running")});
    const TeamExperiment parked = save(Decision::park, {.reason = QStringLiteral("budget returns"),
                                                        .parkCounter = QStringLiteral("no budget")});
    await(ownersStore->postReopen(parked.id(), QStringLiteral("budget is back"), CounterVerdict::failed));
    const TeamExperiment silent = save(Decision::build, {.experiment = QStringLiteral("Pairing page")});
    // The store takes an empty note, though the sheet would not submit one. The card then shows a
    // pair of quotation marks with nothing between them.
    await(ownersStore->postOutcome(silent.id(), TeamOutcome::didnt, QString(), std::nullopt));

    ScreenWorld& world = host().world();
    AppScreens screens;
    qm::ProviderContainer& c = host().container();
    const QString id = opportunityId;
    // The section itself serves as the home screen, so nothing else on the page can supply the
    // keys looked for. The id is captured by copy, and the container belongs to the player, who
    // outlives this scope.
    screens.home = [&c, id] { return new TeamOutcomesSection(c, id); };
    world.open(QStringLiteral("/"), screens);
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_outcomes")));

    // Checked only after the section has appeared, since before that every card would be missing.
    EXPECT_FALSE(world.shows(QStringLiteral("team_outcome_card_") + open.id()));
    struct Expected {
        QString id;
        QString heading;
        QColor color;
        QString note;
    };
    // The headings read "worked", "PARK · no longer true" and "didn't work", with green, blue and
    // red borders. A park takes its heading from the counter verdict, as it has no outcome. The
    // rows stand in the order of saving.
    const std::vector<Expected> expected = {
        {worked.id(), QStringLiteral("ได้ผล"), QColor(0x16, 0xA3, 0x4A), QStringLiteral("\"7 of 9 stayed\"")},
        {parked.id(), QStringLiteral("PARK · ไม่จริงแล้ว"), QColor(0x25, 0x63, 0xEB), QStringLiteral("\"budget is back\"")},
        {silent.id(), QStringLiteral("ไม่ได้ผล"), QColor(0xDC, 0x26, 0x26), QStringLiteral("\"\"")},
    };
    // Starts above the window, so a first card at 0 passes. Each later card must then lie strictly
    // lower than the one before.
    int lastTop = -1;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.heading.toStdString());
        auto* heading = world.find<KitText>(QStringLiteral("team_outcome_heading_") + e.id);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), e.heading);
        auto* card = world.find<RoundedBox>(QStringLiteral("team_outcome_card_") + e.id);
        ASSERT_NE(card, nullptr);
        // rgb() leaves the alpha out, so the hue is compared here and the transparency on the next
        // line: 102 of 255 is 40 percent.
        EXPECT_EQ(card->borderColor().rgb(), e.color.rgb());
        EXPECT_EQ(card->borderColor().alpha(), 102);
        EXPECT_EQ(textOf(world, QStringLiteral("team_outcome_note_") + e.id), e.note);
        // Measured in window coordinates, so the tops can be compared whatever parent each card
        // has.
        const int top = card->mapTo(world.window(), QPoint()).y();
        EXPECT_GT(top, lastTop);
        lastTop = top;
    }
    // The Thai label introduces the counter argument given when the idea was parked. A card
    // without one has no such line.
    EXPECT_EQ(textOf(world, QStringLiteral("team_outcome_counter_") + parked.id()),
              QStringLiteral("ข้อโต้แย้งตอนพักไว้: no budget"));
    EXPECT_FALSE(world.shows(QStringLiteral("team_outcome_counter_") + worked.id()));
}

TEST_F(TeamOutcomeTest, outcomesSection_showsNothing_withoutARecordedOutcome_orForAnUnknownCanvas)
{
    save(Decision::test, {.experiment = QStringLiteral("Still running")});
    // Two different reasons for an empty section: a canvas whose only experiment has no outcome
    // yet, and an id that belongs to no canvas.
    for (const QString& id : {opportunityId, QStringLiteral("no-such-canvas")}) {
        ScreenWorld& world = host().world();
        AppScreens screens;
        qm::ProviderContainer& c = host().container();
        screens.home = [&c, id] { return new TeamOutcomesSection(c, id); };
        world.open(QStringLiteral("/"), screens);
        // The condition never holds, so this waits the full 300 ms on purpose and ignores the
        // result. It gives the section time to load, since a check made at once would pass before
        // any answer had come.
        team.waitUntil([] { return false; }, 300ms);
        EXPECT_FALSE(world.shows(QStringLiteral("team_outcomes"))) << id.toStdString();
    }
}

} // namespace
} // namespace qm::test
