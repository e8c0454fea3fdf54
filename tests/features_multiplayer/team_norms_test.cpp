/*
 * Checks the rules by which clients reach the same result from shared records: the order answers
 * are revealed in, which answer leads, who dissents in a round and who holds each role. The reveal
 * order is seeded by the session card id and the default roles by the room id, while the dissenter
 * and the roles both walk the members in canonical order, so that order has its own tests. Several
 * inputs are given unsorted on purpose, since a result that leaned on list order would differ
 * between clients.
 */
#include "features/multiplayer/engine/team_norms.h"

#include "qm/xorshift.h"
#include "support/team_records.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm;
using qm::test::answer;
using qm::test::idsOf;
using qm::test::member;
using qm::test::reactions;

namespace {

// Keeps the ids in the order given, because the tests feed the same answers in different orders
// and compare the results.
QList<TeamAnswer> answersWithIds(const QStringList& ids)
{
    QList<TeamAnswer> list;
    for (const QString& id : ids)
        list.append(answer(id));
    return list;
}

} // namespace

TEST(RevealOrder, seededBySessionCard_independentOfInputOrder)
{
    // Expected orders worked out separately from the generator's definition
    // (FNV-1a over UTF-16 units of "reveal:" + the card id, xorshift 13/17/5,
    // Fisher-Yates from the back), so every client agrees with these.
    struct Case {
        QString sessionCardId;
        QStringList expected;
    };
    // The Thai id lies outside ASCII, so a hash over its UTF-8 bytes instead of its UTF-16 units
    // would start the shuffle from another seed.
    const std::vector<Case> cases{
        {"sc-1", {"a3", "a2", "a1", "a4", "a5"}},
        {"sc-2", {"a4", "a2", "a3", "a1", "a5"}},
        {QStringLiteral("การ์ด"), {"a4", "a1", "a3", "a2", "a5"}},
    };
    const QList<TeamAnswer> written = answersWithIds({"a5", "a1", "a4", "a2", "a3"});
    const QList<TeamAnswer> sorted = answersWithIds({"a1", "a2", "a3", "a4", "a5"});
    for (const Case& c : cases) {
        EXPECT_EQ(idsOf(revealOrder(written, c.sessionCardId)), c.expected) << c.sessionCardId.toStdString();
        EXPECT_EQ(revealOrder(sorted, c.sessionCardId), revealOrder(written, c.sessionCardId));
    }
    EXPECT_NE(idsOf(revealOrder(sorted, "sc-1")), idsOf(revealOrder(sorted, "sc-2")));
    EXPECT_EQ(idsOf(written), QStringList({"a5", "a1", "a4", "a2", "a3"})) << "the argument is untouched";
}

TEST(RevealOrder, sortsIdsByCodeUnits)
{
    // "B" (0x42) sorts before "a" (0x61) by code units, unlike a
    // case-insensitive or locale-aware comparison; the shuffle then starts
    // from the same sorted list whatever the input order.
    const QList<TeamAnswer> one = answersWithIds({"a", "B", "ก", "1"});
    const QList<TeamAnswer> other = answersWithIds({"ก", "1", "a", "B"});
    // Shuffled from 1, B, a, ก; a case-insensitive sort (1, a, B, ก) would
    // give a, ก, 1, B.
    const QStringList expected{"B", QStringLiteral("ก"), "1", "a"};
    EXPECT_EQ(idsOf(revealOrder(one, "sc-9")), expected);
    EXPECT_EQ(idsOf(revealOrder(other, "sc-9")), expected);
}

TEST(RevealOrder, zeroOrOneAnswer_comeBackAsTheyAre)
{
    // Neither list has anything to swap, so the shuffle must cope with a length of zero and leave
    // a single answer in place.
    EXPECT_TRUE(revealOrder({}, "sc-1").isEmpty());
    EXPECT_EQ(idsOf(revealOrder(answersWithIds({"only"}), "sc-1")), QStringList({"only"}));
}

TEST(LeadingAnswer, mostReactionsLead_tiesGoToTheFirstRevealed)
{
    // A holds two spaces and so counts as blank. It is revealed first, which makes B, not A, the
    // fallback when no reaction decides.
    const QList<TeamAnswer> abc{answer("A", "  "), answer("B", "b idea"), answer("C", "c idea")};
    struct Case {
        const char* name;
        QList<Reaction> reactions;
        std::optional<QString> leader;
    };
    const std::vector<Case> cases{
        {"no reactions: first non-blank", {}, QStringLiteral("B")},
        {"two each: first revealed", reactions("B", 2) + reactions("C", 2), QStringLiteral("B")},
        {"C ahead", reactions("B", 2) + reactions("C", 3), QStringLiteral("C")},
        {"blank answer's reactions do not make it lead", reactions("A", 5) + reactions("C", 1), QStringLiteral("C")},
        {"disagree counts like any other", reactions("C", 2, "disagree") + reactions("B", 1), QStringLiteral("C")},
        {"reactions to unknown answers count for nothing", reactions("Z", 4), QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        const auto leader = leadingAnswer(abc, c.reactions);
        // Stops the test before the next line reads through an empty result.
        ASSERT_TRUE(leader) << c.name;
        EXPECT_EQ(leader->id(), c.leader) << c.name;
    }
}

TEST(LeadingAnswer, allBlankOrNone_givesNone)
{
    // Whitespace with a line break is as blank as an empty string, and reactions cannot lift a
    // blank answer: A has three here and there is still no leader.
    EXPECT_FALSE(leadingAnswer({answer("A", ""), answer("B", " \n ")}, reactions("A", 3) + reactions("B", 1)));
    EXPECT_FALSE(leadingAnswer({}, reactions("A", 1)));
}

TEST(CanonicalOrder, byJoiningTimeThenUserId)
{
    // z joined first, at 0, and so leads despite its late id. The three who joined at 1 fall back
    // to ids by code unit, B (0x42) before a (0x61) before b (0x62), and q at 5 comes last.
    const QList<RoomMember> members{member("q", 5), member("b", 1), member("a", 1), member("B", 1), member("z", 0)};
    EXPECT_EQ(idsOf(canonicalOrder(members)), QStringList({"z", "B", "a", "b", "q"}));

    // Adding or removing a member never reorders the others.
    QList<RoomMember> fewer = members;
    // Index 2 is a, taken from the middle of the tie, so the neighbours B and b must close up
    // without swapping.
    fewer.removeAt(2);
    EXPECT_EQ(idsOf(canonicalOrder(fewer)), QStringList({"z", "B", "b", "q"}));
    EXPECT_EQ(idsOf(canonicalOrder(members + QList<RoomMember>{member("m", 1)})),
              QStringList({"z", "B", "a", "b", "m", "q"}));
}

TEST(CanonicalOrder, aUtcAndALocalViewOfOneMoment_tieOnTime)
{
    // Only the representation of the joining time changes to local, not the moment. Comparing
    // clock fields instead of instants would break the tie differently depending on the machine's
    // time zone.
    RoomMember local = member("a", 1);
    local = RoomMember([&] {
        auto fields = local.fields();
        fields.joinedAt = fields.joinedAt.toLocal();
        return fields;
    }());
    // Both input orders are tried, as a sort that missed the tie could still give the right answer
    // for one of them.
    EXPECT_EQ(idsOf(canonicalOrder({member("b", 1), local})), QStringList({"a", "b"}));
    EXPECT_EQ(idsOf(canonicalOrder({local, member("b", 1)})), QStringList({"a", "b"}));
}

TEST(DesignatedDissenter, walksTheCanonicalOrderByRound)
{
    // Canonical order P, Q, R although given in another order.
    const QList<RoomMember> members{member("R", 3), member("P", 1), member("Q", 2)};
    struct Case {
        int round;
        QString dissenter;
    };
    // The round wraps by the number of members: 7 % 3 = 1 gives Q. Negative rounds count as round
    // 0 and do not wrap backwards, which would give R for -1 and Q for -5.
    const std::vector<Case> cases{{0, "P"}, {1, "Q"}, {2, "R"}, {3, "P"}, {7, "Q"}, {-1, "P"}, {-5, "P"}};
    for (const Case& c : cases)
        EXPECT_EQ(designatedDissenter(members, c.round), c.dissenter) << "round " << c.round;
    EXPECT_FALSE(designatedDissenter({}, 0));
}

// The rotation depends on the current member list and not on earlier rounds. With Q gone, round 1
// is 1 % 2 = 1, which is R, and round 2 is 2 % 2 = 0, which is P, where three members would have
// given R.
TEST(DesignatedDissenter, memberLeaving_movesTheRotationOn)
{
    const QList<RoomMember> three{member("P", 1), member("Q", 2), member("R", 3)};
    const QList<RoomMember> withoutQ{member("P", 1), member("R", 3)};
    EXPECT_EQ(designatedDissenter(three, 1), QStringLiteral("Q"));
    EXPECT_EQ(designatedDissenter(withoutQ, 1), QStringLiteral("R"));
    EXPECT_EQ(designatedDissenter(withoutQ, 2), QStringLiteral("P"));
}

TEST(EffectiveRoles, defaultsRotateFromTheRoomSeed)
{
    // stringSeed: "room-1" 3196374668, "room-2" 3246707525, "room-3" 3229929906.
    ASSERT_EQ(Xorshift::stringSeed(u"room-2") % 2, 1u);
    ASSERT_EQ(Xorshift::stringSeed(u"room-1") % 3, 2u);
    ASSERT_EQ(Xorshift::stringSeed(u"room-3") % 3, 0u);
    // Given in reverse of joining order, so the expected roles hold only if the members are put in
    // canonical order first.
    const QList<RoomMember> two{member("Q", 2), member("P", 1)};
    const QList<RoomMember> three{member("P", 1), member("Q", 2), member("R", 3)};
    struct Case {
        const char* name;
        TeamRoleMap explicitRoles;
        QList<RoomMember> members;
        QString roomId;
        TeamRoleMap expected;
    };
    using R = TeamRole;
    // The seed modulo the member count picks the owner, and scribe and timekeeper take the next
    // two places, wrapping round. For room-1 with three members the start is 2, so the owner is R,
    // the scribe is at 3 % 3 = 0, P, and the timekeeper is at 1, Q. An explicit holder who is
    // still a member replaces the default for that role alone; the other roles keep their places
    // and are not dealt again.
    const std::vector<Case> cases{
        {"two members, seed 1", {}, two, "room-2", {{R::owner, "Q"}, {R::scribe, "P"}, {R::timekeeper, "Q"}}},
        {"three members, seed 2", {}, three, "room-1", {{R::owner, "R"}, {R::scribe, "P"}, {R::timekeeper, "Q"}}},
        {"three members, seed 0", {}, three, "room-3", {{R::owner, "P"}, {R::scribe, "Q"}, {R::timekeeper, "R"}}},
        {"one member holds every role", {}, {member("solo")}, "room-1",
         {{R::owner, "solo"}, {R::scribe, "solo"}, {R::timekeeper, "solo"}}},
        {"explicit owner stays though the rotation also gives them the scribe",
         {{R::owner, "P"}}, three, "room-1", {{R::owner, "P"}, {R::scribe, "P"}, {R::timekeeper, "Q"}}},
        {"explicit scribe who left gives way to the default", {{R::scribe, "gone"}}, three, "room-3",
         {{R::owner, "P"}, {R::scribe, "Q"}, {R::timekeeper, "R"}}},
        {"explicit holders kept", {{R::timekeeper, "P"}, {R::scribe, "P"}}, three, "room-1",
         {{R::owner, "R"}, {R::scribe, "P"}, {R::timekeeper, "P"}}},
    };
    for (const Case& c : cases) {
        const TeamRoleMap roles = effectiveRoles(c.explicitRoles, c.members, c.roomId);
        EXPECT_EQ(roles, c.expected) << c.name << ": " << roles.toText().toStdString();
        // Must hold before the entries are read by index.
        ASSERT_EQ(roles.size(), 3) << c.name;
        EXPECT_EQ(roles.entries()[0].first, R::owner) << c.name;
        EXPECT_EQ(roles.entries()[1].first, R::scribe) << c.name;
        EXPECT_EQ(roles.entries()[2].first, R::timekeeper) << c.name;
    }
}

TEST(EffectiveRoles, noMembers_givesNoRoles)
{
    // An explicit owner does not survive an empty room, since the holder has to be among the
    // members.
    EXPECT_TRUE(effectiveRoles({{TeamRole::owner, "u1"}}, {}, "room-1").isEmpty());
}
