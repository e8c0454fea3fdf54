// The realtime channel against a fake socket, connector, scheduler and random
// source: frames in order, the state sequence, back-off, subscription
// counting, routing and which table refetches which watch.

#include "realtime_fakes.h"

#include "data/remote/api_error.h"
#include "data/remote/realtime_repository_impl.h"

#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;
using Outcome = FakeConnector::Outcome;

// The frame each socket opened with token t1 must carry first. Frames are compared as text, so the
// key order counts: "type" stands before "token". Tests that sign in as t2 spell out their own
// frame.
const QString kAuth = QStringLiteral(R"({"type":"auth","token":"t1"})");

// Expected text of a subscribe frame, character for character. The channel is put in without JSON
// escaping, which is enough for plain names such as room:r1.
QString subscribe(const char* channel)
{
    return QStringLiteral(R"({"type":"subscribe","channel":"%1"})").arg(QLatin1String(channel));
}

QString unsubscribe(const char* channel)
{
    return QStringLiteral(R"({"type":"unsubscribe","channel":"%1"})").arg(QLatin1String(channel));
}

// What the back-off draws from its random source. Highest answers the bound itself and Lowest
// answers 0, which pins both ends of the range; System leaves the option unset, so the repository
// draws with its own source.
enum class Draw { Highest, Lowest, System };

// One repository on fakes.
struct Rig {
    // A token of nullopt stands for a signed-out user. Without a silence value the option stays
    // empty; only the test of the silent socket sets one, so in the others the scheduler's delays
    // are reconnect waits alone.
    explicit Rig(std::optional<QString> token = QStringLiteral("t1"), Draw draw = Draw::Highest,
                 std::optional<std::chrono::milliseconds> silence = std::nullopt)
        : tokens(std::make_shared<FakeTokenStore>(std::move(token))),
          rooms(std::make_shared<FakeRooms>()),
          sessions(std::make_shared<FakeSessions>())
    {
        RealtimeOptions options;
        options.connector = connector.connector();
        options.scheduler = &scheduler;
        options.silence = silence;
        if (draw != Draw::System) {
            // The bound is inclusive, since Highest returns it. It is half the cap, and the draw
            // is added to the other half: for a cap of 500 ms the bound is 250, so Highest waits
            // 250 + 250 = 500 ms and Lowest 250 + 0 = 250 ms.
            options.random = [this, draw](int bound) {
                bounds.push_back(bound);
                return draw == Draw::Highest ? bound : 0;
            };
        }
        repo = RealtimeRepositoryImpl::create(ApiConfig::resolveFrom(QStringLiteral("http://127.0.0.1:9"), {}), tokens,
                                              rooms, sessions, std::move(options));
        // Nearly every test watches a room, so this reply is ready from the start. The other
        // replies are set by the tests that need a certain content.
        rooms->roomReply.value = roomNamed(QStringLiteral("r1"));
    }

    std::shared_ptr<FakeSocket> socket() const { return connector.last(); }
    // Frames of the newest socket only: after a reconnect the list starts again at the auth frame.
    // It reads the trace and not the socket, so it still works once the socket is closed or
    // released, and it is empty while no socket was ever opened.
    QStringList sent() const { return connector.traces.empty() ? QStringList() : connector.traces.back()->sent; }
    // Every wait asked of the scheduler so far, in milliseconds and in order, including those that
    // have already run. What is still waiting is read from pendingCount() or pendingDelays().
    std::vector<qint64> delays() const
    {
        std::vector<qint64> result;
        for (const auto delay : scheduler.requestedDelays())
            result.push_back(delay.count());
        return result;
    }

    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<FakeRooms> rooms;
    std::shared_ptr<FakeSessions> sessions;
    FakeConnector connector;
    qm::FakeScheduler scheduler;
    std::vector<int> bounds;
    std::shared_ptr<RealtimeRepositoryImpl> repo;
};

// Everything a stream delivered.
template <typename T>
struct Seen {
    // The three callbacks capture this, so a Seen must not be moved or copied while it listens.
    // Listening a second time would overwrite the subscription and mix both streams' values.
    void listenTo(const qm::Stream<T>& stream)
    {
        subscription = stream.listen([this](const T& value) { values.push_back(value); },
                                     [this](std::exception_ptr error) { errors.push_back(qm::errorText(error)); },
                                     [this] { done = true; });
    }
    std::vector<T> values;
    std::vector<QString> errors;
    bool done = false;
    qm::Subscription subscription;
};

// The cap is 500 ms times 2 to the power of the attempt, cut at 30 s: attempt 5 gives 16000,
// attempt 6 would give 32000 and becomes 30000. Attempt 50 shows that a long series stays at the
// cap, where doubling in 32 bits would have overflowed.
TEST(RealtimeRepository, reconnectCap_doublesFromHalfASecondUpToThirtySeconds)
{
    const std::vector<std::pair<int, qint64>> cases{{0, 500},     {1, 1000},   {2, 2000},   {3, 4000},  {4, 8000},
                                                    {5, 16000},   {6, 30000},  {7, 30000},  {50, 30000}};
    for (const auto& [attempt, cap] : cases)
        EXPECT_EQ(RealtimeRepositoryImpl::reconnectCap(attempt).count(), cap) << attempt;
}

TEST(RealtimeRepository, connStateTexts)
{
    EXPECT_EQ(toText(ConnState::connected), QStringLiteral("ConnState.connected"));
    EXPECT_EQ(toText(ConnState::reconnecting), QStringLiteral("ConnState.reconnecting"));
}

// Nobody calls connect() here: the watch itself opens the socket. Auth has to go out before the
// first subscribe.
TEST(RealtimeRepository, firstWatchWithoutSocket_connectsAuthenticatesThenSubscribes)
{
    Rig rig;
    Seen<ConnState> states;
    states.listenTo(rig.repo->connectionState());
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();

    // The socket address is derived from the API base: http becomes ws, host and port stay, and
    // the path /ws is added.
    ASSERT_EQ(rig.connector.urls, QStringList{QStringLiteral("ws://127.0.0.1:9/ws")});
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, subscribe("room:r1")}));
    // A new listener is told the current state first, hence the leading disconnected, although
    // nothing had happened yet.
    EXPECT_EQ(states.values,
              (std::vector<ConnState>{ConnState::disconnected, ConnState::connecting, ConnState::connected}));
    ASSERT_EQ(room.values.size(), 1u);
    EXPECT_EQ(room.values[0].id(), QStringLiteral("r1"));
    EXPECT_EQ(rig.rooms->roomReply.calls, 1);
}

// Four listeners share two channels. The subscribe frame belongs to the first listener of a
// channel and the unsubscribe frame to the last one leaving, whichever kind of stream they hold.
TEST(RealtimeRepository, channelIsAskedForOnceAndDroppedAfterItsLastListener)
{
    Rig rig;
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    Seen<QList<RoomMember>> members;
    members.listenTo(rig.repo->watchMembers(QStringLiteral("r1")));
    Seen<qm::Json> notes;
    notes.listenTo(rig.repo->sessionTableEvents(QStringLiteral("s1"), QStringLiteral("team_notes")));
    Seen<qm::Json> presence;
    presence.listenTo(rig.repo->sessionTableEvents(QStringLiteral("s1"), QStringLiteral("presence")));
    drain();
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, subscribe("room:r1"), subscribe("session:s1")}));

    // Both streams sit on the same channel and are told apart by the table in the payload: one
    // team_notes event and two presence events give the counts 1 and 2.
    rig.socket()->serverSends(eventFrame(QStringLiteral("session:s1"), "team_notes"));
    rig.socket()->serverSends(eventFrame(QStringLiteral("session:s1"), "presence"));
    rig.socket()->serverSends(eventFrame(QStringLiteral("session:s1"), "presence"));
    drain();
    EXPECT_EQ(notes.values.size(), 1u);
    EXPECT_EQ(presence.values.size(), 2u);
    EXPECT_EQ(qm::textOf(presence.values[0]["table"]), QStringLiteral("presence"));

    // After these two, presence still holds session:s1 and members still holds room:r1, so nothing
    // is sent: auth and two subscribes remain the 3 frames. The frames are checked without
    // drain(), because cancelling sends at once.
    notes.subscription.cancel();
    room.subscription.cancel();
    EXPECT_EQ(rig.sent().size(), 3);
    presence.subscription.cancel();
    members.subscription.cancel();
    // mid(3) skips auth and the two subscribes. The order is that of the last cancels: the session
    // channel lost its last listener first.
    EXPECT_EQ(rig.sent().mid(3), (QStringList{unsubscribe("session:s1"), unsubscribe("room:r1")}));

    // Listeners coming back ask again.
    Seen<Room> again;
    again.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    EXPECT_EQ(rig.sent().last(), subscribe("room:r1"));
}

// Opens one watch of each kind, then feeds one frame at a time and compares how many fetches each
// reply served before and after. Frames that are malformed or belong elsewhere must cause no fetch
// and must not break the connection.
TEST(RealtimeRepository, eachTableRefetchesItsWatchesOnly)
{
    Rig rig;
    rig.rooms->memberReply.value = {memberOf(QStringLiteral("r1"), QStringLiteral("u1"))};
    rig.sessions->sessionReply.value = sessionOf(QStringLiteral("s1"));
    rig.sessions->stateReply.value = TeamSessionState{};
    rig.sessions->answerReply.value = {answerOf(QStringLiteral("a1"), QStringLiteral("s1"), QStringLiteral("cA"), true)};
    rig.sessions->reactionReply.value = {reactionOf(QStringLiteral("x1"), QStringLiteral("a1"))};
    // With the card's session known beforehand, the two card watches need no lookup through the
    // answers. Without this line the answer count would include lookups and not start at 1.
    rig.repo->registerCard(QStringLiteral("cA"), QStringLiteral("s1"));

    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    Seen<QList<RoomMember>> members;
    members.listenTo(rig.repo->watchMembers(QStringLiteral("r1")));
    Seen<GameSession> session;
    session.listenTo(rig.repo->watchSession(QStringLiteral("s1")));
    Seen<QList<Vote>> votes;
    votes.listenTo(rig.repo->watchVotes(QStringLiteral("s1")));
    Seen<QList<TeamAnswer>> revealed;
    revealed.listenTo(rig.repo->watchRevealedAnswers(QStringLiteral("cA")));
    Seen<QList<Reaction>> reactions;
    reactions.listenTo(rig.repo->watchReactions(QStringLiteral("cA")));
    drain();

    // The order here is the order of Case::refetched. Votes have no reply of their own: they are
    // read from the session state, so stateReply counts them.
    const auto counts = [&] {
        return std::vector<int>{rig.rooms->roomReply.calls,        rig.rooms->memberReply.calls,
                                rig.sessions->sessionReply.calls,  rig.sessions->stateReply.calls,
                                rig.sessions->answerReply.calls,   rig.sessions->reactionReply.calls};
    };
    ASSERT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    struct Case {
        const char* name;
        QString frame;
        // Extra fetches caused by this one frame, not totals.
        std::vector<int> refetched; // room, members, session, votes, revealed answers, reactions
    };
    const auto event = [](const char* channel, const char* table, qm::Json extra = qm::Json::object()) {
        return qm::toJsonText(eventFrame(QLatin1String(channel), table, std::move(extra)));
    };
    // A rooms event also refetches the members, but a room_members event leaves the room alone.
    // Any reactions event of the session refetches the revealed answers, while the reaction watch
    // reacts only if session_card_id names its own card. A table counts only on its own kind of
    // channel: sessions arriving on room:r1 does nothing.
    const std::vector<Case> cases{
        {"rooms", event("room:r1", "rooms"), {1, 1, 0, 0, 0, 0}},
        {"room_members", event("room:r1", "room_members"), {0, 1, 0, 0, 0, 0}},
        {"sessions", event("session:s1", "sessions"), {0, 0, 1, 0, 0, 0}},
        {"votes", event("session:s1", "votes"), {0, 0, 0, 1, 0, 0}},
        {"session_cards", event("session:s1", "session_cards"), {0, 0, 0, 0, 1, 0}},
        {"answers", event("session:s1", "answers"), {0, 0, 0, 0, 1, 0}},
        {"reactions of the card", event("session:s1", "reactions", {{"session_card_id", "cA"}}), {0, 0, 0, 0, 1, 1}},
        {"reactions of another card", event("session:s1", "reactions", {{"session_card_id", "cB"}}), {0, 0, 0, 0, 1, 0}},
        {"team_notes", event("session:s1", "team_notes"), {0, 0, 0, 0, 0, 0}},
        {"a session table on the room channel", event("room:r1", "sessions"), {0, 0, 0, 0, 0, 0}},
        {"a channel nobody follows", event("room:r2", "rooms"), {0, 0, 0, 0, 0, 0}},
        {"no table", QStringLiteral(R"({"type":"event","channel":"room:r1","payload":{}})"), {0, 0, 0, 0, 0, 0}},
        {"payload not an object", QStringLiteral(R"({"type":"event","channel":"room:r1","payload":["rooms"]})"),
         {0, 0, 0, 0, 0, 0}},
        {"channel not a text", QStringLiteral(R"({"type":"event","channel":1,"payload":{"table":"rooms"}})"),
         {0, 0, 0, 0, 0, 0}},
        {"not JSON", QStringLiteral("rooms!"), {0, 0, 0, 0, 0, 0}},
        {"a list", QStringLiteral(R"(["event"])"), {0, 0, 0, 0, 0, 0}},
        {"type not a text", QStringLiteral(R"({"type":7})"), {0, 0, 0, 0, 0, 0}},
        {"unknown type", QStringLiteral(R"({"type":"changed","channel":"room:r1","payload":{"table":"rooms"}})"),
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Counting from the state before each frame keeps the cases independent, so one can be
        // added or moved without adjusting the others.
        const std::vector<int> before = counts();
        rig.socket()->serverSends(c.frame);
        drain();
        std::vector<int> after = counts();
        for (std::size_t i = 0; i < after.size(); ++i)
            after[i] -= before[i];
        EXPECT_EQ(after, c.refetched) << c.name;
    }
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    // The first fetch plus the cases rooms and room_members make 3 member lists; the first fetch
    // plus the event of card cA makes 2 reaction lists. Each fetch is therefore delivered, even
    // when its content did not change.
    EXPECT_EQ(members.values.size(), 3u);
    EXPECT_EQ(reactions.values.size(), 2u);
}

// Events that went by while the socket was down are never heard: after the
// reconnect every watch still listened to reads again (a reaction tapped
// during a freeze shows after the thaw), a cancelled one does not, and an
// opening that followed no drop reads nothing twice.
TEST(RealtimeRepository, aReconnect_refetchesEveryWatchStillListenedTo)
{
    Rig rig;
    rig.rooms->memberReply.value = {memberOf(QStringLiteral("r1"), QStringLiteral("u1"))};
    rig.sessions->reactionReply.value = {};
    rig.repo->registerCard(QStringLiteral("cA"), QStringLiteral("s1"));
    Seen<QList<RoomMember>> members;
    members.listenTo(rig.repo->watchMembers(QStringLiteral("r1")));
    Seen<QList<Reaction>> reactions;
    reactions.listenTo(rig.repo->watchReactions(QStringLiteral("cA")));
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    const auto counts = [&] {
        return std::vector<int>{rig.rooms->memberReply.calls, rig.sessions->reactionReply.calls, rig.rooms->roomReply.calls};
    };
    ASSERT_EQ(counts(), (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(reactions.values.size(), 1u);
    // The members watch still holds channel room:r1, so the channel itself is subscribed again
    // later. The room's count staying at 1 shows that the refetch goes by watch and not by
    // channel.
    room.subscription.cancel();

    rig.socket()->drop();
    drain();
    // The reaction appears while no socket is open and no event ever announces it, so only the
    // refetch after the reconnect can bring it to the listener.
    rig.sessions->reactionReply.value = {reactionOf(QStringLiteral("x1"), QStringLiteral("a1"))};
    // Runs the reconnect timer at once, without moving through its wait.
    rig.scheduler.runNext();
    drain();
    ASSERT_EQ(rig.repo->state(), ConnState::connected);
    EXPECT_EQ(counts(), (std::vector<int>{2, 2, 1}));
    ASSERT_EQ(reactions.values.size(), 2u);
    EXPECT_EQ(reactions.values.back().size(), 1);

    // Signed out and in again: the same.
    await(rig.repo->disconnect());
    // An opening after a deliberate disconnect() refetches as well, since events may have passed
    // in between: the two live watches go from 2 to 3, the cancelled one stays at 1.
    await(rig.repo->connect());
    drain();
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 1}));
}

// The extra field "at" must not come back in the pong. It also shows that connect() without any
// watch sends auth and no subscribe.
TEST(RealtimeRepository, pingIsAnsweredWithATypeOnlyPong)
{
    Rig rig;
    await(rig.repo->connect());
    rig.socket()->serverSends(QStringLiteral(R"({"type":"ping","at":12})"));
    drain();
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, QStringLiteral(R"({"type":"pong"})")}));
}

// The fetch brings all answers of the card and the repository filters them: a2 is left out, and a1
// and a3 keep their places relative to each other.
TEST(RealtimeRepository, revealedAnswersKeepOnlyRevealedOnesInTheServersOrder)
{
    Rig rig;
    rig.repo->registerCard(QStringLiteral("cA"), QStringLiteral("s1"));
    rig.sessions->answerReply.value = {
        answerOf(QStringLiteral("a1"), QStringLiteral("s1"), QStringLiteral("cA"), true),
        answerOf(QStringLiteral("a2"), QStringLiteral("s1"), QStringLiteral("cA"), false),
        answerOf(QStringLiteral("a3"), QStringLiteral("s1"), QStringLiteral("cA"), true),
    };
    Seen<QList<TeamAnswer>> revealed;
    revealed.listenTo(rig.repo->watchRevealedAnswers(QStringLiteral("cA")));
    drain();
    ASSERT_EQ(revealed.values.size(), 1u);
    ASSERT_EQ(revealed.values[0].size(), 2);
    EXPECT_EQ(revealed.values[0][0].id(), QStringLiteral("a1"));
    EXPECT_EQ(revealed.values[0][1].id(), QStringLiteral("a3"));
}

// With no registration and no answer there is no way to learn the card's session, so there is no
// channel to follow: the stream ends without value or error and no socket is opened.
TEST(RealtimeRepository, unregisteredCardWithoutAnswers_endsAtOnce_andOnceRegisteredWatchesItsSession)
{
    Rig rig;
    Seen<QList<TeamAnswer>> unknown;
    unknown.listenTo(rig.repo->watchRevealedAnswers(QStringLiteral("cA")));
    drain();
    EXPECT_TRUE(unknown.done);
    EXPECT_TRUE(unknown.values.empty());
    EXPECT_TRUE(unknown.errors.empty());
    EXPECT_TRUE(rig.connector.urls.isEmpty());

    // The failed lookup is not remembered: the same card works as soon as it is registered. An
    // empty answer list then counts as a value, unlike before.
    rig.repo->registerCard(QStringLiteral("cA"), QStringLiteral("s7"));
    Seen<QList<TeamAnswer>> known;
    known.listenTo(rig.repo->watchRevealedAnswers(QStringLiteral("cA")));
    drain();
    EXPECT_FALSE(known.done);
    EXPECT_EQ(known.values.size(), 1u);
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, subscribe("session:s7")}));
}

// The answer is not revealed, yet its session id is enough for the lookup. The session s3 shows up
// in the subscribe frame although nobody registered the card.
TEST(RealtimeRepository, cardSessionIsLearntFromItsFirstAnswerAndRemembered)
{
    Rig rig;
    rig.sessions->answerReply.value = {answerOf(QStringLiteral("a1"), QStringLiteral("s3"), QStringLiteral("cA"), false)};
    rig.sessions->reactionReply.value = {};
    Seen<QList<Reaction>> reactions;
    reactions.listenTo(rig.repo->watchReactions(QStringLiteral("cA")));
    drain();
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, subscribe("session:s3")}));
    // This single call is the lookup; the reactions themselves come from another reply.
    EXPECT_EQ(rig.sessions->answerReply.calls, 1);
    Seen<QList<TeamAnswer>> revealed;
    revealed.listenTo(rig.repo->watchRevealedAnswers(QStringLiteral("cA")));
    drain();
    // One more for the revealed answers themselves, none for the lookup.
    EXPECT_EQ(rig.sessions->answerReply.calls, 2);
}

// An ApiError during the lookup is treated like a card without a session: the stream just ends.
// Any other kind, here a DecodeError, is delivered before the end. Both streams are over
// afterwards, in contrast to a failure of a watch's own fetch.
TEST(RealtimeRepository, cardLookupFailures_apiErrorEndsQuietlyOtherFailuresArriveFirst)
{
    Rig rig;
    rig.sessions->answerReply.failure = std::make_exception_ptr(ApiError(403, QStringLiteral("forbidden")));
    Seen<QList<Reaction>> hidden;
    hidden.listenTo(rig.repo->watchReactions(QStringLiteral("cA")));
    drain();
    EXPECT_TRUE(hidden.done);
    EXPECT_TRUE(hidden.errors.empty());

    rig.sessions->answerReply.failure = std::make_exception_ptr(qm::DecodeError(QStringLiteral("bad answer")));
    Seen<QList<Reaction>> broken;
    // A second unregistered card, so this watch has to do its own lookup.
    broken.listenTo(rig.repo->watchReactions(QStringLiteral("cB")));
    drain();
    EXPECT_TRUE(broken.done);
    EXPECT_EQ(broken.errors, std::vector<QString>{QStringLiteral("DecodeError: bad answer")});
}

// A session state of nullopt is delivered as an empty list and not as an error. The watch stays
// alive: the next votes event reads again and delivers the one vote.
TEST(RealtimeRepository, votesOfASessionNoLongerVisible_areAnEmptyList)
{
    Rig rig;
    rig.sessions->stateReply.value = std::nullopt;
    Seen<QList<Vote>> votes;
    votes.listenTo(rig.repo->watchVotes(QStringLiteral("s1")));
    drain();
    ASSERT_EQ(votes.values.size(), 1u);
    EXPECT_TRUE(votes.values[0].isEmpty());

    TeamSessionState state;
    state.votes = {voteOf(QStringLiteral("v1"), QStringLiteral("s1"))};
    rig.sessions->stateReply.value = state;
    rig.socket()->serverSends(eventFrame(QStringLiteral("session:s1"), "votes"));
    drain();
    ASSERT_EQ(votes.values.size(), 2u);
    EXPECT_EQ(votes.values[1].size(), 1);
}

// A 403 reaches the listener, whereas a 500 and an IoError leave no trace. None of them ends the
// watch, so the next event can still bring the list.
TEST(RealtimeRepository, fetchFailures_forbiddenArrivesAndTheWatchGoesOn_othersAreDropped)
{
    Rig rig;
    rig.rooms->memberReply.failure = std::make_exception_ptr(ApiError(403, QStringLiteral("not a member")));
    Seen<QList<RoomMember>> members;
    members.listenTo(rig.repo->watchMembers(QStringLiteral("r1")));
    drain();
    EXPECT_EQ(members.errors, std::vector<QString>{QStringLiteral("ApiError: not a member")});

    rig.rooms->memberReply.failure = std::make_exception_ptr(ApiError(500, QStringLiteral("boom")));
    rig.socket()->serverSends(eventFrame(QStringLiteral("room:r1"), "room_members"));
    drain();
    rig.rooms->memberReply.failure = std::make_exception_ptr(qm::IoError(QStringLiteral("offline")));
    rig.socket()->serverSends(eventFrame(QStringLiteral("room:r1"), "room_members"));
    drain();
    // Still only the 403 from the first fetch. A screen thus keeps what it last showed during an
    // outage instead of turning to an error.
    EXPECT_EQ(members.errors.size(), 1u);
    EXPECT_TRUE(members.values.empty());

    rig.rooms->memberReply.failure = nullptr;
    rig.rooms->memberReply.value = {memberOf(QStringLiteral("r1"), QStringLiteral("u2"), true)};
    rig.socket()->serverSends(eventFrame(QStringLiteral("room:r1"), "room_members"));
    drain();
    ASSERT_EQ(members.values.size(), 1u);
    EXPECT_TRUE(members.values[0][0].isReady());
    EXPECT_FALSE(members.done);
}

// The drop asks for the first wait and each of the 9 refused attempts for one more, so there are
// 10 waits, and 10 addresses were tried: the first connect and 9 retries. Both ends of the random
// range are run through.
TEST(RealtimeRepository, backOff_doublesPerFailureInARowUpToThirtySeconds_forEver)
{
    for (const Draw draw : {Draw::Highest, Draw::Lowest}) {
        Rig rig(QStringLiteral("t1"), draw);
        await(rig.repo->connect());
        rig.connector.plan({Outcome::Refuse, Outcome::Refuse, Outcome::Refuse, Outcome::Refuse, Outcome::Refuse,
                            Outcome::Refuse, Outcome::Refuse, Outcome::Refuse, Outcome::Refuse});
        rig.socket()->drop();
        drain();
        for (int i = 0; i < 9; ++i) {
            // Exactly one timer is waiting in each round: the series neither stops nor runs two
            // attempts side by side. After the last refusal another wait has been asked for as
            // well.
            ASSERT_EQ(rig.scheduler.pendingCount(), 1u);
            rig.scheduler.runNext();
            drain();
        }
        const std::vector<qint64> caps{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000};
        std::vector<qint64> expected;
        for (const qint64 cap : caps)
            expected.push_back(draw == Draw::Highest ? cap : cap / 2);
        EXPECT_EQ(rig.delays(), expected);
        // The bounds are half of each cap, whatever was drawn: 500 gives 250, 30000 gives 15000.
        EXPECT_EQ(rig.bounds, (std::vector<int>{250, 500, 1000, 2000, 4000, 8000, 15000, 15000, 15000, 15000}));
        EXPECT_EQ(rig.connector.urls.size(), 10);
        EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
    }
}

// The values themselves cannot be predicted here, so each is checked against its own range, both
// ends included. One drop and 40 refusals make 41 waits, and the index of a wait is its attempt
// number: wait 2 lies between 1000 and 2000 ms.
TEST(RealtimeRepository, backOffWithTheSystemsRandom_staysWithinEachRange)
{
    Rig rig(QStringLiteral("t1"), Draw::System);
    await(rig.repo->connect());
    for (int i = 0; i < 40; ++i)
        rig.connector.plan({Outcome::Refuse});
    rig.socket()->drop();
    drain();
    for (int i = 0; i < 40; ++i) {
        rig.scheduler.runNext();
        drain();
    }
    const auto delays = rig.delays();
    ASSERT_EQ(delays.size(), 41u);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        const qint64 cap = RealtimeRepositoryImpl::reconnectCap(static_cast<int>(i)).count();
        EXPECT_GE(delays[i], cap / 2) << i;
        EXPECT_LE(delays[i], cap) << i;
    }
}

// A server that stops (frozen, or its route gone) closes nothing: the
// socket that has brought no frame for the bound counts as dropped.
TEST(RealtimeRepository, aSocketSilentForTheBound_isDropped_andTheConnectionComesBackAsAfterACut)
{
    Rig rig(QStringLiteral("t1"), Draw::Highest, 10s);
    Seen<ConnState> states;
    states.listenTo(rig.repo->connectionState());
    await(rig.repo->connect());
    const std::shared_ptr<FakeSocket> first = rig.socket();
    // Every frame starts the wait again, one the client ignores too.
    for (const char* frame : {R"({"type":"ping"})", R"({"type":"subscribed","channel":"room:r1"})", "not json"}) {
        // Three rounds of 9 s add up to 27 s, well past the 10 s bound, so the connection survives
        // only because each frame restarts the wait. The check comes before the frame is sent,
        // when the silence has lasted 9 s.
        rig.scheduler.advance(9s);
        drain();
        ASSERT_EQ(rig.repo->state(), ConnState::connected) << frame;
        first->serverSends(QString::fromLatin1(frame));
        drain();
    }
    // One millisecond short of the bound, counted from the last frame. The next step of 1 ms
    // completes exactly 10 s, and the repository then closes the socket itself.
    rig.scheduler.advance(9999ms);
    drain();
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    EXPECT_FALSE(first->trace->closed);

    rig.scheduler.advance(1ms);
    drain();
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
    EXPECT_TRUE(first->trace->closed);
    // The reconnect waits as after a cut: the first wait of a series.
    EXPECT_EQ(rig.scheduler.pendingDelays(), (std::vector<std::chrono::milliseconds>{500ms}));
    rig.scheduler.advance(500ms);
    drain();
    ASSERT_EQ(rig.connector.urls.size(), 2);
    EXPECT_NE(rig.socket(), first);
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    drain();
    // The second opening reports reconnecting where the first one reported connecting.
    EXPECT_EQ(states.values, (std::vector<ConnState>{ConnState::disconnected, ConnState::connecting, ConnState::connected,
                                                     ConnState::disconnected, ConnState::reconnecting,
                                                     ConnState::connected}));
    // Signing out stops the watch with the socket.
    await(rig.repo->disconnect());
    // A minute is longer than both the silence bound and the first reconnect wait, so a timer left
    // over from either would show up as a third address.
    rig.scheduler.advance(1min);
    drain();
    EXPECT_EQ(rig.connector.urls.size(), 2);
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
}

// An opened socket alone does not reset the attempt count, as the server may still turn the token
// down. Were it reset on opening, a server that accepts and drops would be retried every half
// second for good.
TEST(RealtimeRepository, onlyTheServersReadyEndsAFailureSeries)
{
    Rig rig;
    await(rig.repo->connect());
    // Accepted and dropped without "ready", twice: the waits grow.
    rig.socket()->drop();
    drain();
    rig.scheduler.runNext();
    drain();
    ASSERT_EQ(rig.repo->state(), ConnState::connected);
    rig.socket()->drop();
    drain();
    rig.scheduler.runNext();
    drain();
    // This time the server takes the token.
    rig.socket()->serverSends(QStringLiteral(R"({"type":"ready","user_id":"u1"})"));
    drain();
    rig.socket()->fail();
    drain();
    // The second wait is doubled although the socket had opened in between; after "ready" the next
    // drop starts again at 500.
    EXPECT_EQ(rig.delays(), (std::vector<qint64>{500, 1000, 500}));
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
}

// Listening begins after the connection is up, so the stream delivers the current state and none
// of the earlier ones.
TEST(RealtimeRepository, stateSequence_connectedDropReconnectingConnected_eachOnce)
{
    Rig rig;
    await(rig.repo->connect());
    drain();
    Seen<ConnState> states;
    states.listenTo(rig.repo->connectionState());
    drain();
    EXPECT_EQ(states.values, std::vector<ConnState>{ConnState::connected});
    rig.socket()->drop();
    drain();
    rig.scheduler.runNext();
    drain();
    EXPECT_EQ(states.values, (std::vector<ConnState>{ConnState::connected, ConnState::disconnected,
                                                     ConnState::reconnecting, ConnState::connected}));
}

// A new watch does not wait for the back-off to run out but connects straight away. It counts as a
// reconnect, so the state goes to reconnecting and not to connecting.
TEST(RealtimeRepository, newWatchDuringAPendingReconnect_connects_andTheTimerLeavesItConnected)
{
    Rig rig;
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    rig.socket()->drop();
    drain();
    ASSERT_EQ(rig.scheduler.pendingCount(), 1u);
    Seen<ConnState> states;
    states.listenTo(rig.repo->connectionState());

    Seen<QList<RoomMember>> members;
    members.listenTo(rig.repo->watchMembers(QStringLiteral("r2")));
    drain();
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    // The new socket knows nothing of the old one's channels, so room:r1 is asked for again next
    // to the new room:r2.
    EXPECT_EQ(rig.sent(), (QStringList{kAuth, subscribe("room:r1"), subscribe("room:r2")}));

    // Moves far beyond the 500 ms of the timer that was pending before. Two addresses in all: the
    // original connect and the one the watch caused.
    rig.scheduler.advance(60s);
    drain();
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    EXPECT_EQ(rig.connector.urls.size(), 2);
    EXPECT_EQ(states.values, (std::vector<ConnState>{ConnState::disconnected, ConnState::reconnecting,
                                                     ConnState::connected}));
}

// A socket that reports an error and one that simply ends lead to the same state and the same
// first wait.
TEST(RealtimeRepository, socketFailureOrEnd_countsAsADrop)
{
    for (const bool fails : {true, false}) {
        Rig rig;
        await(rig.repo->connect());
        if (fails)
            rig.socket()->fail();
        else
            rig.socket()->drop();
        drain();
        EXPECT_EQ(rig.repo->state(), ConnState::disconnected) << fails;
        EXPECT_EQ(rig.delays(), std::vector<qint64>{500}) << fails;
    }
}

// The live-socket count is shared by the whole process, so it reaches 0 only if the repository
// lets go of each dropped socket. Keeping rig.socket() in a local variable here would keep it
// alive and fail the check.
TEST(RealtimeRepository, endlessReconnects_releaseEveryDroppedSocket)
{
    Rig rig;
    await(rig.repo->connect());
    for (int i = 0; i < 30; ++i) {
        rig.socket()->fail();
        // This has to come before drain(), which lets the repository process the failure and
        // release the socket.
        rig.socket()->drop();
        drain();
        EXPECT_EQ(FakeSocket::alive(), 0) << i;
        rig.scheduler.runNext();
        drain();
        ASSERT_EQ(FakeSocket::alive(), 1) << i;
    }
    EXPECT_EQ(rig.connector.urls.size(), 31);
    // Two reports of one drop schedule one reconnect.
    EXPECT_EQ(rig.delays().size(), 30u);
}

// Without a token there is neither a socket nor a timer, so a signed-out client does not keep
// retrying. Once signed in it needs another connect(), as here.
TEST(RealtimeRepository, withoutToken_connectDoesNothing_andADueReconnectStaysReconnecting)
{
    Rig rig(std::nullopt);
    await(rig.repo->connect());
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    EXPECT_TRUE(rig.connector.urls.isEmpty());
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
    EXPECT_EQ(room.values.size(), 1u); // the first fetch goes out all the same

    rig.tokens->set(QStringLiteral("t1"));
    await(rig.repo->connect());
    rig.tokens->set(std::nullopt); // a 401 cleared it
    rig.socket()->drop();
    drain();
    // The token is read when the attempt starts, not when the timer is set. Finding none, the
    // attempt stops there: the state has already become reconnecting, no address is added and no
    // further wait is asked for.
    rig.scheduler.runNext();
    drain();
    EXPECT_EQ(rig.repo->state(), ConnState::reconnecting);
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
    EXPECT_EQ(rig.connector.urls.size(), 1);
}

// Hold keeps the attempt open until release(), so the second connect() arrives while the first is
// under way. Awaiting either of them before release() would never finish.
TEST(RealtimeRepository, connectWhileAnAttemptIsUnderWay_opensNoSecondSocket)
{
    Rig rig;
    rig.connector.plan({Outcome::Hold});
    auto first = rig.repo->connect();
    auto second = rig.repo->connect();
    EXPECT_EQ(rig.repo->state(), ConnState::connecting);
    rig.connector.release();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(rig.connector.urls.size(), 1);
    // A single auth frame shows that the second call did not authenticate again on the shared
    // socket.
    EXPECT_EQ(rig.sent(), QStringList{kAuth});
}

// disconnect() drops the socket but keeps the watches. The next connect() therefore subscribes
// room:r1 by itself, while room:r2 is missing because its only listener was cancelled before.
TEST(RealtimeRepository, disconnect_closesTheSocket_noReconnect_nextConnectUsesTheNewToken)
{
    Rig rig;
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    Seen<QList<RoomMember>> gone;
    gone.listenTo(rig.repo->watchMembers(QStringLiteral("r2")));
    drain();
    gone.subscription.cancel();
    const auto old = rig.socket();
    await(rig.repo->disconnect());
    drain();
    EXPECT_TRUE(old->trace->closed);
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
    // Closing the socket on purpose must not count as a drop, or the client would sign itself in
    // again after the back-off.
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);

    rig.tokens->set(QStringLiteral("t2"));
    await(rig.repo->connect());
    EXPECT_NE(rig.socket(), old);
    EXPECT_EQ(rig.sent(), (QStringList{QStringLiteral(R"({"type":"auth","token":"t2"})"), subscribe("room:r1")}));
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
}

// The attempt that disconnect() overtook cannot be stopped while it waits for its socket, so it
// has to notice on its return that it is out of date. Otherwise it would send t1 after t2 had
// signed in, or replace the current socket.
TEST(RealtimeRepository, disconnectDuringAnAttempt_wins_theAttemptSendsNoOldToken)
{
    Rig rig;
    // Only the first attempt is held. The later connect() finds the plan used up and opens at
    // once.
    rig.connector.plan({Outcome::Hold});
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    ASSERT_EQ(rig.repo->state(), ConnState::connecting);

    await(rig.repo->disconnect());
    EXPECT_EQ(rig.repo->state(), ConnState::disconnected);
    // Someone else signs in while the old attempt still waits for its socket.
    rig.tokens->set(QStringLiteral("t2"));
    await(rig.repo->connect());
    const auto current = rig.socket();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->trace->sent.first(), QStringLiteral(R"({"type":"auth","token":"t2"})"));

    // The held socket arrives only now, so its trace is the second one although its attempt began
    // first. It must be closed without having sent a frame.
    rig.connector.release();
    drain();
    ASSERT_EQ(rig.connector.traces.size(), 2u);
    const auto late = rig.connector.traces.back();
    EXPECT_TRUE(late->closed);
    EXPECT_TRUE(late->sent.isEmpty());
    EXPECT_EQ(FakeSocket::alive(), 1);
    EXPECT_FALSE(current->trace->closed);
    EXPECT_EQ(rig.repo->state(), ConnState::connected);
    // Discarding the late socket counts as no drop: it sets no timer and leaves the current
    // connection's state alone.
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
}

// After dispose() the connection-state and table-event streams are over, while a fetching watch
// such as watchRoom() stays open. The last state is not changed to disconnected either, so state()
// says nothing about the socket from then on.
TEST(RealtimeRepository, dispose_endsEveryStream_andAWatchAfterItFetchesWithoutConnecting)
{
    Rig rig;
    Seen<ConnState> states;
    states.listenTo(rig.repo->connectionState());
    Seen<qm::Json> notes;
    notes.listenTo(rig.repo->sessionTableEvents(QStringLiteral("s1"), QStringLiteral("team_notes")));
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    // Held across dispose() so that its trace can still be read afterwards.
    const auto socket = rig.socket();

    await(rig.repo->dispose());
    drain();
    EXPECT_TRUE(states.done);
    EXPECT_TRUE(notes.done);
    EXPECT_FALSE(room.done);
    EXPECT_TRUE(socket->trace->closed);
    EXPECT_EQ(rig.repo->state(), ConnState::connected); // left as it was

    Seen<Room> later;
    later.listenTo(rig.repo->watchRoom(QStringLiteral("r9")));
    Seen<ConnState> laterStates;
    laterStates.listenTo(rig.repo->connectionState());
    drain();
    // A watch begun after dispose() still does its first fetch but opens no socket, so it gets no
    // events. A new state listener is told the end, and even an explicit connect() adds no
    // address.
    EXPECT_EQ(later.values.size(), 1u);
    EXPECT_EQ(rig.connector.urls.size(), 1);
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
    EXPECT_TRUE(laterStates.done);
    await(rig.repo->connect());
    EXPECT_EQ(rig.connector.urls.size(), 1);
}

// Two fetches are counted: the first one and the one for the event before the cancel. The same
// event after the cancel must neither fetch nor deliver.
TEST(RealtimeRepository, cancelledWatch_deliversNothingFromAFetchStillUnderWay)
{
    Rig rig;
    Seen<Room> room;
    room.listenTo(rig.repo->watchRoom(QStringLiteral("r1")));
    drain();
    rig.socket()->serverSends(eventFrame(QStringLiteral("room:r1"), "rooms"));
    drain();
    EXPECT_EQ(room.values.size(), 2u);
    room.subscription.cancel();
    rig.socket()->serverSends(eventFrame(QStringLiteral("room:r1"), "rooms"));
    drain();
    EXPECT_EQ(rig.rooms->roomReply.calls, 2);
}

} // namespace
} // namespace qm::test
