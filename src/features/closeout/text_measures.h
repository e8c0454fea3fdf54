#pragma once
// Length and shape measures shared by every close-out threshold.
//
// Thresholds never count raw length: spaces, punctuation, arrows and emoji
// would let "a, b, c!!" pass as a sentence. They count letters, marks and
// digits only, so Thai vowel signs and tone marks count, being marks.

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The number of code points whose general category is a letter, a mark or a number.
int visibleLength(const QString& text);

// True when the text names a number or a threshold (digits, %, comparison
// signs, or an English or Thai threshold word).
bool isMeasurable(const QString& text);

// One example written as input, an arrow and output.
struct ExampleIo {
    QString input;
    QString output;

    bool operator==(const ExampleIo&) const = default;
};

// The input and output of an example written with an arrow ("→", "->" or
// "=>"), labels such as "input:" removed; none unless both sides are non-empty.
// With several arrows everything after the first is the output.
std::optional<ExampleIo> splitExampleIo(const QString& text);

// The pieces of a text split at every arrow ("→", "->", "=>"), untrimmed.
QStringList splitAtArrows(const QString& text);

// The non-empty steps of a verb chain ("read → rank → alert", "read and rank").
// The separators are case-sensitive: "Then" and "AND" do not split.
QStringList verbChainSteps(const QString& text);

} // namespace qm
