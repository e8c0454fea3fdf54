/*
 * Maps the questionnaire's enums to their stored names and back, and keeps verdicts in a small
 * ordered list. Parsing has no table of its own: it compares the text with what the name functions
 * return, so the two directions cannot drift apart in spelling. A new enumerator must be added
 * both to its name switch and to the array in its parse function.
 */
#include "features/solo/summary/outcome.h"

#include <array>

namespace quill {

namespace {

// Tries each listed value and returns the first whose name equals the text. The comparison is
// exact: "worked" gives Outcome::worked, while "Worked" or " worked" gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> parseByName(const QString& name, const std::array<Enum, N>& values, QString (*nameOf)(Enum))
{
    for (Enum value : values) {
        if (nameOf(value) == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

QString outcomeName(Outcome value)
{
    switch (value) {
    case Outcome::worked: return QStringLiteral("worked");
    case Outcome::didNotWork: return QStringLiteral("didNotWork");
    case Outcome::unclear: return QStringLiteral("unclear");
    }
    // A value outside the enumerators gets a null string instead of a name.
    return {};
}

QString preMortemVerdictName(PreMortemVerdict value)
{
    switch (value) {
    case PreMortemVerdict::happened: return QStringLiteral("happened");
    case PreMortemVerdict::partly: return QStringLiteral("partly");
    case PreMortemVerdict::didNot: return QStringLiteral("didNot");
    }
    return {};
}

QString assumptionVerdictName(AssumptionVerdict value)
{
    switch (value) {
    case AssumptionVerdict::held: return QStringLiteral("held");
    case AssumptionVerdict::failed: return QStringLiteral("failed");
    case AssumptionVerdict::unsure: return QStringLiteral("unsure");
    }
    return {};
}

QString parkChoiceName(ParkChoice value)
{
    switch (value) {
    case ParkChoice::reopen: return QStringLiteral("reopen");
    case ParkChoice::keepParked: return QStringLiteral("keepParked");
    case ParkChoice::kill: return QStringLiteral("kill");
    }
    return {};
}

std::optional<Outcome> tryParseOutcome(const QString& name)
{
    // A value left out of this array could still be written by name but would read back as
    // nullopt.
    return parseByName(name, std::array{Outcome::worked, Outcome::didNotWork, Outcome::unclear}, &outcomeName);
}

std::optional<PreMortemVerdict> tryParsePreMortemVerdict(const QString& name)
{
    return parseByName(name,
                       std::array{PreMortemVerdict::happened, PreMortemVerdict::partly, PreMortemVerdict::didNot},
                       &preMortemVerdictName);
}

std::optional<AssumptionVerdict> tryParseAssumptionVerdict(const QString& name)
{
    return parseByName(name,
                       std::array{AssumptionVerdict::held, AssumptionVerdict::failed, AssumptionVerdict::unsure},
                       &assumptionVerdictName);
}

std::optional<ParkChoice> tryParseParkChoice(const QString& name)
{
    return parseByName(name, std::array{ParkChoice::reopen, ParkChoice::keepParked, ParkChoice::kill},
                       &parkChoiceName);
}

// Goes through set(), so an id repeated in the list yields one entry with the last verdict.
AssumptionVerdicts::AssumptionVerdicts(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

// Keeps each id unique. Setting a to held, b to failed and then a to unsure leaves a unsure, b
// failed, in that order. Since the order is part of the list, two objects with the same verdicts
// in another order compare unequal.
void AssumptionVerdicts::set(const QString& answerId, AssumptionVerdict verdict)
{
    for (Entry& entry : m_entries) {
        if (entry.first == answerId) {
            entry.second = verdict;
            return;
        }
    }
    m_entries.append({answerId, verdict});
}

// A linear search; nullopt means the id has no verdict, which differs from the verdict unsure.
std::optional<AssumptionVerdict> AssumptionVerdicts::value(const QString& answerId) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first == answerId)
            return entry.second;
    }
    return std::nullopt;
}

// Counts ids, not calls to set(): a verdict that was replaced no longer counts.
int AssumptionVerdicts::count(AssumptionVerdict verdict) const
{
    int n = 0;
    for (const Entry& entry : m_entries) {
        if (entry.second == verdict)
            ++n;
    }
    return n;
}

} // namespace quill
