// The team summary screen with members on the development server: one writer
// fills the close while the others follow it live, the draft's autosave, the
// take-over of an absent writer and the re-seed of a writer whose draft
// another member replaced, the summary's final button with its failure and
// its end of the session. The rules that pick the decision are the flow's
// (features_multiplayer_writer).

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/widgets/home_card.h"
#include "features/multiplayer/screens/team_summary_screen.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/screens/team_canvas_state.h"

#include "qm/testsupport.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace qm::test {
namespace team_summary_screen_test {

using namespace std::chrono_literals;
using F = TeamCloseField;

// Fills just the team summary slot of the screen table, which is enough for the routes these tests
// open through it. The lambda keeps the container by reference, so the container has to outlive
// the returned table and the world that uses it.
AppScreens summaryScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.teamSummary = [&container](const QString& id) { return new TeamSummaryScreen(container, id); };
    return screens;
}

// A missing widget gives a marker text that holds the key instead of a null dereference. A failed
// comparison therefore prints which key was absent, and a polling wait can call this before the
// widget has been built: the marker simply does not equal the expected text yet.
QString textOf(ScreenWorld& world, const QString& key)
{
    auto* text = world.find<KitText>(key);
    return text ? text->text() : QStringLiteral("<%1 not shown>").arg(key);
}

// Same contract as textOf, for buttons: the label if the key is on the screen, the marker with the
// key if not.
QString buttonLabel(ScreenWorld& world, const QString& key)
{
    auto* button = world.find<KitButton>(key);
    return button ? button->label() : QStringLiteral("<%1 not shown>").arg(key);
}

// The close form mixes one-line and multi-line inputs, so both widget classes are tried.
// qobject_cast of a null pointer gives null, so an absent key and a widget of another kind both
// end at the marker.
QString fieldText(ScreenWorld& world, const QString& key)
{
    QWidget* field = world.find(key);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* area = qobject_cast<QPlainTextEdit*>(field))
        return area->toPlainText();
    return QStringLiteral("<%1 not shown>").arg(key);
}

// Types at the end of the field's text, as an input method commits it.
void type(ScreenWorld& world, const QString& key, const QString& text)
{
    QWidget* field = world.find(key);
    // A fatal assertion leaves this helper alone, not the test that called it. After a failure
    // here the test runs on with the text untyped, and later checks may fail as a consequence.
    ASSERT_NE(field, nullptr) << key.toStdString();
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Moving to the end without marking drops a selection, which insert would otherwise
        // replace. The text is therefore appended: typing "ให้ AI ", then "จัดอันดับลีด ", then
        // "20 ราย" leaves the three joined in the field. The multi-line branch gets the same
        // effect from moveCursor.
        line->end(false);
        line->insert(text);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
        area->moveCursor(QTextCursor::End);
        area->insertPlainText(text);
    } else {
        FAIL() << key.toStdString() << " is not a text field";
    }
    ScreenWorld::settle();
}

// These five texts are used both by the test that types the plan page by page and by
// completeDraft, and both expect that nothing blocks the finish. Their content matters, not just
// their presence: putting "ลูกค้าพอใจ" in place of the metric is what makes the blocking-page test
// go back to the metric page.
const QString kExperiment = QStringLiteral("ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า เป็นเวลา 1 สัปดาห์");
const QString kMetric = QStringLiteral("ลีดอันดับ HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%");
const QString kPreMortem = QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก");
const QString kAiRole = QStringLiteral("อ่านอีเมลลูกค้าใหม่ → ดึงชื่อบริษัทและงบ → จัดอันดับความเร่ง → แจ้งเซลส์ที่ดูแลเขตนั้น");
const QString kExample = QStringLiteral("Input: อีเมลจากบริษัท A งบ 2 ล้าน → Output: HIGH, โทรภายในวันนี้");

// A TEST plan that passes every page, owned by the named member.
TeamCloseDraft completeDraft(const QString& owner, const std::optional<QString>& ownerId)
{
    NextAction::Fields plan;
    plan.experiment = kExperiment;
    plan.owner = owner;
    plan.dueDate = qm::Instant::local(2031, 3, 5, 0, 0, 0);
    plan.metric = kMetric;
    plan.preMortem = kPreMortem;
    plan.aiRole = kAiRole;
    plan.exampleIo = kExample;
    // Confidence and basis are two fields that the screen shows as one value. This pair appears in
    // the copied text as "70% · assumption", which the copy test looks for, so a change here has
    // to be made there too.
    plan.confidence = 70;
    plan.basis = QStringLiteral("assumption");
    // The owner's name is part of the action, while the owner's id travels beside it in the draft.
    // The id may be empty, which leaves the plan owned by a name alone; several tests pass "Oat"
    // with no id for that reason.
    return TeamCloseDraft({NextAction(plan), std::nullopt, ownerId});
}

// Hana hosts, Pim and Oat join; the room's roles are set before the start,
// and the final vote closes on the decision the whole team gives.
class TeamSummaryTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the team has to stand above the
    // three references taken from it. The references must also stay valid when a further guest is
    // added, as the test that saves to ideas does while it is still using Hana and Oat.
    TeamWorld team;
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    TeamPlayer& oat = team.guest(QStringLiteral("Oat"));
    // Both ids are empty until play() has run. The helpers below that open the screen or ask the
    // server use them, so play() has to come first in a test.
    QString sessionId;
    QString opportunityId;

    // Takes a new session from the gathered room to its summary phase and leaves sessionId and
    // opportunityId set. Its assertions return from this method alone, which is why the tests wrap
    // the call in ASSERT_NO_FATAL_FAILURE: without that they would go on with empty ids.
    void play(TeamRoleAssignments roles, Decision decision = Decision::test)
    {
        team.gather();
        const auto sessions = hana.container().read(teamSessionRepositoryProvider);
        await(sessions->setRoomRoles(team.room.id(), std::move(roles)));
        sessionId = team.start();
        // Once the host's client has dealt the first card, straight on to the
        // final vote: the server does not check the phase order.
        ASSERT_TRUE(team.waitForAll(sessionId, [](const TeamGameView& v) {
            return v.phase == SessionPhase::thinking && v.sessionCard;
        }));
        await(hana.sessions()->advancePhase(sessionId, SessionPhase::finalVote));
        // The votes are held back until the members' engines have seen the final vote phase, so
        // none of them votes from a client that still believes the session is in an earlier phase.
        ASSERT_TRUE(team.waitForPhase(sessionId, SessionPhase::finalVote));
        // The three members give the same vote, so the tally has a single possible outcome and the
        // test knows the decision beforehand. No call here moves the session on to the summary;
        // the wait below relies on that move following from the votes.
        for (TeamPlayer* player : {&hana, &pim, &oat})
            await(player->sessions()->submitFinalVote(sessionId, decision));
        ASSERT_TRUE(team.waitForPhase(sessionId, SessionPhase::summary));
        const std::optional<CanvasSnapshot> canvas = await(sessions->opportunity(sessionId));
        ASSERT_TRUE(canvas.has_value());
        // Experiments are stored under the canvas's opportunity, not under the session, so this id
        // is what experiments() needs to list what the close has saved.
        opportunityId = canvas->opportunity.id();
    }

    // Opens the summary in the member's own window with that member's own container. What a member
    // sees, the form or the live view, thus depends on that member's role and engine and not on
    // how the test opened the screen.
    void open(TeamPlayer& player)
    {
        player.world().open(AppRoutes::pathTeamSummary(sessionId), summaryScreens(player.container()), QSize(900, 1400));
    }
    // Waits for the key to appear, unlike the world's own shows(), which looks at the present
    // moment. Use this one for things that must turn up after a reply from the server. For absence
    // the tests ask the world directly, since waiting for something that should not come would
    // last until the wait gives up.
    bool shows(TeamPlayer& player, const QString& key)
    {
        return team.waitUntil([&] { return player.world().shows(key); });
    }
    // The wait comes first because a button may belong to a page or a state that is still on its
    // way, for example after a page move. A key that does not turn up ends this helper with a
    // fatal failure, and no click is sent.
    void click(TeamPlayer& player, const QString& key)
    {
        ASSERT_TRUE(shows(player, key)) << key.toStdString();
        player.world().click(key);
        ScreenWorld::settle();
    }

    // The close as the server holds it, asked without moving any clock.
    std::optional<TeamCloseState> serverClose()
    {
        // The question goes through Hana's container whoever wrote the draft, so Hana has to be
        // signed in when it is asked. The result is a fresh copy from the server and does not
        // depend on what an engine has received so far.
        return await(hana.container().read(teamSessionRepositoryProvider)->teamNotes(sessionId)).close();
    }
    // A session with no stored close reads as an empty draft. Checks such as "nothing has been
    // saved yet" can therefore compare a field with an empty string, without a case of their own
    // for the missing close.
    TeamCloseDraft serverDraft()
    {
        const std::optional<TeamCloseState> close = serverClose();
        return close ? teamCloseDraftFromJson(close->draft()) : TeamCloseDraft();
    }
    // A draft saved by the member's client, as its team summary does; done
    // once every member's engine has it.
    void saveAs(TeamPlayer& player, const TeamCloseDraft& draft, F page)
    {
        // The JSON is kept so that the wait can compare it with the draft each engine reports.
        // Author and content are both compared: an engine that still shows an older draft, or the
        // same text from another member, does not satisfy the wait. Members whose engine has been
        // disposed cannot be waited for, so save first and dispose afterwards.
        const qm::Json json = teamCloseDraftToJson(draft);
        await(player.container().read(experimentStoreProvider)->saveCloseDraft(sessionId, json, valueName(page)));
        const QString by = player.user.id();
        EXPECT_TRUE(team.waitForAll(sessionId, [&](const TeamGameView& view) {
            return view.close && view.close->updatedBy() == by && view.close->draft() == json;
        }));
    }
    // Lists what the server holds for the team's opportunity, so a size of one proves that a plan
    // was saved once, whichever member pressed the button. It works after a member has left the
    // summary too, as it does not go through the session's engine.
    QList<TeamExperiment> experiments()
    {
        return await(hana.container().read(experimentStoreProvider)->list(opportunityId));
    }
    // The room this member's client remembers as the active one. It is expected to be empty once
    // the member has left the summary with its final button, and to stay set while a failed save
    // keeps the member there.
    std::optional<QString> activeRoom(TeamPlayer& player)
    {
        return await(player.container().read(activeRoomStoreProvider)->read());
    }
    // Until the member's view of the session no longer counts the other as present.
    bool seesGone(TeamPlayer& watcher, TeamPlayer& gone)
    {
        return team.waitUntil([&] {
            // A view that is not there yet counts as "not seen", so the wait goes on instead of
            // taking missing data for an absent member. The watcher's own engine has to be running
            // for this to become true.
            const std::optional<TeamGameView> view = watcher.view(sessionId);
            return view && !view->isPresent(gone.user.id());
        });
    }
};

// Without a server: the writer's draft save is refused; the snack bar says
// so and the writer stays on the page with what was typed.
TEST(TeamSummaryDraft, aRefusedDraftSave_saysSaveFailed_andTheWriterStaysWithTheText)
{
    const QString session = QStringLiteral("t1");
    TeamGameView view;
    view.sessionId = session;
    view.myUserId = QStringLiteral("hana");
    view.players = {qm::TeamPlayer{QStringLiteral("hana"), QStringLiteral("Hana"), true, true}};
    // Holding the scribe role under the same id as myUserId is what makes this client the writer
    // and gives it the form. The test about leaving uses "oat" as its own id with the same role
    // map and gets the watcher's view.
    view.roles = TeamRoleMap{{TeamRole::scribe, QStringLiteral("hana")}};
    const TeamCanvasState canvas{
        Opportunity({.id = QStringLiteral("opp"), .sessionId = session, .decision = Decision::test}), {}};
    // Declared before the world, so it is destroyed after it. The write callbacks hold a reference
    // to this counter, and a screen can still send its draft while it closes.
    int saves = 0;
    ScreenWorld world({
        teamGameStateProvider.overrideWith(
            [view](qm::Ref&, const QString&) { return qm::AsyncValue<TeamGameView>::data(view); }),
        teamCanvasProvider.overrideWith(
            [canvas](qm::Ref&, const QString&) { return qm::AsyncValue<TeamCanvasState>::data(canvas); }),
        teamSummaryWritesProvider.overrideWith([&saves](qm::Ref&, const QString&) {
            TeamSummaryFlow::Writes writes;
            writes.saveDraft = [&saves](qm::Json, QString) -> QCoro::Task<> {
                ++saves;
                throw ApiError(422, QStringLiteral("the close draft must be at most 389536 bytes of JSON"));
                // Not reached, but it has to be there: co_return is what makes this lambda a
                // coroutine. Without it the exception would leave the call itself instead of
                // travelling in the task, where an awaiting caller meets a refused request.
                co_return;
            };
            writes.saveExperiment = [](Opportunity, Decision, TeamCloseDraft) -> QCoro::Task<> { co_return; };
            writes.forgetRoom = []() -> QCoro::Task<> { co_return; };
            return writes;
        }),
    });
    world.open(AppRoutes::pathTeamSummary(session), summaryScreens(world.container()), QSize(900, 1400));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_close_experiment")));
    // Gives an empty text while no bar is shown, whether the host or its current bar is missing.
    // That lets the same lambda serve as the condition of the wait and as the value to compare.
    const auto snack = [&world]() -> QString {
        SnackBarHost* host = SnackBarHost::of(world.window());
        return host && host->current() ? host->current()->text() : QString();
    };
    // The capture has to exist before the edit that leads to the save, or the failure line would
    // be written with nobody collecting it.
    const qm::test::LogCapture log;
    type(world, QStringLiteral("team_close_experiment"), QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"));
    // Moves the clock by the writer's own delay constant instead of a number, so the test still
    // fires the autosave once if that delay is changed. The refusal arrives asynchronously, hence
    // the wait that follows.
    world.advance(TeamCloseWriter::kSaveDelay);
    ASSERT_TRUE(qm::test::runUntil([&] { return !snack().isEmpty(); }));
    // One attempt by the time the message is up: the refused draft has not been sent again on its
    // own.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_FALSE(log.startingWith(QStringLiteral("save close draft failed:")).isEmpty());
    EXPECT_TRUE(world.shows(QStringLiteral("team_close_experiment")));
    EXPECT_EQ(world.find<GrowingTextField>(QStringLiteral("team_close_experiment"))->text(),
              QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"));
}

// Without a server: a member who only watches presses DONE, the room cannot
// be forgotten, and the screen says so and stays; the next press leaves.
TEST(TeamSummaryLeave, aLeaveThatCannotForgetTheRoom_saysSaveFailed_staysAndTheNextPressLeaves)
{
    const QString session = QStringLiteral("t1");
    TeamGameView view;
    view.sessionId = session;
    // Not the scribe, so this client watches. The final button has no plan to save for it, and
    // forgetting the room is the step that can fail.
    view.myUserId = QStringLiteral("oat");
    view.players = {qm::TeamPlayer{QStringLiteral("hana"), QStringLiteral("Hana"), true, true},
                    qm::TeamPlayer{QStringLiteral("oat"), QStringLiteral("Oat"), false, true}};
    view.roles = TeamRoleMap{{TeamRole::scribe, QStringLiteral("hana")}};
    const TeamCanvasState canvas{
        Opportunity({.id = QStringLiteral("opp"), .sessionId = session, .decision = Decision::test}), {}};
    int forgets = 0;
    // Captured by reference, like the counter, so the test can change the outcome between two
    // presses on the same screen without building it again.
    bool forgetFails = true;
    ScreenWorld world({
        teamGameStateProvider.overrideWith(
            [view](qm::Ref&, const QString&) { return qm::AsyncValue<TeamGameView>::data(view); }),
        teamCanvasProvider.overrideWith(
            [canvas](qm::Ref&, const QString&) { return qm::AsyncValue<TeamCanvasState>::data(canvas); }),
        teamSummaryWritesProvider.overrideWith([&forgets, &forgetFails](qm::Ref&, const QString&) {
            TeamSummaryFlow::Writes writes;
            writes.saveDraft = [](qm::Json, QString) -> QCoro::Task<> { co_return; };
            writes.saveExperiment = [](Opportunity, Decision, TeamCloseDraft) -> QCoro::Task<> { co_return; };
            writes.forgetRoom = [&forgets, &forgetFails]() -> QCoro::Task<> {
                ++forgets;
                if (forgetFails)
                    throw std::runtime_error("preferences are read-only");
                // Serves both paths: it completes the task when forgetting succeeds, and it makes
                // the lambda a coroutine so that the exception above is delivered through the
                // task.
                co_return;
            };
            return writes;
        }),
    });
    world.open(AppRoutes::pathTeamSummary(session), summaryScreens(world.container()), QSize(900, 1400));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_close_view_summary")));
    world.click(QStringLiteral("team_close_view_summary"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_summary_done")));
    world.click(QStringLiteral("team_summary_done"));
    const auto snack = [&world]() -> QString {
        SnackBarHost* host = SnackBarHost::of(world.window());
        return host && host->current() ? host->current()->text() : QString();
    };
    ASSERT_TRUE(qm::test::runUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(forgets, 1);
    // The message alone would not prove that the member stayed, so the location and the button are
    // checked as well. The button is needed for the second press.
    EXPECT_NE(world.location(), QStringLiteral("/"));
    EXPECT_TRUE(world.shows(QStringLiteral("team_summary_done")));

    forgetFails = false;
    world.click(QStringLiteral("team_summary_done"));
    ASSERT_TRUE(qm::test::runUntil([&] { return world.location() == QStringLiteral("/"); }));
    // One attempt for each press: the first failed, the second succeeded. A screen that tried
    // again by itself would show a higher count.
    EXPECT_EQ(forgets, 2);
}

TEST_F(TeamSummaryTest, theScribeWritesTheClose_othersFollowAndAgree_thePlanIsSavedAndTheSessionEnds)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}, {TeamRole::owner, pim.user.id()}}));
    for (TeamPlayer* player : {&hana, &pim, &oat})
        open(*player);
    ScreenWorld& writer = hana.world();
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_experiment")));
    ASSERT_TRUE(shows(pim, QStringLiteral("team_close_live")));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_close_decision")), QStringLiteral("The team decided TEST"));
    EXPECT_FALSE(writer.shows(QStringLiteral("team_summary_forced_park")));
    EXPECT_TRUE(shows(pim, QStringLiteral("team_close_view_summary")));
    // The writer is here: nobody is offered the take-over.
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_close_take_over")));
    // A TEST close counts nine answers: experiment, owner, due date, metric, pre-mortem, AI role,
    // example, confidence and basis. The notes page makes it ten pages but is not counted, which
    // the blocking-page test confirms: there the notes are empty and the vague metric alone leaves
    // 1.
    EXPECT_EQ(textOf(pim.world(), QStringLiteral("team_close_remaining_text")),
              QStringLiteral("ปิดให้จบ · เหลือ 9 ข้อ  ·  คนจด: Hana"));

    // Page by page; the owner role's holder fills the owner.
    type(writer, QStringLiteral("team_close_experiment"), kExperiment);
    click(hana, QStringLiteral("team_summary_next"));
    EXPECT_EQ(fieldText(writer, QStringLiteral("team_close_owner")), QStringLiteral("Pim"));
    click(hana, QStringLiteral("team_summary_next"));
    // The picker is confirmed as it opens, so the day it offers becomes the due date. No later
    // check names a day, which keeps the test independent of the date it runs on.
    click(hana, QStringLiteral("team_summary_due"));
    click(hana, QStringLiteral("date_picker_ok"));
    click(hana, QStringLiteral("team_summary_next"));
    type(writer, QStringLiteral("team_close_metric"), kMetric);

    // The watchers see the experiment page as saved and the writer on the metric.
    ASSERT_TRUE(team.waitUntil([&] {
        // The card is looked up again on each poll, because it may not exist yet and may be built
        // anew when a draft arrives. A card holds several texts, so one that equals the experiment
        // is enough.
        auto* card = pim.world().find(QStringLiteral("team_close_live_experiment"));
        if (!card)
            return false;
        for (KitText* text : card->findChildren<KitText*>())
            if (text->text() == kExperiment)
                return true;
        return false;
    }));
    EXPECT_TRUE(pim.world().shows(QStringLiteral("team_close_live_intro")));
    click(pim, QStringLiteral("team_close_agree_experiment"));
    ASSERT_TRUE(team.waitUntil([&] {
        const std::optional<TeamCloseState> close = serverClose();
        return close && !close->acks().isEmpty();
    }));
    EXPECT_EQ(serverClose()->acks().first().userId(), pim.user.id());
    EXPECT_TRUE(serverClose()->acks().first().agree());

    // Pim's agreement has changed the stored close between two of the writer's pages. The writer
    // goes straight on, and the plan read on the summary and in the saved experiment shows that
    // the answers typed so far were kept.
    click(hana, QStringLiteral("team_summary_next"));
    type(writer, QStringLiteral("team_close_pre_mortem"), kPreMortem);
    click(hana, QStringLiteral("team_summary_next"));
    type(writer, QStringLiteral("team_close_ai_role"), kAiRole);
    click(hana, QStringLiteral("team_summary_next"));
    type(writer, QStringLiteral("team_close_example_io"), kExample);
    click(hana, QStringLiteral("team_summary_next"));
    click(hana, QStringLiteral("team_close_confidence_70"));
    click(hana, QStringLiteral("team_summary_next"));
    click(hana, QStringLiteral("basis_fact"));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_close_remaining_text")),
              QStringLiteral("ปิดให้จบ · ครบแล้ว รอกดบันทึก  ·  คนจด: Hana"));
    click(hana, QStringLiteral("team_summary_next"));
    click(hana, QStringLiteral("team_summary_next"));  // CONTINUE on the notes page

    // The summary: the plan's rows and the writer's START EXPERIMENT.
    ASSERT_TRUE(shows(hana, QStringLiteral("team_summary_done")));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_decision_label")), QStringLiteral("TEST"));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_ai_role_value")), kAiRole);
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_example_io_value")), kExample);
    // Built from two pages: the button for 70 and the "fact" basis are joined into one row.
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_confidence_value")), QStringLiteral("70% · fact"));
    EXPECT_FALSE(writer.shows(QStringLiteral("team_summary_counter")));
    EXPECT_EQ(buttonLabel(writer, QStringLiteral("team_summary_done")), QStringLiteral("START EXPERIMENT"));
    click(hana, QStringLiteral("team_summary_done"));

    // Saved once, owned by the owner role's holder; the close is closed for
    // the watchers, and the writer's session is over.
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().location() == QStringLiteral("/"); }));
    const QList<TeamExperiment> saved = experiments();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().title(), kExperiment);
    // Nobody typed this name. It was filled in from the owner role when the writer reached the
    // owner page, and it has to survive the draft, the summary and the save.
    EXPECT_EQ(saved.first().ownerName(), QStringLiteral("Pim"));
    EXPECT_EQ(saved.first().decision(), Decision::test);
    EXPECT_EQ(saved.first().confidence(), 70);
    // Leaving has two halves that are checked apart: the client forgets the room, and its engine
    // stops, so that the others see the writer go.
    EXPECT_EQ(activeRoom(hana), std::nullopt);
    EXPECT_TRUE(seesGone(pim, hana)) << "the writer's engine still follows the session";
    ASSERT_TRUE(team.waitUntil([&] {
        return textOf(pim.world(), QStringLiteral("team_close_remaining_text")) ==
               QStringLiteral("ปิดแล้ว — บันทึกการตัดสินใจของทีมเรียบร้อย");
    }));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_close_agree_experiment")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_close_object_experiment")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_close_live_intro")));

    // A watcher reads the summary and leaves without saving anything.
    click(oat, QStringLiteral("team_close_view_summary"));
    EXPECT_EQ(buttonLabel(oat.world(), QStringLiteral("team_summary_done")), QStringLiteral("DONE"));
    EXPECT_EQ(textOf(oat.world(), QStringLiteral("team_summary_experiment_value")), kExperiment);
    click(oat, QStringLiteral("team_summary_done"));
    ASSERT_TRUE(team.waitUntil([&] { return oat.world().location() == QStringLiteral("/"); }));
    // Still one: the watcher's DONE ends that member's session without storing a second copy of
    // the plan.
    EXPECT_EQ(experiments().size(), 1);
    EXPECT_EQ(activeRoom(oat), std::nullopt);
    EXPECT_TRUE(seesGone(pim, oat));
}

TEST_F(TeamSummaryTest, aParkAsksWhatWouldReopenIt_andSavesTheLookAgainDayForTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, pim.user.id()}, {TeamRole::owner, oat.user.id()}}, Decision::park));
    open(pim);
    ScreenWorld& writer = pim.world();
    ASSERT_TRUE(shows(pim, QStringLiteral("team_close_reason")));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_close_decision")), QStringLiteral("The team decided PARK"));
    // The team agreed on PARK: nothing was forced.
    EXPECT_FALSE(writer.shows(QStringLiteral("team_summary_forced_park")));
    // A PARK close asks three things: the reason, the counter-argument and the day to look again.
    // There is no notes page to pass, so three answers lead straight to the summary.
    EXPECT_EQ(textOf(writer, QStringLiteral("team_close_remaining_text")),
              QStringLiteral("ปิดให้จบ · เหลือ 3 ข้อ  ·  คนจด: Pim"));

    type(writer, QStringLiteral("team_close_reason"), QStringLiteral("ลูกค้าขอเกิน 5 รายต่อเดือน"));
    click(pim, QStringLiteral("team_summary_next"));
    type(writer, QStringLiteral("team_close_counter"), QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้ใน 20 นาที"));
    click(pim, QStringLiteral("team_summary_next"));
    click(pim, QStringLiteral("team_close_reopen"));
    click(pim, QStringLiteral("date_picker_ok"));
    // The reopen page is the last: its CONTINUE reaches the summary.
    click(pim, QStringLiteral("team_summary_next"));

    ASSERT_TRUE(shows(pim, QStringLiteral("team_summary_done")));
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_counter_value")),
              QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้ใน 20 นาที"));
    // The PARK pages have no owner question, so the name can only come from the owner role set
    // before the start.
    EXPECT_EQ(textOf(writer, QStringLiteral("team_summary_owner_value")), QStringLiteral("Oat"));
    EXPECT_TRUE(writer.shows(QStringLiteral("team_summary_look_again")));
    // A PARK has no prompt to compose.
    EXPECT_FALSE(writer.shows(QStringLiteral("team_summary_prompt")));
    EXPECT_FALSE(writer.shows(QStringLiteral("team_summary_prompt_missing")));
    EXPECT_EQ(buttonLabel(writer, QStringLiteral("team_summary_done")), QStringLiteral("DONE"));
    click(pim, QStringLiteral("team_summary_done"));

    ASSERT_TRUE(team.waitUntil([&] { return pim.world().location() == QStringLiteral("/"); }));
    const QList<TeamExperiment> saved = experiments();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().decision(), Decision::park);
    EXPECT_EQ(saved.first().ownerName(), QStringLiteral("Oat"));
    EXPECT_EQ(saved.first().counterArgument(), QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้ใน 20 นาที"));
    EXPECT_TRUE(saved.first().reopenOn().has_value());
    // The headline of a parked plan is the decision followed by the reason, since a PARK has no
    // experiment text to serve as a title.
    EXPECT_EQ(saved.first().headline(), QStringLiteral("PARK: ลูกค้าขอเกิน 5 รายต่อเดือน"));
}

TEST_F(TeamSummaryTest, theDraftGoesOut700msAfterTheLastEdit_atOnceOnAPageMove_andWhenTheScreenCloses)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    open(hana);
    ScreenWorld& writer = hana.world();
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_experiment")));
    ScreenWorld::settle();

    // Three edits 300 ms apart: nothing until 700 ms after the third.
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral("ให้ AI "));
    writer.advance(300ms);
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral("จัดอันดับลีด "));
    writer.advance(300ms);
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral("20 ราย"));
    // The edits fall at 0, 300 and 600 ms, so the save is due at 600 + 700 = 1300 ms. This step
    // stops at 1299. A delay counted from the first edit would have saved at 700, so the empty
    // draft below shows that an edit starts the delay again.
    writer.advance(699ms);
    EXPECT_EQ(serverDraft().action().experiment(), QString()) << "saved before 700 ms";
    writer.advance(1ms);
    ASSERT_TRUE(team.waitUntil([&] { return serverDraft().action().experiment() == u"ให้ AI จัดอันดับลีด 20 ราย"; }));
    EXPECT_EQ(serverClose()->updatedBy(), hana.user.id());

    // A page move goes out at once, with the new page.
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral(" ต่อวัน"));
    // The clock is not advanced after the edit, so the save that follows has to come from the page
    // move itself. It carries the edit and the new page together.
    click(hana, QStringLiteral("team_summary_next"));
    // No clock moves while the server is asked (the question may overtake
    // the save on another connection, so it is asked again).
    EXPECT_TRUE(runUntil([&] {
        const std::optional<TeamCloseState> close = serverClose();
        return close && close->page() == QStringLiteral("owner");
    }));
    EXPECT_EQ(serverDraft().action().experiment(), u"ให้ AI จัดอันดับลีด 20 ราย ต่อวัน");

    // Leaving 200 ms after an edit still sends it (the owner field holds the
    // owner role's holder already).
    type(writer, QStringLiteral("team_close_owner"), QStringLiteral(" and Oat"));
    // The expected owner is read back from the field instead of being spelled out, so the check
    // holds whatever the field contained before the edit. The assertion below makes sure that the
    // edit did arrive.
    const QString owner = fieldText(writer, QStringLiteral("team_close_owner"));
    ASSERT_TRUE(owner.endsWith(QStringLiteral(" and Oat")));
    writer.advance(200ms);
    // At 200 ms the 700 ms delay is still running, so the edit has not gone out yet. Moving to
    // another route closes the screen, and the close has to send the pending draft.
    writer.router().go(QStringLiteral("/"));
    ScreenWorld::settle();
    ASSERT_TRUE(team.waitUntil([&] { return serverDraft().action().owner() == owner; }));
}

TEST_F(TeamSummaryTest, anAbsentScribe_isTakenOverByAMemberWhoMayClose_fromTheServersDraftAndPage)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, pim.user.id()}, {TeamRole::owner, hana.user.id()}}));
    // Pim wrote two pages, then left the session.
    NextAction::Fields firstPages;
    // Two answers with the due date as the current page: the state of a writer who left on
    // entering the third page. The take-over has to resume on that page, not on the first.
    firstPages.experiment = kExperiment;
    firstPages.owner = QStringLiteral("Pim");
    saveAs(pim, TeamCloseDraft({NextAction(firstPages), std::nullopt, std::nullopt}), F::dueDate);
    // Disposing comes after the save because saveAs waits for the engines of the whole team, Pim's
    // among them. Once it is gone, the others stop counting Pim as present, which is the condition
    // for offering the take-over.
    disposeTeamEngines(pim.container());
    ASSERT_TRUE(seesGone(hana, pim));

    open(hana);
    open(oat);
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_live")));
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_take_over")));
    EXPECT_EQ(buttonLabel(hana.world(), QStringLiteral("team_close_take_over")),
              QStringLiteral("Pim ออกไปแล้ว — ทำต่อแทน"));
    // A member without a closing role may only watch.
    ASSERT_TRUE(shows(oat, QStringLiteral("team_close_live")));
    // Oat holds neither the scribe nor the owner role. The button is checked after the live view
    // is up, so its absence is not just a page that has yet to load.
    EXPECT_FALSE(oat.world().shows(QStringLiteral("team_close_take_over")));

    click(hana, QStringLiteral("team_close_take_over"));
    ASSERT_TRUE(shows(hana, QStringLiteral("team_summary_due")));
    // Experiment, owner, due date: the third of the ten pages of a TEST close, taken from the page
    // stored with Pim's draft.
    EXPECT_EQ(textOf(hana.world(), QStringLiteral("team_close_progress")), QStringLiteral("3/10"));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_close_live")));
    click(hana, QStringLiteral("team_summary_due"));
    click(hana, QStringLiteral("date_picker_ok"));
    click(hana, QStringLiteral("team_summary_next"));
    type(hana.world(), QStringLiteral("team_close_metric"), kMetric);
    hana.world().advance(700ms);

    // Pim's pages stay; Hana's go on from them.
    ASSERT_TRUE(team.waitUntil([&] { return serverDraft().action().metric() == kMetric; }));
    EXPECT_EQ(serverDraft().action().experiment(), kExperiment);
    // Hana holds the owner role, yet the name stays "Pim": filling in the role's holder must not
    // replace an owner that the draft already names.
    EXPECT_EQ(serverDraft().action().owner(), QStringLiteral("Pim"));
    EXPECT_TRUE(serverDraft().action().dueDate().has_value());
    EXPECT_EQ(serverClose()->updatedBy(), hana.user.id());
    // The watchers name the new writer.
    ASSERT_TRUE(team.waitUntil([&] {
        return textOf(oat.world(), QStringLiteral("team_close_remaining_text")).endsWith(QStringLiteral("คนจด: Hana"));
    }));
}

TEST_F(TeamSummaryTest, aWriterWhoseDraftAnotherMemberReplaced_continuesFromTheServersDraft_andKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, pim.user.id()}, {TeamRole::owner, hana.user.id()}}));
    open(pim);
    ScreenWorld& writer = pim.world();
    ASSERT_TRUE(shows(pim, QStringLiteral("team_close_experiment")));
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral("ทดลองกับลูกค้า 5 ราย"));
    // Lets Pim's edit reach the server before Hana saves, so Pim has nothing unsent when her draft
    // arrives. The next test covers the other case, where text is still waiting.
    writer.advance(700ms);
    ASSERT_TRUE(team.waitUntil([&] { return serverDraft().action().experiment() == u"ทดลองกับลูกค้า 5 ราย"; }));

    // Meanwhile Hana, who took the close over while Pim's connection was
    // gone, wrote on to the metric.
    NextAction::Fields hanas;
    hanas.experiment = kExperiment;
    hanas.owner = QStringLiteral("Hana");
    hanas.metric = QStringLiteral("ตอบภายใน 1 วัน");
    saveAs(hana, TeamCloseDraft({NextAction(hanas), std::nullopt, std::nullopt}), F::metric);

    // Pim's form takes Hana's draft and page before Pim sends anything more.
    ASSERT_TRUE(team.waitUntil([&] {
        // The metric field belongs to a later page than the one Pim was on. Seeing it with Hana's
        // text shows that the form took over both the draft and the page.
        return fieldText(writer, QStringLiteral("team_close_metric")) == u"ตอบภายใน 1 วัน";
    }));
    type(writer, QStringLiteral("team_close_metric"), QStringLiteral(" อย่างน้อย 80%"));
    writer.advance(700ms);
    ASSERT_TRUE(team.waitUntil([&] { return serverClose()->updatedBy() == pim.user.id(); }));
    // Hana's experiment, not the text Pim saved first. Had Pim's form kept its old draft, this
    // save would have put "ทดลองกับลูกค้า 5 ราย" back and lost Hana's owner and metric.
    EXPECT_EQ(serverDraft().action().experiment(), kExperiment);
    EXPECT_EQ(serverDraft().action().owner(), QStringLiteral("Hana"));
    EXPECT_EQ(serverDraft().action().metric(), u"ตอบภายใน 1 วัน อย่างน้อย 80%");
}

TEST_F(TeamSummaryTest, aWriterStillTyping_whenAnotherMembersDraftArrives_keepsWhatItTypedSinceItsLastSave)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, pim.user.id()}, {TeamRole::owner, hana.user.id()}}));
    open(pim);
    ScreenWorld& writer = pim.world();
    ASSERT_TRUE(shows(pim, QStringLiteral("team_close_experiment")));
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral("ทดลองกับลูกค้า 5 ราย"));
    writer.advance(700ms);
    ASSERT_TRUE(team.waitUntil([&] { return serverDraft().action().experiment() == u"ทดลองกับลูกค้า 5 ราย"; }));

    // Pim goes on typing; before that is sent, Hana saves the owner and the
    // metric over Pim's saved experiment.
    type(writer, QStringLiteral("team_close_experiment"), QStringLiteral(" ต่อสัปดาห์"));
    NextAction::Fields hanas;
    // The same text as Pim's last save, so for this field Hana's draft brings no change of its
    // own. That makes the expected result clear: Pim's unsent addition stays, and the owner and
    // metric come from Hana.
    hanas.experiment = QStringLiteral("ทดลองกับลูกค้า 5 ราย");
    hanas.owner = QStringLiteral("Hana");
    hanas.metric = QStringLiteral("ตอบภายใน 1 วัน");
    saveAs(hana, TeamCloseDraft({NextAction(hanas), std::nullopt, std::nullopt}), F::metric);
    ASSERT_TRUE(team.waitUntil([&] {
        return fieldText(writer, QStringLiteral("team_close_metric")) == u"ตอบภายใน 1 วัน";
    }));
    writer.advance(700ms);
    ASSERT_TRUE(team.waitUntil([&] { return serverClose()->updatedBy() == pim.user.id(); }));
    // The merge is by field. The experiment was last saved as "ทดลองกับลูกค้า 5 ราย"; Hana left it
    // so and Pim added " ต่อสัปดาห์", so Pim's version wins. Owner and metric were changed by Hana
    // alone, so hers are kept.
    EXPECT_EQ(serverDraft().action().experiment(), u"ทดลองกับลูกค้า 5 ราย ต่อสัปดาห์");
    EXPECT_EQ(serverDraft().action().owner(), QStringLiteral("Hana"));
    EXPECT_EQ(serverDraft().action().metric(), u"ตอบภายใน 1 วัน");
}

TEST_F(TeamSummaryTest, aHostWhoseCloseIsDone_seesItSaved_withoutAFormAndWithoutADraftSave)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    const TeamCloseDraft plan = completeDraft(QStringLiteral("Hana"), hana.user.id());
    saveAs(hana, plan, F::notes);
    // Saves through the store rather than the screen, which closes the team close on the server
    // while no summary is open. The wait below holds the screen back until Hana's engine knows
    // this; opened earlier, it could still show the scribe the form.
    await(hana.container().read(experimentStoreProvider)
              ->save(opportunityId, plan.action(), Decision::test, plan.ownerId(), plan.reopenOn()));
    ASSERT_TRUE(team.waitUntil([&] {
        const std::optional<TeamGameView> view = hana.view(sessionId);
        return view && view->close && view->close->closed();
    }));
    const qm::test::LogCapture log;
    open(hana);
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_live")));
    EXPECT_EQ(textOf(hana.world(), QStringLiteral("team_close_remaining_text")),
              QStringLiteral("ปิดแล้ว — บันทึกการตัดสินใจของทีมเรียบร้อย"));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_close_experiment")));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("team_close_live_experiment")));
    // A saved close has nothing left to agree or object to.
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_close_agree_experiment")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_close_object_experiment")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_close_live_intro")));
    // Longer than the 700 ms autosave delay, so a save started by merely opening the screen would
    // have been sent by now and would show up in the log or in the stored draft.
    hana.world().advance(1s);
    ScreenWorld::settle();
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("save close draft failed")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(serverDraft(), plan);
}

TEST_F(TeamSummaryTest, aFinishWithABlockingPage_goesBackToItWithItsMessage_andSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    // The stored close stands on its notes page with the metric still vague.
    TeamCloseDraft draft = completeDraft(QStringLiteral("Oat"), std::nullopt);
    NextAction::Fields vague = draft.action().fields();
    // A metric with no number and no time limit. The rest comes from the complete draft, so this
    // is the single answer left to fix, and the count below reads 1.
    vague.metric = QStringLiteral("ลูกค้าพอใจ");
    saveAs(hana, TeamCloseDraft({NextAction(vague), std::nullopt, std::nullopt}), F::notes);

    open(hana);
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_notes")));
    EXPECT_EQ(textOf(hana.world(), QStringLiteral("team_close_remaining_text")),
              QStringLiteral("ปิดให้จบ · เหลือ 1 ข้อ  ·  คนจด: Hana"));
    click(hana, QStringLiteral("team_summary_next"));
    // Back on the metric page, its message shown, still on the close.
    ASSERT_TRUE(shows(hana, QStringLiteral("team_close_metric")));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("team_summary_blocker")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_summary_done")));
    // The finish is stopped before it reaches the server: no experiment exists and the close is
    // still open, so the writer can correct the metric and go on.
    EXPECT_TRUE(experiments().isEmpty());
    EXPECT_FALSE(serverClose()->closed());
}

TEST_F(TeamSummaryTest, aFailedSave_saysWhy_keepsThePlan_andATryAgainSavesIt)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    saveAs(hana, completeDraft(QStringLiteral("Oat"), oat.user.id()), F::notes);
    open(hana);
    click(hana, QStringLiteral("team_summary_next"));  // CONTINUE: nothing blocks
    ASSERT_TRUE(shows(hana, QStringLiteral("team_summary_done")));

    // The sign-in has gone: the server answers 401.
    const std::optional<QString> token = hana.tokens().token();
    // Affects Hana's client alone, but serverClose() and experiments() also ask through her
    // container. They must not be used until the token has been put back.
    hana.tokens().set(std::nullopt);
    click(hana, QStringLiteral("team_summary_done"));
    ASSERT_TRUE(shows(hana, QStringLiteral("team_summary_save_error")));
    EXPECT_EQ(textOf(hana.world(), QStringLiteral("team_summary_save_error_text")),
              QStringLiteral("Your session expired, so this could not be saved. Export or copy the summary before you "
                             "leave."));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("team_summary_leave")));
    EXPECT_EQ(hana.world().location(), AppRoutes::pathTeamSummary(sessionId));
    EXPECT_EQ(textOf(hana.world(), QStringLiteral("team_summary_metric_value")), kMetric);
    // The room is forgotten after a successful save, not before it. A member whose save failed can
    // therefore still find the way back to the session.
    EXPECT_EQ(activeRoom(hana), team.room.id());

    hana.tokens().set(token);
    click(hana, QStringLiteral("team_summary_done"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().location() == QStringLiteral("/"); }));
    const QList<TeamExperiment> saved = experiments();
    // Exactly one: the refused attempt stored nothing, and the second press sent the same plan
    // without its being typed again.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().ownerName(), QStringLiteral("Oat"));
    EXPECT_EQ(activeRoom(hana), std::nullopt);
}

TEST_F(TeamSummaryTest, copyJoinsTheExportTheCloseAndTheRecord_andExportWithoutAShareSheetCopies)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    saveAs(hana, completeDraft(QStringLiteral("Oat"), std::nullopt), F::notes);
    open(oat);
    click(oat, QStringLiteral("team_close_view_summary"));
    ASSERT_TRUE(team.waitUntil([&] {
        // Either result will do, since the prompt itself is not tested here. The wait lets that
        // part of the summary settle, so that the copy and the later export are made from the same
        // content.
        return oat.world().shows(QStringLiteral("team_summary_prompt")) ||
               oat.world().shows(QStringLiteral("team_summary_prompt_missing"));
    }));

    // Emptied so that the text read next can only come from this click. The second clearing
    // matters even more: the export is expected to equal the earlier copy, and leftover text would
    // satisfy that wait at once.
    Clipboard::setText(QString());
    click(oat, QStringLiteral("team_summary_copy"));
    const QString copied = Clipboard::text();
    const QStringList blocks = copied.split(QStringLiteral("\n\n## Team close\n"));
    // Two blocks mean that the heading occurs exactly once: the canvas export stands before it,
    // the close and the team record after it.
    ASSERT_EQ(blocks.size(), 2) << copied.toStdString();
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("- **AI does:** ") + kAiRole));
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("- **Confidence:** 70% · assumption")));
    // The team record closes it: the roles and the final vote.
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("\n\n## Roles\n")));
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("## Final vote\n")));

    // The desktop has no share sheet: the same text is copied.
    Clipboard::setText(QString());
    click(oat, QStringLiteral("team_summary_export"));
    ASSERT_TRUE(team.waitUntil([&] { return Clipboard::text() == copied; }));
}

// SAVE TO IDEAS keeps the team's canvas on the device: the ideas list holds
// it with the team's decision, and the bar that says so leaves DONE free.
TEST_F(TeamSummaryTest, saveToIdeas_keepsTheTeamsCanvasOnTheDevice_andItsBarLeavesTheButtonsFree)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    saveAs(hana, completeDraft(QStringLiteral("Oat"), std::nullopt), F::notes);
    open(oat);
    click(oat, QStringLiteral("team_close_view_summary"));
    // Asks Oat's local repository anew on each call, so the same lambda shows the list empty
    // before the save and with one idea after it.
    const auto stored = [&] { return await(oat.container().read(sessionRepositoryProvider)->allOpportunities()); };
    EXPECT_TRUE(stored().isEmpty());

    click(oat, QStringLiteral("team_summary_save"));
    ASSERT_TRUE(team.waitUntil([&] {
        SnackBar* bar = SnackBarHost::of(oat.world().find(QStringLiteral("team_summary_save")))->current();
        return bar && bar->text() == QStringLiteral("Saved to Ideas");
    }));
    const QList<Opportunity> ideas = stored();
    ASSERT_EQ(ideas.size(), 1);
    EXPECT_EQ(ideas.first().id(), opportunityId);
    EXPECT_EQ(ideas.first().sessionId(), sessionId);
    EXPECT_EQ(ideas.first().decision(), Decision::test);
    ASSERT_TRUE(team.waitUntil([&] { return oat.container().read(visibleOpportunitiesProvider).hasData(); }));
    // The repository and the provider behind the ideas list are checked apart: the idea has to be
    // stored and also has to reach the list that the screens read.
    EXPECT_EQ(oat.container().read(visibleOpportunitiesProvider).value().size(), 1);

    // The idea's detail, in a window of its own, names the team session it
    // came from, which sits at its summary, and leads back to it.
    {
        TeamPlayer& reader = team.guest(QStringLiteral("Reader"));
        await(reader.rooms()->joinRoom(team.room.code(), QStringLiteral("Reader")));
        // The reader has a separate store, so the idea is put there directly. Joining the room
        // comes first, because the detail page has to find the team session for this member
        // instead of showing it as gone.
        await(reader.container().read(sessionRepositoryProvider)->saveOpportunity(ideas.first()));
        // The standard table is needed here, since the path starts at an idea's detail and ends at
        // the team summary; summaryScreens would supply just the second.
        reader.world().open(AppRoutes::ideas + QLatin1Char('/') + opportunityId, standardScreens(reader.container()),
                            QSize(900, 1400));
        ASSERT_TRUE(shows(reader, QStringLiteral("detail_team_session")));
        EXPECT_FALSE(reader.world().shows(QStringLiteral("detail_session_gone")));
        ScreenWorld::click(reader.world().find<HomeCard>(QStringLiteral("detail_team_session"))->accessibleNode());
        EXPECT_TRUE(team.waitUntil([&] { return reader.world().location() == AppRoutes::pathTeamSummary(sessionId); }))
            << reader.world().location().toStdString();
    }

    // The bar stays, above the summary's own buttons, also after a rebuild.
    for (int round = 0; round < 2; ++round) {
        // Looked up again in each round, because the draft saved at the end of a round can rebuild
        // the summary and leave an earlier pointer dangling.
        QWidget* done = oat.world().find(QStringLiteral("team_summary_done"));
        ASSERT_NE(done, nullptr);
        SnackBar* bar = SnackBarHost::of(done)->current();
        ASSERT_NE(bar, nullptr);
        QWidget* window = done->window();
        for (const char* key : {"team_summary_done", "team_summary_save", "team_summary_copy"}) {
            QWidget* button = oat.world().find(QString::fromLatin1(key));
            // The button's rectangle is mapped to window coordinates, while geometry() gives the
            // bar's place inside its parent. The two are comparable as long as that parent starts
            // at the window's top left corner.
            const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
            EXPECT_FALSE(bar->geometry().intersects(area)) << key << " round " << round;
        }
        // Another member's acknowledgement rebuilds the summary.
        saveAs(hana, completeDraft(QStringLiteral("Pim"), std::nullopt), F::notes);
        ScreenWorld::settle();
    }
}

// The route opens and paints its first frame for the writer's form and a
// watcher's live view of a close in progress. How long that takes is measured
// in bench/team_screens.
TEST_F(TeamSummaryTest, opensAndPaintsTheWritersFormAndTheWatchersView)
{
    ASSERT_NO_FATAL_FAILURE(play({{TeamRole::scribe, hana.user.id()}}));
    // The stored page decides where the writer's form opens, so the writer's frame is checked for
    // the metric field below.
    saveAs(hana, completeDraft(QStringLiteral("Oat"), std::nullopt), F::metric);
    for (TeamPlayer* player : {&hana, &pim}) {
        // The canvas is loaded as the screen's first visit loads it.
        open(*player);
        ASSERT_TRUE(shows(*player, QStringLiteral("team_close_remaining")));
    }
    const auto opens = [&](TeamPlayer& player, const char* what, const QString& key) {
        // Built directly, without a router, from a container whose data the earlier visit has
        // loaded. Nothing waits between construction and rendering, so the content has to be there
        // in the first frame; a screen that began with a loading state would fail the lookup.
        std::unique_ptr<QWidget> page = std::make_unique<TeamSummaryScreen>(player.container(), sessionId);
        page->resize(420, 900);
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        page->render(&frame);
        EXPECT_NE(page->findChild<QWidget*>(key), nullptr) << what;
    };
    opens(hana, "writer", QStringLiteral("team_close_metric"));
    opens(pim, "watcher", QStringLiteral("team_close_live"));
}

} // namespace team_summary_screen_test
} // namespace qm::test
