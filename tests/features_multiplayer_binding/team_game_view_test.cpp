// The view the team screens read, made from engine states built by hand:
// the flattened fields and every derived answer at their edges.

#include "support/team_records.h"

#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/engine/team_norms.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The default name is a null QString, and only null falls back to the user id. A blank but
// non-null name, such as three spaces, passes through untouched, which lets a test hand the view a
// name with nothing to show.
RoomMember roomMember(const QString& userId, RoomRole role, bool connected = true, const QString& name = {})
{
    return RoomMember({.roomId = QStringLiteral("room-1"),
                       .userId = userId,
                       .displayName = name.isNull() ? userId : name,
                       .role = role,
                       .isConnected = connected});
}

// The card id is see-01 whatever the deck, so tests tell these cards apart by session card id,
// round and deck. A build card made here still points at see-01.
SessionCard sessionCard(const QString& id, int round, DeckId deck)
{
    return SessionCard({.id = id, .sessionId = QStringLiteral("s1"), .cardId = QStringLiteral("see-01"),
                        .roundIndex = round, .deck = deck});
}

// Holds three card ids, which is where the view's cardCount of 3 comes from. Without further
// arguments the session is at round 0 and has no current session card.
GameSession session(SessionPhase phase, int round = 0, std::optional<QString> cardId = std::nullopt)
{
    return GameSession({.id = QStringLiteral("s1"),
                        .roomId = QStringLiteral("room-1"),
                        .hostId = QStringLiteral("hana"),
                        .problem = QStringLiteral("New hires quit"),
                        .phase = phase,
                        .currentSessionCardId = std::move(cardId),
                        .currentRound = round,
                        .cardIds = {QStringLiteral("see-01"), QStringLiteral("see-02"), QStringLiteral("build-01")}});
}

// Hana hosts; Pim and Kit play.
TeamGameState::Fields team(SessionPhase phase)
{
    // The viewer is pim, a plain player, so host-only answers start out false until a test changes
    // myUserId.
    TeamGameState::Fields f{.sessionId = QStringLiteral("s1"), .myUserId = QStringLiteral("pim")};
    f.session = session(phase);
    // Tests read the view's players by position, so this order counts: hana is at 0 and kit, the
    // one who is not connected, at 2.
    f.members = {{roomMember(QStringLiteral("hana"), RoomRole::host)},
                 {roomMember(QStringLiteral("pim"), RoomRole::player)},
                 {roomMember(QStringLiteral("kit"), RoomRole::player, false)}};
    return f;
}

// Takes the fields by value, so a test can keep its own copy, change one field and build a fresh
// view from it. A view made earlier does not follow later changes to the fields.
TeamGameView viewOf(TeamGameState::Fields fields)
{
    return TeamGameView::fromEngine(TeamGameState(std::move(fields)));
}

// Gives the engine nothing but a session id. The id must survive into the view, while the rest
// falls back to idle, zero or empty values.
TEST(TeamGameView, withoutASessionIsIdleAndEmpty)
{
    const TeamGameView view = viewOf({.sessionId = QStringLiteral("s9")});
    EXPECT_EQ(view.sessionId, QStringLiteral("s9"));
    EXPECT_EQ(view.phase, SessionPhase::idle);
    EXPECT_EQ(view.round, 0);
    EXPECT_EQ(view.roomId, QString());
    EXPECT_EQ(view.problem, QString());
    EXPECT_FALSE(view.isFirstOfDeck);
    EXPECT_FALSE(view.card.has_value());
    // Nobody at all: nobody closes, nobody owns a park.
    EXPECT_EQ(view.closerId(), QString());
    EXPECT_EQ(view.parkOwnerId(), QString());
    EXPECT_EQ(view.hostId(), QString());
    // The host and closer ids are empty here too, so comparing ids alone would let an empty user
    // id match them. It has to be refused.
    EXPECT_FALSE(view.mayClose(QString()));
}

// Follows the session and member fields into the flat view, then changes the viewer and the phase
// to see which answers move with them.
TEST(TeamGameView, flattensTheSessionAndItsPlayers)
{
    TeamGameState::Fields f = team(SessionPhase::thinking);
    // A fourth member whose name is only spaces. It is not null, so the helper keeps it and the
    // view has to supply the fallback name.
    f.members.append({roomMember(QStringLiteral("lee"), RoomRole::player, true, QStringLiteral("   "))});
    const TeamGameView view = viewOf(f);
    EXPECT_EQ(view.roomId, QStringLiteral("room-1"));
    EXPECT_EQ(view.problem, QStringLiteral("New hires quit"));
    EXPECT_EQ(view.phase, SessionPhase::thinking);
    EXPECT_EQ(view.cardCount, 3);
    ASSERT_EQ(view.players.size(), 4);
    EXPECT_EQ(view.players[0].userId, QStringLiteral("hana"));
    EXPECT_TRUE(view.players[0].isHost);
    EXPECT_FALSE(view.players[2].isConnected);
    EXPECT_EQ(view.players[3].name, QStringLiteral("Player"));  // a blank name
    EXPECT_EQ(view.nameFor(QStringLiteral("kit")), QStringLiteral("kit"));
    // An id that belongs to no player gets the same fallback name as a blank one, so callers need
    // not check for members who have left.
    EXPECT_EQ(view.nameFor(QStringLiteral("gone")), QStringLiteral("Player"));
    EXPECT_FALSE(view.isHost());
    EXPECT_EQ(view.hostId(), QStringLiteral("hana"));
    EXPECT_FALSE(view.canRedraw());

    // The members stay as they are and only the viewer changes, so isHost() depends on who is
    // looking. In the thinking phase that is enough to allow a redraw.
    f.myUserId = QStringLiteral("hana");
    EXPECT_TRUE(viewOf(f).isHost());
    EXPECT_TRUE(viewOf(f).canRedraw());
    // Being the host is not sufficient: the same viewer loses the redraw once the phase is reveal.
    f.session = session(SessionPhase::reveal);
    EXPECT_FALSE(viewOf(f).canRedraw());
}

// Adds the three sources from the weakest to the strongest and leaves the weaker ones set, so each
// step shows that the new source wins over those already there. A draft fills the text but does
// not count as submitted.
TEST(TeamGameView, myAnswerTextPrefersPendingThenStoredThenDraft)
{
    TeamGameState::Fields f = team(SessionPhase::thinking);
    f.draftAnswer = QStringLiteral("typing");
    EXPECT_EQ(viewOf(f).myAnswerText, QStringLiteral("typing"));
    EXPECT_FALSE(viewOf(f).hasSubmitted);

    f.myAnswer = answer(QStringLiteral("a1"), QStringLiteral("older answer"), QStringLiteral("pim"));
    EXPECT_EQ(viewOf(f).myAnswerText, QStringLiteral("older answer"));
    EXPECT_TRUE(viewOf(f).hasSubmitted);

    // The stored answer is still set, so this is a resend: the text being sent replaces the older
    // one before the server has confirmed it.
    f.pendingAnswer = QStringLiteral("newer answer");
    EXPECT_EQ(viewOf(f).myAnswerText, QStringLiteral("newer answer"));
    EXPECT_TRUE(viewOf(f).hasSubmitted);

    // With the stored answer gone, the pending one alone still counts as submitted.
    f.myAnswer.reset();
    EXPECT_TRUE(viewOf(f).hasSubmitted);
}

// Muting empties the list in the view while the engine fields keep their three reactions. The view
// also carries the flag, so a screen can tell muted from nobody having reacted.
TEST(TeamGameView, hidesReactionsWhileMuted)
{
    TeamGameState::Fields f = team(SessionPhase::reveal);
    f.reactions = reactions(QStringLiteral("a1"), 3);
    EXPECT_EQ(viewOf(f).reactions.size(), 3);
    f.reactionsMuted = true;
    EXPECT_TRUE(viewOf(f).reactions.isEmpty());
    EXPECT_TRUE(viewOf(f).reactionsMuted);
}

// Each row feeds the same count to the submitted answers and to the insight vote, so both answers
// must follow one rule: the count has to reach the server's expected number, or the number of
// players when that is 0. With 4 expected and 3 players, 3 is too few and 4 is enough. With 2
// expected, 2 will do although there are 3 players.
TEST(TeamGameView, everyoneSubmittedAndVotedAgainstTheExpectedTotal)
{
    struct Case {
        int expected;
        int players;
        int count;
        bool reached;
    };
    const Case cases[] = {
        {0, 3, 3, true},   // no server count: the number of players
        {0, 3, 2, false},
        {0, 0, 0, false},  // nobody expected: never everyone
        {4, 3, 3, false},  // the server's count wins over the players
        {4, 3, 4, true},
        {2, 3, 2, true},
    };
    for (const Case& c : cases) {
        TeamGameState::Fields f = team(SessionPhase::thinking);
        // Cuts the three members down to the row's number. With 0 this leaves no players, and then
        // a count of 0 must not pass for everyone.
        f.members.resize(c.players);
        f.expectedCount = c.expected;
        f.submittedCount = c.count;
        std::map<QString, int> tally;
        // A count of 0 leaves the tally empty instead of adding an answer with no votes.
        if (c.count > 0)
            tally[QStringLiteral("a1")] = c.count;
        f.insightVote = VoteOutcome::fromTally(tally);
        const TeamGameView view = viewOf(f);
        EXPECT_EQ(view.everyoneSubmitted(), c.reached) << c.expected << " " << c.players << " " << c.count;
        EXPECT_EQ(view.everyoneVoted(), c.reached) << c.expected << " " << c.players << " " << c.count;
    }
}

// Two ways to completion: a phase of summary or completed is enough without a single vote, while
// during the final vote the total has to reach the expected count.
TEST(TeamGameView, finalVoteCompleteByPhaseOrByTotal)
{
    TeamGameState::Fields f = team(SessionPhase::summary);
    EXPECT_TRUE(viewOf(f).finalVoteComplete);  // no votes at all
    f.session = session(SessionPhase::completed);
    EXPECT_TRUE(viewOf(f).finalVoteComplete);

    f.session = session(SessionPhase::finalVote);
    f.expectedCount = 3;
    // One vote each makes 2 of the 3 expected. The next tally has 2 and 1, which makes 3 and
    // completes the vote.
    f.finalVote = VoteOutcome::fromTally(std::map<QString, int>{{QStringLiteral("park"), 1}, {QStringLiteral("test"), 1}});
    EXPECT_FALSE(viewOf(f).finalVoteComplete);
    f.finalVote = VoteOutcome::fromTally(std::map<QString, int>{{QStringLiteral("park"), 2}, {QStringLiteral("test"), 1}});
    EXPECT_TRUE(viewOf(f).finalVoteComplete);
    EXPECT_EQ(viewOf(f).finalCounts.at(QStringLiteral("park")), 2);
    // Without an expected count the vote is never complete before the summary.
    f.expectedCount = 0;
    // The tally still holds three votes and there are three players, but the final vote does not
    // fall back to the number of players as everyoneVoted() does.
    EXPECT_FALSE(viewOf(f).finalVoteComplete);
}

// Starts from a 2 to 2 tie, then takes a tie in which one leader is no known decision, and last
// narrows the options through a runoff.
TEST(TeamGameView, winningDecisionsAndTheOptionsOfTheFinalVote)
{
    TeamGameState::Fields f = team(SessionPhase::finalVote);
    f.finalVote = VoteOutcome::fromTally(std::map<QString, int>{{QStringLiteral("park"), 2}, {QStringLiteral("test"), 2}});
    TeamGameView view = viewOf(f);
    ASSERT_EQ(view.finalLeaders.size(), 2);
    // The expected list is built from the view's own leaders, so the test requires
    // winningDecisions() to keep their order without fixing which of the two comes first.
    // Dereferencing the parse result relies on both names being decisions.
    QList<Decision> expected;
    for (const QString& leader : view.finalLeaders)
        expected.append(*DecisionX::tryParse(leader));
    EXPECT_EQ(view.winningDecisions(), expected);
    EXPECT_TRUE(view.winningDecisions().contains(Decision::park));
    EXPECT_TRUE(view.winningDecisions().contains(Decision::test));
    EXPECT_TRUE(view.isFinalTie());

    // A leader that names no decision is dropped.
    f.finalVote = VoteOutcome::fromTally(std::map<QString, int>{{QStringLiteral("maybe"), 3}, {QStringLiteral("kill"), 3}});
    EXPECT_EQ(viewOf(f).winningDecisions(), QList<Decision>{Decision::kill});
    // Both names have three votes, yet just one of them is a decision, so there is nothing left to
    // choose between and it is no tie.
    EXPECT_FALSE(viewOf(f).isFinalTie());

    const QList<Decision> all{Decision::build, Decision::test, Decision::park, Decision::kill};
    EXPECT_EQ(viewOf(f).finalOptions(), all);  // no runoff
    struct Case {
        FinalRunoff::Fields runoff;
        QList<Decision> options;
    };
    // A runoff narrows the choice when it has two options and park is not forced. A forced park,
    // or a single option, brings back all four decisions.
    const Case cases[] = {
        {{.options = {Decision::test, Decision::park}}, {Decision::test, Decision::park}},
        {{.options = {Decision::test, Decision::park}, .forcedPark = true}, all},
        {{.options = {Decision::test}}, all},
    };
    for (const Case& c : cases) {
        f.teamNotes = TeamNotes({.finalRunoff = FinalRunoff(c.runoff)});
        EXPECT_EQ(viewOf(f).finalOptions(), c.options);
    }
}

// Tries three states of the server's list: absent, naming one user, and empty. Absent and empty
// must stay distinct, because only an absent list hands the question to the connected flag.
TEST(TeamGameView, presenceByTheServersListElseByTheConnectedFlag)
{
    TeamGameState::Fields f = team(SessionPhase::reveal);
    TeamGameView view = viewOf(f);
    EXPECT_TRUE(view.isPresent(QStringLiteral("hana")));
    EXPECT_FALSE(view.isPresent(QStringLiteral("kit")));  // not connected
    EXPECT_FALSE(view.isPresent(QStringLiteral("gone")));

    // The list now contradicts the flags: kit is not connected but listed, hana is connected but
    // not listed. The list wins both ways.
    f.teamNotes = TeamNotes({.presentUserIds = QSet<QString>{QStringLiteral("kit")}});
    view = viewOf(f);
    EXPECT_TRUE(view.isPresent(QStringLiteral("kit")));
    EXPECT_FALSE(view.isPresent(QStringLiteral("hana")));

    // An empty list is an answer of its own: nobody is present, even those whose connected flag is
    // set.
    f.teamNotes = TeamNotes({.presentUserIds = QSet<QString>{}});
    view = viewOf(f);
    for (const qm::TeamPlayer& player : view.players)
        EXPECT_FALSE(view.isPresent(player.userId)) << player.userId.toStdString();
}

// The scribe is the closer and the owner role takes the park, but the right to close is wider:
// host, scribe and owner all have it.
TEST(TeamGameView, whoClosesAndWhoOwnsAPark)
{
    TeamGameState::Fields f = team(SessionPhase::summary);
    f.teamNotes = TeamNotes({.roles = TeamRoleMap{{TeamRole::scribe, QStringLiteral("kit")},
                                                  {TeamRole::owner, QStringLiteral("pim")}}});
    TeamGameView view = viewOf(f);
    EXPECT_EQ(view.closerId(), QStringLiteral("kit"));
    EXPECT_EQ(view.parkOwnerId(), QStringLiteral("pim"));
    EXPECT_TRUE(view.mayClose(QStringLiteral("hana")));
    EXPECT_TRUE(view.mayClose(QStringLiteral("kit")));
    EXPECT_TRUE(view.mayClose(QStringLiteral("pim")));
    // lee is neither the host nor the holder of a role, so the right to close does not extend to
    // just anyone.
    EXPECT_FALSE(view.mayClose(QStringLiteral("lee")));
    EXPECT_FALSE(view.mayClose(QString()));

    // These notes replace the earlier ones whole, so the scribe is gone. The owner role and the
    // runoff now name different people for the park, and the runoff's choice comes first.
    f.teamNotes = TeamNotes({.roles = TeamRoleMap{{TeamRole::owner, QStringLiteral("pim")}},
                             .finalRunoff = FinalRunoff({.parkOwnerId = QStringLiteral("kit")})});
    view = viewOf(f);
    EXPECT_EQ(view.parkOwnerId(), QStringLiteral("kit"));
    // Hosts with no members hold no role: an empty host id closes nothing.
    TeamGameState::Fields alone{.sessionId = QStringLiteral("s1"), .myUserId = QStringLiteral("pim")};
    // The session itself names hana as host, but the member list is empty. The empty host id below
    // shows that the view takes the host from the members and not from the session.
    alone.session = session(SessionPhase::summary);
    view = viewOf(alone);
    EXPECT_EQ(view.hostId(), QString());
    EXPECT_FALSE(view.mayClose(QString()));
    EXPECT_EQ(view.closerId(), QString());
    EXPECT_EQ(view.parkOwnerId(), QString());
}

// Having no id to look for and having an id that matches nothing both give an empty result, so a
// caller can pass an optional id straight through.
TEST(TeamGameView, answerByIdAmongTheRevealedAnswers)
{
    TeamGameState::Fields f = team(SessionPhase::reveal);
    f.revealedAnswers = {answer(QStringLiteral("a1"), QStringLiteral("first")),
                         answer(QStringLiteral("a2"), QStringLiteral("second"))};
    const TeamGameView view = viewOf(f);
    EXPECT_EQ(view.answerById(std::nullopt), std::nullopt);
    EXPECT_EQ(view.answerById(QStringLiteral("a3")), std::nullopt);
    // Stops the test here if the answer is missing, since the next line dereferences the result.
    ASSERT_TRUE(view.answerById(QStringLiteral("a2")).has_value());
    EXPECT_EQ(view.answerById(QStringLiteral("a2"))->content(), QStringLiteral("second"));
}

// A card opens its deck when the card one round earlier is from another deck, or when there is
// none. The lists are partly in reverse, so that a look at the neighbour in the list would go
// wrong: for see1 in build2, see1, see0 the list neighbour before it is a build card, but round 0
// is see0 from the same deck, so the answer is false.
TEST(TeamGameView, firstOfDeckLooksAtTheCardBeforeByRound)
{
    const SessionCard see0 = sessionCard(QStringLiteral("sc0"), 0, DeckId::see);
    const SessionCard see1 = sessionCard(QStringLiteral("sc1"), 1, DeckId::see);
    const SessionCard build2 = sessionCard(QStringLiteral("sc2"), 2, DeckId::build);
    struct Case {
        QList<SessionCard> cards;  // in the server's order, not by round
        std::optional<SessionCard> current;
        bool first;
    };
    // In the last row build2 is not listed itself. Its round, 2, is enough to find see1 at round
    // 1, whose deck differs, so it is still a first card.
    const Case cases[] = {
        {{see0, see1, build2}, std::nullopt, false},
        {{}, see0, true},                // no session cards known
        {{build2, see1, see0}, see0, true},
        {{build2, see1, see0}, see1, false},  // same deck as round 0
        {{build2, see1, see0}, build2, true},
        {{see0, see1}, build2, true},    // not in the list
    };
    for (const Case& c : cases) {
        TeamGameState::Fields f = team(SessionPhase::thinking);
        f.sessionCards = c.cards;
        // The session stays at round 0 for all rows, so what changes the answer is the round and
        // deck of this card and the list around it.
        f.card = c.current;
        EXPECT_EQ(viewOf(f).isFirstOfDeck, c.first) << (c.current ? c.current->id().toStdString() : "none");
    }
}

// Puts card content into a copy of the view and checks that the session card and the players come
// along unchanged. The content and the session card are separate fields: setting one must not
// disturb the other.
TEST(TeamGameView, copyWithChangesOnlyTheCard)
{
    TeamGameState::Fields f = team(SessionPhase::thinking);
    f.card = sessionCard(QStringLiteral("sc0"), 0, DeckId::see);
    const TeamGameView view = viewOf(f);
    const ThinkingCard content({.id = QStringLiteral("see-01"), .title = QStringLiteral("Look closer")});
    const TeamGameView withCard = view.copyWith(content);
    ASSERT_TRUE(withCard.card.has_value());
    EXPECT_EQ(withCard.card->title(), QStringLiteral("Look closer"));
    EXPECT_EQ(withCard.sessionCard, view.sessionCard);
    EXPECT_EQ(withCard.players.size(), view.players.size());
    // None keeps the card it has.
    EXPECT_EQ(withCard.copyWith(std::nullopt).card->title(), QStringLiteral("Look closer"));
}

// Takes the dissenter's id from the view instead of writing one in, then plays that id as the
// viewer and as a present user. The test therefore holds whichever id the engine names.
TEST(TeamGameView, dissenterAgainstPresenceAndMe)
{
    TeamGameState::Fields f = team(SessionPhase::reveal);
    f.card = sessionCard(QStringLiteral("sc0"), 0, DeckId::see);
    // The engine names a dissenter for every card; the view asks about them.
    ASSERT_TRUE(viewOf(f).dissenterId.has_value());
    const QString dissenter = *viewOf(f).dissenterId;
    f.myUserId = dissenter;
    EXPECT_TRUE(viewOf(f).amDissenter());
    f.myUserId = QStringLiteral("somebody-else");
    EXPECT_FALSE(viewOf(f).amDissenter());
    // The viewer is still somebody-else here, so the dissenter's presence is judged by the
    // server's list and not by who is looking.
    f.teamNotes = TeamNotes({.presentUserIds = QSet<QString>{dissenter}});
    EXPECT_TRUE(viewOf(f).dissenterPresent());
    f.teamNotes = TeamNotes({.presentUserIds = QSet<QString>{}});
    EXPECT_FALSE(viewOf(f).dissenterPresent());
    // No card, no dissenter.
    EXPECT_FALSE(viewOf(team(SessionPhase::reveal)).dissenterId.has_value());
    // Without a dissenter the viewer cannot be one: a missing id must not match any user.
    EXPECT_FALSE(viewOf(team(SessionPhase::reveal)).amDissenter());
}

// Keeps two counts apart. The shown count adds the viewer's own answer while it is on its way, and
// everyoneSubmitted() goes by the server's count alone. With 2 expected, 1 counted and one
// pending, the view shows 2 but the team is not yet complete.
TEST(TeamGameView, anAnswerOnItsWayIsShownAmongTheSubmitted_butTheRevealWaitsForTheServersCount)
{
    TeamGameState::Fields f = team(SessionPhase::thinking);
    f.card = sessionCard(QStringLiteral("sc0"), 0, DeckId::see);
    f.expectedCount = 2;
    f.submittedCount = 1;
    struct Case {
        const char* name;
        bool pending;
        bool stored;
        int serverCount;
        int shown;
        bool everyone;
    };
    // Pending adds one only when nothing is stored. In the resent row the server's 2 already has
    // the viewer's answer, so adding the pending one would show 3 of 2.
    const QList<Case> cases = {
        {"not sent", false, false, 1, 1, false},
        // Sent, and not yet in the server's count.
        {"on its way", true, false, 1, 2, false},
        // The server holds it: its count has it.
        {"stored", false, true, 2, 2, true},
        // Sent again over a stored one: the server's count has it already.
        {"resent", true, true, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one set of fields, so the count, the pending answer and the stored one
        // are all set anew each time. Otherwise an answer from one row would leak into the next.
        f.submittedCount = c.serverCount;
        f.pendingAnswer = c.pending ? std::optional<QString>(QStringLiteral("My answer")) : std::nullopt;
        f.myAnswer = c.stored ? std::optional<TeamAnswer>(TeamAnswer({.id = QStringLiteral("a1"),
                                                                       .sessionCardId = QStringLiteral("sc0"),
                                                                       .content = QStringLiteral("My answer")}))
                              : std::nullopt;
        const TeamGameView view = viewOf(f);
        EXPECT_EQ(view.submittedCount, c.serverCount);
        EXPECT_EQ(view.shownSubmittedCount(), c.shown);
        EXPECT_EQ(view.hasSubmitted, c.pending || c.stored);
        EXPECT_EQ(view.everyoneSubmitted(), c.everyone);
    }
}

// Combines three inputs, the session found for a card, that session's view and the card id, into
// one loading, failed or data result. Each row names the outcome and, where there is data, the
// answer ids in order.
TEST(RevealedAnswersOf, followTheCardsSessionAndItsView)
{
    using Session = qm::AsyncValue<CardSession>;
    using View = qm::AsyncValue<TeamGameView>;
    enum class Shown { loading, failed, answers };
    TeamGameState::Fields onCard = team(SessionPhase::reveal);
    // Both the session's current card id and the card itself are sc0, so a lookup for sc0 is about
    // the current card and one for sc9 is not.
    onCard.session = session(SessionPhase::reveal, 0, QStringLiteral("sc0"));
    onCard.card = sessionCard(QStringLiteral("sc0"), 0, DeckId::see);
    // The engine holds them in reveal order already; the view keeps that order.
    onCard.revealedAnswers = {TeamAnswer({.id = QStringLiteral("a2"), .sessionCardId = QStringLiteral("sc0")}),
                              TeamAnswer({.id = QStringLiteral("a1"), .sessionCardId = QStringLiteral("sc0")})};
    // No session but an error: the view made from this arrives as data, and still the result has
    // to be a failure and not an empty list of answers.
    TeamGameState::Fields notLoaded{.sessionId = QStringLiteral("s1"),
                                    .error = TeamGameError::of(qm::IoError(QStringLiteral("offline")))};
    const auto failure = std::make_exception_ptr(qm::IoError(QStringLiteral("lookup failed")));
    // The session is known but none of its answers were read, so while the view is loading there
    // is nothing to show yet.
    const CardSession registered{.sessionId = QStringLiteral("s1")};
    // As the server gives them to a member: their own unrevealed one among them.
    QList<TeamAnswer> readAnswers;
    // Three revealed answers and one that is not. Wrapping the id in a QByteArray makes the
    // comparison go by its text; two plain char pointers would be compared by address.
    for (const char* id : {"r1", "r2", "r3", "mine"})
        readAnswers.append(TeamAnswer({.id = QString::fromLatin1(id), .sessionId = QStringLiteral("s1"),
                                       .sessionCardId = QStringLiteral("sc0"), .isRevealed = QByteArray(id) != "mine"}));
    const CardSession read{.sessionId = QStringLiteral("s1"), .answers = readAnswers};
    QStringList revealedRead;
    // The first three are the revealed ones, so the viewer's own unrevealed answer is left out of
    // the expected ids. The order is worked out by revealOrder() for the same card instead of
    // being written in by hand.
    for (const TeamAnswer& answer : revealOrder(readAnswers.mid(0, 3), QStringLiteral("sc0")))
        revealedRead.append(answer.id());
    // The reveal order is not the server's, so that the case shows it is applied.
    ASSERT_NE(revealedRead, QStringList({QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
    struct Case {
        const char* name;
        Session session;
        View view;
        QString cardId;
        Shown shown;
        QStringList ids;
    };
    // The rows follow the order of the decision: first the session lookup, then the view. A lookup
    // that finds no session gives an empty list even though the view is loading, since there is no
    // session to wait for. A failed view counts as failed even when the lookup has read answers.
    const std::vector<Case> cases{
        {"session not known yet", Session::loading(), View::loading(), QStringLiteral("sc0"), Shown::loading, {}},
        {"finding the session failed", Session::error(failure), View::loading(), QStringLiteral("sc0"), Shown::failed, {}},
        {"a card of no known session", Session::data({}), View::loading(), QStringLiteral("sc0"), Shown::answers, {}},
        {"the view still loading", Session::data(registered), View::loading(), QStringLiteral("sc0"), Shown::loading, {}},
        // The lookup read the card's answers: the revealed ones show, in
        // reveal order, until the view comes.
        {"the view still loading, the answers read", Session::data(read), View::loading(), QStringLiteral("sc0"),
         Shown::answers, revealedRead},
        {"the view failed, the answers read", Session::data(read), View::error(failure), QStringLiteral("sc0"),
         Shown::failed, {}},
        {"the current card", Session::data(registered), View::data(viewOf(onCard)), QStringLiteral("sc0"),
         Shown::answers, {QStringLiteral("a2"), QStringLiteral("a1")}},
        // Once loaded, the view is what shows, not what the lookup read.
        {"the current card, the answers read", Session::data(read), View::data(viewOf(onCard)), QStringLiteral("sc0"),
         Shown::answers, {QStringLiteral("a2"), QStringLiteral("a1")}},
        {"a card no longer current", Session::data(registered), View::data(viewOf(onCard)), QStringLiteral("sc9"),
         Shown::answers, {}},
        {"no session loaded, with the error why", Session::data(registered), View::data(viewOf(notLoaded)),
         QStringLiteral("sc0"), Shown::failed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qm::AsyncValue<QList<TeamAnswer>> answers = revealedAnswersOf(c.session, c.view, c.cardId);
        EXPECT_EQ(answers.isLoading(), c.shown == Shown::loading);
        EXPECT_EQ(answers.hasError(), c.shown == Shown::failed);
        // Asserted, not just expected, because the ids below are read from the data. Rows that end
        // in loading or failure have no ids to compare and are left at this point.
        ASSERT_EQ(answers.hasData(), c.shown == Shown::answers);
        if (!answers.hasData())
            continue;
        QStringList ids;
        for (const TeamAnswer& answer : *answers.valueOrNull())
            ids.append(answer.id());
        // Compares the order as well as the members: the current card must give a2 before a1, as
        // the engine held them.
        EXPECT_EQ(ids, c.ids);
    }
}

} // namespace
} // namespace qm::test
