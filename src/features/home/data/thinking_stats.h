#pragma once
// The thinking-quality counters of the profile and the home dashboard,
// counted from everything stored.

#include <QString>

namespace qm {

struct ThinkingStats {
    int completedSessions = 0;
    int seeAnswers = 0;             // non-blank answers on see cards
    int seeConcrete = 0;            // of those, naming a concrete number
    int promptInsights = 0;         // non-blank saved prompts
    int promptsReady = 0;           // of those, without a placeholder left
    int calibrationCounted = 0;
    int calibrationHits = 0;
    int recallNotSkipped = 0;
    int recallSkipped = 0;
    int recallHeld = 0;             // held or sharper

    // "—" when b is 0, else 100 × a / b rounded (halves up) and "%".
    static QString percent(int a, int b);

    QString seeConcreteLabel() const { return percent(seeConcrete, seeAnswers); }
    // "3 / 4"
    QString promptsReadyLabel() const;
    QString calibrationLabel() const { return percent(calibrationHits, calibrationCounted); }
    QString retestsHeldLabel() const { return percent(recallHeld, recallNotSkipped); }

    friend bool operator==(const ThinkingStats&, const ThinkingStats&) = default;
};

// Whether a prompt still holds a placeholder such as "[your data]": a "[",
// one or more characters that are neither "]" nor a line break, then "]".
bool promptHasPlaceholder(const QString& text);

} // namespace qm
