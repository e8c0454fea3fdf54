/*
 * Checks two values kept while a team plays a session: the outcome of a vote and the game state as
 * one member sees it. The helpers build small sessions, cards, answers and notes that share ids,
 * so a note or answer from one fits the card from another. The tests start from a bare state or a
 * filled one, derive a new state through copyWith, then compare it or read what it works out from
 * its fields, such as host, lock, dissenter, leading idea and roles. No server is involved.
 */
#include "features/multiplayer/engine/team_game_state.h"

#include "data/remote/api_error.h"
#include "qm/errors.h"
#include "support/team_records.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::answer;
using qm::test::member;
using qm::test::reactions;

namespace {

// The round and the number of cards are set independently, so a test can ask for a round past the
// end, such as round 7 of 3 cards. The id list is card-0 up to cardCount - 1, and a count of 0
// leaves it empty.
GameSession session(int currentRound, int cardCount, const QString& hostId = "host",
                    const QString& roomId = "room-1")
{
    QStringList cardIds;
    for (int i = 0; i < cardCount; ++i)
        cardIds.append(QStringLiteral("card-%1").arg(i));
    return GameSession({.id = "s1",
                        .roomId = roomId,
                        .hostId = hostId,
                        .phase = SessionPhase::reveal,
                        .currentSessionCardId = QStringLiteral("sc1"),
                        .currentRound = currentRound,
                        .cardIds = cardIds});
}

// The id stays "sc1" whatever the round, which is what ties this card to myAnswer() and to a note
// made with notesWithDissent("sc1", ...). Changing it here would quietly detach them.
SessionCard card(int roundIndex, bool revealed = false)
{
    return SessionCard(
        {.id = "sc1", .sessionId = "s1", .cardId = "see_01", .roundIndex = roundIndex, .isRevealed = revealed});
}

TeamAnswer myAnswer(bool locked)
{
    return TeamAnswer({.id = "mine", .sessionCardId = "sc1", .userId = "me", .content = "x", .isLocked = locked});
}

// The position in the list goes to member() as its second argument, so the order of the ids given
// here is also the order of joining that the dissenter rotation relies on.
QList<SessionMember> members(const QStringList& ids)
{
    QList<SessionMember> list;
    for (int i = 0; i < ids.size(); ++i)
        list.append({.member = member(ids[i], i), .hasSubmitted = false});
    return list;
}

// The card id is a parameter so that a test can also make a dissent that belongs to some other
// card and must not count for the current one.
TeamNotes notesWithDissent(const QString& sessionCardId, const QString& author)
{
    return TeamNotes({.notes = {TeamNote({.id = "d1",
                                          .kind = TeamNoteKind::dissent,
                                          .userId = author,
                                          .body = "counter",
                                          .sessionCardId = sessionCardId})}});
}

// A state with every field away from its start value.
TeamGameState fullState()
{
    // Designated initializers have to follow the order in which Fields declares its members. A
    // field added to Fields should get a value here too, otherwise the copy test below cannot
    // notice that copyWith drops it.
    return TeamGameState(TeamGameState::Fields{
        .sessionId = "s1",
        .session = session(1, 3),
        .members = members({"host", "me"}),
        .sessionCards = {card(1)},
        .card = card(1),
        .myUserId = "me",
        .myAnswer = myAnswer(false),
        .draftAnswer = "draft",
        .pendingAnswer = QStringLiteral("pending"),
        .revealedAnswers = {answer("a1")},
        .reactions = reactions("a1", 1),
        .submittedCount = 2,
        .expectedCount = 3,
        .insightVote = VoteOutcome::fromTally(VoteOutcome::Counts{{"a1", 1}}),
        .finalVote = VoteOutcome::fromTally(VoteOutcome::Counts{{"build", 2}}),
        .myVoteTargetId = QStringLiteral("a1"),
        .myFinalDecision = Decision::build,
        .pinnedAnswerIds = {"a1"},
        .connection = ConnState::connected,
        .timerRemaining = 30s,
        .timerTotal = 60s,
        .isTimerPaused = true,
        .reactionsMuted = true,
        .opportunity = Opportunity({.id = "o1", .sessionId = "s1"}),
        .error = TeamGameError::of(ApiError(500, "boom")),
        .isBusy = true,
        .teamNotes = notesWithDissent("sc1", "me"),
        .timerAdvisoryExpired = true,
    });
}

} // namespace

// The input order b, a, c survives in the counts, while the leaders come out sorted as a, b. The
// entry for d has no votes and is dropped, and the total is 2 + 2 + 1 = 5.
TEST(VoteOutcome, fromTally_keepsPositiveCountsInOrder_leadersSorted)
{
    const VoteOutcome outcome = VoteOutcome::fromTally(VoteOutcome::Counts{{"b", 2}, {"a", 2}, {"c", 1}, {"d", 0}});
    EXPECT_EQ(outcome.counts(), (VoteOutcome::Counts{{"b", 2}, {"a", 2}, {"c", 1}}));
    EXPECT_EQ(outcome.leaders(), QStringList({"a", "b"}));
    EXPECT_EQ(outcome.total(), 5);
    EXPECT_TRUE(outcome.isTie());

    // The negative count must be dropped before the sum is taken: 1 + 4 gives 5, where adding z as
    // well would give 3.
    const VoteOutcome single = VoteOutcome::fromTally(VoteOutcome::Counts{{"x", 1}, {"y", 4}, {"z", -2}});
    EXPECT_EQ(single.leaders(), QStringList({"y"}));
    EXPECT_EQ(single.total(), 5);
    EXPECT_FALSE(single.isTie());
    // Asking for an id that was dropped from the tally yields 0, the same as having no votes.
    EXPECT_EQ(single.countOf("z"), 0);
}

// No entries, a zero entry, and zero with a negative entry must all end as the same empty value,
// so callers can compare with empty() and need not inspect the counts.
TEST(VoteOutcome, nothingAboveZero_givesTheEmptyOutcome)
{
    for (const VoteOutcome::Counts& tally :
         {VoteOutcome::Counts{}, VoteOutcome::Counts{{"a", 0}}, VoteOutcome::Counts{{"a", 0}, {"b", -1}}}) {
        const VoteOutcome outcome = VoteOutcome::fromTally(tally);
        EXPECT_EQ(outcome, VoteOutcome::empty());
        EXPECT_TRUE(outcome.counts().empty());
        EXPECT_TRUE(outcome.leaders().isEmpty());
        EXPECT_EQ(outcome.total(), 0);
    }
    // The overload that takes a map has to reach the same empty value as the one that takes
    // ordered counts.
    EXPECT_EQ(VoteOutcome::fromTally(std::map<QString, int>{}), VoteOutcome::empty());
}

// The first outcome keeps the order b, a and the second is filled from a map, which iterates a, b.
// They hold the same votes, so order must not take part in equality, and equal values must also
// hash alike.
TEST(VoteOutcome, equality_countsAsMaps)
{
    const VoteOutcome a = VoteOutcome::fromTally(VoteOutcome::Counts{{"b", 2}, {"a", 1}});
    const VoteOutcome b = VoteOutcome::fromTally(std::map<QString, int>{{"a", 1}, {"b", 2}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The first comparison changes one count and the second swaps one id while leaving the numbers
    // 2 and 1 alone, so both the key and the value have to take part in equality.
    EXPECT_NE(a, VoteOutcome::fromTally(VoteOutcome::Counts{{"b", 2}, {"a", 2}}));
    EXPECT_NE(a, VoteOutcome::fromTally(VoteOutcome::Counts{{"b", 2}, {"c", 1}}));
}

// A state built from just the two ids must answer every derived question below without a session,
// card or member list to look at.
TEST(TeamGameState, startState)
{
    const TeamGameState state("s1", "me");
    EXPECT_EQ(state.sessionId(), QStringLiteral("s1"));
    EXPECT_EQ(state.myUserId(), QStringLiteral("me"));
    EXPECT_FALSE(state.session());
    EXPECT_EQ(state.connection(), ConnState::disconnected);
    EXPECT_EQ(state.insightVote(), VoteOutcome::empty());
    EXPECT_EQ(state.teamNotes(), TeamNotes());
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(state.isHost());
    EXPECT_EQ(state.cardCount(), 0);
    EXPECT_FALSE(state.isLastCard());
    EXPECT_FALSE(state.isLocked());
    EXPECT_FALSE(state.dissenterId());
    EXPECT_FALSE(state.amDissenter());
    EXPECT_TRUE(state.roles().isEmpty());
}

// An empty set of changes means that nothing changes. Starting from the filled state makes a field
// lost in copying show up as an inequality, which a state of default values would hide.
TEST(TeamGameState, copyWithoutChanges_givesAnEqualState)
{
    const TeamGameState state = fullState();
    EXPECT_EQ(state.copyWith({}), state);
    EXPECT_EQ(state.copyWith({}).hash(), state.hash());
    EXPECT_EQ(TeamGameState("s1", "").copyWith({}), TeamGameState("s1", ""));
}

// The cases below pass a new value together with its clear flag, or in one case just part of what
// the flag covers, and the flag has to win. The starting state is filled, so an empty field
// afterwards can only come from the clearing.
TEST(TeamGameState, clearFlags_clearTheirFieldsAndWinOverValues)
{
    const TeamGameState state = fullState();
    using Changes = TeamGameState::Changes;
    struct Case {
        const char* name;
        Changes changes;
        std::function<bool(const TeamGameState&)> holds;
    };
    // Two flags reach beyond the field they are paired with: clearMyVote also empties the final
    // decision, and clearTimer removes both the remaining and the total time. The pause flag is
    // not part of the timer clearing and stays true from fullState().
    const std::vector<Case> cases{
        {"clearCard", Changes{.card = card(2), .clearCard = true}, [](auto& s) { return !s.card(); }},
        {"clearMyAnswer", Changes{.myAnswer = myAnswer(true), .clearMyAnswer = true},
         [](auto& s) { return !s.myAnswer(); }},
        {"clearPendingAnswer", Changes{.pendingAnswer = QStringLiteral("new"), .clearPendingAnswer = true},
         [](auto& s) { return !s.pendingAnswer(); }},
        {"clearMyVote", Changes{.myVoteTargetId = QStringLiteral("a2"), .clearMyVote = true},
         [](auto& s) { return !s.myVoteTargetId() && !s.myFinalDecision(); }},
        {"clearTimer", Changes{.timerRemaining = 5s, .clearTimer = true},
         [](auto& s) { return !s.timerRemaining() && !s.timerTotal() && s.isTimerPaused(); }},
        {"clearError", Changes{.error = TeamGameError::of(ApiError(0, "x")), .clearError = true},
         [](auto& s) { return !s.error(); }},
    };
    for (const Case& c : cases) {
        const TeamGameState changed = state.copyWith(c.changes);
        EXPECT_TRUE(c.holds(changed)) << c.name;
        // The draft and the notes stand in for the untouched fields; their values come from
        // fullState() and no case changes them.
        EXPECT_EQ(changed.draftAnswer(), QStringLiteral("draft")) << c.name << ": other fields kept";
        EXPECT_EQ(changed.teamNotes(), state.teamNotes()) << c.name;
    }
}

TEST(TeamGameState, copyWithValues_setOnlyTheirFields)
{
    const TeamGameState state = TeamGameState("s1", "me");
    const TeamGameState changed = state.copyWith({.draftAnswer = QStringLiteral("ร่าง"),
                                                  .pendingAnswer = QStringLiteral("sent"),
                                                  .connection = ConnState::reconnecting,
                                                  .timerRemaining = 12s,
                                                  .isBusy = true});
    EXPECT_EQ(changed.draftAnswer(), QStringLiteral("ร่าง"));
    EXPECT_EQ(changed.pendingAnswer(), QStringLiteral("sent"));
    EXPECT_EQ(changed.connection(), ConnState::reconnecting);
    EXPECT_EQ(changed.timerRemaining(), 12s);
    // Setting the remaining time does not fill in a total: the two are separate fields, and this
    // one was not given.
    EXPECT_FALSE(changed.timerTotal());
    EXPECT_TRUE(changed.isBusy());
    EXPECT_EQ(changed.sessionId(), QStringLiteral("s1"));
    EXPECT_NE(changed, state);
}

// The iteration order of a QSet can depend on how it was filled, so a hash that mixed the ids in
// sequence could differ between equal sets. Inserting the same eight ids from both ends gives that
// a chance to show.
TEST(TeamGameState, pinnedIds_equalAndHashAlikeWhateverTheOrder)
{
    QSet<QString> forwards;
    QSet<QString> backwards;
    const QStringList ids{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
    for (const QString& id : ids)
        forwards.insert(id);
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        backwards.insert(*it);
    const TeamGameState a = fullState().copyWith({.pinnedAnswerIds = forwards});
    const TeamGameState b = fullState().copyWith({.pinnedAnswerIds = backwards});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Guards against an equality that leaves the pinned ids out: fullState() pins just a1, the
    // others pin eight ids.
    EXPECT_NE(a, fullState());
}

TEST(TeamGameState, errors_equalByKindAndWhatTheySay)
{
    const auto base = TeamGameState("s1", "me");
    // Puts the error into an otherwise identical state, so the comparisons below depend on the
    // error alone.
    const auto with = [&](TeamGameError error) { return base.copyWith({.error = std::move(error)}); };
    EXPECT_EQ(with(TeamGameError::of(ApiError(403, "forbidden"))), with(TeamGameError::of(ApiError(403, "forbidden"))));
    // The message is the same in these two lines; first the status code differs, then the type of
    // the error. Either difference is enough to make the states unequal.
    EXPECT_NE(with(TeamGameError::of(ApiError(403, "forbidden"))), with(TeamGameError::of(ApiError(404, "forbidden"))));
    EXPECT_NE(with(TeamGameError::of(ApiError(403, "forbidden"))), with(TeamGameError::of(qm::DecodeError("forbidden"))));
    EXPECT_NE(with(TeamGameError::of(ApiError(403, "forbidden"))), base);

    const TeamGameError api = TeamGameError::of(ApiError(404, "Session not found"));
    EXPECT_TRUE(api.is<ApiError>());
    // The kind test follows inheritance, so an ApiError also counts as a qm::Failure, though not
    // as its sibling DecodeError.
    EXPECT_TRUE(api.is<qm::Failure>());
    EXPECT_FALSE(api.is<qm::DecodeError>());
    EXPECT_EQ(api.message(), QStringLiteral("Session not found"));
    EXPECT_EQ(api.text(), QStringLiteral("ApiError(404): Session not found"));
    EXPECT_EQ(TeamGameError::of(qm::DecodeError("bad")).text(), QStringLiteral("DecodeError: bad"));
    // A standard exception from outside the qm types gives its bare message, with no type name in
    // front.
    EXPECT_EQ(TeamGameError::of(std::runtime_error("plain")).text(), QStringLiteral("plain"));
}

TEST(TeamGameState, isHost_comparesTheSessionsHost)
{
    EXPECT_TRUE(TeamGameState("s1", "host").copyWith({.session = session(0, 3)}).isHost());
    EXPECT_FALSE(TeamGameState("s1", "me").copyWith({.session = session(0, 3)}).isHost());
    // The user id is the same one that matches in the first line, but without a session there is
    // no host to compare it with.
    EXPECT_FALSE(TeamGameState("s1", "host").isHost());
}

// Rounds count from 0, so with 3 cards round 1 is not the last and round 2 is. A round beyond the
// end, 7 of 3, still counts as last, while a session without cards has no last card even at round
// 5.
TEST(TeamGameState, isLastCard_byRoundAgainstCardCount)
{
    struct Case {
        int round, cards;
        bool last;
    };
    const std::vector<Case> cases{{0, 0, false}, {5, 0, false}, {0, 3, false}, {1, 3, false},
                                  {2, 3, true},  {7, 3, true},  {0, 1, true}};
    for (const Case& c : cases) {
        const auto state = TeamGameState("s1", "me").copyWith({.session = session(c.round, c.cards)});
        EXPECT_EQ(state.cardCount(), c.cards);
        EXPECT_EQ(state.isLastCard(), c.last) << "round " << c.round << " of " << c.cards;
    }
}

// Either reason locks on its own: a revealed card does so with or without an answer, and a locked
// answer does so even when no card is known.
TEST(TeamGameState, isLocked_byMyAnswerOrTheRevealedCard)
{
    struct Case {
        const char* name;
        std::optional<SessionCard> card;
        std::optional<TeamAnswer> mine;
        bool locked;
    };
    const std::vector<Case> cases{
        {"no card, no answer", std::nullopt, std::nullopt, false},
        {"revealed card, unlocked answer", card(0, true), myAnswer(false), true},
        {"unrevealed card, locked answer", card(0, false), myAnswer(true), true},
        {"unrevealed card, unlocked answer", card(0, false), myAnswer(false), false},
        {"revealed card, no answer", card(0, true), std::nullopt, true},
        {"locked answer without a card", std::nullopt, myAnswer(true), true},
    };
    for (const Case& c : cases) {
        // An unset optional in Changes leaves the field as it was, and the starting state has
        // neither card nor answer, so std::nullopt in a case really means that it is absent.
        TeamGameState::Changes changes;
        changes.card = c.card;
        changes.myAnswer = c.mine;
        EXPECT_EQ(TeamGameState("s1", "me").copyWith(std::move(changes)).isLocked(), c.locked) << c.name;
    }
}

TEST(TeamGameState, dissenter_noteAuthorFirst_elseTheRoundsRotation)
{
    // Canonical order: P, Q, R (joined at minutes 0, 1, 2).
    const auto base = TeamGameState("s1", "Q").copyWith({.session = session(1, 3), .members = members({"P", "Q", "R"})});
    struct Case {
        const char* name;
        std::optional<SessionCard> card;
        TeamNotes notes;
        std::optional<QString> dissenter;
    };
    // The session stays at round 1 in every case while the card's round varies, so the rotation is
    // seen to follow the card: index 0 gives P, 1 gives Q and 2 gives R. A dissent note for the
    // current card overrides that; without a card there is no dissenter at all.
    const std::vector<Case> cases{
        {"no card", std::nullopt, notesWithDissent("sc1", "R"), std::nullopt},
        {"round 1 rotation", card(1), TeamNotes(), QStringLiteral("Q")},
        {"round 2 rotation", card(2), TeamNotes(), QStringLiteral("R")},
        {"note author wins", card(1), notesWithDissent("sc1", "R"), QStringLiteral("R")},
        {"another card's note is ignored", card(0), notesWithDissent("sc-other", "R"), QStringLiteral("P")},
    };
    for (const Case& c : cases) {
        TeamGameState::Changes changes;
        changes.card = c.card;
        changes.teamNotes = c.notes;
        const TeamGameState state = base.copyWith(std::move(changes));
        EXPECT_EQ(state.dissenterId(), c.dissenter) << c.name;
        // Q is the local user. A case without a dissenter compares an empty optional with Q, which
        // is false, as it should be.
        EXPECT_EQ(state.amDissenter(), c.dissenter == QStringLiteral("Q")) << c.name;
        // The rotation names a dissenter but does not create a dissent. One is expected just where
        // there is a card and the note belongs to it, so the first case expects none despite its
        // matching note.
        EXPECT_EQ(state.dissent().has_value(), c.card && c.notes == notesWithDissent("sc1", "R")) << c.name;
    }
}

// C leads with 2 against 1 for B although it comes last in the list, so the reactions decide and
// not the position. With no revealed answers there is no leading idea.
TEST(TeamGameState, leadingIdea_fromRevealedAnswersAndReactions)
{
    const auto state = TeamGameState("s1", "me").copyWith(
        {.revealedAnswers = QList<TeamAnswer>{answer("A", ""), answer("B"), answer("C")},
         .reactions = reactions("C", 2) + reactions("B", 1)});
    ASSERT_TRUE(state.leadingIdea());
    EXPECT_EQ(state.leadingIdea()->id(), QStringLiteral("C"));
    EXPECT_FALSE(TeamGameState("s1", "me").leadingIdea());
}

TEST(TeamGameState, roles_seededByRoomId_elseBySessionId)
{
    const QList<SessionMember> two = members({"P", "Q"});
    // "room-2" seeds 1 mod 2, "room-1" seeds 0 mod 2.
    const auto noSession = TeamGameState("room-2", "me").copyWith({.members = two});
    // The seed is the starting index into the members and each role takes the next one. Seed 1
    // gives owner Q at index 1, scribe P at 2 mod 2 = 0 and timekeeper Q at 3 mod 2 = 1; seed 0
    // below shifts everyone by one.
    EXPECT_EQ(noSession.roles(),
              TeamRoleMap({{TeamRole::owner, "Q"}, {TeamRole::scribe, "P"}, {TeamRole::timekeeper, "Q"}}));

    const auto withRoom = noSession.copyWith({.session = session(0, 3, "host", "room-1")});
    EXPECT_EQ(withRoom.roles(),
              TeamRoleMap({{TeamRole::owner, "P"}, {TeamRole::scribe, "Q"}, {TeamRole::timekeeper, "P"}}));

    const auto roomless = noSession.copyWith({.session = session(0, 3, "host", "")});
    EXPECT_EQ(roomless.roles(), noSession.roles()) << "a session without a room id seeds by the session id";

    // Roles named in the notes replace the seeded holder one by one. Here the timekeeper moves
    // from P to Q while owner and scribe keep their seeded members.
    const auto named = withRoom.copyWith({.teamNotes = TeamNotes({.roles = {{TeamRole::timekeeper, "Q"}}})});
    EXPECT_EQ(named.roles(),
              TeamRoleMap({{TeamRole::owner, "P"}, {TeamRole::scribe, "Q"}, {TeamRole::timekeeper, "Q"}}));
}
