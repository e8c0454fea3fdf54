#pragma once
// A team experiment as the server keeps it: the plan a team closed its
// session with, attached to the session's opportunity, and what came of it.

#include "domain/models/decision.h"
#include "domain/models/enum_names.h"

#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <array>
#include <optional>

namespace qm {

// What came of an experiment.
enum class TeamOutcome { worked, didnt, unclear };

template <>
struct EnumNames<TeamOutcome> {
    static constexpr std::string_view typeName = "TeamOutcome";
    static constexpr std::array<EnumEntry<TeamOutcome>, 3> entries{{
        {TeamOutcome::worked, "worked"},
        {TeamOutcome::didnt, "didnt"},
        {TeamOutcome::unclear, "unclear"},
    }};
};

// Whether the argument against reopening a parked idea still holds.
enum class CounterVerdict { held, failed, unsure };

template <>
struct EnumNames<CounterVerdict> {
    static constexpr std::string_view typeName = "CounterVerdict";
    static constexpr std::array<EnumEntry<CounterVerdict>, 3> entries{{
        {CounterVerdict::held, "held"},
        {CounterVerdict::failed, "failed"},
        {CounterVerdict::unsure, "unsure"},
    }};
};

struct TeamOutcomeX {
    static QString wireKey(TeamOutcome outcome) { return wireName(outcome); }
    // "ได้ผล", "ไม่ได้ผล", "ยังไม่ชัด"
    static QString label(TeamOutcome outcome);
    // The outcome whose wire key is the value; none for anything else, text or not.
    static std::optional<TeamOutcome> tryParse(const qm::Json& value);
};

struct CounterVerdictX {
    static QString wireKey(CounterVerdict verdict) { return wireName(verdict); }
    // "ยังจริงอยู่", "ไม่จริงแล้ว", "ยังไม่แน่ใจ"
    static QString label(CounterVerdict verdict);
    static std::optional<CounterVerdict> tryParse(const qm::Json& value);
};

// The calendar day of the instant in its own view (UTC or local): "2026-03-05".
QString isoDay(const qm::Instant& instant);

class TeamExperiment {
public:
    struct Fields {
        QString id;
        QString title;
        QString ownerName;
        std::optional<qm::Instant> dueDate;
        QString metric;
        std::optional<Decision> decision;
        QString reason;
        std::optional<qm::Instant> reopenOn;
        std::optional<TeamOutcome> outcome;
        QString outcomeNote;
        QString sessionName;
        QString problem;
        QString preMortem;
        std::optional<int> confidence;
        QString basis;
        QString counterArgument;
        std::optional<CounterVerdict> counterVerdict;
        std::optional<qm::Instant> outcomeAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TeamExperiment() = default;
    explicit TeamExperiment(Fields fields) : m_fields(std::move(fields)) {}

    // Texts are text, or missing or null (""); another kind throws
    // qm::TypeError naming the field, and so does a "confidence" that is not
    // a number. Dates, the decision, the outcome and the verdict are lenient:
    // what does not read is absent.
    static TeamExperiment fromJson(const qm::Json& json);

    const QString& id() const { return m_fields.id; }
    const QString& title() const { return m_fields.title; }
    const QString& ownerName() const { return m_fields.ownerName; }
    const std::optional<qm::Instant>& dueDate() const { return m_fields.dueDate; }
    const QString& metric() const { return m_fields.metric; }
    const std::optional<Decision>& decision() const { return m_fields.decision; }
    const QString& reason() const { return m_fields.reason; }
    const std::optional<qm::Instant>& reopenOn() const { return m_fields.reopenOn; }
    const std::optional<TeamOutcome>& outcome() const { return m_fields.outcome; }
    const QString& outcomeNote() const { return m_fields.outcomeNote; }
    const QString& sessionName() const { return m_fields.sessionName; }
    const QString& problem() const { return m_fields.problem; }
    const QString& preMortem() const { return m_fields.preMortem; }
    std::optional<int> confidence() const { return m_fields.confidence; }
    const QString& basis() const { return m_fields.basis; }
    const QString& counterArgument() const { return m_fields.counterArgument; }
    const std::optional<CounterVerdict>& counterVerdict() const { return m_fields.counterVerdict; }
    const std::optional<qm::Instant>& outcomeAt() const { return m_fields.outcomeAt; }
    const Fields& fields() const { return m_fields; }

    // The reopen day of a PARK, else the due date.
    std::optional<qm::Instant> checkInDate() const;
    // "PARK: " and the reason for a PARK without a title, else the title.
    QString headline() const;

    friend bool operator==(const TeamExperiment&, const TeamExperiment&) = default;

private:
    Fields m_fields;
};

} // namespace qm
