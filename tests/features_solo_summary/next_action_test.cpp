/*
 * Pins down how a next action is stored as JSON, read back, compared and copied, and how its
 * fields are listed in a table. A fully filled action and the empty one serve as the two ends of
 * the encode and decode checks, and a table of odd inputs shows which of them read as empty. The
 * last tests walk the field table itself, so that storage keys, labels and the team server's order
 * stay in step with the enum of fields.
 */
#include "features/closeout/next_action.h"

#include "features/closeout/action_field.h"

#include "qm/errors.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qm;

namespace next_action_test {

// Fills thirteen fields with non-blank values, so that the keys the encoder may leave out appear
// too. A new action field belongs here as well, or the round trip and copy tests will not notice
// when it gets lost.
NextAction fullAction()
{
    return NextAction({
        .experiment = QStringLiteral("call 5 leads"),
        .owner = QStringLiteral("Mai"),
        .dueDate = qm::Instant::local(2025, 3, 14),
        .metric = QStringLiteral("3 of 5 reply within 1 day"),
        .notes = QStringLiteral("notes"),
        .preMortem = QStringLiteral("nobody answers the phone"),
        .exampleIo = QStringLiteral("lead 12 → HIGH"),
        .confidence = 70,
        .basis = QStringLiteral("fact"),
        .reason = QStringLiteral("why"),
        .killedBy = QStringLiteral("__none__"),
        .parkCounter = QStringLiteral("counter"),
        .aiRole = QStringLiteral("read → rank"),
    });
}

TEST(NextActionJson, emptyActionWritesEmptyDueDateNullConfidenceAndNoOptionalKeys)
{
    // Ten keys are written even when they hold nothing: a missing date becomes an empty text while
    // a missing confidence becomes null. The keys killed_by, park_counter and ai_role are left out
    // while empty.
    EXPECT_EQ(NextAction::empty().encode(),
              QStringLiteral("{\"experiment\":\"\",\"owner\":\"\",\"due_date\":\"\",\"metric\":\"\",\"notes\":\"\","
                             "\"pre_mortem\":\"\",\"example_io\":\"\",\"confidence\":null,\"basis\":\"\","
                             "\"reason\":\"\"}"));
}

TEST(NextActionJson, fullActionWritesEveryKeyInOrderAndReadsBack)
{
    const NextAction action = fullAction();
    // The comparison is on the exact text, so the order of the keys counts. A local due date is
    // written without a zone suffix, as 2025-03-14T00:00:00.000.
    EXPECT_EQ(action.encode(),
              QStringLiteral("{\"experiment\":\"call 5 leads\",\"owner\":\"Mai\",\"due_date\":\"2025-03-14T00:00:00.000\","
                             "\"metric\":\"3 of 5 reply within 1 day\",\"notes\":\"notes\","
                             "\"pre_mortem\":\"nobody answers the phone\",\"example_io\":\"lead 12 → HIGH\","
                             "\"confidence\":70,\"basis\":\"fact\",\"reason\":\"why\",\"killed_by\":\"__none__\","
                             "\"park_counter\":\"counter\",\"ai_role\":\"read → rank\"}"));
    EXPECT_EQ(NextAction::decode(action.encode()), action);
}

// One stored text and the action it must read as; the name is printed when the case fails.
struct DecodeCase {
    const char* name;
    QString text;
    NextAction expected;
};

class NextActionDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(NextActionDecodeTest, readsLeniently)
{
    EXPECT_EQ(NextAction::decode(GetParam().text), GetParam().expected) << GetParam().name;
}

// Text that is not a JSON object gives the empty action, and so does a due date that is blank,
// unparsable or a number. Null counts as absent. A confidence of 72.9 is cut to 72, not rounded to
// 73. A date ending in Z comes back as a UTC instant, so it is compared with Instant::utc and not
// with a local one.
INSTANTIATE_TEST_SUITE_P(
    Table, NextActionDecodeTest,
    testing::Values(
        DecodeCase{"blank", QStringLiteral("   "), NextAction::empty()},
        DecodeCase{"array", QStringLiteral("[]"), NextAction::empty()},
        DecodeCase{"not json", QStringLiteral("not json"), NextAction::empty()},
        DecodeCase{"text value", QStringLiteral("\"x\""), NextAction::empty()},
        DecodeCase{"confidence truncated", QStringLiteral("{\"confidence\": 72.9}"), NextAction({.confidence = 72})},
        DecodeCase{"null texts and confidence", QStringLiteral("{\"owner\": null, \"confidence\": null}"),
                   NextAction::empty()},
        DecodeCase{"empty due date", QStringLiteral("{\"due_date\": \"\"}"), NextAction::empty()},
        DecodeCase{"unparsable due date", QStringLiteral("{\"due_date\": \"next week\"}"), NextAction::empty()},
        DecodeCase{"numeric due date", QStringLiteral("{\"due_date\": 5}"), NextAction::empty()},
        DecodeCase{"utc due date", QStringLiteral("{\"due_date\": \"2025-03-14T00:00:00.000Z\"}"),
                   NextAction({.dueDate = qm::Instant::utc(2025, 3, 14)})},
        DecodeCase{"unknown keys ignored", QStringLiteral("{\"owner\": \"Mai\", \"extra\": 1}"),
                   NextAction({.owner = QStringLiteral("Mai")})}));

TEST(NextActionJson, aTextKeyHoldingANumberReachesTheReader)
{
    // Leniency ends at a value of the wrong type in a text key or in confidence: these throw,
    // while a number under due_date merely reads as no date. Even "80" in quotes is refused as a
    // confidence.
    EXPECT_THROW(NextAction::decode(QStringLiteral("{\"owner\": 5}")), qm::TypeError);
    EXPECT_THROW(NextAction::decode(QStringLiteral("{\"confidence\": \"80\"}")), qm::TypeError);
}

TEST(NextActionValue, isEmptyIgnoresConfidenceAndBasis)
{
    EXPECT_TRUE(NextAction::empty().isEmpty());
    // Confidence and basis only qualify a plan, so by themselves they leave the action empty. Text
    // of nothing but spaces does not count as content either, but the marker "__none__" in
    // killedBy does.
    EXPECT_TRUE(NextAction({.confidence = 80, .basis = QStringLiteral("fact")}).isEmpty());
    EXPECT_TRUE(NextAction({.experiment = QStringLiteral("   ")}).isEmpty());
    EXPECT_FALSE(NextAction({.dueDate = qm::Instant::local(2025, 1, 1)}).isEmpty());
    EXPECT_FALSE(NextAction({.preMortem = QStringLiteral("x")}).isEmpty());
    EXPECT_FALSE(NextAction({.killedBy = QStringLiteral("__none__")}).isEmpty());
}

TEST(NextActionValue, copyWithReplacesOnlyItsFieldsAndClearsTheDueDate)
{
    const NextAction action = fullAction();
    // Fields not named in the call keep their old values, which the checks below compare one by
    // one.
    const NextAction changed = action.copyWith({.experiment = QStringLiteral("new"), .aiRole = QStringLiteral("a, b")});
    EXPECT_EQ(changed.experiment(), QStringLiteral("new"));
    EXPECT_EQ(changed.aiRole(), QStringLiteral("a, b"));
    EXPECT_EQ(changed.owner(), action.owner());
    EXPECT_EQ(changed.notes(), action.notes());
    EXPECT_EQ(changed.confidence(), action.confidence());
    EXPECT_EQ(changed.basis(), action.basis());
    EXPECT_EQ(changed.reason(), action.reason());
    EXPECT_EQ(changed.parkCounter(), action.parkCounter());
    EXPECT_EQ(changed.dueDate(), action.dueDate());

    // An absent due date in the call means "keep the old one", so removing it takes a flag of its
    // own. The flag wins even when a new date is passed along with it.
    const NextAction cleared =
        action.copyWith({.dueDate = qm::Instant::local(2030, 1, 1), .clearDueDate = true});
    EXPECT_EQ(cleared.dueDate(), std::nullopt);
    EXPECT_EQ(action.copyWith({}), action);
}

TEST(NextActionValue, equalityAndHashCoverEveryFieldIncludingConfidence)
{
    const NextAction a = fullAction();
    EXPECT_EQ(a, fullAction());
    EXPECT_EQ(qHash(a), qHash(fullAction()));
    // Works on a copy of the fields, changing one at a time; the copy is taken afresh before the
    // due date is altered, so each inequality has a single cause.
    NextAction::Fields other = a.fields();
    other.confidence = 71;
    EXPECT_NE(a, NextAction(other));
    other = a.fields();
    // The same calendar day, but in UTC instead of local time, must make a different action.
    other.dueDate = qm::Instant::utc(2025, 3, 14);
    EXPECT_NE(a, NextAction(other));
    // The first two are equal and collapse into one entry; the third differs by its UTC due date,
    // which leaves two.
    QSet<NextAction> set{a, fullAction(), NextAction(other)};
    EXPECT_EQ(set.size(), 2);
}

// Each text field lands under the key the field table names, and reads back.
TEST(NextActionJson, everyTextFieldTravelsUnderItsTableKey)
{
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        // Fields that are not plain text have a null member pointer here and must be skipped
        // before it is used below.
        if (!spec.text)
            continue;
        SCOPED_TRACE(spec.storeKey);
        NextAction::Fields fields;
        // Writes through the table's pointer to member, so a row pointing at the wrong field would
        // put the probe under another key.
        fields.*spec.text = QStringLiteral("probe");
        const NextAction action(fields);
        const qm::Json json = action.toJson();
        // Fatal on purpose: reading an absent key on the next line would make no sense.
        ASSERT_TRUE(json.contains(spec.storeKey));
        EXPECT_EQ(json.at(spec.storeKey), "probe");
        EXPECT_EQ(actionFieldText(spec.field, NextAction::fromJson(json).fields()), QStringLiteral("probe"));
        EXPECT_EQ(NextAction::fromJson(json), action);
        // Basis is the one text field that leaves the action empty when it stands alone.
        EXPECT_EQ(action.isEmpty(), spec.field == ActionField::basis);
    }
}

TEST(ActionFieldTable, holdsEveryFieldOnceInDeclaredOrder)
{
    const auto& specs = actionFieldSpecs();
    // Must stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(specs.size(), qsizetype(EnumNames<ActionField>::entries.size()));
    for (qsizetype i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(specs[i].field, EnumNames<ActionField>::entries[size_t(i)].value);
        // Compares addresses, so the lookup has to return the table's own row. A second row for
        // the same field would fail here as well.
        EXPECT_EQ(&actionFieldSpec(specs[i].field), &specs[i]);
        EXPECT_FALSE(specs[i].label.isEmpty());
    }
    EXPECT_EQ(actionFieldLabel(ActionField::parkCounter), QStringLiteral("the strongest reason it should not come back"));
    EXPECT_EQ(actionFieldLabel(ActionField::exampleIo), QStringLiteral("one example input → output"));
}

// The team server's key order is its own; every field with a team key takes
// one place in it, and no other field does.
TEST(ActionFieldTable, teamWireOrderHoldsEachTravellingFieldOnce)
{
    const QList<ActionField>& wire = teamWireFields();
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        SCOPED_TRACE(valueName(spec.field).toStdString());
        // Counting instead of searching catches a field listed twice as well as one left out.
        EXPECT_EQ(wire.count(spec.field), spec.teamKey ? 1 : 0);
    }
}

} // namespace next_action_test
