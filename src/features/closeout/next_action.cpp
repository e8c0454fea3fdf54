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

NextAction NextAction::copyWith(const Changes& changes) const
{
    Fields next = m_fields;
    if (changes.experiment)
        next.experiment = *changes.experiment;
    if (changes.owner)
        next.owner = *changes.owner;
    if (changes.dueDate)
        next.dueDate = changes.dueDate;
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
    json["experiment"] = qm::json::toJson(m_fields.experiment);
    json["owner"] = qm::json::toJson(m_fields.owner);
    json["due_date"] = m_fields.dueDate ? qm::json::toJson(m_fields.dueDate->toIso8601()) : qm::json::toJson(QString());
    json["metric"] = qm::json::toJson(m_fields.metric);
    json["notes"] = qm::json::toJson(m_fields.notes);
    json["pre_mortem"] = qm::json::toJson(m_fields.preMortem);
    json["example_io"] = qm::json::toJson(m_fields.exampleIo);
    json["confidence"] = m_fields.confidence ? qm::Json(*m_fields.confidence) : qm::Json(nullptr);
    json["basis"] = qm::json::toJson(m_fields.basis);
    json["reason"] = qm::json::toJson(m_fields.reason);
    if (!m_fields.killedBy.isEmpty())
        json["killed_by"] = qm::json::toJson(m_fields.killedBy);
    if (!m_fields.parkCounter.isEmpty())
        json["park_counter"] = qm::json::toJson(m_fields.parkCounter);
    if (!m_fields.aiRole.isEmpty())
        json["ai_role"] = qm::json::toJson(m_fields.aiRole);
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
