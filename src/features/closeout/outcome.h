#pragma once
// The answers of a follow-up questionnaire. Each value is stored by its name
// (wireName equals valueName), which the screens also build view keys from.

#include "domain/models/enum_names.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qm {

// Did the experiment work.
enum class Outcome { worked, didNotWork, unclear };
// Did the failure imagined in the pre-mortem happen.
enum class PreMortemVerdict { happened, partly, didNot };
// Did a tagged assumption, or the park counter-argument, hold.
enum class AssumptionVerdict { held, failed, unsure };
// What to do with a parked idea after its review.
enum class ParkChoice { reopen, keepParked, kill };

template <>
struct EnumNames<Outcome> {
    static constexpr std::string_view typeName = "Outcome";
    static constexpr std::array<EnumEntry<Outcome>, 3> entries{{
        {Outcome::worked, "worked"},
        {Outcome::didNotWork, "didNotWork"},
        {Outcome::unclear, "unclear"},
    }};
};

template <>
struct EnumNames<PreMortemVerdict> {
    static constexpr std::string_view typeName = "PreMortemVerdict";
    static constexpr std::array<EnumEntry<PreMortemVerdict>, 3> entries{{
        {PreMortemVerdict::happened, "happened"},
        {PreMortemVerdict::partly, "partly"},
        {PreMortemVerdict::didNot, "didNot"},
    }};
};

template <>
struct EnumNames<AssumptionVerdict> {
    static constexpr std::string_view typeName = "AssumptionVerdict";
    static constexpr std::array<EnumEntry<AssumptionVerdict>, 3> entries{{
        {AssumptionVerdict::held, "held"},
        {AssumptionVerdict::failed, "failed"},
        {AssumptionVerdict::unsure, "unsure"},
    }};
};

template <>
struct EnumNames<ParkChoice> {
    static constexpr std::string_view typeName = "ParkChoice";
    static constexpr std::array<EnumEntry<ParkChoice>, 3> entries{{
        {ParkChoice::reopen, "reopen"},
        {ParkChoice::keepParked, "keepParked"},
        {ParkChoice::kill, "kill"},
    }};
};

// Verdicts on tagged assumptions, keyed by the assumption's answer id, in the
// order the player answered. Setting a verdict again keeps its first position.
class AssumptionVerdicts {
public:
    using Entry = std::pair<QString, AssumptionVerdict>;

    AssumptionVerdicts() = default;
    AssumptionVerdicts(std::initializer_list<Entry> entries);

    void set(const QString& answerId, AssumptionVerdict verdict);
    std::optional<AssumptionVerdict> value(const QString& answerId) const;
    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // How many verdicts are the given one.
    int count(AssumptionVerdict verdict) const;

    bool operator==(const AssumptionVerdicts&) const = default;

private:
    QList<Entry> m_entries;
};

} // namespace qm
