#pragma once
// The answers of a follow-up questionnaire. Each value is stored by its name,
// which is also the name the screens build their view keys from.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quill {

// Did the experiment work.
enum class Outcome { worked, didNotWork, unclear };
// Did the failure imagined in the pre-mortem happen.
enum class PreMortemVerdict { happened, partly, didNot };
// Did a tagged assumption, or the park counter-argument, hold.
enum class AssumptionVerdict { held, failed, unsure };
// What to do with a parked idea after its review.
enum class ParkChoice { reopen, keepParked, kill };

QString outcomeName(Outcome value);
QString preMortemVerdictName(PreMortemVerdict value);
QString assumptionVerdictName(AssumptionVerdict value);
QString parkChoiceName(ParkChoice value);

std::optional<Outcome> tryParseOutcome(const QString& name);
std::optional<PreMortemVerdict> tryParsePreMortemVerdict(const QString& name);
std::optional<AssumptionVerdict> tryParseAssumptionVerdict(const QString& name);
std::optional<ParkChoice> tryParseParkChoice(const QString& name);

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

} // namespace quill
