/*
 * Holds a next action as a value that is copied with changes, compared, hashed and turned into
 * JSON and back. The table from actionFieldSpecs drives most of this: a spec's text member points
 * at the matching string in Fields, and is null for a field that is not text. The due date and the
 * confidence are therefore handled by hand beside the loops.
 */
#include "features/closeout/next_action.h"

#include "features/closeout/action_field.h"

#include "qm/lenient_json.h"


namespace qm {

NextAction::NextAction(Fields fields)
    : m_fields(std::move(fields))
{
}

const NextAction& NextAction::empty()
{
    static const NextAction action;
    return action;
}

bool NextAction::isEmpty() const
{
    if (m_fields.dueDate)
        return false;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.text && spec.field != ActionField::basis && !(m_fields.*spec.text).trimmed().isEmpty())
            return false;
    }
    return true;
}

// An entry that is set replaces the field even when its text is empty, so "" clears a text while
// an unset entry keeps it.
NextAction NextAction::copyWith(const Changes& changes) const
{
    Fields next = m_fields;
    if (changes.experiment)
        next.experiment = *changes.experiment;
    if (changes.owner)
        next.owner = *changes.owner;
    if (changes.dueDate)
        next.dueDate = changes.dueDate;
    // Must follow the dueDate step, so that clearing wins when both are given.
    if (changes.clearDueDate)
        next.dueDate.reset();
    if (changes.metric)
        next.metric = *changes.metric;
    if (changes.preMortem)
        next.preMortem = *changes.preMortem;
    if (changes.exampleIo)
        next.exampleIo = *changes.exampleIo;
    if (changes.killedBy)
        next.killedBy = *changes.killedBy;
    if (changes.aiRole)
        next.aiRole = *changes.aiRole;
    return NextAction(std::move(next));
}

qm::Json NextAction::toJson() const
{
    qm::Json json = qm::Json::object();
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        switch (spec.kind) {
        case ActionPageKind::date:
            // The key is written even without a date, as "", which fromJson reads back as none.
            json[spec.storeKey] = qm::json::toJson(m_fields.dueDate ? m_fields.dueDate->toIso8601() : QString());
            break;
        case ActionPageKind::confidence:
            json[spec.storeKey] = m_fields.confidence ? qm::Json(*m_fields.confidence) : qm::Json(nullptr);
            break;
        case ActionPageKind::text:
        case ActionPageKind::choice:
            // An empty text may be left out because fromJson reads a missing key as empty. The
            // test does not trim, so a text of spaces is still stored.
            if (spec.storedWhenEmpty || !(m_fields.*spec.text).isEmpty())
                json[spec.storeKey] = qm::json::toJson(m_fields.*spec.text);
            break;
        }
    }
    return json;
}

NextAction NextAction::fromJson(const qm::Json& json)
{
    Fields fields;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.text)
            fields.*spec.text = qm::json::optionalText(json, spec.storeKey);
    }
    fields.dueDate = qm::json::lenientTime(json, actionFieldSpec(ActionField::dueDate).storeKey);
    fields.confidence = qm::json::nullableInt(json, actionFieldSpec(ActionField::confidence).storeKey);
    return NextAction(std::move(fields));
}

QString NextAction::encode() const
{
    return qm::toJsonText(toJson());
}

NextAction NextAction::decode(const QString& text)
{
    const std::optional<qm::Json> json = qm::tryParseObject(text);
    return json ? fromJson(*json) : empty();
}

bool operator==(const NextAction& a, const NextAction& b)
{
    return a.m_fields == b.m_fields;
}

// Mixes in only fields that operator== compares, so equal actions get equal hashes.
std::size_t NextAction::hash() const
{
    std::size_t seed = hashValues(m_fields.dueDate, m_fields.confidence);
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.text)
            seed = hashCombine(seed, hashOf(m_fields.*spec.text));
    }
    return seed;
}

} // namespace qm
