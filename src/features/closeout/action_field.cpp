#include "features/closeout/action_field.h"

#include "qm/errors.h"

namespace qm {

namespace {

using Fields = NextAction::Fields;
using Kind = ActionPageKind;

QList<ActionFieldSpec> buildSpecs()
{
    return {
        {.field = ActionField::experiment, .label = QStringLiteral("an experiment"), .kind = Kind::text,
         .text = &Fields::experiment, .storeKey = "experiment", .storedWhenEmpty = true, .teamKey = "title",
         .sentWhenBlank = true, .teamPage = "experiment"},
        {.field = ActionField::owner, .label = QStringLiteral("an owner"), .kind = Kind::text, .text = &Fields::owner,
         .storeKey = "owner", .storedWhenEmpty = true, .teamKey = "owner_name", .sentWhenBlank = true,
         .teamPage = "owner"},
        {.field = ActionField::dueDate, .label = QStringLiteral("a due date"), .kind = Kind::date,
         .storeKey = "due_date", .storedWhenEmpty = true, .teamKey = "due_date", .teamPage = "dueDate"},
        {.field = ActionField::metric, .label = QStringLiteral("a metric with a number"), .kind = Kind::text,
         .text = &Fields::metric, .storeKey = "metric", .storedWhenEmpty = true, .teamKey = "metric",
         .sentWhenBlank = true, .teamPage = "metric"},
        {.field = ActionField::notes, .label = QStringLiteral("notes"), .kind = Kind::text, .text = &Fields::notes,
         .storeKey = "notes", .storedWhenEmpty = true, .teamKey = "notes", .sentWhenBlank = true,
         .teamPage = "notes"},
        {.field = ActionField::preMortem, .label = QStringLiteral("the pre-mortem"), .kind = Kind::text,
         .text = &Fields::preMortem, .storeKey = "pre_mortem", .storedWhenEmpty = true, .teamKey = "pre_mortem",
         .teamPage = "preMortem"},
        {.field = ActionField::exampleIo, .label = QStringLiteral("one example input → output"), .kind = Kind::text,
         .text = &Fields::exampleIo, .storeKey = "example_io", .storedWhenEmpty = true, .teamKey = "example_io",
         .teamPage = "exampleIo"},
        {.field = ActionField::confidence, .label = QStringLiteral("a confidence %"), .kind = Kind::confidence,
         .storeKey = "confidence", .storedWhenEmpty = true, .teamKey = "confidence", .teamPage = "confidence"},
        {.field = ActionField::basis, .label = QStringLiteral("what the confidence rests on"), .kind = Kind::choice,
         .text = &Fields::basis, .storeKey = "basis", .storedWhenEmpty = true, .teamKey = "basis",
         .teamPage = "basis"},
        {.field = ActionField::reason, .label = QStringLiteral("one line of reason"), .kind = Kind::text,
         .text = &Fields::reason, .storeKey = "reason", .storedWhenEmpty = true, .teamKey = "reason",
         .teamPage = "reason"},
        {.field = ActionField::killedBy, .label = QStringLiteral("the assumption that killed it"), .kind = Kind::choice,
         .text = &Fields::killedBy, .storeKey = "killed_by"},
        {.field = ActionField::parkCounter, .label = QStringLiteral("the strongest reason it should not come back"),
         .kind = Kind::text, .text = &Fields::parkCounter, .storeKey = "park_counter", .teamKey = "counter_argument",
         .teamPage = "counterArgument"},
        {.field = ActionField::aiRole, .label = QStringLiteral("what the AI does, as a verb chain"), .kind = Kind::text,
         .text = &Fields::aiRole, .storeKey = "ai_role", .teamKey = "ai_role", .teamPage = "aiRole"},
    };
}

} // namespace

const QList<ActionFieldSpec>& actionFieldSpecs()
{
    static const QList<ActionFieldSpec> specs = buildSpecs();
    return specs;
}

const ActionFieldSpec& actionFieldSpec(ActionField field)
{
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.field == field)
            return spec;
    }
    throw ArgumentError(QStringLiteral("no entry for the next-action field ") + valueName(field));
}

const QList<ActionField>& teamWireFields()
{
    using F = ActionField;
    static const QList<ActionField> fields = {F::experiment, F::owner,      F::dueDate, F::metric,
                                              F::notes,      F::reason,     F::preMortem, F::confidence,
                                              F::basis,      F::aiRole,     F::exampleIo, F::parkCounter};
    return fields;
}

QString actionFieldLabel(ActionField field)
{
    return actionFieldSpec(field).label;
}

QString actionFieldText(ActionField field, const NextAction::Fields& fields)
{
    const ActionFieldSpec& spec = actionFieldSpec(field);
    return spec.text ? fields.*spec.text : QString();
}

} // namespace qm
