// Three engines, each with its own container, play a standard session on
// the development server over loopback; actions out of phase are refused;
// the timer follows a server clock that is not the device's.

#include "support/engine_world.h"

#include "data/remote/api_error.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/model/team_session_type.h"
#include "features/multiplayer/model/team_timer.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace team_game_engine_test {

using namespace std::chrono_literals;
using qm::test::await;

QStringList revealedIds(const TeamGameState& state)
{
    QStringList ids;
    for (const TeamAnswer& answer : state.revealedAnswers())
        ids.append(answer.id());
    return ids;
}

// The message of the member's last error, "" without one.
QString errorMessage(EngineMember& member, const QString& sessionId)
{
    const std::optional<TeamGameState> state = member.state(sessionId);
    return state && state->error() ? state->error()->message() : QString();
}

std::optional<QString> cardIdOf(const TeamGameState& state)
{
    return state.card() ? std::optional<QString>(state.card()->id()) : std::nullopt;
}

// A host and two guests in one room, each with their own client.
struct Team {
    explicit Team(std::chrono::milliseconds guestBehind = 0ms)
        : host(http, live), pim(http, live, guestBehind), kit(http, live)
    {
        hana = host.signUp(QStringLiteral("hana@example.com"), QStringLiteral("Hana"));
        pimUser = pim.guest(QStringLiteral("Pim"));
        kitUser = kit.guest(QStringLiteral("Kit"));
        room = await(host.rooms->createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
        await(pim.rooms->joinRoom(room.code(), QStringLiteral("Pim")));
        await(kit.rooms->joinRoom(room.code(), QStringLiteral("Kit")));
    }

    GameSession start(Recipe recipe)
    {
        session = await(host.sessions->startSession(room.id(), std::move(recipe)));
        return session;
    }

    std::vector<EngineMember*> all() { return {&host, &pim, &kit}; }

    // Every member's engine satisfies the predicate.
    bool allSee(const std::function<bool(const TeamGameState&)>& holds)
    {
        for (EngineMember* member : all()) {
            if (!member->waitFor(session.id(), holds))
                return false;
        }
        return true;
    }

    // The fields every member's state must agree on.
    void expectAgreement()
    {
        const TeamGameState first = *host.state(session.id());
        for (EngineMember* member : all()) {
            const TeamGameState other = *member->state(session.id());
            EXPECT_EQ(phaseOf(other), phaseOf(first));
            EXPECT_EQ(cardIdOf(other), cardIdOf(first));
            EXPECT_EQ(revealedIds(other), revealedIds(first));
            EXPECT_EQ(other.submittedCount(), first.submittedCount());
            EXPECT_EQ(other.insightVote(), first.insightVote());
            EXPECT_EQ(other.finalVote(), first.finalVote());
            EXPECT_EQ(other.dissenterId(), first.dissenterId());
            EXPECT_EQ(other.roles(), first.roles());
            EXPECT_EQ(other.members().size(), 3);
        }
    }

    LiveServer live;
    QNetworkAccessManager http;
    EngineMember host;
    EngineMember pim;
    EngineMember kit;
    AuthUser hana;
    AuthUser pimUser;
    AuthUser kitUser;
    Room room;
    GameSession session;
};

TEST(TeamGameEngine, threeMembersPlayAStandardSession)
{
    Team team;
    const GameSession session = team.start(Recipe{{DeckId::see, 1}, {DeckId::build, 1}});
    const QString id = session.id();

    // The host's very first load finds the session in problem setup: its
    // engine deals the first card and opens the thinking phase by itself.
    for (EngineMember* member : team.all())
        member->engine(id);
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::thinking && s.card(); }));
    team.expectAgreement();
    const QString firstCard = team.host.state(id)->card()->id();
    EXPECT_TRUE(team.host.state(id)->isHost());
    EXPECT_FALSE(team.pim.state(id)->isHost());
    // The host started the card's window (the card's own: 90 s when its
    // content is not on this device).
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.timerRemaining().has_value(); }));
    EXPECT_EQ(team.pim.state(id)->timerTotal(), std::chrono::milliseconds(90s));

    // Answers: shown as pending at once, then as the server holds them.
    TeamGameEngine& pimEngine = team.pim.engine(id);
    pimEngine.draftAnswer(QStringLiteral("Pair every hire"));
    EXPECT_EQ(team.pim.state(id)->draftAnswer(), QStringLiteral("Pair every hire"));
    auto sending = pimEngine.submitAnswer(QStringLiteral("  Pair every hire with a buddy  "));
    EXPECT_EQ(team.pim.state(id)->pendingAnswer(), QStringLiteral("Pair every hire with a buddy"));
    await(std::move(sending));
    await(team.host.engine(id).submitAnswer(QStringLiteral("Ask leavers why")));
    await(team.kit.engine(id).submitAnswer(QStringLiteral("Shorter first week")));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.submittedCount() == 3; }));
    const TeamGameState pimThinking = *team.pim.state(id);
    ASSERT_TRUE(pimThinking.myAnswer().has_value());
    EXPECT_EQ(pimThinking.myAnswer()->content(), QStringLiteral("Pair every hire with a buddy"));
    EXPECT_EQ(pimThinking.pendingAnswer(), std::nullopt);
    // Before the reveal only my own submission shows.
    int submitted = 0;
    for (const SessionMember& member : pimThinking.members())
        submitted += member.hasSubmitted ? 1 : 0;
    EXPECT_EQ(submitted, 1);

    // The reveal: every member sees the same answers in the same order.
    await(team.host.engine(id).revealAnswers());
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) {
        return phaseOf(s) == SessionPhase::reveal && s.revealedAnswers().size() == 3;
    }));
    team.expectAgreement();
    const TeamGameState revealed = *team.host.state(id);

    // The round's devil's advocate writes the dissent.
    EngineMember* dissenter = nullptr;
    for (EngineMember* member : team.all()) {
        if (member->state(id)->amDissenter())
            dissenter = member;
    }
    ASSERT_NE(dissenter, nullptr);
    await(dissenter->engine(id).postDissent(QStringLiteral("  A buddy costs a senior's week  ")));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.dissent().has_value(); }));
    EXPECT_EQ(team.kit.state(id)->dissent()->body(), QStringLiteral("A buddy costs a senior's week"));

    // Votes: the last insight vote moves the session to the vote result.
    await(team.host.engine(id).advanceTo(SessionPhase::voting));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::voting; }));
    const QString pimsAnswer = team.pim.state(id)->myAnswer()->id();
    const QString hostsAnswer = team.host.state(id)->myAnswer()->id();
    await(team.host.engine(id).vote(pimsAnswer));
    await(team.kit.engine(id).vote(pimsAnswer));
    await(team.pim.engine(id).vote(hostsAnswer));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::voteResult; }));
    team.expectAgreement();
    EXPECT_EQ(team.kit.state(id)->insightVote().leaders(), QStringList{pimsAnswer});
    EXPECT_EQ(team.kit.state(id)->insightVote().total(), 3);
    EXPECT_EQ(team.kit.state(id)->myVoteTargetId(), pimsAnswer);

    // A pin is this client's own.
    await(team.host.engine(id).pinInsight(pimsAnswer));
    EXPECT_TRUE(team.host.state(id)->pinnedAnswerIds().contains(pimsAnswer));
    EXPECT_TRUE(team.pim.state(id)->pinnedAnswerIds().isEmpty());

    // The canvas, then on to the next card: the host skips to it, and its engine opens it.
    await(team.host.engine(id).advanceTo(SessionPhase::canvasUpdate));
    await(team.pim.sessions->updateCanvasField(id, QStringLiteral("successMetric"), QStringLiteral("D7 retention")));
    const auto canvas = await(team.host.sessions->opportunity(id));
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ(canvas->opportunity.successMetric(), QStringLiteral("D7 retention"));
    EXPECT_EQ(canvas->attribution(), (std::map<QString, QString>{{QStringLiteral("successMetric"), team.pimUser.id()}}));
    await(team.host.engine(id).skipCard());
    ASSERT_TRUE(team.allSee([&](const TeamGameState& s) {
        return phaseOf(s) == SessionPhase::thinking && s.card() && s.card()->id() != firstCard;
    }));
    team.expectAgreement();
    EXPECT_TRUE(team.host.state(id)->isLastCard());
    EXPECT_EQ(team.pim.state(id)->myAnswer(), std::nullopt);
    EXPECT_TRUE(team.pim.state(id)->draftAnswer().isEmpty());
    EXPECT_EQ(team.pim.state(id)->myVoteTargetId(), std::nullopt);

    // The final vote: a tie, the re-vote between the tied decisions, a decision.
    await(team.host.engine(id).advanceTo(SessionPhase::finalVote));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::finalVote; }));
    await(team.host.engine(id).voteFinal(Decision::build));
    await(team.pim.engine(id).voteFinal(Decision::test));
    // The tally is read during the final vote too, so the waiting count shows.
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.finalVote().total() == 2; }));
    // Pim's own choice comes with a reload of its own, which may follow the tally.
    EXPECT_TRUE(runUntil([&] { return team.pim.state(id)->myFinalDecision() == Decision::test; }));
    await(team.host.engine(id).advanceTo(SessionPhase::summary));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.teamNotes().finalRunoff().has_value(); }));
    EXPECT_EQ(phaseOf(*team.kit.state(id)), SessionPhase::finalVote);
    EXPECT_EQ(team.kit.state(id)->teamNotes().finalRunoff()->options(), (QList<Decision>{Decision::build, Decision::test}));
    await(team.host.engine(id).advanceTo(SessionPhase::summary));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return !s.myFinalDecision() && s.finalVote().total() == 0; }));
    await(team.host.engine(id).voteFinal(Decision::build));
    await(team.kit.engine(id).voteFinal(Decision::build));
    await(team.pim.engine(id).voteFinal(Decision::test));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::summary; }));
    team.expectAgreement();
    EXPECT_EQ(team.pim.state(id)->finalVote().leaders(), QStringList{QStringLiteral("build")});
    EXPECT_EQ(team.pim.state(id)->finalVote().total(), 3);

    // The one in the minority says why; then the host ends the session.
    await(team.pim.engine(id).postMinorityReason(QStringLiteral(" Test it first ")));
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return s.teamNotes().minority().size() == 1; }));
    await(team.host.engine(id).endSession());
    ASSERT_TRUE(team.host.state(id)->opportunity().has_value());
    EXPECT_EQ(team.host.state(id)->opportunity()->decision(), Decision::build);
    ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::completed; }));
    for (EngineMember* member : team.all()) {
        EXPECT_EQ(member->state(id)->error(), std::nullopt);
        EXPECT_FALSE(member->state(id)->isBusy());
    }
}

// A skip moves to nextCard, where the host's own step deals as well: the
// round's card is dealt once, whichever comes first, on the last card too.
TEST(TeamGameEngine, theHostsSessionType_travelsWithTheRoomToEveryMember)
{
    LiveServer live;
    QNetworkAccessManager http;
    EngineMember host(http, live);
    EngineMember pim(http, live);
    host.signUp(QStringLiteral("hana@example.com"), QStringLiteral("Hana"));
    pim.guest(QStringLiteral("Pim"));
    const Room quick = await(host.rooms->createRoom(4, QStringLiteral("Leads wait"), QStringLiteral("Friday"),
                                                    wireName(TeamSessionType::quick)));
    EXPECT_EQ(TeamSessionTypeX::ofRoom(quick), TeamSessionType::quick);
    // The joiner reads the host's choice from the room, in the join's reply
    // and whenever it reads the room again.
    const Room joined = await(pim.rooms->joinRoom(quick.code(), QStringLiteral("Pim")));
    EXPECT_EQ(TeamSessionTypeX::ofRoom(joined), TeamSessionType::quick);
    const std::optional<Room> read = await(pim.rooms->byId(quick.id()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(TeamSessionTypeX::ofRoom(*read), TeamSessionType::quick);
    // Without a choice the server makes it standard; a record without the
    // field (an older room) reads standard too.
    const Room plain = await(host.rooms->createRoom(4, QStringLiteral("Leads wait"), QStringLiteral("Monday")));
    EXPECT_EQ(plain.sessionType(), QStringLiteral("standard"));
    qm::Json older = quick.toJson();
    older.erase("session_type");
    EXPECT_EQ(TeamSessionTypeX::ofRoom(Room::fromJson(older)), TeamSessionType::standard);
}

TEST(TeamGameEngine, skippingACard_dealsOnlyTheNextOne)
{
    for (const int cards : {2, 4}) {
        SCOPED_TRACE(cards);
        Team team;
        const QString id = team.start(Recipe{{DeckId::see, cards / 2}, {DeckId::build, cards / 2}}).id();
        team.host.engine(id);
        ASSERT_TRUE(team.allSee([](const TeamGameState& s) { return phaseOf(s) == SessionPhase::thinking; }));
        const std::optional<QString> first = cardIdOf(*team.host.state(id));
        const int round = team.host.state(id)->session()->currentRound();

        await(team.host.engine(id).skipCard());
        ASSERT_TRUE(team.allSee([&](const TeamGameState& s) {
            return phaseOf(s) == SessionPhase::thinking && cardIdOf(s) != first;
        }));
        // Read again after every member saw the new card: a second deal sent
        // on the way there would be in it.
        for (EngineMember* member : team.all())
            await(member->engine(id).refresh());
        EXPECT_EQ(team.host.state(id)->session()->currentRound(), round + 1);
        EXPECT_EQ(errorMessage(team.host, id), QString());
    }
}

TEST(TeamGameEngine, actionsOutOfPhase_areRefusedWithTheirErrors)
{
    Team team;
    const GameSession session = team.start(Recipe{{DeckId::see, 2}});
    const QString id = session.id();
    TeamGameEngine& pim = team.pim.engine(id);
    team.kit.engine(id);
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::problemSetup; }));
    ASSERT_TRUE(team.kit.waitFor(id, [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::problemSetup; }));

    // Before the cards: not yet. (Kept away from the host's engine so nothing deals.)
    await(pim.voteFinal(Decision::park));
    ASSERT_TRUE(team.pim.state(id)->error().has_value());
    EXPECT_EQ(errorMessage(team.pim, id), QStringLiteral("You cannot cast a final vote yet."));
    EXPECT_TRUE(team.pim.state(id)->error()->is<OutOfPhaseError>());

    // A member who is not the host moves nothing.
    await(pim.advanceTo(SessionPhase::lobby));
    await(pim.drawCard());
    await(pim.endSession());
    EXPECT_EQ(phaseOf(*team.pim.state(id)), SessionPhase::problemSetup);
    EXPECT_EQ(await(team.kit.sessions->byId(id))->phase(), SessionPhase::problemSetup);

    team.host.engine(id);
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::thinking; }));
    // A successful reload cleared the old error.
    EXPECT_EQ(team.pim.state(id)->error(), std::nullopt);
    await(pim.submitAnswer(QStringLiteral("   ")));
    EXPECT_EQ(team.pim.state(id)->myAnswer(), std::nullopt);
    EXPECT_EQ(team.pim.state(id)->pendingAnswer(), std::nullopt);
    await(pim.react(QStringLiteral("nothing"), QStringLiteral("fire"))); // not a reaction phase: nothing
    EXPECT_EQ(team.pim.state(id)->error(), std::nullopt);
    await(pim.vote(QStringLiteral("a1")));
    EXPECT_EQ(errorMessage(team.pim, id), QStringLiteral("You cannot vote yet."));
    await(pim.submitAnswer(QStringLiteral("Buddy")));
    await(team.host.engine(id).revealAnswers());
    for (EngineMember* member : {&team.pim, &team.kit})
        ASSERT_TRUE(member->waitFor(id, [](const TeamGameState& s) {
            return phaseOf(s) == SessionPhase::reveal && s.card() && s.card()->isRevealed();
        }));

    const std::vector<std::pair<std::function<QCoro::Task<TeamActionOutcome>()>, QString>> tooLate{
        {[&] { return pim.submitAnswer(QStringLiteral("Late idea")); },
         QStringLiteral("Too late to submit an answer — the round has moved on.")},
        {[&] { return pim.vote(QStringLiteral("a1")); }, QStringLiteral("Too late to vote — the round has moved on.")},
        {[&] { return pim.voteFinal(Decision::build); }, QStringLiteral("Too late to cast a final vote — the round has moved on.")},
    };
    for (const auto& [action, message] : tooLate) {
        const TeamActionOutcome outcome = await(action());
        ASSERT_TRUE(team.pim.state(id)->error().has_value()) << message.toStdString();
        EXPECT_EQ(errorMessage(team.pim, id), message);
        ASSERT_TRUE(outcome.failure().has_value()) << message.toStdString();
        EXPECT_EQ(outcome.failure()->message(), message);
    }

    // Dissent from a member who is not the devil's advocate.
    EngineMember* notDissenter = team.pim.state(id)->amDissenter() ? &team.kit : &team.pim;
    await(notDissenter->engine(id).postDissent(QStringLiteral("No")));
    EXPECT_EQ(errorMessage(*notDissenter, id),
              QStringLiteral("Too late to post a counter-argument — the round has moved on."));

    // Muted reactions are refused without a request.
    const QString answerId = team.pim.state(id)->revealedAnswers().first().id();
    await(team.host.engine(id).muteReactions(true));
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return s.reactionsMuted(); }));
    await(pim.react(answerId, QStringLiteral("fire")));
    EXPECT_EQ(errorMessage(team.pim, id), QStringLiteral("The host has muted reactions for this session."));
    ASSERT_TRUE(team.pim.state(id)->error().has_value());
    EXPECT_TRUE(team.pim.state(id)->error()->is<ReactionsMutedError>());
    await(team.host.engine(id).muteReactions(false));
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return !s.reactionsMuted(); }));
    await(pim.react(answerId, QStringLiteral("fire")));
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return s.reactions().size() == 1; }));

    // A failure of the server lands in the error, and nothing is reloaded.
    await(pim.postMinorityReason(QStringLiteral("no final vote of mine"))); // nothing: no final decision
    EXPECT_EQ(team.pim.state(id)->error(), std::nullopt);
    await(team.host.engine(id).removePlayer(team.hana.id())); // myself: nothing
    EXPECT_EQ(await(team.pim.rooms->members(team.room.id())).size(), 3);
}

TEST(TeamGameEngine, timerFollowsTheServersClock_notTheDevices)
{
    // Pim's device is 37 s behind the server.
    Team team(37s);
    const GameSession session = team.start(Recipe{{DeckId::see, 1}});
    const QString id = session.id();
    TeamTimerX::store(*team.host.prefs, team.room.id(), TeamTimer::oneMinute);
    team.host.engine(id);
    team.pim.engine(id);
    for (EngineMember* member : {&team.pim, &team.host})
        ASSERT_TRUE(member->waitFor(id, [](const TeamGameState& s) { return s.timerRemaining().has_value(); }));
    // The host's stored choice of one minute, on every device alike.
    EXPECT_EQ(team.pim.state(id)->timerRemaining(), std::chrono::milliseconds(60s));
    EXPECT_EQ(team.host.state(id)->timerRemaining(), std::chrono::milliseconds(60s));
    EXPECT_FALSE(team.pim.state(id)->timerAdvisoryExpired());

    // Paused, it shows the paused remainder.
    await(team.host.engine(id).pauseTimer());
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return s.isTimerPaused(); }));
    EXPECT_EQ(team.pim.state(id)->timerRemaining(), std::chrono::milliseconds(60s));
    await(team.host.engine(id).resumeTimer());
    ASSERT_TRUE(team.pim.waitFor(id, [](const TeamGameState& s) { return !s.isTimerPaused(); }));

    // Everyone's time passes; the window runs out everywhere, advisory only,
    // and the host does not start a new one for the same card.
    for (qm::FakeClock* clock : {&team.live.clock, team.host.device.get(), team.pim.device.get(), team.kit.device.get()})
        clock->advance(61s);
    await(team.pim.engine(id).refresh());
    await(team.host.engine(id).refresh());
    for (EngineMember* member : {&team.host, &team.pim}) {
        const TeamGameState s = *member->state(id);
        EXPECT_TRUE(s.timerAdvisoryExpired());
        EXPECT_EQ(s.timerRemaining(), std::chrono::milliseconds(0));
        EXPECT_EQ(phaseOf(s), SessionPhase::thinking);
    }
    runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(team.host.state(id)->timerAdvisoryExpired());
}

TEST(TeamGameEngine, storedNoTimer_startsNone)
{
    Team team;
    const GameSession session = team.start(Recipe{{DeckId::see, 1}});
    const QString id = session.id();
    TeamTimerX::store(*team.host.prefs, team.room.id(), TeamTimer::none);
    team.host.engine(id);
    ASSERT_TRUE(team.host.waitFor(id, [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::thinking; }));
    await(team.host.engine(id).refresh());
    EXPECT_EQ(team.host.state(id)->timerRemaining(), std::nullopt);
    EXPECT_EQ(await(team.pim.sessions->sessionState(id))->timer.deadlineAt(), std::nullopt);
}

} // namespace team_game_engine_test
} // namespace qm::test
