// A whole team session through the application's screens: three members,
// each with a container, store and window of their own on the development
// server, from the sign-in and the room through the card, the reveal, the
// vote, the canvas and the final vote to the close, the saved experiment and
// the owner's check-in from home. Every step waits for what the screens show
// or for the session's phase, never for a time.

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/inputs.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/multiplayer/screens/team_canvas_state.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/data/experiment_store.h"
#include "core/widgets/kit_text.h"
#include "data/remote/api_error.h"
#include "data/remote/realtime_repository_impl.h"

#include "qm/testsupport.h"

#include <QAccessible>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

struct Journey {
    Journey() = default;
    explicit Journey(devserver::Throttles throttles) : team(throttles) {}
    explicit Journey(TeamWorld::Route route) : team(devserver::Throttles::none(), route) {}

    TeamWorld team;
    TeamPlayer& hana = team.newcomer();
    TeamPlayer& pim = team.newcomer();
    TeamPlayer& oat = team.newcomer();
    std::vector<TeamPlayer*> everyone{&hana, &pim, &oat};
    QString sessionId;

    // The team gathered in a room (given in `room` when asked for) and its
    // session started on one card of SEE, open for thinking.
    void startOnOneCard(Room* room = nullptr)
    {
        const Room gathered = team.gather();
        if (room)
            *room = gathered;
        sessionId = team.start(Recipe{{DeckId::see, 1}});
        ASSERT_TRUE(team.waitForPhase(sessionId, SessionPhase::thinking));
    }
    // Every member answers the card and the host reveals the three answers.
    void answerAndReveal()
    {
        for (TeamPlayer* player : everyone)
            await(player->engine(sessionId).submitAnswer(QStringLiteral("An answer of ") + player->user.displayName()));
        ASSERT_TRUE(team.waitForAll(sessionId, [](const TeamGameView& v) { return v.submittedCount == 3; }));
        await(hana.engine(sessionId).revealAnswers());
        ASSERT_TRUE(team.waitForAll(sessionId, [](const TeamGameView& v) { return v.revealedAnswers.size() == 3; }));
    }
    void openEveryone(const QString& location)
    {
        for (TeamPlayer* player : everyone)
            open(*player, location);
    }
    void open(TeamPlayer& player, const QString& location)
    {
        player.world().open(location, standardScreens(player.container()), QSize(900, 1200));
    }
    bool shows(TeamPlayer& player, const QString& key)
    {
        return team.waitUntil([&] { return player.world().shows(key); });
    }
    void click(TeamPlayer& player, const QString& key)
    {
        ASSERT_TRUE(shows(player, key)) << key.toStdString() << " at " << player.world().location().toStdString();
        ASSERT_TRUE(player.world().find(key)->isEnabled()) << key.toStdString();
        player.world().click(key);
        ScreenWorld::settle();
    }
    // A card of the team home is pressed where its press feedback sits.
    void tap(TeamPlayer& player, const QString& key)
    {
        ASSERT_TRUE(team.waitUntil([&] {
            auto* card = player.world().find<AppCard>(key);
            return card && card->isEnabled() && card->pressScale();
        })) << key.toStdString();
        ScreenWorld::click(player.world().find<AppCard>(key)->pressScale());
        ScreenWorld::settle();
    }
    void type(TeamPlayer& player, const QString& key, const QString& text)
    {
        ASSERT_TRUE(shows(player, key)) << key.toStdString();
        QWidget* field = player.world().find(key);
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->selectAll();
            line->insert(text);
        } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
            area->selectAll();
            area->insertPlainText(text);
        } else {
            FAIL() << key.toStdString() << " is not a text field";
        }
        ScreenWorld::settle();
    }
    bool at(TeamPlayer& player, const QString& location)
    {
        return team.waitUntil([&] { return player.world().location() == location; });
    }
    bool everyoneAt(const QString& location)
    {
        const bool there = team.waitUntil([&] {
            for (TeamPlayer* player : everyone)
                if (player->world().location() != location)
                    return false;
            return true;
        });
        for (TeamPlayer* player : everyone)
            EXPECT_EQ(player->world().location(), location) << player->user.displayName().toStdString();
        return there;
    }
    // Signed in through the repositories: Hana with an account, the others as guests.
    void signIn()
    {
        const auto auth = [](TeamPlayer& player) { return player.container().read(authRepositoryProvider); };
        await(auth(hana)->registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"),
                                          QStringLiteral("Hana")));
        await(auth(pim)->signInAsGuest(QStringLiteral("Pim")));
        await(auth(oat)->signInAsGuest(QStringLiteral("Oat")));
        for (TeamPlayer* player : everyone)
            player->arrive();
    }
    // Until the view of each of these members satisfies the condition.
    bool viewsHold(std::initializer_list<TeamPlayer*> players, const std::function<bool(const TeamGameView&)>& holds)
    {
        return team.waitUntil([&] {
            for (TeamPlayer* player : players) {
                const std::optional<TeamGameView> view = player->view(sessionId);
                if (!view || !holds(*view))
                    return false;
            }
            return true;
        });
    }
    QString label(TeamPlayer& player, const QString& key)
    {
        auto* button = player.world().find<KitButton>(key);
        return button ? button->label() : QString();
    }
    QString snackText(TeamPlayer& player)
    {
        auto* text = player.world().find<KitText>(QStringLiteral("snack_bar_text"));
        return text ? text->text() : QString();
    }
    TeamPlayer& byId(const QString& userId)
    {
        for (TeamPlayer* player : everyone)
            if (player->user.id() == userId)
                return *player;
        ADD_FAILURE() << "no member " << userId.toStdString();
        return hana;
    }
};

TEST(TeamSessionJourney, threeMembersPlayASessionToItsSavedExperimentAndTheOwnersCheckIn)
{
    Journey j;

    // Hana registers; Pim and Oat come as guests.
    j.open(j.hana, AppRoutes::team);
    j.click(j.hana, QStringLiteral("team_sign_in"));
    j.click(j.hana, QStringLiteral("sign_in_mode_register"));
    j.type(j.hana, QStringLiteral("sign_in_name_field"), QStringLiteral("Hana"));
    j.type(j.hana, QStringLiteral("sign_in_email_field"), QStringLiteral("hana@example.com"));
    j.type(j.hana, QStringLiteral("sign_in_password_field"), QStringLiteral("correct horse"));
    j.click(j.hana, QStringLiteral("sign_in_submit"));
    ASSERT_TRUE(j.shows(j.hana, QStringLiteral("team_create_card")));
    j.hana.arrive();
    for (TeamPlayer* guest : {&j.pim, &j.oat}) {
        j.open(*guest, AppRoutes::team);
        j.click(*guest, QStringLiteral("team_sign_in"));
        j.click(*guest, QStringLiteral("sign_in_mode_guest"));
        j.type(*guest, QStringLiteral("sign_in_nickname_field"), guest == &j.pim ? QStringLiteral("Pim") : QStringLiteral("Oat"));
        j.click(*guest, QStringLiteral("sign_in_guest_continue"));
        ASSERT_TRUE(j.shows(*guest, QStringLiteral("team_join_card")));
        guest->arrive();
    }

    // Hana creates the room, the others join it by its code.
    j.tap(j.hana, QStringLiteral("team_create_card"));
    j.type(j.hana, QStringLiteral("create_problem_field"), QStringLiteral("New hires quit in their first week"));
    j.click(j.hana, QStringLiteral("create_room_cta"));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.hana.world().location().startsWith(QStringLiteral("/team/lobby/")); }));
    const std::optional<QString> roomId = await(j.hana.container().read(activeRoomStoreProvider)->read());
    ASSERT_TRUE(roomId.has_value());
    const std::optional<Room> room = await(j.hana.rooms()->byId(*roomId));
    ASSERT_TRUE(room.has_value());
    const QString lobby = AppRoutes::pathTeamLobby(*roomId);
    for (TeamPlayer* guest : {&j.pim, &j.oat}) {
        j.tap(*guest, QStringLiteral("team_join_card"));
        j.type(*guest, QStringLiteral("join_code_field"), room->code().right(4));
        j.click(*guest, QStringLiteral("join_room_cta"));
        ASSERT_TRUE(j.at(*guest, lobby));
        j.click(*guest, QStringLiteral("lobby_ready_button"));
    }

    // The host starts; everyone follows the session to its first card.
    j.click(j.hana, QStringLiteral("lobby_start_button"));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.hana.world().location().startsWith(QStringLiteral("/team/play/")); }));
    j.sessionId = j.hana.world().location().section(QLatin1Char('/'), 3);
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamPlay(j.sessionId)));
    ASSERT_TRUE(j.team.waitForPhase(j.sessionId, SessionPhase::thinking));

    // Everyone answers; the host reveals.
    const QStringList answers{QStringLiteral("3 of our 10 hires left in week 1, each after a day without a buddy."),
                              QStringLiteral("2 of 5 new hires never got a laptop before day 3."),
                              QStringLiteral("4 of 10 exit notes say nobody explained the first task.")};
    for (std::size_t i = 0; i < j.everyone.size(); ++i) {
        TeamPlayer& player = *j.everyone[i];
        j.type(player, QStringLiteral("answer_field"), answers[int(i)]);
        j.click(player, QStringLiteral("team_submit_answer"));
        ASSERT_TRUE(j.team.waitUntil([&] {
            const std::optional<TeamGameView> view = player.view(j.sessionId);
            return view && view->hasSubmitted;
        }));
    }
    // Once the server counts every answer, the host's button reveals them without asking.
    ASSERT_TRUE(j.team.waitUntil([&] {
        auto* reveal = j.hana.world().find<KitButton>(QStringLiteral("team_host_reveal"));
        return reveal && reveal->label() == QStringLiteral("REVEAL ANSWERS");
    }));
    j.click(j.hana, QStringLiteral("team_host_reveal"));
    const QString cardId = j.hana.view(j.sessionId)->sessionCard->id();
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamReveal(cardId)));

    // The round's devil's advocate speaks up, then the host opens the vote.
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [](const TeamGameView& v) { return v.dissenterId.has_value(); }));
    TeamPlayer& dissenter = j.byId(*j.hana.view(j.sessionId)->dissenterId);
    j.type(dissenter, QStringLiteral("dissent_field"), QStringLiteral("Buddies burn out by week three"));
    j.click(dissenter, QStringLiteral("dissent_submit"));
    ASSERT_TRUE(j.team.waitUntil([&] {
        QWidget* toVote = j.hana.world().find(QStringLiteral("reveal_to_vote"));
        return toVote && toVote->isEnabled();
    }));
    j.click(j.hana, QStringLiteral("reveal_to_vote"));
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamVote(cardId)));

    // Everyone votes for Pim's answer; the host pins it and the canvas opens.
    const std::optional<TeamGameView> revealed = j.hana.view(j.sessionId);
    ASSERT_TRUE(revealed.has_value());
    QString pimsAnswer;
    QString hanasAnswer;
    for (const TeamAnswer& answer : revealed->revealedAnswers) {
        if (answer.userId() == j.pim.user.id())
            pimsAnswer = answer.id();
        if (answer.userId() == j.hana.user.id())
            hanasAnswer = answer.id();
    }
    ASSERT_FALSE(pimsAnswer.isEmpty());
    ASSERT_FALSE(hanasAnswer.isEmpty());
    for (TeamPlayer* player : j.everyone) {
        // Pim votes for Hana's answer, the others for Pim's.
        j.click(*player, QStringLiteral("vote_option_") + (player == &j.pim ? hanasAnswer : pimsAnswer));
        j.click(*player, QStringLiteral("vote_submit"));
    }
    ASSERT_TRUE(j.shows(j.hana, QStringLiteral("vote_pin_insight")));
    j.click(j.hana, QStringLiteral("vote_pin_insight"));
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamCanvas(j.sessionId)));

    // Oat fills a field of the canvas; the host ends it for the final vote.
    j.click(j.oat, QStringLiteral("canvas_field_mvp"));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("canvas_field_editor")));
    auto* editor = j.oat.world().find<CanvasFieldEditor>(QStringLiteral("canvas_field_editor"));
    ASSERT_NE(editor, nullptr);
    editor->field()->setText(QStringLiteral("A buddy for every hire for 2 weeks"));
    ScreenWorld::click(editor->saveButton());
    ScreenWorld::settle();
    QString opportunityId;
    ASSERT_TRUE(j.team.waitUntil([&] {
        const auto canvas = j.hana.container().read(teamCanvasProvider(j.sessionId));
        if (!canvas.hasData() || canvas.value().opportunity.mvp().isEmpty())
            return false;
        opportunityId = canvas.value().opportunity.id();
        return true;
    }));
    j.click(j.hana, QStringLiteral("team_canvas_continue"));
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamFinal(j.sessionId)));

    // All three decide TEST; each goes on to the summary.
    for (TeamPlayer* player : j.everyone) {
        j.click(*player, QStringLiteral("final_decision_test"));
        j.click(*player, QStringLiteral("final_vote_submit"));
    }
    ASSERT_TRUE(j.team.waitForPhase(j.sessionId, SessionPhase::summary));
    for (TeamPlayer* player : j.everyone) {
        j.click(*player, QStringLiteral("final_vote_continue"));
        ASSERT_TRUE(j.at(*player, AppRoutes::pathTeamSummary(j.sessionId)));
    }

    // The closer writes the close page by page; the others watch.
    const TeamGameView view = *j.hana.view(j.sessionId);
    TeamPlayer& writer = j.byId(view.closerId());
    const std::optional<QString> ownerId = view.roles.holder(TeamRole::owner);
    ASSERT_TRUE(ownerId.has_value());
    TeamPlayer& owner = j.byId(*ownerId);
    for (TeamPlayer* player : j.everyone)
        if (player != &writer)
            ASSERT_TRUE(j.shows(*player, QStringLiteral("team_close_live")));
    // The canvas's MVP is the experiment already.
    j.click(writer, QStringLiteral("team_summary_next"));
    j.click(writer, QStringLiteral("team_summary_next"));  // the owner role's holder
    j.click(writer, QStringLiteral("team_summary_due"));
    // Yesterday: the check-in is due at once.
    const qm::Instant today = writer.world().clock().now();
    const QDate yesterday = QDate(today.year(), today.month(), today.day()).addDays(-1);
    for (int back = 0; back < 2 && !writer.world().shows(QStringLiteral("date_picker_day_") + yesterday.toString(Qt::ISODate)); ++back)
        j.click(writer, QStringLiteral("date_picker_prev"));
    j.click(writer, QStringLiteral("date_picker_day_") + yesterday.toString(Qt::ISODate));
    j.click(writer, QStringLiteral("date_picker_ok"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.type(writer, QStringLiteral("team_close_metric"), QStringLiteral("ไม่มีใครลาออกในสัปดาห์แรก อย่างน้อย 9 จาก 10 คน"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.type(writer, QStringLiteral("team_close_pre_mortem"), QStringLiteral("บัดดี้ยุ่งจนไม่มีเวลาให้คนใหม่ในสัปดาห์ที่สอง"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.type(writer, QStringLiteral("team_close_ai_role"),
           QStringLiteral("อ่านตารางงานของบัดดี้ → หาช่วงว่าง → นัดพบคนใหม่ → เตือนทั้งสองคน"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.type(writer, QStringLiteral("team_close_example_io"),
           QStringLiteral("Input: พนักงานใหม่เริ่มวันจันทร์ → Output: นัดบัดดี้ 3 ครั้งในสัปดาห์แรก"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.click(writer, QStringLiteral("team_close_confidence_70"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.click(writer, QStringLiteral("basis_assumption"));
    j.click(writer, QStringLiteral("team_summary_next"));
    j.click(writer, QStringLiteral("team_summary_next"));  // CONTINUE on the notes page
    ASSERT_TRUE(j.shows(writer, QStringLiteral("team_summary_done")));
    EXPECT_EQ(writer.world().find<KitButton>(QStringLiteral("team_summary_done"))->label(),
              QStringLiteral("START EXPERIMENT"));
    j.click(writer, QStringLiteral("team_summary_done"));
    ASSERT_TRUE(j.at(writer, QStringLiteral("/")));

    // The others read the summary and leave too.
    for (TeamPlayer* player : j.everyone) {
        if (player == &writer)
            continue;
        j.click(*player, QStringLiteral("team_close_view_summary"));
        j.click(*player, QStringLiteral("team_summary_done"));
        ASSERT_TRUE(j.at(*player, QStringLiteral("/")));
    }

    // The owner finds the check-in on their home and records the outcome.
    const QList<TeamExperiment> due = await(owner.container().read(experimentStoreProvider)->dueCheckIns());
    ASSERT_EQ(due.size(), 1);
    const TeamExperiment experiment = due.first();
    EXPECT_EQ(experiment.title(), QStringLiteral("A buddy for every hire for 2 weeks"));
    EXPECT_EQ(experiment.confidence(), 70);
    j.open(owner, QStringLiteral("/"));
    j.click(owner, QStringLiteral("team_check_in_open_") + experiment.id());
    j.click(owner, QStringLiteral("team_outcome_worked"));
    j.type(owner, QStringLiteral("team_outcome_note"), QStringLiteral("9 of 10 stayed past week one"));
    j.click(owner, QStringLiteral("team_pre_mortem_partly"));
    j.click(owner, QStringLiteral("team_outcome_submit"));
    ASSERT_TRUE(j.shows(owner, QStringLiteral("team_calibration_line")));
    EXPECT_TRUE(await(owner.container().read(experimentStoreProvider)->dueCheckIns()).isEmpty());
    const QList<TeamExperiment> recorded = await(owner.container().read(experimentStoreProvider)->list(opportunityId));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().outcome(), TeamOutcome::worked);
}

// A member whose app stops in the middle of a vote does not hold the team
// up: the round closes once everyone present has voted. Pim comes back still
// signed in and follows on as himself; Oat comes back signed out, joins again
// by the code as a new member and votes; the team reaches the summary. The
// host then runs more sessions in a row, each in a room of its own.
TEST(TeamSessionJourney, appsStoppingMidVote_comeBack_andTheTeamStillReachesTheSummary)
{
    // A host may keep three rooms open: the journey's own and three more in
    // a row fit only because a finished room no longer counts.
    devserver::Throttles throttles = devserver::Throttles::none();
    throttles.openRoomsPerAccount = 3;
    Journey j(throttles);
    const auto auth = [](TeamPlayer& player) { return player.container().read(authRepositoryProvider); };
    await(auth(j.hana)->registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"),
                                        QStringLiteral("Hana")));
    await(auth(j.pim)->signInAsGuest(QStringLiteral("Pim")));
    await(auth(j.oat)->signInAsGuest(QStringLiteral("Oat")));
    for (TeamPlayer* player : j.everyone)
        player->arrive();
    Room room;
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard(&room));
    ASSERT_NO_FATAL_FAILURE(j.answerAndReveal());
    await(j.hana.engine(j.sessionId).advanceTo(SessionPhase::voting));
    ASSERT_TRUE(j.team.waitForPhase(j.sessionId, SessionPhase::voting));
    const TeamGameView voting = *j.hana.view(j.sessionId);
    const QString cardId = voting.sessionCard->id();
    QString pimsAnswer;
    for (const TeamAnswer& answer : voting.revealedAnswers)
        if (answer.userId() == j.pim.user.id())
            pimsAnswer = answer.id();
    ASSERT_FALSE(pimsAnswer.isEmpty());
    for (TeamPlayer* player : j.everyone)
        j.open(*player, AppRoutes::pathTeamVote(cardId));

    // Pim's app stops before he votes; the two who are here vote, and the
    // round closes without him.
    const QString pimsId = j.pim.user.id();
    j.pim.restart(true);
    for (TeamPlayer* player : {&j.hana, &j.oat}) {
        j.click(*player, QStringLiteral("vote_option_") + pimsAnswer);
        j.click(*player, QStringLiteral("vote_submit"));
    }
    ASSERT_TRUE(j.team.waitUntil([&] {
        const std::optional<TeamGameView> view = j.hana.view(j.sessionId);
        return view && view->phase == SessionPhase::voteResult;
    }));
    // Pim's app starts again, signed in as before: the team home takes him
    // back into the session, where the round's result is showing.
    const std::optional<AuthUser> restored = auth(j.pim)->currentUser();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->id(), pimsId);
    j.open(j.pim, AppRoutes::team);
    j.tap(j.pim, QStringLiteral("team_resume_card"));
    ASSERT_TRUE(j.at(j.pim, AppRoutes::pathTeamVote(cardId)));
    ASSERT_TRUE(j.team.waitUntil([&] {
        const std::optional<TeamGameView> view = j.pim.view(j.sessionId);
        return view && view->phase == SessionPhase::voteResult && view->myUserId == pimsId;
    }));

    // On to the canvas and, the only card played, the final vote.
    j.click(j.hana, QStringLiteral("vote_pin_insight"));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.hana.world().location() == AppRoutes::pathTeamCanvas(j.sessionId); }));
    j.click(j.hana, QStringLiteral("team_canvas_continue"));
    ASSERT_TRUE(j.team.waitUntil([&] {
        const std::optional<TeamGameView> view = j.hana.view(j.sessionId);
        return view && view->phase == SessionPhase::finalVote;
    }));

    // Oat's app stops during the final vote and comes back signed out: he
    // signs in again as a guest (a new member to the server) and joins the
    // room by its code, which takes him into the running session.
    const QString oldOat = j.oat.user.id();
    j.oat.restart(false);
    j.open(j.oat, AppRoutes::team);
    j.click(j.oat, QStringLiteral("team_sign_in"));
    j.click(j.oat, QStringLiteral("sign_in_mode_guest"));
    j.type(j.oat, QStringLiteral("sign_in_nickname_field"), QStringLiteral("Oat"));
    j.click(j.oat, QStringLiteral("sign_in_guest_continue"));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("team_join_card")));
    j.oat.arrive();
    EXPECT_NE(j.oat.user.id(), oldOat);
    j.tap(j.oat, QStringLiteral("team_join_card"));
    j.type(j.oat, QStringLiteral("join_code_field"), room.code());
    j.click(j.oat, QStringLiteral("join_room_cta"));
    ASSERT_TRUE(j.at(j.oat, AppRoutes::pathTeamFinal(j.sessionId)));

    // Everyone here decides; the old identity, gone, is not waited for.
    for (TeamPlayer* player : j.everyone) {
        if (player == &j.pim) {
            ASSERT_TRUE(j.at(*player, AppRoutes::pathTeamFinal(j.sessionId)));
        }
        j.click(*player, QStringLiteral("final_decision_test"));
        j.click(*player, QStringLiteral("final_vote_submit"));
    }
    ASSERT_TRUE(j.team.waitForPhase(j.sessionId, SessionPhase::summary));

    // The host leaves the summary and runs three more sessions in a row,
    // each ended: every one finds a room.
    j.click(j.hana, QStringLiteral("final_vote_continue"));
    ASSERT_TRUE(j.at(j.hana, AppRoutes::pathTeamSummary(j.sessionId)));
    for (int next = 0; next < 3; ++next) {
        const Room another = await(j.hana.rooms()->createRoom(4, QStringLiteral("Session ") + QString::number(next + 2),
                                                             QStringLiteral("Friday")));
        const GameSession session = await(j.hana.sessions()->startSession(another.id(), Recipe{{DeckId::see, 1}}));
        await(j.hana.sessions()->finishSession(session.id()));
    }
}


// Members who have just joined by the code read as connected in every
// lobby, their own included, as soon as their lobby is open, without
// waiting for somebody else's change.
TEST(TeamSessionJourney, joinersReadAsConnectedInEveryLobbyAtOnce)
{
    Journey j;
    j.signIn();
    const Room room = await(j.hana.rooms()->createRoom(6, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
    j.hana.enter(room.id());
    const QString lobby = AppRoutes::pathTeamLobby(room.id());
    j.open(j.hana, lobby);
    std::vector<TeamPlayer*> inLobby{&j.hana};
    for (TeamPlayer* guest : {&j.pim, &j.oat}) {
        j.open(*guest, AppRoutes::team);
        j.tap(*guest, QStringLiteral("team_join_card"));
        j.type(*guest, QStringLiteral("join_code_field"), room.code());
        j.click(*guest, QStringLiteral("join_room_cta"));
        ASSERT_TRUE(j.at(*guest, lobby));
        inLobby.push_back(guest);
        // Everyone in the lobby so far, the newcomer included, reads every
        // guest as there and not ready.
        for (TeamPlayer* window : inLobby) {
            for (TeamPlayer* member : inLobby) {
                if (member == &j.hana)
                    continue;
                const QString tile = QStringLiteral("player_tile_") + member->user.id();
                EXPECT_TRUE(j.team.waitUntil([&] {
                    QWidget* shown = window->world().find(tile);
                    auto* status = shown ? shown->findChild<KitText*>(QStringLiteral("player_status")) : nullptr;
                    return status && status->text() == QStringLiteral("Not ready");
                })) << member->user.displayName().toStdString() << " in the window of "
                    << window->user.displayName().toStdString();
            }
        }
    }
}

// A member whose app dies after answering, and again after voting, counts
// only while here: the others read counts of the members present, the host
// is asked to reveal anyway, and whoever has not voted still may; back, the
// member counts again with what it had sent.
TEST(TeamSessionJourney, aMemberWhoseAppDiesAfterAnsweringAndAfterVoting_countsOnlyWhileHere)
{
    Journey j;
    j.signIn();
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard());
    j.openEveryone(AppRoutes::pathTeamPlay(j.sessionId));

    // Pim answers; his app dies.
    await(j.pim.engine(j.sessionId).submitAnswer(QStringLiteral("3 of 10 hires left after a day without a buddy.")));
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [](const TeamGameView& v) { return v.submittedCount == 1; }));
    j.pim.restart(true);
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.oat}, [](const TeamGameView& v) {
        return v.expectedCount == 2 && v.submittedCount == 0;
    }));

    // Hana answers; Oat is still typing: she is asked to reveal anyway.
    j.type(j.hana, QStringLiteral("answer_field"), QStringLiteral("2 of 5 new hires had no laptop until day 3."));
    j.click(j.hana, QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.oat}, [](const TeamGameView& v) { return v.submittedCount == 1; }));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.label(j.hana, QStringLiteral("team_host_reveal")) == QStringLiteral("REVEAL ANYWAY (1/2)"); }))
        << j.label(j.hana, QStringLiteral("team_host_reveal")).toStdString();
    await(j.oat.engine(j.sessionId).submitAnswer(QStringLiteral("4 of 10 exit notes say nobody explained the first task.")));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.label(j.hana, QStringLiteral("team_host_reveal")) == QStringLiteral("REVEAL ANSWERS"); }));

    // Pim comes back to his card with his answer, and counts again.
    j.open(j.pim, AppRoutes::team);
    j.tap(j.pim, QStringLiteral("team_resume_card"));
    ASSERT_TRUE(j.at(j.pim, AppRoutes::pathTeamPlay(j.sessionId)));
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [](const TeamGameView& v) {
        return v.expectedCount == 3 && v.submittedCount == 3;
    }));
    EXPECT_TRUE(j.pim.view(j.sessionId)->hasSubmitted);

    // The reveal; the vote opens.
    j.click(j.hana, QStringLiteral("team_host_reveal"));
    const QString cardId = j.hana.view(j.sessionId)->sessionCard->id();
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamReveal(cardId)));
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [](const TeamGameView& v) { return v.revealedAnswers.size() == 3; }));
    await(j.hana.engine(j.sessionId).advanceTo(SessionPhase::voting));
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamVote(cardId)));
    const QString pick = j.hana.view(j.sessionId)->revealedAnswers.first().id();

    // Pim votes; his app dies again. Oat votes: the round stays open for
    // Hana, who has not voted, and Oat waits on one ballot of two.
    j.click(j.pim, QStringLiteral("vote_option_") + pick);
    j.click(j.pim, QStringLiteral("vote_submit"));
    ASSERT_TRUE(j.team.waitUntil([&] { return j.pim.view(j.sessionId) && j.pim.view(j.sessionId)->myVoteTargetId; }));
    j.pim.restart(true);
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.oat}, [](const TeamGameView& v) { return v.expectedCount == 2; }));
    j.click(j.oat, QStringLiteral("vote_option_") + pick);
    j.click(j.oat, QStringLiteral("vote_submit"));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("vote_waiting")));
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.oat}, [](const TeamGameView& v) {
        return v.phase == SessionPhase::voting && v.insightTotal >= 1;
    }));
    for (TeamPlayer* player : {&j.hana, &j.oat}) {
        const TeamGameView view = *player->view(j.sessionId);
        EXPECT_EQ(view.insightTotal, 1) << player->user.displayName().toStdString();
        EXPECT_FALSE(view.everyoneVoted()) << player->user.displayName().toStdString();
        EXPECT_FALSE(player->world().shows(QStringLiteral("vote_results"))) << player->user.displayName().toStdString();
    }
    EXPECT_TRUE(j.hana.world().shows(QStringLiteral("vote_choice")));
    j.click(j.hana, QStringLiteral("vote_option_") + pick);
    j.click(j.hana, QStringLiteral("vote_submit"));
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.oat}, [](const TeamGameView& v) { return v.phase == SessionPhase::voteResult; }));
    for (TeamPlayer* player : {&j.hana, &j.oat})
        EXPECT_TRUE(j.shows(*player, QStringLiteral("vote_results")));
    // Pim, back, finds the result, his ballot in it.
    j.open(j.pim, AppRoutes::team);
    j.tap(j.pim, QStringLiteral("team_resume_card"));
    ASSERT_TRUE(j.at(j.pim, AppRoutes::pathTeamVote(cardId)));
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [&](const TeamGameView& v) {
        return v.phase == SessionPhase::voteResult && v.insightTotal == 3 && v.insightCounts.count(pick);
    }));
    EXPECT_TRUE(j.shows(j.pim, QStringLiteral("vote_results")));
    // The row of an answer that ends its own sentence reads without a second full stop.
    const QString content = j.hana.view(j.sessionId)->revealedAnswers.first().content();
    ASSERT_TRUE(content.endsWith(QLatin1Char('.')));
    ASSERT_TRUE(j.shows(j.hana, QStringLiteral("vote_result_") + pick));
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(j.hana.world().find(QStringLiteral("vote_result_") + pick));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text(QAccessible::Name).endsWith(content + QStringLiteral(" 3 votes. Team pick.")))
        << row->text(QAccessible::Name).toStdString();
}

// The server stops answering without closing anything (a frozen process):
// every window shows the connection banner once no frame has come for the
// silence bound, and all of them converge once it answers again, a reaction
// tapped meanwhile included.
TEST(TeamSessionJourney, aFrozenServer_showsTheBannerWithinTheSilenceBound_andEveryoneConvergesAfter)
{
    Journey j(TeamWorld::Route::relayed);
    j.signIn();
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard());
    ASSERT_NO_FATAL_FAILURE(j.answerAndReveal());
    const TeamGameView revealed = *j.hana.view(j.sessionId);
    for (TeamPlayer* player : j.everyone)
        j.open(*player, AppRoutes::pathTeamReveal(revealed.sessionCard->id()));
    for (TeamPlayer* player : j.everyone) {
        ASSERT_TRUE(j.shows(*player, QStringLiteral("reveal_answer_") + revealed.revealedAnswers.first().id()));
        ASSERT_FALSE(player->world().shows(QStringLiteral("connection_banner")));
    }

    j.team.relay->freeze();
    std::vector<qm::Instant> frozenAt;
    for (TeamPlayer* player : j.everyone)
        frozenAt.push_back(player->world().clock().now());
    // Oat reacts while nothing comes back.
    auto reaction = j.oat.engine(j.sessionId).react(revealed.revealedAnswers.first().id(), QStringLiteral("fire"));
    // Each member's time runs on in steps until every window shows the banner.
    constexpr auto step = std::chrono::milliseconds(500);
    std::vector<std::optional<std::chrono::milliseconds>> shownAfter(j.everyone.size());
    ASSERT_TRUE(runUntil([&] {
        bool all = true;
        for (std::size_t i = 0; i < j.everyone.size(); ++i) {
            TeamPlayer& player = *j.everyone[i];
            if (!shownAfter[i] && player.world().shows(QStringLiteral("connection_banner")))
                shownAfter[i] = std::chrono::duration_cast<std::chrono::milliseconds>(player.world().clock().now() - frozenAt[i]);
            if (!shownAfter[i]) {
                all = false;
                player.world().advance(step);
            }
        }
        return all;
    }));
    for (std::size_t i = 0; i < j.everyone.size(); ++i)
        EXPECT_LE(*shownAfter[i], kRealtimeSilence + step) << j.everyone[i]->user.displayName().toStdString();

    j.team.relay->thaw();
    await(std::move(reaction));
    const QString oatsId = j.oat.user.id();
    ASSERT_TRUE(j.team.waitForAll(j.sessionId, [&](const TeamGameView& v) {
        return v.connection == ConnState::connected &&
               std::any_of(v.reactions.cbegin(), v.reactions.cend(), [&](const Reaction& r) { return r.userId() == oatsId; });
    }));
    for (TeamPlayer* player : j.everyone)
        EXPECT_TRUE(j.team.waitUntil([&] { return !player->world().shows(QStringLiteral("connection_banner")); }))
            << player->user.displayName().toStdString();
    // Every reveal screen shows the reaction, Oat's own included, with no
    // later reaction to bring it.
    const QString reacted = QStringLiteral("reveal_answer_") + revealed.revealedAnswers.first().id();
    for (TeamPlayer* player : j.everyone) {
        EXPECT_TRUE(j.team.waitUntil([&] {
            QWidget* card = player->world().find(reacted);
            QWidget* chip = card ? card->findChild<QWidget*>(QStringLiteral("reaction_fire")) : nullptr;
            auto* count = chip ? chip->findChild<KitText*>(QStringLiteral("reaction_count")) : nullptr;
            return count && count->text() == QStringLiteral("1");
        })) << player->user.displayName().toStdString();
    }
}

// Pim has followed the session to its summary and looked elsewhere meanwhile
// (the ideas, home); REJOIN SESSION takes him back to the summary the server
// is at, not to the card screen the team left long ago, and the summary is
// whole (the writer's way on included).
TEST(TeamSessionJourney, rejoiningASessionThisAppHasFollowed_opensTheScreenOfItsPhase)
{
    Journey j;
    j.signIn();
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard());
    j.openEveryone(AppRoutes::pathTeamPlay(j.sessionId));
    // Straight to the summary, as the close of the final vote moves it.
    await(j.hana.sessions()->advancePhase(j.sessionId, SessionPhase::summary));
    ASSERT_TRUE(j.team.waitForPhase(j.sessionId, SessionPhase::summary));
    ASSERT_TRUE(j.everyoneAt(AppRoutes::pathTeamSummary(j.sessionId)));

    for (TeamPlayer* player : {&j.pim, &j.hana}) {
        j.open(*player, QStringLiteral("/"));
        j.open(*player, AppRoutes::team);
        j.tap(*player, QStringLiteral("team_resume_card"));
        ASSERT_TRUE(j.at(*player, AppRoutes::pathTeamSummary(j.sessionId)))
            << player->user.displayName().toStdString() << " at " << player->world().location().toStdString();
        EXPECT_TRUE(j.shows(*player, QStringLiteral("team_summary_screen"))) << player->user.displayName().toStdString();
    }
}

// The host removes Oat in the middle of a card: Oat is told and taken to the
// team home, which no longer offers the room; the others go on without him.
TEST(TeamSessionJourney, aRemovedMember_isToldAndTakenToTheTeamHome_andTheOthersGoOn)
{
    Journey j;
    j.signIn();
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard());
    j.openEveryone(AppRoutes::pathTeamPlay(j.sessionId));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("answer_field")));

    await(j.hana.engine(j.sessionId).removePlayer(j.oat.user.id()));
    ASSERT_TRUE(j.at(j.oat, AppRoutes::team));
    EXPECT_EQ(j.snackText(j.oat), QStringLiteral("You are no longer in this session."));
    ASSERT_TRUE(j.team.waitUntil([&] { return !await(j.oat.container().read(activeRoomStoreProvider)->read()); }));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("team_join_card")));
    EXPECT_FALSE(j.oat.world().shows(QStringLiteral("team_resume_card")));

    ASSERT_TRUE(j.viewsHold({&j.hana, &j.pim}, [](const TeamGameView& v) {
        return v.players.size() == 2 && v.expectedCount == 2;
    }));
    EXPECT_EQ(j.hana.world().location(), AppRoutes::pathTeamPlay(j.sessionId));
    EXPECT_EQ(j.pim.world().location(), AppRoutes::pathTeamPlay(j.sessionId));
}

// Oat has answered and waits for the others when the host removes him: the
// removal is all he hears of the room, and still he is told and taken home.
TEST(TeamSessionJourney, aRemovedMemberWaitingAfterHisAnswer_isToldAndTakenToTheTeamHome)
{
    Journey j;
    j.signIn();
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard());
    j.openEveryone(AppRoutes::pathTeamPlay(j.sessionId));
    ASSERT_TRUE(j.shows(j.oat, QStringLiteral("answer_field")));
    await(j.oat.engine(j.sessionId).submitAnswer(QStringLiteral("4 of 10 exit notes say nobody explained the first task.")));
    ASSERT_TRUE(j.viewsHold({&j.oat}, [](const TeamGameView& v) { return v.hasSubmitted; }));

    await(j.hana.engine(j.sessionId).removePlayer(j.oat.user.id()));
    ASSERT_TRUE(j.at(j.oat, AppRoutes::team));
    EXPECT_EQ(j.snackText(j.oat), QStringLiteral("You are no longer in this session."));
    ASSERT_TRUE(j.viewsHold({&j.hana, &j.pim}, [](const TeamGameView& v) {
        return v.players.size() == 2 && v.expectedCount == 2 && v.submittedCount == 0;
    }));
}

// A session that has finished leaves its room finished: the team home of a
// host who never pressed DONE stops offering it, its lobby sends the host
// home with the reason, and the server starts nothing in it again.
TEST(TeamSessionJourney, aFinishedRoom_offersNoRejoin_andCannotBeStartedAgain)
{
    Journey j;
    j.signIn();
    Room room;
    ASSERT_NO_FATAL_FAILURE(j.startOnOneCard(&room));
    j.open(j.hana, AppRoutes::team);
    ASSERT_TRUE(j.shows(j.hana, QStringLiteral("team_resume_card")));

    // The session ends while Hana is elsewhere; she comes back to the team home.
    j.open(j.hana, QStringLiteral("/"));
    await(j.hana.engine(j.sessionId).endSession());
    ASSERT_TRUE(j.team.waitUntil([&] {
        const std::optional<Room> now = await(j.hana.rooms()->byId(room.id()));
        return now && now->status() == RoomStatus::finished;
    }));
    j.open(j.hana, AppRoutes::team);
    ASSERT_TRUE(j.shows(j.hana, QStringLiteral("team_create_card")));
    ASSERT_TRUE(j.team.waitUntil([&] {
        const auto value = j.hana.container().read(activeTeamRoomProvider);
        return value.hasData() && !value.value().has_value();
    }));
    EXPECT_FALSE(j.hana.world().shows(QStringLiteral("team_resume_card")));

    // The room's own lobby, opened as an old link would: home, with the reason.
    j.open(j.pim, AppRoutes::pathTeamLobby(room.id()));
    ASSERT_TRUE(j.at(j.pim, AppRoutes::team));
    EXPECT_EQ(j.snackText(j.pim), QStringLiteral("This room's session has ended."));
    EXPECT_FALSE(j.pim.world().shows(QStringLiteral("lobby_start_button")));

    try {
        await(j.hana.sessions()->startSession(room.id(), Recipe{{DeckId::see, 1}}));
        ADD_FAILURE() << "a session started in a finished room";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 409);
    }
}

} // namespace
} // namespace qm::test
