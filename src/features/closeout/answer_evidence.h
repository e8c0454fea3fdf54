#pragma once
// Whether an answer carries the evidence its deck asks for: a number or a
// frequency on see, what a system does (not a tool's name) on think, a step
// that disappears on imagine, who checks the result on build, what would show
// the idea wrong on prove; a vague quantifier is caught on every deck.
//
// All pure functions over texts. The regular expressions are compiled once
// for the life of the program: these run on every sent answer and over every
// see answer whenever the home statistics are computed. Word boundaries and
// classes are ASCII ones, so a Thai letter next to an English term counts as
// a boundary.

#include "domain/models/deck_id.h"

#include <QString>

#include <optional>

namespace qm {

// The nudge shown once before an answer is sent.
struct EvidenceGap {
    QString headline;
    QString followUp;                 // the question that helps to fix the answer
    std::optional<QString> principle; // the bias the nudge counters, its English name in brackets
    friend bool operator==(const EvidenceGap&, const EvidenceGap&) = default;
};

// question: the card's Thai question, a line break and its English one ("" without).
std::optional<EvidenceGap> evidenceGap(const QString& answer, DeckId deck, const QString& question);

// A digit (ASCII or Thai), a Thai or English number word, or a frequency or time term.
bool hasConcreteNumber(const QString& text);
// The first vague quantifier of the list that the text holds.
std::optional<QString> vagueQuantifierIn(const QString& text);
EvidenceGap vagueGap(const QString& term);
// The question asks for a number ("how many", "กี่", ...).
bool asksForNumber(const QString& question);
// The text names an AI tool or product.
bool namesTool(const QString& text);

} // namespace qm
