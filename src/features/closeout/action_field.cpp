#include "features/closeout/action_field.h"

#include "qm/errors.h"

namespace qm {

namespace {

using Fields = NextAction::Fields;
using Kind = ActionPageKind;

QList<ActionFieldSpec> buildSpecs()
{
    return {
        {ActionField::experiment, QStringLiteral("an experiment"), Kind::text, &Fields::experiment, "experiment",
         "title", "experiment"},
        {ActionField::owner, QStringLiteral("an owner"), Kind::text, &Fields::owner, "owner", "owner_name", "owner"},
        {ActionField::dueDate, QStringLiteral("a due date"), Kind::date, nullptr, "due_date", "due_date", "dueDate"},
        {ActionField::metric, QStringLiteral("a metric with a number"), Kind::text, &Fields::metric, "metric",
         "metric", "metric"},
        {ActionField::preMortem, QStringLiteral("the pre-mortem"), Kind::text, &Fields::preMortem, "pre_mortem",
         "pre_mortem", "preMortem"},
        {ActionField::exampleIo, QStringLiteral("one example input → output"), Kind::text, &Fields::exampleIo,
         "example_io", "example_io", "exampleIo"},
        {ActionField::confidence, QStringLiteral("a confidence %"), Kind::confidence, nullptr, "confidence",
         "confidence", "confidence"},
        {ActionField::basis, QStringLiteral("what the confidence rests on"), Kind::choice, &Fields::basis, "basis",
         "basis", "basis"},
        {ActionField::reason, QStringLiteral("one line of reason"), Kind::text, &Fields::reason, "reason", "reason",
         "reason"},
        {ActionField::killedBy, QStringLiteral("the assumption that killed it"), Kind::choice, &Fields::killedBy,
         "killed_by", nullptr, nullptr},
        {ActionField::notes, QStringLiteral("notes"), Kind::text, &Fields::notes, "notes", "notes", "notes"},
        {ActionField::parkCounter, QStringLiteral("the strongest reason it should not come back"), Kind::text,
         &Fields::parkCounter, "park_counter", "counter_argument", "counterArgument"},
        {ActionField::aiRole, QStringLiteral("what the AI does, as a verb chain"), Kind::text, &Fields::aiRole,
         "ai_role", "ai_role", "aiRole"},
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
