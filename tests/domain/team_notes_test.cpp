/*
 * Checks how the notes of a team session are read from a server reply, and how they compare.
 * Reading is lenient in some places, where a bad entry is skipped or read as absent, and strict in
 * others, where a wrong type fails the whole reply; separate tests list the two groups. Most cases
 * go through notesOf, which parses and decodes in one step, and many are tables pairing a JSON
 * text with the expected result. Role maps get their own tests, because they keep their order when
 * written but ignore it when compared.
 */
#include "domain/models/team_notes.h"

#include "qm/errors.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm;
using qm::Json;

namespace {

// Lets errors pass through to the caller, which the test for strict places relies on.
TeamNotes notesOf(const char* json)
{
    return TeamNotes::fromJson(Json::parse(json));
}

// Builds an expected note; the two optional ids default to none, which is also what an absent or
// null key must read as.
TeamNote note(TeamNoteKind kind, const char* id, const char* userId, const char* body,
              std::optional<QString> sessionCardId = std::nullopt, std::optional<QString> targetId = std::nullopt)
{
    return TeamNote({.id = id,
                     .kind = kind,
                     .userId = userId,
                     .body = body,
                     .sessionCardId = std::move(sessionCardId),
                     .targetId = std::move(targetId)});
}

} // namespace

TEST(TeamRole, textsAndLabels_exactlyAsShown)
{
    struct Case {
        TeamRole role;
        QString wireKey, title, qualifier, label;
    };
    // The label is the title followed by the qualifier in brackets, yet it is written out in full
    // here, so that a change to either part or to the joining shows.
    const std::vector<Case> cases{
        {TeamRole::owner, "owner", QStringLiteral("เจ้าของเรื่อง"), "Owner", QStringLiteral("เจ้าของเรื่อง (Owner)")},
        {TeamRole::scribe, "scribe", QStringLiteral("คนจด"), "Scribe", QStringLiteral("คนจด (Scribe)")},
        {TeamRole::timekeeper, "timekeeper", QStringLiteral("คนคุมเวลา"), "Timekeeper",
         QStringLiteral("คนคุมเวลา (Timekeeper)")},
    };
    // Guards the indexing below, and makes a newly added role fail until it has a row in the
    // table.
    ASSERT_EQ(allValues<TeamRole>().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allValues<TeamRole>()[i], c.role) << "declared order";
        EXPECT_EQ(TeamRoleX::wireKey(c.role), c.wireKey);
        EXPECT_EQ(TeamRoleX::title(c.role), c.title);
        EXPECT_EQ(TeamRoleX::qualifier(c.role), c.qualifier);
        EXPECT_EQ(TeamRoleX::label(c.role), c.label);
    }
}

TEST(TeamNotesJson, emptyReply_givesTheEmptyNotes)
{
    const TeamNotes notes = notesOf("{}");
    EXPECT_TRUE(notes.roles().isEmpty());
    EXPECT_TRUE(notes.notes().isEmpty());
    // Presence, runoff and close are optionals, so "not sent" stays apart from "sent but empty";
    // roles and notes have no such difference and are simply empty.
    EXPECT_FALSE(notes.presentUserIds().has_value());
    EXPECT_FALSE(notes.finalRunoff().has_value());
    EXPECT_FALSE(notes.close().has_value());
    EXPECT_EQ(notes, TeamNotes());
    // Null at each of these keys has to mean the same as leaving the key out.
    EXPECT_EQ(notesOf(R"({"notes": null, "roles": null, "present_user_ids": null, "final_runoff": null,
                          "close": null})"),
              TeamNotes());
}

TEST(TeamNotesJson, presentUserIds_absentDiffersFromEmpty)
{
    struct Case {
        const char* json;
        std::optional<QSet<QString>> present;
    };
    // A text or an object in place of the list reads as no presence information, the same as an
    // absent key. Inside a list, the number 42 becomes the text "42", and the repeated "u1"
    // collapses because the result is a set.
    const std::vector<Case> cases{
        {R"({})", std::nullopt},
        {R"({"present_user_ids": "u1"})", std::nullopt},
        {R"({"present_user_ids": {"u1": true}})", std::nullopt},
        {R"({"present_user_ids": []})", QSet<QString>{}},
        {R"({"present_user_ids": [42, "u1", "u1"]})", QSet<QString>{"42", "u1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notesOf(c.json).presentUserIds(), c.present) << c.json;
    // The difference must also reach equality: a known presence of nobody is not the same as an
    // unknown one.
    EXPECT_NE(notesOf(R"({"present_user_ids": []})"), notesOf("{}"));
}

TEST(TeamNotesJson, notes_keptOnlyWithKindAuthorAndBody)
{
    // Kind, author and body decide whether an entry stays. n2 fails on letter case, n3 on a
    // numeric author, n4 for want of a body, n5 on its kind, and the last two entries are no
    // objects. Each is dropped by itself, without failing the reply or its neighbours.
    const TeamNotes notes = notesOf(R"({"notes": [
        {"id": "n1", "kind": "dissent", "user_id": "u1", "body": "ไม่เห็นด้วย", "session_card_id": "sc1",
         "target_id": "a1"},
        {"id": "n2", "kind": "Dissent", "user_id": "u1", "body": "letter case"},
        {"id": "n3", "kind": "minority", "user_id": 7, "body": "numeric author"},
        {"id": "n4", "kind": "objection", "user_id": "u2"},
        {"id": "n5", "kind": "praise", "user_id": "u2", "body": "unknown kind"},
        {"kind": "objection", "user_id": "u2", "body": "no id", "session_card_id": null},
        {"id": 12, "kind": "minority", "user_id": "u3", "body": "numeric id"},
        "not an object",
        null
    ]})");
    // The id is treated more mildly than the author: a missing one becomes empty text and the
    // number 12 becomes "12". The kept notes stay in the order of the reply.
    const QList<TeamNote> expected{
        note(TeamNoteKind::dissent, "n1", "u1", "ไม่เห็นด้วย", QStringLiteral("sc1"), QStringLiteral("a1")),
        note(TeamNoteKind::objection, "", "u2", "no id"),
        note(TeamNoteKind::minority, "12", "u3", "numeric id"),
    };
    EXPECT_EQ(notes.notes(), expected);
}

TEST(TeamNotesJson, notesByKind_andDissentForACard)
{
    // The kinds are mixed, and a minority note on sc1 stands before the first dissent, so a lookup
    // by card that forgot to check the kind would return m1.
    const TeamNotes notes = notesOf(R"({"notes": [
        {"id": "m1", "kind": "minority", "user_id": "u1", "body": "minority on sc1", "session_card_id": "sc1"},
        {"id": "d1", "kind": "dissent", "user_id": "u2", "body": "first", "session_card_id": "sc1"},
        {"id": "o1", "kind": "objection", "user_id": "u3", "body": "object"},
        {"id": "d2", "kind": "dissent", "user_id": "u3", "body": "second", "session_card_id": "sc1"},
        {"id": "d3", "kind": "dissent", "user_id": "u1", "body": "other card", "session_card_id": "sc2"}
    ]})");
    const auto ids = [](const QList<TeamNote>& list) {
        QStringList out;
        for (const TeamNote& n : list)
            out.append(n.id());
        return out;
    };
    // Each filter keeps the order of the reply, which lets dissentFor settle on the earliest
    // match.
    EXPECT_EQ(ids(notes.dissents()), QStringList({"d1", "d2", "d3"}));
    EXPECT_EQ(ids(notes.minority()), QStringList({"m1"}));
    EXPECT_EQ(ids(notes.objections()), QStringList({"o1"}));
    // Asserted first, because the next line reads through the result. With two dissents on sc1,
    // the first one, d1, wins.
    ASSERT_TRUE(notes.dissentFor("sc1"));
    EXPECT_EQ(notes.dissentFor("sc1")->id(), QStringLiteral("d1"));
    EXPECT_EQ(notes.dissentFor("sc2")->id(), QStringLiteral("d3"));
    EXPECT_FALSE(notes.dissentFor("sc3"));
}

TEST(TeamNotesJson, roles_onlyKnownKeysWithNonEmptyTexts)
{
    // Only the owner survives: the scribe's text is empty, chair is no known role, and the
    // timekeeper is a number. None of these fails the reply.
    const TeamNotes notes = notesOf(R"({"roles": {"owner": "u1", "scribe": "", "chair": "u2", "timekeeper": 5}})");
    EXPECT_EQ(notes.roles(), TeamRoleMap({{TeamRole::owner, "u1"}}));

    struct Case {
        const char* json;
        TeamRoleMap roles;
    };
    // Two blanks count as a holder, because only truly empty text is dropped and nothing is
    // trimmed. Role keys are matched by case, so "Owner" is unknown. A list, a text or null in
    // place of the object gives no roles.
    const std::vector<Case> cases{
        {R"(["owner"])", {}},
        {R"("owner")", {}},
        {R"(null)", {}},
        {R"({"Owner": "u1", "timekeeper": null, "scribe": "  "})", {{TeamRole::scribe, "  "}}},
        {R"({"timekeeper": "u3", "owner": "u1"})", {{TeamRole::owner, "u1"}, {TeamRole::timekeeper, "u3"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rolesFromJson(Json::parse(c.json)), c.roles) << c.json;
}

TEST(TeamRoleMap, readKeepsKeyOrder_writeKeepsMapOrder)
{
    // The keys come in an order other than the declared one, so sorting by role anywhere between
    // reading and writing would change the text.
    const TeamRoleMap roles = rolesFromJson(Json::parse(R"({"timekeeper": "u3", "owner": "u1", "scribe": "u2"})"));
    EXPECT_EQ(qm::toJsonText(rolesToJson(roles)), QStringLiteral(R"({"timekeeper":"u3","owner":"u1","scribe":"u2"})"));
    EXPECT_EQ(qm::toJsonText(rolesToJson(TeamRoleMap{{TeamRole::scribe, "u2"}})), QStringLiteral(R"({"scribe":"u2"})"));
    // TeamRoleAssignments can hold a role without a holder, which is written as null; the key has
    // to stay in the output to tell it from a role that is not mentioned.
    EXPECT_EQ(qm::toJsonText(rolesToJson(TeamRoleAssignments{{TeamRole::owner, std::nullopt},
                                                             {TeamRole::scribe, QStringLiteral("ผู้ใช้")}})),
              QStringLiteral(R"({"owner":null,"scribe":"ผู้ใช้"})"));
    EXPECT_EQ(qm::toJsonText(rolesToJson(TeamRoleMap())), QStringLiteral("{}"));
}

TEST(TeamRoleMap, equalityAndHash_ignoreOrder_setReplacesInPlace)
{
    TeamRoleMap a{{TeamRole::owner, "u1"}, {TeamRole::scribe, "u2"}};
    // The same pairs in reverse order. As the maps are equal, their hashes must be equal too, so
    // the hash may not depend on order either.
    const TeamRoleMap b{{TeamRole::scribe, "u2"}, {TeamRole::owner, "u1"}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, TeamRoleMap({{TeamRole::owner, "u1"}}));
    EXPECT_NE(a, TeamRoleMap({{TeamRole::owner, "u1"}, {TeamRole::scribe, "u3"}}));

    // Setting a role that is already there replaces its holder and keeps its place: owner is still
    // in front and the size is still 2. Appending instead would change the written order.
    a.set(TeamRole::owner, "u9");
    EXPECT_EQ(a.entries().front(), TeamRoleMap::Entry(TeamRole::owner, "u9"));
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a.holder(TeamRole::timekeeper), std::nullopt);
}

TEST(TeamNotesJson, finalRunoff_lenientOptionsAndCounts)
{
    // Options that are not exact wire names ("PARK", null, 3) are skipped, but the second "park"
    // is kept, leaving park, kill, park. In the counts, null becomes 0 without losing its key, and
    // 1.9 is cut to 1.
    const TeamNotes notes = notesOf(R"({"final_runoff": {"options": ["park", "PARK", "kill", null, 3, "park"],
        "first_round": {"park": 2, "kill": null, "test": 1.9}}})");
    ASSERT_TRUE(notes.finalRunoff());
    const FinalRunoff& runoff = *notes.finalRunoff();
    EXPECT_EQ(runoff.options(), QList<Decision>({Decision::park, Decision::kill, Decision::park}));
    EXPECT_EQ(runoff.firstRound(), (std::map<QString, int>{{"park", 2}, {"kill", 0}, {"test", 1}}));
    EXPECT_FALSE(runoff.forcedPark());
    EXPECT_FALSE(runoff.parkOwnerId());

    struct Case {
        const char* json;
        bool present;
        bool forcedPark;
        std::optional<QString> parkOwnerId;
    };
    // Any object makes the runoff present, even an empty one, while a text or a list reads as
    // none. forced_park holds only for the JSON value true: neither the text "true" nor the number
    // 1 is enough.
    const std::vector<Case> cases{
        {R"({"final_runoff": "tie"})", false, false, std::nullopt},
        {R"({"final_runoff": [1]})", false, false, std::nullopt},
        {R"({"final_runoff": {}})", true, false, std::nullopt},
        {R"({"final_runoff": {"forced_park": true, "park_owner_id": "u2"}})", true, true, QStringLiteral("u2")},
        {R"({"final_runoff": {"forced_park": "true", "park_owner_id": null}})", true, false, std::nullopt},
        {R"({"final_runoff": {"forced_park": 1}})", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = notesOf(c.json).finalRunoff();
        ASSERT_EQ(read.has_value(), c.present) << c.json;
        // For an absent runoff there is nothing more to compare, and reading through the empty
        // optional would be undefined.
        if (!read)
            continue;
        EXPECT_EQ(read->forcedPark(), c.forcedPark) << c.json;
        EXPECT_EQ(read->parkOwnerId(), c.parkOwnerId) << c.json;
        EXPECT_TRUE(read->options().isEmpty()) << c.json;
        EXPECT_TRUE(read->firstRound().empty()) << c.json;
    }
}

TEST(TeamNotesJson, close_closedAtPresenceDraftAndAcks)
{
    // The acks cover the ways an entry can be incomplete. One without a page (u3), one with a
    // numeric user and one that is plain text are dropped; u2 and u5 stay, with their odd values
    // turned into defaults or text.
    const TeamNotes notes = notesOf(R"({"close": {
        "draft": {"experiment": "ทดลอง", "confidence": 70},
        "page": "experiment", "updated_by": 9, "closed_at": false,
        "acks": [
            {"user_id": "u1", "page": "experiment", "agree": true, "note": "ok"},
            {"user_id": "u2", "page": "owner", "agree": "yes"},
            {"user_id": "u3", "agree": true},
            {"user_id": 4, "page": "owner"},
            {"user_id": "u5", "page": "metric", "agree": false, "note": 12},
            "not an ack"
        ]}})");
    ASSERT_TRUE(notes.close());
    const TeamCloseState& close = *notes.close();
    EXPECT_TRUE(close.hasDraft());
    // The expected object lists its keys in the other order, so this comparison must go by key and
    // not by the written text.
    EXPECT_TRUE(qm::jsonEquals(close.draft(), Json::parse(R"({"confidence": 70, "experiment": "ทดลอง"})")));
    EXPECT_EQ(close.page(), QStringLiteral("experiment"));
    EXPECT_EQ(close.updatedBy(), QStringLiteral("9"));
    EXPECT_TRUE(close.closed()) << "closed_at present and not null, even false";
    // Only the value true counts as agreement, so "yes" becomes false. A missing note becomes
    // empty text, and the number 12 becomes "12".
    const QList<TeamCloseAck> acks{
        TeamCloseAck({.userId = "u1", .page = "experiment", .agree = true, .note = "ok"}),
        TeamCloseAck({.userId = "u2", .page = "owner", .agree = false, .note = ""}),
        TeamCloseAck({.userId = "u5", .page = "metric", .agree = false, .note = "12"}),
    };
    EXPECT_EQ(close.acks(), acks);

    struct Case {
        const char* json;
        bool present;
        bool closed;
        bool hasDraft;
        QString page;
        std::optional<QString> updatedBy;
    };
    // A draft counts when it is an object with at least one key: {} and a plain text do not, while
    // {"owner": null} does even though its value is null. The page accepts a number as text, 3
    // becoming "3", and null as empty.
    const std::vector<Case> cases{
        {R"({"close": "closed"})", false, false, false, "", std::nullopt},
        {R"({"close": {}})", true, false, false, "", std::nullopt},
        {R"({"close": {"closed_at": null, "draft": "text", "page": null}})", true, false, false, "", std::nullopt},
        {R"({"close": {"closed_at": "2026-01-01T00:00:00Z", "draft": {}, "updated_by": "u1"}})", true, true, false, "",
         QStringLiteral("u1")},
        {R"({"close": {"draft": {"owner": null}, "page": 3}})", true, false, true, "3", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = notesOf(c.json).close();
        ASSERT_EQ(read.has_value(), c.present) << c.json;
        if (!read)
            continue;
        EXPECT_EQ(read->closed(), c.closed) << c.json;
        EXPECT_EQ(read->hasDraft(), c.hasDraft) << c.json;
        EXPECT_EQ(read->page(), c.page) << c.json;
        EXPECT_EQ(read->updatedBy(), c.updatedBy) << c.json;
    }
}

TEST(TeamNotesJson, wrongTypeAtAStrictPlace_makesTheReplyUnreadable)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // In these places a wrong type cannot be skipped: the error leaves fromJson and no notes are
    // returned. The message names the innermost field, so a bad count under first_round is
    // reported as "park". The notes in the two id cases have a valid kind, author and body, so
    // that the optional id is reached at all.
    const std::vector<Case> cases{
        {R"({"notes": {"id": "n1"}})", R"(field "notes": expected a list, got object)"},
        {R"({"notes": "none"})", R"(field "notes": expected a list, got text)"},
        {R"({"notes": [{"kind": "dissent", "user_id": "u", "body": "b", "session_card_id": 3}]})",
         R"(field "session_card_id": expected text, got number)"},
        {R"({"notes": [{"kind": "dissent", "user_id": "u", "body": "b", "target_id": ["a1"]}]})",
         R"(field "target_id": expected text, got array)"},
        {R"({"final_runoff": {"options": "park"}})", R"(field "options": expected a list, got text)"},
        {R"({"final_runoff": {"first_round": [2]}})", R"(field "first_round": expected an object, got array)"},
        {R"({"final_runoff": {"first_round": {"park": "2"}}})", R"(field "park": expected a number, got text)"},
        {R"({"final_runoff": {"park_owner_id": 5}})", R"(field "park_owner_id": expected text, got number)"},
        {R"({"close": {"acks": {"user_id": "u1"}}})", R"(field "acks": expected a list, got object)"},
    };
    for (const Case& c : cases) {
        try {
            notesOf(c.json);
            // Reached only if decoding did not throw. The loop then goes on, so one run reports
            // each case that was read by mistake.
            ADD_FAILURE() << "read without failing: " << c.json;
        } catch (const qm::TypeError& error) {
            // Only TypeError is expected here; another exception type would pass this handler and
            // end the test with the remaining cases unchecked.
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << c.json;
        }
    }
}

TEST(TeamNotesJson, lenientPlaces_neverFail)
{
    // A note's kind, author or body of the wrong type skips the note; a role
    // of the wrong type drops the entry; a runoff or close that is no object
    // reads as absent; a bad presence list as no presence.
    const TeamNotes notes = notesOf(R"({
        "notes": [{"kind": 1, "user_id": "u", "body": "b"}, {"kind": "dissent", "user_id": "u", "body": 2}],
        "roles": [1, 2],
        "present_user_ids": 3,
        "final_runoff": 4,
        "close": true
    })");
    // With every part dropped or read as absent, what remains must equal notes that were built
    // empty.
    EXPECT_EQ(notes, TeamNotes());
}

TEST(TeamNotes, equalityAndHash_byValue)
{
    const char* json = R"({"roles": {"owner": "u1", "scribe": "u2"}, "present_user_ids": ["u1", "u2"],
        "notes": [{"id": "n1", "kind": "objection", "user_id": "u1", "body": "b"}],
        "final_runoff": {"options": ["park", "kill"], "first_round": {"park": 1, "kill": 1}},
        "close": {"draft": {"a": 1, "b": 2}, "page": "p"}})";
    // The same content with its keys and present users in another order. Roles, presence,
    // first-round counts and draft all have to ignore that order, in the hash as well as in
    // equality.
    const char* reordered = R"({"roles": {"scribe": "u2", "owner": "u1"}, "present_user_ids": ["u2", "u1"],
        "notes": [{"id": "n1", "kind": "objection", "user_id": "u1", "body": "b"}],
        "final_runoff": {"options": ["park", "kill"], "first_round": {"kill": 1, "park": 1}},
        "close": {"draft": {"b": 2, "a": 1}, "page": "p"}})";
    const TeamNotes a = notesOf(json);
    const TeamNotes b = notesOf(reordered);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    // Each text departs from the first in one place: the options are swapped, the draft holds 3
    // instead of 2 for b, or u2 is not present. The swapped options show that their order counts,
    // unlike that of roles or present users.
    const std::vector<const char*> different{
        R"({"roles": {"owner": "u1", "scribe": "u2"}, "present_user_ids": ["u1", "u2"],
            "notes": [{"id": "n1", "kind": "objection", "user_id": "u1", "body": "b"}],
            "final_runoff": {"options": ["kill", "park"], "first_round": {"park": 1, "kill": 1}},
            "close": {"draft": {"a": 1, "b": 2}, "page": "p"}})",
        R"({"roles": {"owner": "u1", "scribe": "u2"}, "present_user_ids": ["u1", "u2"],
            "notes": [{"id": "n1", "kind": "objection", "user_id": "u1", "body": "b"}],
            "final_runoff": {"options": ["park", "kill"], "first_round": {"park": 1, "kill": 1}},
            "close": {"draft": {"a": 1, "b": 3}, "page": "p"}})",
        R"({"roles": {"owner": "u1", "scribe": "u2"}, "present_user_ids": ["u1"],
            "notes": [{"id": "n1", "kind": "objection", "user_id": "u1", "body": "b"}],
            "final_runoff": {"options": ["park", "kill"], "first_round": {"park": 1, "kill": 1}},
            "close": {"draft": {"a": 1, "b": 2}, "page": "p"}})",
    };
    for (const char* other : different)
        EXPECT_NE(a, notesOf(other)) << other;
}
