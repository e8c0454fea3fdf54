// One team engine on fake time, against a scripted team-session repository: the reload's
// derivations, the single-flight refresh, the timer synchronisation, the
// host's steps and the actions' checks.

#include "engine_fakes.h"
#include "fake_realtime.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/engine/team_game_engine.h"
#include "features/multiplayer/data/active_room_store.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace qm::test {
namespace team_game_engine_rules_test {

using namespace std::chrono_literals;

// The same ids run through all helpers. The signed-in user is kMe, so a session hosted by kMe
// tests the host's engine and one hosted by kOther a member's.
const QString kSession = QStringLiteral("s1");
const QString kMe = QStringLiteral("me");
const QString kOther = QStringLiteral("other");

// Gives idle when there is no session, so a test that expects another phase also shows that a
// session was loaded.
SessionPhase phaseOf(const TeamGameState& s)
{
    return s.session() ? s.session()->phase() : SessionPhase::idle;
}

// The minute sets the order of joining: serve() lets kMe join at 9:00 and kOther at 9:01, and the
// tests that look up members by position rely on kMe being first.
RoomMember memberNamed(const QString& userId, int minute)
{
    return RoomMember({.roomId = QStringLiteral("r1"), .userId = userId, .displayName = userId,
                       .joinedAt = qm::Instant::utc(2026, 3, 1, 9, minute)});
}

// Every card made here has the same cardId; what sets "c1" apart from "c2" is the id of the
// session card, and the once-per-card rules are tested on that.
SessionCard cardNamed(const QString& id, int round = 0, bool revealed = false)
{
    return SessionCard({.id = id, .sessionId = kSession, .cardId = QStringLiteral("see_01"), .roundIndex = round,
                        .isRevealed = revealed});
}

TeamAnswer answerBy(const QString& id, const QString& userId, const QString& cardId, bool revealed = false)
{
    return TeamAnswer({.id = id, .sessionId = kSession, .sessionCardId = cardId, .userId = userId,
                       .content = QStringLiteral("idea ") + id, .isRevealed = revealed});
}

// The vote's id joins voter and target, so kMe voting for "a1" gives "mea1". Votes without a card
// are the final ones, which belong to the session as a whole.
Vote voteBy(const QString& userId, VoteType type, const QString& target, std::optional<QString> cardId = std::nullopt)
{
    return Vote({.id = userId + target, .sessionId = kSession, .sessionCardId = std::move(cardId), .userId = userId,
                 .targetId = target, .type = type});
}

// Each test sets the timer, answers and votes it needs, calls serve() to turn them into the
// server's state, and then lets the engine load it. Time is fake throughout: nothing that waits
// for a delay happens until a test moves the scheduler.
class Engine : public ::testing::Test {
protected:
    Engine()
    {
        // The preferences live in a temporary folder of this test, so no stored choice carries
        // over from one test to the next.
        prefs = std::make_shared<qm::Prefs>(folder.path(), *clock);
        auth = std::make_shared<FakeAuth>(AuthUser({.id = kMe, .displayName = QStringLiteral("Me")}));
    }

    // The session as the server holds it: hosted by `host`, in `phase`, on `card`.
    void serve(SessionPhase phase, std::optional<SessionCard> card = std::nullopt, const QString& host = kMe, int cards = 3)
    {
        // Remembered so that followCalls() can serve the same session again with one thing
        // changed. It then passes served.host back in by reference; the braces make a full copy
        // before the assignment, so the value survives.
        served = {phase, card, host, cards};
        QStringList cardIds;
        for (int i = 0; i < cards; ++i)
            cardIds.append(QStringLiteral("card%1").arg(i));
        // Built from scratch at each call. The timer, answers and votes are copied in now, so a
        // change to those fields reaches the engine after the next serve(), and anything set
        // directly on sessions->state is lost with it.
        TeamSessionState restore;
        restore.session = GameSession({.id = kSession, .roomId = QStringLiteral("r1"), .hostId = host, .phase = phase,
                                       .currentSessionCardId = card ? std::optional<QString>(card->id()) : std::nullopt,
                                       .currentRound = card ? card->roundIndex() : 0, .cardIds = cardIds});
        if (card)
            restore.sessionCards = {*card};
        restore.members = {memberNamed(kMe, 0), memberNamed(kOther, 1)};
        restore.timer = timer;
        restore.answers = answers;
        restore.votes = votes;
        sessions->state = restore;
    }

    // The server takes the host's moves as they come: an advance moves the
    // phase, a draw deals the next round's card into its intro.
    void followCalls()
    {
        // Without this the fake records a call and the session stays as it was served. Tests use
        // that to see whether a host step repeats while the phase does not move; those that need
        // the whole chain of steps call this first.
        sessions->onCall = [this](const QString& call) {
            if (call.startsWith(QLatin1String("advance "))) {
                // "advance " is eight characters long, so "advance next_card" leaves "next_card".
                // The result is dereferenced unchecked, so the rest must be a wire name the enum
                // knows.
                serve(*fromWireName<SessionPhase>(call.mid(8)), served.card, served.host, served.cards);
            } else if (call == QLatin1String("draw")) {
                // The first card gets round 0 and each further one the next number: after a card
                // in round 0 comes round 1.
                const int round = served.card ? served.card->roundIndex() + 1 : 0;
                serve(SessionPhase::cardIntro, cardNamed(sessions->drawnCardId, round), served.host, served.cards);
            }
        };
    }

    // Made at the first use and not in the constructor, so a test can still prepare the
    // preferences and the served session before an engine exists. The engine gets the fake
    // scheduler from here too.
    qm::ProviderContainer& container()
    {
        if (!m_container)
            m_container = std::make_unique<qm::ProviderContainer>(
                std::vector<qm::Override>{
                    teamSessionRepositoryProvider.overrideWithValue(sessions),
                    realtimeRepositoryProvider.overrideWithValue(realtime),
                    authRepositoryProvider.overrideWithValue(auth),
                    clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock)),
                    preferencesProvider.overrideWithValue(prefs),
                },
                &scheduler);
        return *m_container;
    }

    TeamGameEngine& engine() { return container().notifier(teamGameEngineProvider(kSession)); }

    TeamGameState state()
    {
        // This read starts the build, settle() lets the load finish, and the read below takes the
        // result. So state() also runs whatever else is due at the time, though no fake time
        // passes.
        container().read(teamGameEngineProvider(kSession)); // made on first use
        settle();
        const qm::AsyncValue<TeamGameState> value = container().read(teamGameEngineProvider(kSession));
        EXPECT_TRUE(value.hasData());
        // EXPECT does not stop the test, so a blank state stands in when there is no data; the
        // checks that follow then fail instead of reading a missing value.
        return value.hasData() ? value.value() : TeamGameState(kSession, {});
    }

    // Runs what is due now: posted events, queued steps and the streams they feed.
    void settle()
    {
        // Events and scheduled steps set each other off: a delivered event may queue a step, and a
        // step may post an event. Five rounds cover the chains in these tests, and the last drain
        // delivers what the final step posted.
        for (int i = 0; i < 5; ++i) {
            drain();
            scheduler.advance(0ms);
        }
        drain();
    }

    // Past the channel's window: what it gathered has gone out.
    void quiet()
    {
        // The channel gathers changes for 60 ms before it asks for a reload, so 100 ms is past its
        // window.
        scheduler.advance(100ms);
        settle();
    }

    void reload()
    {
        // Waits until the reload is over, so it cannot be used while a test holds the repository's
        // answers. Those tests keep the task and call settle() instead.
        qm::test::await(engine().refresh());
        settle();
    }

    // Matches the whole recorded text, argument included: "advance thinking" is counted apart from
    // "advance next_card".
    int count(const QString& call) const { return static_cast<int>(sessions->calls.count(call)); }

    // The scheduler holds a plain pointer to this clock and so has to be declared after it. Moving
    // the scheduler moves the clock as well, which is what makes the timer tests run down.
    std::shared_ptr<qm::FakeClock> clock = std::make_shared<qm::FakeClock>(qm::Instant::utc(2026, 3, 1, 9, 0));
    qm::FakeScheduler scheduler{clock.get()};
    QTemporaryDir folder;
    std::shared_ptr<qm::Prefs> prefs;
    std::shared_ptr<FakeTeamSessions> sessions = std::make_shared<FakeTeamSessions>();
    std::shared_ptr<FakeRealtime> realtime = std::make_shared<FakeRealtime>();
    std::shared_ptr<FakeAuth> auth;
    SharedClock timer = SharedClock::idle();
    QList<TeamAnswer> answers;
    QList<Vote> votes;
    struct Served {
        SessionPhase phase = SessionPhase::idle;
        std::optional<SessionCard> card;
        QString host;
        int cards = 3;
    } served;

private:
    // Declared last so that it is destroyed first: the container has a plain pointer to the
    // scheduler, and its engines may still use the fakes when they end.
    std::unique_ptr<qm::ProviderContainer> m_container;
};

// ---------------------------------------------------------------- host steps

TEST_F(Engine, veryFirstLoadInProblemSetup_dealsOnce_afterTheStateIsPublished)
{
    // followCalls() is not in use, so the session is still in problem setup after the draw. The
    // phase alone would ask for a card at each reload; the count of one shows that the engine
    // remembers having dealt.
    serve(SessionPhase::problemSetup);
    EXPECT_EQ(phaseOf(state()), SessionPhase::problemSetup);
    EXPECT_EQ(count(QStringLiteral("draw")), 1);
    reload();
    reload();
    EXPECT_EQ(count(QStringLiteral("draw")), 1);
}

// Walks through the three phases in which a host's engine acts by itself: it deals in problem
// setup, opens thinking in the card's intro and starts the timer in thinking. With another host
// none of these may happen.
TEST_F(Engine, aMembersEngine_takesNoHostSteps)
{
    serve(SessionPhase::problemSetup, std::nullopt, kOther);
    state();
    serve(SessionPhase::cardIntro, cardNamed(QStringLiteral("c1")), kOther);
    reload();
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    reload();
    EXPECT_TRUE(sessions->calls.isEmpty());
    // Timer starts are recorded in a list of their own, so an empty list of calls would not rule
    // them out.
    EXPECT_TRUE(sessions->startedSeconds.empty());
}

TEST_F(Engine, cardIntro_opensThinkingOncePerCard)
{
    serve(SessionPhase::cardIntro, cardNamed(QStringLiteral("c1")));
    state();
    reload();
    EXPECT_EQ(count(QStringLiteral("advance thinking")), 1);
    // The served phase has stayed in the intro, so the second step can only be due to the new card
    // id.
    serve(SessionPhase::cardIntro, cardNamed(QStringLiteral("c2")));
    reload();
    EXPECT_EQ(count(QStringLiteral("advance thinking")), 2);
}

TEST_F(Engine, nextCard_takesNoHostStep_theHostDealsBySkipping)
{
    serve(SessionPhase::nextCard, cardNamed(QStringLiteral("c1"), 0));
    state();
    reload();
    // Lets the channel's own refresh run as well, so the phase has been seen by the build, by a
    // reload asked for and by one from the channel.
    quiet();
    EXPECT_TRUE(sessions->calls.isEmpty());
}

// ---------------------------------------------------------------- the reload

TEST_F(Engine, reload_derivesMyAnswerMembersAndVotes)
{
    const SessionCard card = cardNamed(QStringLiteral("c2"), 1);
    // Two answers on c2 are mine and the later one in the list, a3, is taken. The answer a2 is on
    // the same card but not revealed, and a0 is revealed but belongs to c1, so there are no
    // revealed answers for this card.
    answers = {answerBy(QStringLiteral("a1"), kMe, QStringLiteral("c2")), answerBy(QStringLiteral("a2"), kOther, QStringLiteral("c2")),
               answerBy(QStringLiteral("a3"), kMe, QStringLiteral("c2")), answerBy(QStringLiteral("a0"), kOther, QStringLiteral("c1"), true)};
    // The insight vote was cast on c1 while c2 is in play, so it does not count as my vote now.
    // Final votes have no card, and of the two only mine, "test", becomes my decision.
    votes = {voteBy(kMe, VoteType::insight, QStringLiteral("a0"), QStringLiteral("c1")),
             voteBy(kMe, VoteType::finalDecision, QStringLiteral("test")), voteBy(kOther, VoteType::finalDecision, QStringLiteral("kill"))};
    serve(SessionPhase::thinking, card, kOther);
    const TeamGameState s = state();
    ASSERT_TRUE(s.myAnswer().has_value());
    EXPECT_EQ(s.myAnswer()->id(), QStringLiteral("a3"));
    ASSERT_EQ(s.members().size(), 2);
    EXPECT_TRUE(s.members()[0].hasSubmitted);   // me
    EXPECT_FALSE(s.members()[1].hasSubmitted);  // not revealed yet
    EXPECT_EQ(s.myVoteTargetId(), std::nullopt); // an earlier card's vote
    EXPECT_EQ(s.myFinalDecision(), Decision::test);
    EXPECT_TRUE(s.revealedAnswers().isEmpty());
    // The engine tells the realtime side which session the card in play belongs to, here c2 to s1.
    EXPECT_EQ(realtime->registered, (std::map<QString, QString>{{QStringLiteral("c2"), kSession}}));
}

TEST_F(Engine, tallies_areReadInTheirPhasesOnly_andAFailureKeepsThePrevious)
{
    const SessionCard card = cardNamed(QStringLiteral("c1"), 0, true);
    sessions->tally = {{QStringLiteral("a1"), 2}, {QStringLiteral("a2"), 1}};
    serve(SessionPhase::voting, card, kOther);
    // The scripted tally already has three votes, yet nothing shows: during voting it is not used,
    // and no ballots have been served.
    EXPECT_EQ(state().insightVote(), VoteOutcome::empty());
    serve(SessionPhase::voteResult, card, kOther);
    reload();
    EXPECT_EQ(state().insightVote().leaders(), QStringList{QStringLiteral("a1")});
    sessions->tallyFailure = std::make_exception_ptr(ApiError(500, QStringLiteral("boom")));
    reload();
    // The failed read leaves the earlier result in place, two votes for a1 and one for a2, and not
    // an empty one that would look as if nobody had voted.
    EXPECT_EQ(state().insightVote().total(), 3);
    sessions->tallyFailure = nullptr;
    // The final tally during the final vote too, for the waiting count.
    sessions->tally = {{QStringLiteral("build"), 1}};
    serve(SessionPhase::finalVote, std::nullopt, kOther);
    reload();
    // No ballots are served here, so the one vote can only come from the tally. The insight result
    // is empty again because it belonged to the earlier phase.
    EXPECT_EQ(state().finalVote().total(), 1);
    EXPECT_EQ(state().insightVote(), VoteOutcome::empty());
}

TEST_F(Engine, openRounds_countTheBallotsCast_whileTheServerKeepsTheCountsToItself)
{
    // While a round is open the server lists who has voted ("" for every
    // target but the caller's own) and its tally is empty: the waiting views
    // count the ballots, never "0 of 3".
    const SessionCard card = cardNamed(QStringLiteral("c2"), 1, true);
    // Three ballots but a total of 2: mine and the one with the empty target are on c2, the third
    // is on c1. Since the other target is hidden there can be no leader, even though my own vote
    // is known.
    votes = {voteBy(kMe, VoteType::insight, QStringLiteral("a1"), QStringLiteral("c2")),
             voteBy(kOther, VoteType::insight, QString(), QStringLiteral("c2")),
             voteBy(kOther, VoteType::insight, QStringLiteral("a0"), QStringLiteral("c1"))};
    serve(SessionPhase::voting, card, kOther);
    EXPECT_EQ(state().insightVote().total(), 2);
    EXPECT_EQ(state().myVoteTargetId(), QStringLiteral("a1"));
    EXPECT_TRUE(state().insightVote().leaders().isEmpty());

    // One ballot of another member with its target hidden: it counts towards the total and must
    // not be taken for my own decision.
    votes = {voteBy(kOther, VoteType::finalDecision, QString())};
    serve(SessionPhase::finalVote, std::nullopt, kOther);
    reload();
    EXPECT_EQ(state().finalVote().total(), 1);
    EXPECT_EQ(state().myFinalDecision(), std::nullopt);
}

TEST_F(Engine, missingSession_keepsWhatWasLoaded_andSaysSo)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    const TeamGameState before = state();
    // An empty answer, unlike a failure, means that the server has no such session for this user.
    // It becomes an error in the state, and what was loaded before stays on screen.
    sessions->state.reset();
    reload();
    const TeamGameState after = state();
    ASSERT_TRUE(after.error().has_value());
    EXPECT_EQ(after.error()->message(), QStringLiteral("Session not found, or you are not a member of it."));
    EXPECT_EQ(after.members(), before.members());
    EXPECT_EQ(after.card(), before.card());
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    reload();
    // A later reload that succeeds takes the error away again, without any action by the user.
    EXPECT_EQ(state().error(), std::nullopt);
}

TEST_F(Engine, failingFirstLoad_givesTheStartStateWithTheError)
{
    // The failure must not make the provider itself fail: state() expects data, so the engine has
    // to give a usable start state and carry the error inside it.
    sessions->stateFailure = std::make_exception_ptr(ApiError::offline(QStringLiteral("refused")));
    const TeamGameState s = state();
    EXPECT_EQ(s.session(), std::nullopt);
    ASSERT_TRUE(s.error().has_value());
    EXPECT_EQ(s.error()->text(), QStringLiteral("ApiError(0): cannot reach the server (refused)"));
    // The user id comes from the sign-in and not from the session, so it is known even when
    // nothing could be loaded.
    EXPECT_EQ(s.myUserId(), kMe);
}

TEST_F(Engine, aNewCard_emptiesTheDraft_theSameCardKeepsIt)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    // The blank at the end is part of the check: a draft is kept as typed and trimmed only when it
    // is submitted.
    engine().draftAnswer(QStringLiteral("half an idea "));
    reload();
    EXPECT_EQ(state().draftAnswer(), QStringLiteral("half an idea "));
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c2"), 1), kOther);
    reload();
    EXPECT_TRUE(state().draftAnswer().isEmpty());
}

TEST_F(Engine, refreshesDuringAReload_giveOneMoreReload)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    const int before = sessions->stateCalls;
    // Holds the first reload, so that the requests after it all meet one that is running.
    sessions->holdState = true;
    auto first = engine().refresh();
    settle();
    // The tasks are kept so that ten callers are waiting at the same time.
    std::vector<QCoro::Task<>> more;
    for (int i = 0; i < 10; ++i)
        more.push_back(engine().refresh());
    realtime->tables.send(kSession + u'/' + QStringLiteral("team_notes"), qm::Json::object()); // undebounced, and still one more at most
    settle();
    // Twelve requests have been made, the first, ten more and the event, and one read is out. Once
    // it is released the other eleven share a single further read, which makes two in all.
    EXPECT_EQ(sessions->stateCalls, before + 1);
    // holdState is still set, so the follow-up reload stops as well and can be counted before it
    // ends.
    sessions->releaseState();
    settle();
    EXPECT_EQ(sessions->stateCalls, before + 2);
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    EXPECT_EQ(sessions->stateCalls, before + 2);
    EXPECT_TRUE(qm::test::runUntil([&] { return sessions->waitingStates() == 0; }));
}

TEST_F(Engine, disposedDuringAReload_publishesNothing_andLeavesTheChannel)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    // Checked first, so that the same question answered with false further down means that the
    // engine left and not that it had never listened.
    EXPECT_TRUE(realtime->sessions.listened(kSession));
    sessions->holdState = true;
    auto running = engine().refresh();
    settle();
    disposeTeamEngines(container());
    settle();
    // The channel is left at once, while the reload is still waiting for its answer; leaving does
    // not depend on that reload coming back.
    EXPECT_FALSE(realtime->sessions.listened(kSession));
    EXPECT_FALSE(realtime->votes.listened(kSession));
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    EXPECT_TRUE(qm::test::runUntil([&] { return sessions->waitingStates() == 0; }));
}

TEST_F(Engine, rebuiltDuringAReload_theEarlierReloadNeitherBlocksNorPublishes)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    sessions->holdState = true;
    auto stale = engine().refresh();
    settle();
    ASSERT_EQ(sessions->waitingStates(), 1);
    disposeTeamEngines(container());
    settle();
    // The room is read again: the same session gets a new engine.
    sessions->holdState = false;
    serve(SessionPhase::reveal, cardNamed(QStringLiteral("c1"), 0, true), kOther);
    EXPECT_EQ(phaseOf(state()), SessionPhase::reveal);
    const int calls = sessions->stateCalls;
    // Its reloads are its own: not joined to the one still waiting.
    auto fresh = engine().refresh();
    settle();
    // Were the record of a running reload shared between the old and the new engine, this refresh
    // would join the old one and no new call would be counted.
    EXPECT_EQ(sessions->stateCalls, calls + 1);
    // The earlier reload's answer, and its failure, are dropped.
    sessions->stateFailure = std::make_exception_ptr(ApiError(500, QStringLiteral("stale")));
    sessions->releaseState();
    settle();
    EXPECT_EQ(sessions->waitingStates(), 0);
    const TeamGameState rebuilt = state();
    EXPECT_EQ(rebuilt.error(), std::nullopt);
    EXPECT_EQ(phaseOf(rebuilt), SessionPhase::reveal);
}

TEST_F(Engine, aReloadHeldAcrossActions_keepsWhatTheyChangedMeanwhile)
{
    // In this phase a pin is allowed and a vote is not, so the two actions below give one change
    // that must survive and one refusal.
    serve(SessionPhase::voteResult, cardNamed(QStringLiteral("c1"), 0, true), kOther);
    state();
    sessions->holdState = true;
    auto held = engine().refresh();
    settle();
    // While the reload waits: a pin succeeds (its own reload joins the held
    // one), a vote is refused and a busy span opens and closes.
    auto pin = engine().pinInsight(QStringLiteral("a1"));
    settle();
    auto vote = engine().vote(QStringLiteral("a1"));
    settle();
    const TeamGameState during = state();
    ASSERT_TRUE(during.pinnedAnswerIds().contains(QStringLiteral("a1")));
    ASSERT_TRUE(during.error().has_value());
    ASSERT_FALSE(during.isBusy());
    // Frees the held reload while the flag stays set, so the one that follows stops in turn. The
    // state read next is therefore exactly the result of the first.
    sessions->releaseState();
    settle();
    const TeamGameState merged = state();
    EXPECT_TRUE(merged.pinnedAnswerIds().contains(QStringLiteral("a1")));
    EXPECT_FALSE(merged.isBusy());
    // The refusal came after the held reload had begun, so that reload knows nothing of it and
    // must not clear it.
    ASSERT_TRUE(merged.error().has_value());
    EXPECT_EQ(merged.error()->message(), QStringLiteral("Too late to vote — the round has moved on."));
    // The reload asked for meanwhile begins after the refusal and clears it.
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    EXPECT_EQ(state().error(), std::nullopt);
    EXPECT_TRUE(state().pinnedAnswerIds().contains(QStringLiteral("a1")));
}

// The host's quick unmute after a mute, as the host menu sends them.
QCoro::Task<> muteThenUnmute(TeamGameEngine& engine)
{
    // The unmute begins when the mute's task has ended, so what that task waits for decides which
    // state the unmute is compared with.
    co_await engine.muteReactions(true);
    co_await engine.muteReactions(false);
}

TEST_F(Engine, anActionJoiningARunningReload_waitsForAReloadThatReadTheServerAfterIt)
{
    serve(SessionPhase::reveal, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    // This reload has read the session, not muted yet; its answer is on its way.
    sessions->holdStateAnswer = true;
    auto early = engine().refresh();
    settle();
    ASSERT_EQ(sessions->waitingStates(), 1);
    auto host = muteThenUnmute(engine());
    settle();
    // The mute is sent at once, without waiting for the reload that is under way.
    ASSERT_EQ(sessions->mutedRequests, std::vector<bool>{true});
    sessions->releaseState();
    settle();
    // The mute's reload is the one after the early one: it reads the muted session.
    ASSERT_EQ(sessions->waitingStates(), 1);
    sessions->holdStateAnswer = false;
    sessions->releaseState();
    qm::test::await(std::move(host));
    // Had the mute returned with the early answer, the unmute would have
    // looked like a repeat and gone nowhere.
    EXPECT_EQ(sessions->mutedRequests, (std::vector<bool>{true, false}));
    EXPECT_FALSE(state().reactionsMuted());
}

TEST_F(Engine, aDraftTypedDuringAReload_staysOnItsCard_notOnTheNextOne)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    sessions->holdState = true;
    auto onSameCard = engine().refresh();
    settle();
    // Typed after the reload had begun, so a reload that published the draft it started with would
    // wipe these words out.
    engine().draftAnswer(QStringLiteral("half a thought"));
    sessions->releaseState();
    settle();
    EXPECT_EQ(state().draftAnswer(), QStringLiteral("half a thought"));

    auto toNextCard = engine().refresh();
    settle();
    engine().draftAnswer(QStringLiteral("half a thought, and more"));
    // Served while the reload is held before its read, so the answer brings the new card. The text
    // just typed was meant for c1 and must not be carried to c2.
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c2"), 1), kOther);
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    EXPECT_EQ(state().card()->id(), QStringLiteral("c2"));
    EXPECT_EQ(state().draftAnswer(), QString());
}

TEST_F(Engine, clearingTheActiveRoom_endsTheEngines_butNotWithoutOne)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    const std::shared_ptr<const ActiveRoomStore> store = container().read(activeRoomStoreProvider);
    // Nothing stored: nothing to forget, the engine stays.
    qm::test::await(store->clear());
    settle();
    // Whether the engine still listens to its session is how this test tells that it is alive.
    EXPECT_TRUE(realtime->sessions.listened(kSession));
    qm::test::await(store->write(QStringLiteral("r1")));
    qm::test::await(store->clear());
    settle();
    EXPECT_FALSE(realtime->sessions.listened(kSession));
}

// ---------------------------------------------------------------- the timer

TEST_F(Engine, memberWithAnExpiredWindow_isTold_andStartsNothing)
{
    // The deadline passed five seconds ago. The remaining time is expected to stop at zero and not
    // to become minus five seconds.
    timer = SharedClock(clock->nowUtc() - 5s, false, std::nullopt, 0ms);
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    const TeamGameState s = state();
    EXPECT_TRUE(s.timerAdvisoryExpired());
    EXPECT_EQ(s.timerRemaining(), std::chrono::milliseconds(0));
    // No choice is stored for the room, so the window is the usual 90 seconds.
    EXPECT_EQ(s.timerTotal(), std::chrono::milliseconds(90s));
    EXPECT_EQ(phaseOf(s), SessionPhase::thinking);
    EXPECT_TRUE(sessions->startedSeconds.empty());
}

TEST_F(Engine, hostWithADeadlineLeftFromAnEarlierCard_startsTheNewWindow_once)
{
    timer = SharedClock(clock->nowUtc() - 5s, false, std::nullopt, 0ms);
    // The deadline belongs to the time before card c2, so for the host it must not count as the
    // window of this card.
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c2"), 1));
    // The build cannot act yet; the channel's first refresh, 60 ms after it, starts it.
    state();
    EXPECT_TRUE(sessions->startedSeconds.empty());
    quiet();
    EXPECT_EQ(sessions->startedSeconds, std::vector<int>{90});
    reload();
    // The server still serves the old deadline, so the reload finds what the first one found. That
    // no second start follows shows that the engine remembers having started this card's window.
    EXPECT_EQ(sessions->startedSeconds, std::vector<int>{90});
    // Its own window running out is only told.
    EXPECT_TRUE(state().timerAdvisoryExpired());
}

TEST_F(Engine, aFailedTimerStart_isTriedAgainAtEveryReloadWithoutADeadline)
{
    sessions->timerFailure = std::make_exception_ptr(ApiError(0, QStringLiteral("cannot reach the server")));
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")));
    // The channel's first refresh after the build tries, and fails.
    state();
    quiet();
    EXPECT_EQ(sessions->startedSeconds, std::vector<int>{90});
    EXPECT_TRUE(state().error().has_value());
    reload();
    // In contrast to a deadline left over from before, the server has none here. A start that
    // failed is therefore not taken as done, and the next reload tries again.
    EXPECT_EQ(sessions->startedSeconds, (std::vector<int>{90, 90}));
    // Once the server holds a deadline nothing more is started.
    sessions->timerFailure = nullptr;
    // Taken from the clock after quiet() has moved it. No time passes between here and the last
    // check, so exactly 90 seconds remain.
    timer = SharedClock(clock->nowUtc() + 90s, false, std::nullopt, 0ms);
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")));
    reload();
    reload();
    EXPECT_EQ(sessions->startedSeconds.size(), 2u);
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(90s));
}

TEST_F(Engine, hostStartsTheRoomsStoredChoice)
{
    // The key ends with the room's id, r1, so the choice holds for this room. It leads to 180
    // seconds in place of the usual 90.
    prefs->setString(QStringLiteral("team.timer.r1"), QStringLiteral("threeMinutes"));
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")));
    state();
    quiet();
    EXPECT_EQ(sessions->startedSeconds, std::vector<int>{180});
}

TEST_F(Engine, runningAndPausedClocks)
{
    timer = SharedClock(clock->nowUtc() + 40s, false, std::nullopt, 0ms);
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(40s));
    // Each tick reads the server's clock again.
    scheduler.advance(3s);
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(37s));
    // Paused with 37000 ms left. The deadline is served too, and counting from it would give 32
    // seconds after the next five; the value stays at 37 because a paused clock goes by what was
    // left.
    timer = SharedClock(clock->nowUtc() + 37s, true, 37000, 0ms);
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    reload();
    EXPECT_TRUE(state().isTimerPaused());
    scheduler.advance(5s);
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(37s));
    // In the reveal without a deadline, no timer and none started.
    timer = SharedClock::idle();
    // The engine is the host's here, so a window not started is due to the phase and not to the
    // role.
    serve(SessionPhase::reveal, cardNamed(QStringLiteral("c1"), 0, true));
    reload();
    EXPECT_EQ(state().timerRemaining(), std::nullopt);
    EXPECT_EQ(state().timerTotal(), std::nullopt);
    EXPECT_TRUE(sessions->startedSeconds.empty());
}

TEST_F(Engine, aSlowReply_doesNotMoveTheTimer_aFasterOneDoes)
{
    // The server's clock is 10 s ahead of this device's and its deadline 60 s
    // away on it. A reply read 2 s after the server wrote its time into it
    // reads as a skew 2 s short.
    const qm::Instant deadline = clock->nowUtc() + 70s;
    const auto serveWithSkew = [&](std::chrono::milliseconds skew) {
        timer = SharedClock(deadline, false, std::nullopt, skew);
        serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    };
    // Remaining time is the deadline less the device's time and the skew: 70 s less 10 s gives 60
    // s.
    serveWithSkew(10s);
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(60s));
    serveWithSkew(8s);
    reload();
    // Taken at its word, a skew of 8 s would give 62 s and the timer would jump back up. The
    // larger skew seen before is kept.
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(60s));
    // The ticks count from the estimate too.
    scheduler.advance(1s);
    // One second later: 70 less 1 less 10. Ticks that used the last reply's skew would show 61 s.
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(59s));
    // A reply faster than any before comes closer to the server's clock.
    serveWithSkew(10500ms);
    reload();
    // The larger skew is taken over: 70 less 1 less 10.5 leaves 58.5 s.
    EXPECT_EQ(state().timerRemaining(), std::chrono::milliseconds(58500ms));
}

// ---------------------------------------------------------------- actions

TEST_F(Engine, submitAnswer_showsThePendingAnswer_andAFailureWithdrawsIt)
{
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    sessions->requestFailure = std::make_exception_ptr(ApiError(500, QStringLiteral("boom")));
    qm::test::await(engine().submitAnswer(QStringLiteral("  Buddy  ")));
    const TeamGameState failed = state();
    EXPECT_EQ(failed.pendingAnswer(), std::nullopt);
    // The failed text goes back into the draft in its trimmed form, the same text that was sent,
    // so the user can send it again.
    EXPECT_EQ(failed.draftAnswer(), QStringLiteral("Buddy"));
    ASSERT_TRUE(failed.error().has_value());
    EXPECT_EQ(failed.error()->text(), QStringLiteral("ApiError(500): boom"));
    EXPECT_EQ(count(QStringLiteral("answer Buddy")), 1);

    sessions->requestFailure = nullptr;
    // The request goes through while the reload after it waits. In this gap the answer is on its
    // way and not yet in the server's list, and the pending text fills it.
    sessions->holdState = true;
    auto sending = engine().submitAnswer(QStringLiteral("Buddy"));
    settle();
    EXPECT_EQ(state().pendingAnswer(), QStringLiteral("Buddy"));
    // The server's answer is put in place before the reload is let go, so the pending text is
    // withdrawn in the same step that brings in the real answer.
    answers = {answerBy(QStringLiteral("a1"), kMe, QStringLiteral("c1"))};
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    EXPECT_EQ(state().pendingAnswer(), std::nullopt);
    EXPECT_EQ(state().myAnswer()->id(), QStringLiteral("a1"));
    EXPECT_EQ(state().error(), std::nullopt);
}

TEST_F(Engine, outOfPhase_andNotTheHost_sendNothing)
{
    serve(SessionPhase::cardIntro, cardNamed(QStringLiteral("c1")), kOther);
    state();
    qm::test::await(engine().submitAnswer(QStringLiteral("early")));
    EXPECT_EQ(state().error()->message(), QStringLiteral("You cannot submit an answer yet."));
    // The host's actions called by a member end without a request. They are tried one after
    // another, and both lists must still be empty at the end.
    qm::test::await(engine().revealAnswers());
    qm::test::await(engine().skipCard());
    qm::test::await(engine().startTimer(5s));
    EXPECT_TRUE(sessions->calls.isEmpty());
    EXPECT_TRUE(sessions->startedSeconds.empty());
}

TEST_F(Engine, actions_returnWhatTheyCameTo_theFailureBeingTheOneTheStateShows)
{
    using Kind = TeamActionOutcome::Kind;
    // One row for each outcome. The action is a function on the engine because the rows share one
    // engine, which is brought into the row's phase by a reload.
    struct Case {
        const char* name;
        SessionPhase phase;
        QString host;
        bool serverFails;
        std::function<QCoro::Task<TeamActionOutcome>(TeamGameEngine&)> act;
        Kind kind;
        QString errorText;  // of the outcome's failure and the state's error alike
    };
    const auto submit = [](TeamGameEngine& e) { return e.submitAnswer(QStringLiteral("Buddy")); };
    const auto reveal = [](TeamGameEngine& e) { return e.revealAnswers(); };
    const auto react = [](TeamGameEngine& e) { return e.react(QStringLiteral("a1"), QStringLiteral("idea")); };
    const std::vector<Case> cases{
        {"an answer the server took", SessionPhase::thinking, kOther, false, submit, Kind::done, {}},
        {"an answer the server refused", SessionPhase::thinking, kOther, true, submit, Kind::failed,
         QStringLiteral("ApiError(500): boom")},
        {"an answer before its phase", SessionPhase::cardIntro, kOther, false, submit, Kind::failed,
         QStringLiteral("OutOfPhaseError: You cannot submit an answer yet.")},
        {"a member's host action", SessionPhase::thinking, kOther, false, reveal, Kind::notSent, {}},
        {"the host's reveal", SessionPhase::thinking, kMe, false, reveal, Kind::done, {}},
        {"the host's reveal refused", SessionPhase::thinking, kMe, true, reveal, Kind::failed,
         QStringLiteral("ApiError(500): boom")},
        {"a reaction outside the reveal", SessionPhase::thinking, kOther, false, react, Kind::notSent, {}},
    };
    serve(SessionPhase::thinking, cardNamed(QStringLiteral("c1")), kOther);
    state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the reload, since with a failure left from the row before, a step the
        // host's engine takes by itself could fail too.
        sessions->requestFailure = nullptr;
        serve(c.phase, cardNamed(QStringLiteral("c1")), c.host);
        reload();
        // Counted after the reload, so what the engine sent while entering the phase is not put
        // down to the action.
        const int sent = static_cast<int>(sessions->calls.size());
        sessions->requestFailure = c.serverFails ? std::make_exception_ptr(ApiError(500, QStringLiteral("boom"))) : nullptr;
        const TeamActionOutcome outcome = qm::test::await(c.act(engine()));
        settle();
        EXPECT_EQ(outcome.kind(), c.kind);
        EXPECT_EQ(outcome.isDone(), c.kind == Kind::done);
        if (c.kind == Kind::notSent)
            EXPECT_EQ(static_cast<int>(sessions->calls.size()), sent);
        ASSERT_EQ(outcome.failure().has_value(), !c.errorText.isEmpty());
        if (outcome.failure()) {
            EXPECT_EQ(outcome.failure()->text(), c.errorText);
            // The caller and the screen must tell the same story: the failure handed back is the
            // very one that the state shows.
            EXPECT_EQ(state().error(), outcome.failure());
        }
    }
}

TEST_F(Engine, hostActions_checkTheirPhase)
{
    serve(SessionPhase::nextCard, cardNamed(QStringLiteral("c1")), kMe, 1);
    state();
    qm::test::await(engine().skipCard()); // nextCard holds no card in play
    qm::test::await(engine().startTimer(999ms));
    EXPECT_TRUE(sessions->calls.isEmpty());
    EXPECT_TRUE(sessions->startedSeconds.empty());
    serve(SessionPhase::voting, cardNamed(QStringLiteral("c1"), 0, true));
    reload();
    // Installed after the two refused calls. From here on the served session moves with each step,
    // which the skip needs in order to get from voting to the dealt card.
    followCalls();
    qm::test::await(engine().skipCard());
    settle();
    EXPECT_EQ(sessions->calls, (QStringList{QStringLiteral("advance next_card"), QStringLiteral("draw"),
                                            QStringLiteral("advance thinking")}));
    // The skip has left the session in thinking, so it is put back into voting to try the pin in a
    // phase that is too early for it.
    serve(SessionPhase::voting, cardNamed(QStringLiteral("drawn"), 1, true));
    reload();
    qm::test::await(engine().pinInsight(QStringLiteral("a1"))); // voting: not yet
    EXPECT_EQ(count(QStringLiteral("pin a1")), 0);
}

TEST_F(Engine, skip_advancesThenDraws_andTheReloadThatFindsTheCardInItsIntroOpensIt)
{
    serve(SessionPhase::voting, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    // Gets the channel's first refresh out of the way; it would otherwise add a read in the middle
    // of the skip and upset the counts.
    quiet();
    followCalls();
    QList<int> readsAt;
    // The callback that moves the session is kept and called from the new one. The number of reads
    // is noted before it runs, so it is the number at the moment the request reached the server.
    const auto server = sessions->onCall;
    sessions->onCall = [&](const QString& call) {
        readsAt.append(sessions->stateCalls);
        server(call);
    };
    const int reads = sessions->stateCalls;
    qm::test::await(engine().skipCard());
    settle();
    EXPECT_EQ(sessions->calls, (QStringList{QStringLiteral("advance next_card"), QStringLiteral("draw"),
                                            QStringLiteral("advance thinking")}));
    // Each step waits for the reload of the one before: the draw for the
    // session in nextCard, the opening for the dealt card in its intro.
    EXPECT_EQ(readsAt, (QList<int>{reads, reads + 1, reads + 2}));
    EXPECT_EQ(phaseOf(state()), SessionPhase::thinking);
    EXPECT_EQ(state().card()->id(), QStringLiteral("drawn"));
}

TEST_F(Engine, skip_aFailedAdvanceDrawsNoCard_andTheNextSkipStillDeals)
{
    serve(SessionPhase::voting, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    followCalls();
    // No single call is named, so the advance, being the first request, is the one that fails.
    sessions->requestFailure = std::make_exception_ptr(ApiError(500, QStringLiteral("boom")));
    qm::test::await(engine().skipCard());
    // The card stays in play: no card is drawn past a phase that did not move.
    EXPECT_EQ(sessions->calls, QStringList{QStringLiteral("advance next_card")});
    EXPECT_TRUE(state().error().has_value());
    // The busy mark has to end on the failing path as well as on the good one.
    EXPECT_FALSE(state().isBusy());

    sessions->requestFailure = nullptr;
    qm::test::await(engine().skipCard());
    settle();
    // The first call is the failed one. The second skip starts again from the advance and goes
    // through all three steps, so the failure has not used up the card.
    EXPECT_EQ(sessions->calls, (QStringList{QStringLiteral("advance next_card"), QStringLiteral("advance next_card"),
                                            QStringLiteral("draw"), QStringLiteral("advance thinking")}));
}

TEST_F(Engine, skip_aFailedOpeningOfTheDealtCard_showsItsError_andIsNotTriedAgain)
{
    serve(SessionPhase::voting, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    followCalls();
    sessions->requestFailure = std::make_exception_ptr(ApiError(409, QStringLiteral("not now")));
    // Limits the failure to the opening, so that the advance and the draw still succeed and the
    // dealt card is left in its intro.
    sessions->failingCall = QStringLiteral("advance thinking");
    qm::test::await(engine().skipCard());
    settle();
    EXPECT_EQ(sessions->calls, (QStringList{QStringLiteral("advance next_card"), QStringLiteral("draw"),
                                            QStringLiteral("advance thinking")}));
    ASSERT_TRUE(state().error().has_value());
    EXPECT_EQ(state().error()->message(), QStringLiteral("not now"));
    // The host opens it by hand: later reloads of the card in its intro take
    // the step no more.
    sessions->requestFailure = nullptr;
    reload();
    reload();
    // The failure is gone and the card is still in its intro, yet nothing is sent: the step counts
    // as taken once it was tried. A failed timer start is handled the other way round and is tried
    // again.
    EXPECT_EQ(count(QStringLiteral("advance thinking")), 1);
    EXPECT_EQ(count(QStringLiteral("draw")), 1);
}

TEST_F(Engine, pins_areKeptOnlyWhenTheServerTookThem)
{
    serve(SessionPhase::voteResult, cardNamed(QStringLiteral("c1"), 0, true), kOther);
    state();
    qm::test::await(engine().pinInsight(QStringLiteral("a1")));
    EXPECT_TRUE(state().pinnedAnswerIds().contains(QStringLiteral("a1")));
    sessions->requestFailure = std::make_exception_ptr(ApiError(409, QStringLiteral("no")));
    qm::test::await(engine().pinInsight(QStringLiteral("a2")));
    // A refused pin must not be shown, not even for this user, while the one accepted before stays
    // untouched by it.
    EXPECT_FALSE(state().pinnedAnswerIds().contains(QStringLiteral("a2")));
    EXPECT_FALSE(state().isBusy());
}

TEST_F(Engine, reactions_mutedLocallyOrByTheServer)
{
    serve(SessionPhase::reveal, cardNamed(QStringLiteral("c1"), 0, true), kOther);
    state();
    sessions->requestFailure = std::make_exception_ptr(ApiError(403, QStringLiteral("reactions are muted")));
    qm::test::await(engine().react(QStringLiteral("a1"), QStringLiteral("fire")));
    // The 403 is turned into the error for muted reactions, so the user gets the same kind of
    // message whether the server or the engine said no.
    EXPECT_TRUE(state().error()->is<ReactionsMutedError>());
    EXPECT_EQ(count(QStringLiteral("react fire")), 1);
    // Set directly on the served state because serve() has no parameter for it. After the reload
    // the engine knows of the mute, and the count staying at 1 shows that the second reaction was
    // stopped before the request.
    sessions->state->reactionsMuted = true;
    reload();
    qm::test::await(engine().react(QStringLiteral("a1"), QStringLiteral("fire")));
    EXPECT_EQ(state().error()->message(), QStringLiteral("The host has muted reactions for this session."));
    EXPECT_EQ(count(QStringLiteral("react fire")), 1);
}

// ---------------------------------------------------------------- what asks for a reload

TEST_F(Engine, teamNotes_areReadAtEveryReload)
{
    serve(SessionPhase::voteResult, cardNamed(QStringLiteral("c1"), 0, true), kOther);
    state();
    quiet();
    ASSERT_GE(sessions->notesCalls, 1); // the first load reads them
    // A change of any table the channel hears: a pin, a counter-argument or
    // a minority reason may have come with it, whether or not its own event
    // comes.
    const std::vector<std::pair<QString, std::function<void()>>> changes{
        {QStringLiteral("session"), [&] { realtime->sessions.send(kSession); }},
        {QStringLiteral("votes"), [&] { realtime->votes.send(kSession); }},
        {QStringLiteral("members"), [&] { realtime->members.send(QStringLiteral("r1")); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name.toStdString());
        // The row's name is put among the present users, which makes the notes different in each
        // row. Equality further down then proves a fresh read and not a leftover.
        sessions->notes = TeamNotes({.presentUserIds = QSet<QString>{kMe, name}});
        const int notes = sessions->notesCalls;
        const int reloads = sessions->stateCalls;
        change();
        settle();
        // These changes are gathered for 60 ms, so settling alone would not bring the reload.
        quiet();
        EXPECT_EQ(sessions->stateCalls, reloads + 1);
        EXPECT_EQ(sessions->notesCalls, notes + 1);
        EXPECT_EQ(state().teamNotes(), sessions->notes);
    }
    // A failed read keeps the notes shown.
    const TeamNotes shown = sessions->notes;
    sessions->notesFailure = std::make_exception_ptr(ApiError(500, QStringLiteral("boom")));
    // The served notes are emptied along with the failure, so the equality below can only hold if
    // the earlier ones were kept.
    sessions->notes = TeamNotes();
    reload();
    EXPECT_EQ(state().teamNotes(), shown);
}

TEST_F(Engine, notesAndPresenceEvents_reloadAtOnce_alsoWhileAnOwnActionIsUnderWay)
{
    serve(SessionPhase::voting, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    quiet();
    for (const QString& table : {QStringLiteral("team_notes"), QStringLiteral("presence")}) {
        SCOPED_TRACE(table.toStdString());
        const int reloads = sessions->stateCalls;
        realtime->tables.send(kSession + u'/' + table, qm::Json::object());
        settle(); // no time passes
        // The reload has come without the scheduler moving, so it did not go through the channel's
        // 60 ms window.
        EXPECT_EQ(sessions->stateCalls, reloads + 1);
    }
    const int reloads = sessions->stateCalls;
    // Holds the skip at its first request, which keeps the engine busy with an action of its own
    // while the event arrives.
    sessions->hold = true;
    auto skip = engine().skipCard();
    settle();
    ASSERT_EQ(sessions->waiting(), 1);
    realtime->tables.send(kSession + u'/' + QStringLiteral("team_notes"), qm::Json::object());
    settle();
    EXPECT_EQ(sessions->stateCalls, reloads + 1) << "the event waited for the action";
    // Cleared before the release, so that the later requests of the same skip are not held in
    // their turn.
    sessions->hold = false;
    sessions->release();
    qm::test::await(std::move(skip));
}

TEST_F(Engine, theEchoOfAnAction_isAReloadOfItsOwn)
{
    serve(SessionPhase::reveal, cardNamed(QStringLiteral("c1"), 0, true));
    state();
    quiet();
    // The server publishes the change before it answers the request.
    const int reloads = sessions->stateCalls;
    sessions->hold = true;
    auto advancing = engine().advanceTo(SessionPhase::voting);
    settle();
    // Sent while the request is still held, so the channel's window opens before the action knows
    // its result.
    realtime->sessions.send(kSession);
    drain();
    sessions->hold = false;
    sessions->release();
    qm::test::await(std::move(advancing));
    EXPECT_EQ(sessions->stateCalls, reloads + 1); // the action's own
    quiet();
    // The two reloads are not merged: although the action has already read the new phase, the
    // event still causes its own reload once its window has passed.
    EXPECT_EQ(sessions->stateCalls, reloads + 2); // the channel's, 60 ms after the event
}

} // namespace team_game_engine_rules_test
} // namespace qm::test
