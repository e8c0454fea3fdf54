#pragma once
// Characters as a user sees them (grapheme clusters: a letter with its
// marks, an emoji with its modifiers and joiners, a flag), as every text
// limit counts them.

#include <QString>

#include <vector>

namespace qm {

// The positions where one character as seen ends and the next begins,
// from 0 to the text's size; never inside a surrogate pair.
std::vector<qsizetype> graphemeBoundaries(const QString& text);

int graphemeCount(const QString& text);

// The text up to its limit-th character as seen, never half of one.
QString firstGraphemes(const QString& text, int limit);

} // namespace qm
