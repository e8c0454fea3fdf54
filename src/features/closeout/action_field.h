#pragma once
// The fields of a next action that a close-out page can ask for, and the one
// table that says, for each, what it holds, how it is named, where it travels
// and what every page, summary and export says about it. Solo, team and daily
// close-outs read their fields from here; adding a field is a row here, its
// enum values below and its member in NextAction::Fields.

#include "domain/models/deck_id.h"
#include "domain/models/enum_names.h"
#include "features/closeout/next_action.h"

#include <QList>
#include <QString>

#include <optional>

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

// The pages of the team close in declared order, which is also the order of
// the team summary's rows. A
// value's name is its page string, as the server stores the writer's page and
// each acknowledgement.
enum class TeamCloseField {
    experiment,
    owner,
    dueDate,
    metric,
    preMortem,
    aiRole,
    exampleIo,
    confidence,
    basis,
    reason,
    counterArgument,
    reopenOn,
    notes,
};

template <>
struct EnumNames<TeamCloseField> {
    static constexpr std::string_view typeName = "TeamCloseField";
    static constexpr std::array<EnumEntry<TeamCloseField>, 13> entries{{
        {TeamCloseField::experiment, "experiment"},
        {TeamCloseField::owner, "owner"},
        {TeamCloseField::dueDate, "dueDate"},
        {TeamCloseField::metric, "metric"},
        {TeamCloseField::preMortem, "preMortem"},
        {TeamCloseField::aiRole, "aiRole"},
        {TeamCloseField::exampleIo, "exampleIo"},
        {TeamCloseField::confidence, "confidence"},
        {TeamCloseField::basis, "basis"},
        {TeamCloseField::reason, "reason"},
        {TeamCloseField::counterArgument, "counterArgument"},
        {TeamCloseField::reopenOn, "reopenOn"},
        {TeamCloseField::notes, "notes"},
    }};
};

// What a text page of the solo action stepper asks and offers.
struct ActionTextCopy {
    QString label;
    QString hint;
    int lines = 1;
    std::optional<QString> example;
    QString key;
};

// What a text page of the team close asks and offers.
struct TeamTextCopy {
    // The question above the field; empty: none.
    QString question;
    QString hint;
    int lines = 1;
    std::optional<QString> example;
    // The field's view key.
    QString key;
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
    // The team close page that edits it; none when the team close never asks for it.
    std::optional<TeamCloseField> teamPage;

    // The solo stepper's text page; none for a field asked for with another control.
    std::optional<ActionTextCopy> page;
    // The PARK's text page, where it asks differently.
    std::optional<ActionTextCopy> parkPage;
    // The deck whose principle stands under the page; none: the calibration sentence.
    std::optional<DeckId> principleDeck;
    // The review row's label; empty: label.
    QString reviewLabel;
    // The solo summary's row label (the decision may rename it there).
    QString summaryLabel;
    // Its label in the NEXT ACTION list of the solo Markdown export; empty: not listed.
    QString markdownLabel;

    // The team close page's label, and the PARK's where it asks differently.
    QString teamLabel;
    QString teamParkLabel;
    // The principle note under the team page; empty: the implementation-intention note.
    QString teamPrinciple;
    // The team text page, and the PARK's where it asks differently.
    std::optional<TeamTextCopy> teamText;
    std::optional<TeamTextCopy> teamParkText;
    // The team summary's row label and view key; empty: no row.
    QString teamSummaryLabel;
    QString teamSummaryKey;
    // Its label in the team close block of the Markdown export (the decision may
    // rename it there).
    QString teamMarkdownLabel;
};

// Every field in declared order.
const QList<ActionFieldSpec>& actionFieldSpecs();
const ActionFieldSpec& actionFieldSpec(ActionField field);

// The fields that travel to the team server, in the order the server's close
// draft and experiment bodies list their keys.
const QList<ActionField>& teamWireFields();

// The spec of the field a team close page edits; none for the reopen page,
// which edits the draft's own date.
const ActionFieldSpec* teamPageSpec(TeamCloseField page);

// The pages a BUILD or TEST asks for, in order: the solo stepper's (notes
// last) and the team close's required ones.
const QList<ActionField>& buildOrTestActionFields();
const QList<TeamCloseField>& buildOrTestTeamPages();

// The order of the solo summary's rows.
const QList<ActionField>& soloSummaryOrder();
// The order of the team close block of the Markdown export.
const QList<TeamCloseField>& teamMarkdownOrder();

QString actionFieldLabel(ActionField field);

// The field's text in the record; empty for a field that holds no text.
QString actionFieldText(ActionField field, const NextAction::Fields& fields);

} // namespace qm
