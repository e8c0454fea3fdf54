/*
 * Reads a server reply into a TeamExperiment and derives its check-in date and headline. fromJson
 * checks the kinds of the texts before it builds anything, so a wrong one throws and no
 * half-filled object comes out. Enum values pass through fromWireValue, where an unknown name
 * becomes none instead of an error. isoDay also gives the team close its days for JSON and
 * Markdown.
 */
#include "features/multiplayer/model/team_experiment.h"

#include "features/closeout/action_field.h"

#include "qm/lenient_json.h"

namespace qm {

namespace {

namespace j = qm::json;

template <typename E>
std::optional<E> fromWireValue(const qm::Json& value)
{
    // The kind is tested first, so a number or an object gives none and does not reach textOf.
    if (!value.is_string())
        return std::nullopt;
    return fromWireName<E>(qm::textOf(value));
}

std::optional<int> confidenceOf(const qm::Json& object)
{
    const qm::Json* value = j::presentValue(object, "confidence");
    // Absence is settled here so that no confidence stays distinct from a confidence of 0.
    if (!value)
        return std::nullopt;
    // Stricter than the draft's reading in the team close, which drops a confidence of the wrong
    // kind; here it throws.
    if (!value->is_number())
        j::wrongType("confidence", "a number", *value);
    return j::optionalInt(object, "confidence", 0);
}

QString idOf(const qm::Json& object)
{
    const qm::Json* value = j::presentValue(object, "id");
    // The id is taken in its text form, so it need not be a string as the title must; a missing
    // one gives an empty text.
    return value ? j::textForm(*value) : QString();
}

} // namespace

QString TeamOutcomeX::label(TeamOutcome outcome)
{
    switch (outcome) {
    case TeamOutcome::worked:
        return QStringLiteral("ได้ผล");
    case TeamOutcome::didnt:
        return QStringLiteral("ไม่ได้ผล");
    case TeamOutcome::unclear:
        return QStringLiteral("ยังไม่ชัด");
    }
    return {};
}

std::optional<TeamOutcome> TeamOutcomeX::tryParse(const qm::Json& value)
{
    return fromWireValue<TeamOutcome>(value);
}

QString CounterVerdictX::label(CounterVerdict verdict)
{
    switch (verdict) {
    case CounterVerdict::held:
        return QStringLiteral("ยังจริงอยู่");
    case CounterVerdict::failed:
        return QStringLiteral("ไม่จริงแล้ว");
    case CounterVerdict::unsure:
        return QStringLiteral("ยังไม่แน่ใจ");
    }
    return {};
}

std::optional<CounterVerdict> CounterVerdictX::tryParse(const qm::Json& value)
{
    return fromWireValue<CounterVerdict>(value);
}

QString isoDay(const qm::Instant& instant)
{
    const qm::Instant::Fields day = instant.fields();
    // Zero padding turns month 3 into "03", so days with four-digit years sort by date when
    // compared as text.
    return QStringLiteral("%1-%2-%3")
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

TeamExperiment TeamExperiment::fromJson(const qm::Json& json)
{
    j::requireObject(json);
    // Every text of the plan, and the ids the server keeps for its own rules,
    // is checked, also those not read here, so that a reply that sends one
    // wrongly is not half trusted.
    for (const char* key : {"owner_id", "session_id"})
        j::nullableText(json, key);
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.text && spec.teamKey)
            j::nullableText(json, spec.teamKey);
    }
    // Each pointer is null when its key is missing or null, so it is tested before it is
    // dereferenced below.
    const qm::Json* decision = j::presentValue(json, "decision");
    const qm::Json* outcome = j::presentValue(json, "outcome");
    const qm::Json* verdict = j::presentValue(json, "counter_verdict");
    return TeamExperiment({
        .id = idOf(json),
        .title = j::optionalText(json, "title"),
        .ownerName = j::optionalText(json, "owner_name"),
        .dueDate = j::lenientTime(json, "due_date"),
        .metric = j::optionalText(json, "metric"),
        .decision = decision ? fromWireValue<Decision>(*decision) : std::nullopt,
        .reason = j::optionalText(json, "reason"),
        .reopenOn = j::lenientTime(json, "reopen_on"),
        .outcome = outcome ? TeamOutcomeX::tryParse(*outcome) : std::nullopt,
        .outcomeNote = j::optionalText(json, "outcome_note"),
        .sessionName = j::optionalText(json, "session_name"),
        .problem = j::optionalText(json, "problem"),
        .preMortem = j::optionalText(json, "pre_mortem"),
        .confidence = confidenceOf(json),
        .basis = j::optionalText(json, "basis"),
        .counterArgument = j::optionalText(json, "counter_argument"),
        .counterVerdict = verdict ? CounterVerdictX::tryParse(*verdict) : std::nullopt,
        .outcomeAt = j::lenientTime(json, "outcome_at"),
    });
}

std::optional<qm::Instant> TeamExperiment::checkInDate() const
{
    // A PARK without a reopen day gives none and does not fall back to the due date. A decision
    // that did not read counts as not PARK.
    return m_fields.decision == Decision::park ? m_fields.reopenOn : m_fields.dueDate;
}

QString TeamExperiment::headline() const
{
    // A title of only spaces counts as missing, but for PARK alone; otherwise the title is
    // returned as it stands, even blank.
    if (m_fields.decision == Decision::park && m_fields.title.trimmed().isEmpty())
        return QStringLiteral("PARK: ") + m_fields.reason;
    return m_fields.title;
}

} // namespace qm
