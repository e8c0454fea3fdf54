#pragma once
// The fields of a next action that a close-out page can ask for.

#include "domain/models/enum_names.h"

#include <QList>
#include <QString>

namespace qm {

// Declared order; the page order of a decision comes from actionFieldsFor.
enum class ActionField {
    experiment,
    owner,
    dueDate,
    metric,
    preMortem,
    exampleIo,
    confidence,
    basis,
    reason,
    killedBy,
    notes,
    parkCounter,
    aiRole,
};

template <>
struct EnumNames<ActionField> {
    static constexpr std::string_view typeName = "ActionField";
    static constexpr std::array<EnumEntry<ActionField>, 13> entries{{
        {ActionField::experiment, "experiment"},
        {ActionField::owner, "owner"},
        {ActionField::dueDate, "dueDate"},
        {ActionField::metric, "metric"},
        {ActionField::preMortem, "preMortem"},
        {ActionField::exampleIo, "exampleIo"},
        {ActionField::confidence, "confidence"},
        {ActionField::basis, "basis"},
        {ActionField::reason, "reason"},
        {ActionField::killedBy, "killedBy"},
        {ActionField::notes, "notes"},
        {ActionField::parkCounter, "parkCounter"},
        {ActionField::aiRole, "aiRole"},
    }};
};

// How the missing-fields sentence names the field, such as "a metric with a number".
QString actionFieldLabel(ActionField field);

} // namespace qm
