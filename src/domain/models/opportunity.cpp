/*
 * Holds the logic of the twelve-block opportunity canvas: JSON in and out, modified copies, the
 * block list for display and the measure of how much is filled in. A constant table links each
 * block's key and label to its field, and canvasFields, filledCount and withField all work by
 * looping over it. The JSON, copy, text and hash methods name the fields directly instead, so a
 * new block needs a table row and an entry in each of those. Changes are made on a copy of the
 * fields, which leaves the original canvas as it was.
 */
#include "domain/models/opportunity.h"

#include "domain/models/record_text.h"

#include <array>

namespace qm {

namespace {

// One table row. The views point at string literals, which live as long as the program, so the
// table owns no text.
struct Block {
    QStringView key;
    QStringView label;
    // A pointer to member names a field without an object; the loops apply it to whichever Fields
    // they read or write.
    QString Opportunity::Fields::*field;
};

using F = Opportunity::Fields;
// The canvas blocks in their fixed order; each key is the name of its field.
constexpr std::array<Block, 12> kBlocks{{
    {u"problem", u"PROBLEM", &F::problem},
    {u"user", u"USER", &F::user},
    {u"currentWorkflow", u"CURRENT WORKFLOW", &F::currentWorkflow},
    {u"aiOpportunity", u"AI OPPORTUNITY", &F::aiOpportunity},
    {u"solution", u"SOLUTION", &F::solution},
    {u"aiRole", u"AI ROLE", &F::aiRole},
    {u"humanRole", u"HUMAN ROLE", &F::humanRole},
    {u"data", u"DATA", &F::data},
    {u"mvp", u"7-DAY MVP", &F::mvp},
    {u"value", u"VALUE", &F::value},
    {u"successMetric", u"SUCCESS METRIC", &F::successMetric},
    {u"risk", u"RISK", &F::risk},
}};

} // namespace

// The JSON keys are snake_case while the table keys are field names: "current_workflow" here is
// "currentWorkflow" for withField.
Opportunity Opportunity::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Both ids and both times are required. A missing block becomes empty text, so a new canvas
    // may arrive with none of the twelve.
    return Opportunity({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .problem = j::optionalText(json, "problem"),
        .user = j::optionalText(json, "user"),
        .currentWorkflow = j::optionalText(json, "current_workflow"),
        .aiOpportunity = j::optionalText(json, "ai_opportunity"),
        .solution = j::optionalText(json, "solution"),
        .aiRole = j::optionalText(json, "ai_role"),
        .humanRole = j::optionalText(json, "human_role"),
        .data = j::optionalText(json, "data"),
        .mvp = j::optionalText(json, "mvp"),
        .value = j::optionalText(json, "value"),
        .successMetric = j::optionalText(json, "success_metric"),
        .risk = j::optionalText(json, "risk"),
        .decision = j::nullableEnum(json, "decision", fromWireName<Decision>),
        .createdAt = j::requiredTime(json, "created_at"),
        .updatedAt = j::requiredTime(json, "updated_at"),
    });
}

qm::Json Opportunity::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["problem"] = toJson(m_fields.problem);
    json["user"] = toJson(m_fields.user);
    json["current_workflow"] = toJson(m_fields.currentWorkflow);
    json["ai_opportunity"] = toJson(m_fields.aiOpportunity);
    json["solution"] = toJson(m_fields.solution);
    json["ai_role"] = toJson(m_fields.aiRole);
    json["human_role"] = toJson(m_fields.humanRole);
    json["data"] = toJson(m_fields.data);
    json["mvp"] = toJson(m_fields.mvp);
    json["value"] = toJson(m_fields.value);
    json["success_metric"] = toJson(m_fields.successMetric);
    json["risk"] = toJson(m_fields.risk);
    // A default-built Json is null, so an open decision is written as null rather than left out.
    // Both branches have to yield a Json.
    json["decision"] = m_fields.decision ? toJson(wireName(*m_fields.decision)) : qm::Json();
    json["created_at"] = toJson(m_fields.createdAt);
    json["updated_at"] = toJson(m_fields.updatedAt);
    return json;
}

Opportunity Opportunity::copyWith(const Changes& changes) const
{
    // Works on a copy; each line below passes the field's current value along with its change.
    Fields f = m_fields;
    f.id = changed(changes.id, f.id);
    f.sessionId = changed(changes.sessionId, f.sessionId);
    f.problem = changed(changes.problem, f.problem);
    f.user = changed(changes.user, f.user);
    f.currentWorkflow = changed(changes.currentWorkflow, f.currentWorkflow);
    f.aiOpportunity = changed(changes.aiOpportunity, f.aiOpportunity);
    f.solution = changed(changes.solution, f.solution);
    f.aiRole = changed(changes.aiRole, f.aiRole);
    f.humanRole = changed(changes.humanRole, f.humanRole);
    f.data = changed(changes.data, f.data);
    f.mvp = changed(changes.mvp, f.mvp);
    f.value = changed(changes.value, f.value);
    f.successMetric = changed(changes.successMetric, f.successMetric);
    f.risk = changed(changes.risk, f.risk);
    // The decision may itself be absent, so its change is applied to the whole optional through
    // applyTo instead of going through changed.
    f.decision = changes.decision.applyTo(f.decision);
    f.createdAt = changed(changes.createdAt, f.createdAt);
    f.updatedAt = changed(changes.updatedAt, f.updatedAt);
    return Opportunity(std::move(f));
}

QList<CanvasField> Opportunity::canvasFields() const
{
    QList<CanvasField> fields;
    fields.reserve(kBlocks.size());
    // Follows table order and includes empty blocks, so the list has twelve entries whatever is
    // filled in. Texts are passed on untrimmed.
    for (const Block& block : kBlocks)
        fields.append({block.key.toString(), block.label.toString(), m_fields.*block.field});
    return fields;
}

int Opportunity::filledCount() const
{
    int filled = 0;
    for (const Block& block : kBlocks) {
        // Trimmed first, so a block holding only spaces or line breaks counts as empty.
        if (!(m_fields.*block.field).trimmed().isEmpty())
            ++filled;
    }
    return filled;
}

// A share from 0.0 to 1.0: 3 filled blocks give 0.25. The divisor must equal the size of kBlocks,
// and being a double it prevents integer division, which would give 0 for anything short of a full
// canvas.
double Opportunity::completeness() const { return filledCount() / 12.0; }

// Returns a copy with one block replaced. The update time is carried over unchanged; a caller that
// wants a new one sets it through copyWith.
Opportunity Opportunity::withField(QStringView key, const QString& value) const
{
    for (const Block& block : kBlocks) {
        // Compares exactly and with case: "mvp" matches, "MVP" is a label and does not.
        if (block.key == key) {
            Fields f = m_fields;
            f.*block.field = value;
            return Opportunity(std::move(f));
        }
    }
    // An unknown key is no error; the result is an unchanged copy. Keys such as "id" or "decision"
    // end here too, since the table holds only the text blocks.
    return *this;
}

QString Opportunity::toText() const
{
    return RecordText(u"Opportunity")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"problem", m_fields.problem)
        .field(u"user", m_fields.user)
        .field(u"currentWorkflow", m_fields.currentWorkflow)
        .field(u"aiOpportunity", m_fields.aiOpportunity)
        .field(u"solution", m_fields.solution)
        .field(u"aiRole", m_fields.aiRole)
        .field(u"humanRole", m_fields.humanRole)
        .field(u"data", m_fields.data)
        .field(u"mvp", m_fields.mvp)
        .field(u"value", m_fields.value)
        .field(u"successMetric", m_fields.successMetric)
        .field(u"risk", m_fields.risk)
        .field(u"decision", m_fields.decision)
        .field(u"createdAt", m_fields.createdAt)
        .field(u"updatedAt", m_fields.updatedAt)
        .done();
}

std::size_t Opportunity::hash() const
{
    // Takes in the decision and both times as well as the texts, so saving the same texts with a
    // new update time normally changes the hash.
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.problem, m_fields.user,
                      m_fields.currentWorkflow, m_fields.aiOpportunity, m_fields.solution,
                      m_fields.aiRole, m_fields.humanRole, m_fields.data, m_fields.mvp, m_fields.value,
                      m_fields.successMetric, m_fields.risk, m_fields.decision, m_fields.createdAt,
                      m_fields.updatedAt);
}

} // namespace qm
