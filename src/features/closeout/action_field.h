#pragma once
// The fields of a next action that a close-out page can ask for, and the one
// table that says, for each, what it holds, how it is named and where it
// travels. Solo, team and daily close-outs read their fields from here.

#include "domain/models/enum_names.h"
#include "features/closeout/next_action.h"

#include <QList>
#include <QString>

namespace qm {

// Declared order, which is the key order of the stored record; the page order
// of a decision comes from actionFieldsFor.
enum class ActionField {
    experiment,
    owner,
    dueDate,
    metric,
    notes,
    preMortem,
    exampleIo,
    confidence,
    basis,
    reason,
    killedBy,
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
        {ActionField::notes, "notes"},
        {ActionField::preMortem, "preMortem"},
        {ActionField::exampleIo, "exampleIo"},
        {ActionField::confidence, "confidence"},
        {ActionField::basis, "basis"},
        {ActionField::reason, "reason"},
        {ActionField::killedBy, "killedBy"},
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
    // Whether the stored record carries the key while the text is empty; keys
    // added later are left out then, so older records read the same.
    bool storedWhenEmpty = false;
    // Its key in the team close draft and the saved experiment on the server;
    // null when it never travels.
    const char* teamKey = nullptr;
    // Whether a saved experiment carries the text even when blank.
    bool sentWhenBlank = false;
    // The team close page that edits it (a TeamCloseField name); null when the
    // team close never asks for it.
    const char* teamPage = nullptr;
};

// Every field in declared order.
const QList<ActionFieldSpec>& actionFieldSpecs();
const ActionFieldSpec& actionFieldSpec(ActionField field);

// The fields that travel to the team server, in the order the server's close
// draft and experiment bodies list their keys.
const QList<ActionField>& teamWireFields();

QString actionFieldLabel(ActionField field);

// The field's text in the record; empty for a field that holds no text.
QString actionFieldText(ActionField field, const NextAction::Fields& fields);

} // namespace qm
