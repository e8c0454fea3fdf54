/*
 * Checks how an unfinished close is saved as text in a reserved insight and offered again. A draft
 * holds a next action, a bridge line and an open flag; it is encoded to JSON, wrapped in a record
 * whose id comes from the session, and later looked up among the session's insights. The tests
 * follow that path: the exact JSON and its round trip, tolerant and strict cases of decoding, the
 * record's fields, and the rule that only an open draft of the same session comes back.
 */
#include "features/closeout/close_draft.h"

#include "domain/models/reserved_insight.h"
#include "qm/errors.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::day;
using qm::test::insight;

namespace {

// The whole string is compared, so key order counts. Unset fields are still written, a missing
// date as an empty string and a missing confidence as null.
TEST(CloseDraftJson, encodesActionBridgeAndOpenInOrder)
{
    const CloseDraft draft(NextAction({.owner = QStringLiteral("Mai")}), QStringLiteral("ใช้กับงานบัญชี"), true);
    EXPECT_EQ(draft.encode(),
              QStringLiteral("{\"action\":{\"experiment\":\"\",\"owner\":\"Mai\",\"due_date\":\"\",\"metric\":\"\","
                             "\"notes\":\"\",\"pre_mortem\":\"\",\"example_io\":\"\",\"confidence\":null,\"basis\":\"\","
                             "\"reason\":\"\"},\"bridge\":\"ใช้กับงานบัญชี\",\"open\":true}"));
    EXPECT_EQ(CloseDraft::tryDecode(draft.encode()), draft);
}

struct DecodeCase {
    const char* name;
    QString text;
    std::optional<CloseDraft> expected;
};

class CloseDraftDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(CloseDraftDecodeTest, readsWhatItCanAndNothingElse)
{
    EXPECT_EQ(CloseDraft::tryDecode(GetParam().text), GetParam().expected) << GetParam().name;
}

// Text that is blank, broken or not an object gives no draft. Within an object, each missing or
// null member falls back to its default, so {"bridge": "x"} is a closed draft with an empty
// action. An action that is not an object counts as an empty one and leaves the open flag
// readable.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseDraftDecodeTest,
    testing::Values(
        DecodeCase{"blank", QStringLiteral(" \n "), std::nullopt},
        DecodeCase{"malformed", QStringLiteral("{\"open\":"), std::nullopt},
        DecodeCase{"not an object", QStringLiteral("[true]"), std::nullopt},
        DecodeCase{"only a bridge", QStringLiteral("{\"bridge\": \"x\"}"), CloseDraft(NextAction(), "x", false)},
        DecodeCase{"action that is not an object", QStringLiteral("{\"action\": \"x\", \"open\": true}"),
                   CloseDraft(NextAction(), {}, true)},
        DecodeCase{"nulls", QStringLiteral("{\"action\": null, \"bridge\": null, \"open\": null}"), CloseDraft()}));

// A member of the wrong type throws instead of giving an empty optional, so a caller of tryDecode
// has to expect both results.
TEST(CloseDraftJson, valuesOfAnotherKindReachTheReader)
{
    EXPECT_THROW(CloseDraft::tryDecode(QStringLiteral("{\"open\": \"yes\"}")), qm::TypeError);
    EXPECT_THROW(CloseDraft::tryDecode(QStringLiteral("{\"bridge\": 3}")), qm::TypeError);
    EXPECT_THROW(CloseDraft::tryDecode(QStringLiteral("{\"action\": {\"owner\": 3}}")), qm::TypeError);
}

TEST(CloseDraftRecord, isTheSessionsUnpinnedReservedRecord)
{
    const CloseDraft draft(NextAction(), QStringLiteral("b"), true);
    // The id depends on the session alone, so a later draft of the same session gets the same id.
    // The time is the one passed in, not the current one.
    const Insight record = closeDraftInsight(QStringLiteral("s1"), draft, day(3, 2, 10));
    EXPECT_EQ(record, insight(QStringLiteral("close_draft_s1"), QStringLiteral("s1"), QStringLiteral("__close_draft__"),
                              draft.encode(), day(3, 2, 10), false));
    EXPECT_EQ(closeDraftId(QStringLiteral("abc")), QStringLiteral("close_draft_abc"));
}

struct OpenCase {
    const char* name;
    QList<Insight> insights;
    std::optional<CloseDraft> expected;
};

class OpenCloseDraftTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenCloseDraftTest, offersOnlyAnOpenDraftOfTheSession)
{
    EXPECT_EQ(openCloseDraft(GetParam().insights, QStringLiteral("s1")), GetParam().expected) << GetParam().name;
}

const CloseDraft openDraft(NextAction({.experiment = QStringLiteral("x")}), QStringLiteral("b"), true);
// The bridge text matches that of the open draft, which shows that the flag, not missing content,
// keeps this one from being offered.
const CloseDraft closedDraft(NextAction(), QStringLiteral("b"), false);

Insight draftRecord(const QString& sessionId, const CloseDraft& draft)
{
    return closeDraftInsight(sessionId, draft, day(3, 2));
}

// The lookup asks for s1 in every row. A record under the right id and card whose text is not
// JSON, "oops", gives no draft and does not throw.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenCloseDraftTest,
    testing::Values(
        OpenCase{"open draft", {draftRecord("s1", openDraft)}, openDraft},
        OpenCase{"a closed draft is never offered", {draftRecord("s1", closedDraft)}, std::nullopt},
        OpenCase{"another session's draft", {draftRecord("s2", openDraft)}, std::nullopt},
        OpenCase{"a note on the session is skipped",
                 {insight("i_s1_see_01", "s1", "see_01", openDraft.encode(), day(3, 3)), draftRecord("s1", openDraft)},
                 openDraft},
        OpenCase{"unreadable draft text", {insight("close_draft_s1", "s1", "__close_draft__", "oops", day(3, 3))},
                 std::nullopt},
        OpenCase{"none at all", {}, std::nullopt}));

} // namespace
