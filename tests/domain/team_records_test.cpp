/*
 * Decodes short JSON texts into the team records (users, rooms, members, sessions, cards, answers,
 * votes, reactions) and checks what comes back out. The central path is fromJson, then toJson,
 * then fromJson again, with equality, hash and key order compared along the way. Around that path,
 * separate tests pin the values taken by fields left out, the small rules the records answer
 * themselves, such as expiry and blank names, and the exact message given for bad input. The tests
 * share no mutable state, so they can run in any order.
 */
#include "domain/models/auth_user.h"
#include "domain/models/game_session.h"
#include "domain/models/reaction.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"
#include "domain/models/session_card.h"
#include "domain/models/team_answer.h"
#include "domain/models/vote.h"
#include "decoding.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace qm {
namespace {

// Collects the keys in the order the JSON object yields them. The expected lists used below are
// not alphabetical, so the comparison also depends on qm::Json keeping insertion order; a sorting
// object type would fail it.
std::vector<std::string> keysOf(const qm::Json& json)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    return keys;
}

// Decoding the minimal JSON, writing it back and decoding again gives an equal
// record with the same hash, and the written JSON has every key in order with
// null for each absent optional value.
template <typename Record>
void expectRoundTrip(const char* minimal, const std::vector<std::string>& keys, const std::vector<std::string>& nullKeys)
{
    // The text passed in holds just the fields a record cannot do without, so each further key
    // seen in the written JSON comes from a default or an absent optional value.
    const Record record = Record::fromJson(parse(minimal));
    const qm::Json written = record.toJson();
    // Comparing the whole vectors catches a missing key, an extra key and a changed order in one
    // check. The input text is streamed so that a failure shows which record it belongs to, since
    // all calls run inside one test.
    EXPECT_EQ(keysOf(written), keys) << minimal;
    for (const auto& key : keys) {
        // The null check works in both directions. A listed key must be null, and an unlisted one
        // must hold a real value, so a default such as an empty display name may not be written as
        // null.
        const bool expectNull = std::find(nullKeys.begin(), nullKeys.end(), key) != nullKeys.end();
        EXPECT_EQ(written[key].is_null(), expectNull) << key;
    }
    // This pass reads the full form, where absent values appear as explicit nulls. Decoding must
    // treat such a null like a left-out key, or the two records would differ.
    const Record again = Record::fromJson(written);
    EXPECT_EQ(again, record) << record.toText().toStdString();
    EXPECT_EQ(again.hash(), record.hash());
    // The std::hash specialization is checked apart from the member hash, because unordered
    // containers use the former. Equal records must hash alike or lookups in such containers fail.
    EXPECT_EQ(std::hash<Record>{}(again), std::hash<Record>{}(record));
    // Decoding the same text twice must give equal records, which shows that equality compares
    // contents and that no per-call value, such as the current time, slips in for a field left
    // out.
    EXPECT_EQ(Record::fromJson(parse(minimal)), record);
}

// Each call gives the minimal text, then the complete key list in written order, then the keys
// expected to be null. A new field on a record has to be added to its key list here, and also to
// the null list if it is optional and has no default.
TEST(TeamRecords, minimalObjects_roundTripWithEveryKey)
{
    expectRoundTrip<AuthUser>(R"({"id": "u1"})", {"id", "email", "display_name", "avatar_url", "is_guest"},
                              {"email", "avatar_url"});
    // Only expires_at is null for a room. An omitted session_type is written as text, since the
    // empty string stands for none and is not an absent value.
    expectRoundTrip<Room>(R"({"id": "r1", "code": "QM-1234", "host_id": "u1", "created_at": "2025-03-07T09:05:00.000Z"})",
                          {"id", "code", "host_id", "problem", "status", "max_players", "is_locked", "created_at",
                           "expires_at", "session_type"},
                          {"expires_at"});
    expectRoundTrip<RoomMember>(R"({"room_id": "r1", "user_id": "u1", "joined_at": "2025-03-07T09:05:00Z"})",
                                {"room_id", "user_id", "display_name", "avatar_url", "role", "is_ready",
                                 "is_connected", "joined_at"},
                                {"avatar_url"});
    // The start time carries a +07:00 offset instead of Z, so this also checks that a time with an
    // offset is still equal after being written and read back.
    expectRoundTrip<GameSession>(R"({"id": "s1", "room_id": "r1", "host_id": "u1", "started_at": "2025-03-07T09:05:00+07:00"})",
                                 {"id", "room_id", "host_id", "problem", "phase", "current_session_card_id",
                                  "current_round", "card_ids", "started_at", "finished_at"},
                                 {"current_session_card_id", "finished_at"});
    // The deck is part of the minimal text because it has no default; leaving it out is an error,
    // as the rejection cases further down show. The vote type below is required in the same way.
    expectRoundTrip<SessionCard>(R"({"id": "sc1", "session_id": "s1", "card_id": "see_01", "deck": "see", "drawn_at": "2025-03-07T09:05:00Z"})",
                                 {"id", "session_id", "card_id", "round_index", "deck", "is_revealed", "is_locked",
                                  "drawn_at", "revealed_at"},
                                 {"revealed_at"});
    expectRoundTrip<TeamAnswer>(R"({"id": "a1", "session_id": "s1", "session_card_id": "sc1", "user_id": "u1", "created_at": "2025-03-07T09:05:00Z"})",
                                {"id", "session_id", "session_card_id", "user_id", "content", "content_type",
                                 "is_locked", "is_revealed", "created_at"},
                                {});
    expectRoundTrip<Vote>(R"({"id": "v1", "session_id": "s1", "user_id": "u1", "target_id": "a1", "type": "insight", "created_at": "2025-03-07T09:05:00Z"})",
                          {"id", "session_id", "session_card_id", "user_id", "target_id", "type", "created_at"},
                          {"session_card_id"});
    expectRoundTrip<Reaction>(R"({"id": "x1", "answer_id": "a1", "user_id": "u1", "created_at": "2025-03-07T09:05:00Z"})",
                              {"id", "answer_id", "user_id", "reaction", "created_at"}, {});
}

TEST(TeamRecords, room_defaultsAndTruncation)
{
    const Room room = Room::fromJson(parse(R"({"id": "r1", "code": "QM-1234", "host_id": "u1", "created_at": "2025-03-07T09:05:00.000Z"})"));
    EXPECT_EQ(room.maxPlayers(), 6);
    EXPECT_EQ(room.status(), RoomStatus::lobby);
    EXPECT_FALSE(room.isLocked());
    EXPECT_EQ(room.problem(), "");
    // A room from before session types: none, which reads as standard.
    EXPECT_EQ(room.sessionType(), "");
    EXPECT_EQ(room.createdAt(), qm::Instant::utc(2025, 3, 7, 9, 5));
    EXPECT_TRUE(room.isHost("u1"));
    EXPECT_FALSE(room.isHost("u2"));

    // The fraction is cut off, not rounded: max_players 4.9 gives 4, where rounding would give 5.
    // The other optional fields are set to values that differ from their defaults, so a decoder
    // that ignored them would be noticed.
    const Room full = Room::fromJson(parse(R"({"id": "r1", "code": "QM-1234", "host_id": "u1", "max_players": 4.9,
        "status": "paused", "is_locked": true, "problem": "ลดเวลา", "session_type": "quick",
        "created_at": "2025-03-07T09:05:00.000Z"})"));
    EXPECT_EQ(full.maxPlayers(), 4);
    EXPECT_EQ(full.sessionType(), "quick");
    EXPECT_EQ(full.status(), RoomStatus::paused);
    EXPECT_TRUE(full.isLocked());
}

// Expiry is strict: a room is expired one second after its time, but not at that exact moment or
// before it. A room without an expiry time does not expire. The clock is passed in, so the test
// can move it to either side of the boundary without waiting.
TEST(TeamRecords, room_expiresOnceItsTimeHasPassed)
{
    const qm::Instant expiry = qm::Instant::utc(2025, 3, 7, 12);
    const Room room({.id = "r1", .code = "QM-1234", .hostId = "u1", .expiresAt = expiry});
    const Room neverExpires({.id = "r1", .code = "QM-1234", .hostId = "u1"});
    qm::FakeClock clock(expiry + 1s);
    EXPECT_TRUE(room.isExpired(clock));
    EXPECT_FALSE(neverExpires.isExpired(clock));
    // This is the boundary itself, where a comparison with "at or after" in place of "after" would
    // give the wrong answer.
    clock.set(expiry);
    EXPECT_FALSE(room.isExpired(clock));
    clock.set(expiry - 1s);
    EXPECT_FALSE(room.isExpired(clock));
}

// The two flags have opposite defaults: a member with neither key counts as connected but not as
// ready. An explicit false must still win over the connected default, which the second record
// checks.
TEST(TeamRecords, member_isConnectedUnlessToldOtherwise)
{
    const RoomMember member = RoomMember::fromJson(parse(R"({"room_id": "r1", "user_id": "u1", "joined_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_TRUE(member.isConnected());
    EXPECT_FALSE(member.isReady());
    EXPECT_EQ(member.role(), RoomRole::player);
    const RoomMember away = RoomMember::fromJson(parse(R"({"room_id": "r1", "user_id": "u1", "is_connected": false,
        "role": "observer", "joined_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_FALSE(away.isConnected());
    EXPECT_EQ(away.role(), RoomRole::observer);
    EXPECT_NE(away, member);
}

struct LabelCase {
    QString displayName;
    QString label;
};

// Blank means empty or made of whitespace alone, including tabs and line breaks. Whitespace
// matters just for that decision: "  Ann  " comes back with its spaces, not trimmed. Room members
// and users must follow the same rule, so both run through the same table.
TEST(TeamRecords, label_fallsBackToPlayerForBlankNames)
{
    const std::vector<LabelCase> cases = {
        {"   ", "Player"}, {"", "Player"}, {"\t\n", "Player"}, {"  Ann  ", "  Ann  "}, {"มะลิ", "มะลิ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomMember({.displayName = c.displayName}).label(), c.label);
        EXPECT_EQ(AuthUser({.displayName = c.displayName}).label(), c.label);
    }
}

TEST(TeamRecords, session_inTheLobbyByDefault_cardOrderMatters)
{
    const GameSession session = GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1",
        "card_ids": ["a", "b"], "started_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_EQ(session.phase(), SessionPhase::lobby);
    EXPECT_EQ(session.cardIds(), QStringList({"a", "b"}));
    EXPECT_EQ(session.currentRound(), 0);
    EXPECT_EQ(session.currentSessionCardId(), std::nullopt);
    // Same ids and same time, with only the card order swapped. The list is a sequence, so the
    // sessions must be unequal; comparing it as a set would miss the change.
    const GameSession reordered = GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1",
        "card_ids": ["b", "a"], "started_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_NE(session, reordered);
    // The JSON name vote_result maps to the enumerator voteResult, and a fractional round is cut,
    // so 2.5 reads as 2.
    const GameSession voting = GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1",
        "phase": "vote_result", "current_session_card_id": "sc1", "current_round": 2.5, "started_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_EQ(voting.phase(), SessionPhase::voteResult);
    EXPECT_EQ(voting.currentSessionCardId(), QString("sc1"));
    EXPECT_EQ(voting.currentRound(), 2);
}

TEST(TeamRecords, answer_defaultsToTextAndBlankIsEmpty)
{
    // Inside the raw string the \n reaches the JSON parser as an escape, so the content is spaces
    // around a real line break. That counts as empty, while " idea " below does not.
    const TeamAnswer answer = TeamAnswer::fromJson(parse(R"({"id": "a1", "session_id": "s1", "session_card_id": "sc1",
        "user_id": "u1", "content": "  \n ", "created_at": "2025-03-07T09:05:00Z"})"));
    EXPECT_EQ(answer.contentType(), "text");
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_FALSE(TeamAnswer({.content = " idea "}).isEmpty());
}

TEST(TeamRecords, timesKeepTheirView)
{
    // The two texts differ just in the final Z. Without it the time is read as local, with it as
    // UTC, and each must be written back in the form it came in.
    const qm::Json local = parse(R"({"id": "x1", "answer_id": "a1", "user_id": "u1", "created_at": "2025-03-07T09:05:00.000"})");
    const qm::Json utc = parse(R"({"id": "x1", "answer_id": "a1", "user_id": "u1", "created_at": "2025-03-07T09:05:00.000Z"})");
    EXPECT_EQ(Reaction::fromJson(local).toJson()["created_at"], "2025-03-07T09:05:00.000");
    EXPECT_EQ(Reaction::fromJson(utc).toJson()["created_at"], "2025-03-07T09:05:00.000Z");
    // Under UTC both denote one moment, yet a local and a UTC time are not equal.
    EXPECT_NE(Reaction::fromJson(local), Reaction::fromJson(utc));
}

// Each case pairs a decoding call with the exact message it must produce, and the message names
// the JSON key, not the C++ member. A default covers a key that is left out, not a wrong value:
// role "admin" is refused instead of becoming player, and an unreadable expires_at is refused
// although the field is optional.
TEST(TeamRecords, strictFields_rejectWhatTheyMust)
{
    // The cases hold functions, so nothing is decoded while the table is built. List positions in
    // messages count from zero: in ["a", 1] the number is element 1. Values are not converted
    // between types, so "6" is no number and 1 is no boolean. The phase "voteResult" fails because
    // JSON uses vote_result. An array at the top level has no field to blame, so its message
    // carries no field prefix.
    const std::vector<RejectCase> cases = {
        {[] { SessionCard::fromJson(parse(R"({"id": "sc1", "session_id": "s1", "card_id": "c", "drawn_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "deck": missing)"},
        {[] { SessionCard::fromJson(parse(R"({"id": "sc1", "session_id": "s1", "card_id": "c", "deck": "dream", "drawn_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "deck": unknown value "dream")"},
        {[] { Vote::fromJson(parse(R"({"id": "v1", "session_id": "s1", "user_id": "u1", "target_id": "a1", "created_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "type": missing)"},
        {[] { GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1", "phase": "voteResult", "started_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "phase": unknown value "voteResult")"},
        {[] { GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1", "card_ids": ["a", 1], "started_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "card_ids": element 1: expected text, got number)"},
        {[] { GameSession::fromJson(parse(R"({"id": "s1", "room_id": "r1", "host_id": "u1"})")); },
         R"(field "started_at": missing)"},
        {[] { Room::fromJson(parse(R"({"id": "r1", "code": "QM-1", "host_id": "u1", "created_at": "soon"})")); },
         R"(field "created_at": not an ISO-8601 time "soon")"},
        {[] { Room::fromJson(parse(R"({"id": "r1", "code": "QM-1", "host_id": "u1", "created_at": "2025-03-07T09:05:00Z", "expires_at": "later"})")); },
         R"(field "expires_at": not an ISO-8601 time "later")"},
        {[] { Room::fromJson(parse(R"({"id": "r1", "code": "QM-1", "host_id": "u1", "created_at": "2025-03-07T09:05:00Z", "max_players": "6"})")); },
         R"(field "max_players": expected a number, got text)"},
        {[] { Room::fromJson(parse(R"({"id": "r1", "host_id": "u1", "created_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "code": missing)"},
        {[] { AuthUser::fromJson(parse(R"({"id": "u1", "email": 5})")); }, R"(field "email": expected text, got number)"},
        {[] { AuthUser::fromJson(parse(R"({"id": "u1", "is_guest": 1})")); }, R"(field "is_guest": expected true or false, got number)"},
        {[] { RoomMember::fromJson(parse(R"({"room_id": "r1", "user_id": "u1", "role": "admin", "joined_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "role": unknown value "admin")"},
        {[] { TeamAnswer::fromJson(parse(R"({"id": "a1", "session_id": "s1", "session_card_id": "sc1", "created_at": "2025-03-07T09:05:00Z"})")); },
         R"(field "user_id": missing)"},
        {[] { Reaction::fromJson(parse(R"([])")); }, "expected a JSON object, got array"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeMessage(c.decode), c.message);
}

// The same vote is written in two naming styles. The text form uses member names and qualified
// enumerators, such as VoteType.finalDecision, while JSON uses snake case and final_decision. Both
// show the absent card id as null instead of dropping it.
TEST(TeamRecords, textForm_namesEveryField)
{
    const Vote vote({.id = "v1", .sessionId = "s1", .userId = "u1", .targetId = "a1", .type = VoteType::finalDecision,
                     .createdAt = qm::Instant::utc(2025, 3, 7, 9, 5)});
    EXPECT_EQ(vote.toText(), "Vote(id: v1, sessionId: s1, sessionCardId: null, userId: u1, targetId: a1, "
                             "type: VoteType.finalDecision, createdAt: 2025-03-07T09:05:00.000Z)");
    EXPECT_EQ(qm::toJsonText(vote.toJson()),
              R"({"id":"v1","session_id":"s1","session_card_id":null,"user_id":"u1","target_id":"a1",)"
              R"("type":"final_decision","created_at":"2025-03-07T09:05:00.000Z"})");
}

} // namespace
} // namespace qm
