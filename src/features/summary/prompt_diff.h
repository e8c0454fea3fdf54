#pragma once
// What the player made of the ready-made prompt: which lines changed, which
// draft lines went, how many placeholders are left, and whether the edit lost
// the worked example.

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class PromptDiff {
public:
    PromptDiff() = default;
    PromptDiff(QStringList changedLines, QStringList replacedLines, int placeholdersLeft);

    // Lines of the edited prompt that are not lines of the draft.
    const QStringList& changedLines() const { return m_changedLines; }
    // Lines of the draft that are not lines of the edited prompt.
    const QStringList& replacedLines() const { return m_replacedLines; }
    // Bracketed placeholders still in the edited prompt.
    int placeholdersLeft() const { return m_placeholdersLeft; }

    // No changed and no replaced lines; placeholders do not count.
    bool isEmpty() const { return m_changedLines.isEmpty() && m_replacedLines.isEmpty(); }

    bool operator==(const PromptDiff&) const = default;

private:
    QStringList m_changedLines;
    QStringList m_replacedLines;
    int m_placeholdersLeft = 0;
};

// Lines compare trimmed and as sets, so moving, re-indenting, doubling a line
// or adding blank lines is no change.
PromptDiff promptDiff(const QString& draft, const QString& edited);

// The number of bracketed placeholders such as "[the data, and where it lives]".
int countPlaceholders(const QString& text);

// One English sentence on the edit.
QString promptDiffSummary(const PromptDiff& diff);

// A Thai nudge when the saved prompt no longer holds the example the player
// wrote in the next action, or none.
std::optional<QString> exampleIoNudge(const QString& savedPrompt, const QString& exampleIo);

} // namespace qm
