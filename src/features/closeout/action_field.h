#pragma once
// The fields of a next action that a close-out page can ask for, and the one
// table that says, for each, what it holds, how it is named and where it
// travels. Solo, team and daily close-outs read their fields from here.

#include "domain/models/enum_names.h"
#include "features/closeout/next_action.h"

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

// The control a page asks for the field with.
enum class ActionPageKind {
    text,
    date,
    confidence,
    choice,
};

struct ActionFieldSpec {
    ActionField field;
    // How the missing-fields sentence names the field, such as "a metric with a number".
    QString label;
    ActionPageKind kind;
    // The text the field holds; null for the due date and the confidence.
    QString NextAction::Fields::*text = nullptr;
    // Its key in the stored record.
    const char* storeKey;
    // Its key in the team close draft on the server; null when it never travels.
    const char* teamKey;
    // The team close page that edits it (a TeamCloseField name); null when the
    // team close never asks for it.
    const char* teamPage;
};

// Every field in declared order.
const QList<ActionFieldSpec>& actionFieldSpecs();
const ActionFieldSpec& actionFieldSpec(ActionField field);

QString actionFieldLabel(ActionField field);

// The field's text in the record; empty for a field that holds no text.
QString actionFieldText(ActionField field, const NextAction::Fields& fields);

} // namespace qm
