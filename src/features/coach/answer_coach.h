#pragma once
// The coaching around one answer, the same for the solo card, the daily card
// and the team card: before the answer goes, it is checked once for missing
// evidence and a gap holds it back for one press (the nudge); once it is
// stored, the attempt counts towards the deck's worked-example fade, once per
// card (reset when the answer was nudged, a later send only reads the
// streak), and the deck's example shows while the streak is at most 2.
//
// A plain value the screen or flow keeps for as long as its cards are on
// show; a card is named by the key its caller gives (a card id, a session
// card id).

#include "domain/models/deck_id.h"
#include "domain/models/thinking_card.h"
#include "features/closeout/answer_evidence.h"
#include "features/coach/worked_examples.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

class AnswerCoach {
public:
    // Called on every press that would send the answer. The first press on
    // the card checks it: a gap is returned (and shown by nudgeFor) and the
    // answer must not go. Every later press gives none: the answer goes as
    // it stands, revised or not.
    // The card's question is its Thai question, a line break and its English
    // one ("" without).
    std::optional<EvidenceGap> check(const QString& key, const QString& answer, const ThinkingCard& card);
    // The answer goes: the nudge on show disappears.
    void send();
    // The answer did not go (its save failed): the card's next press is
    // checked again, as a first press is; a nudge already shown still counts.
    void retry(const QString& key) { m_checked.remove(key); }
    // The card is shown anew (solo: another card was on show meanwhile): its
    // next press is checked again. The attempt already counted stays counted.
    void revisit(const QString& key);

    // The nudge on show for the card, none for any other.
    std::optional<EvidenceGap> nudgeFor(const QString& key) const;
    // The card's answer was held back by a nudge (since its last revisit).
    bool wasNudged(const QString& key) const { return m_nudged.contains(key); }

    // Once the answer is stored: the first call for the card gives the reset
    // flag its attempt records with (true when it was nudged); every later
    // call gives none (the streak is only read).
    std::optional<bool> takeAttempt(const QString& key);

    // The example to show for the card after its answer: the attempt taken
    // by takeAttempt is recorded (none: the streak is read), and the example
    // fades out past kWorkedExampleMaxStreak. The fade's failures reach the
    // caller.
    static QCoro::Task<std::optional<WorkedExample>> workedExample(std::shared_ptr<WorkedExampleFade> fade,
                                                                   std::optional<bool> attempt, DeckId deck,
                                                                   QString cardId);
    // What the evidence check reads as the card's question.
    // Records one sent answer whose example is not read back (the team's):
    // the deck's streak back to 0 when the answer had been nudged, else one
    // more. Never fails: a failure is only logged.
    static QCoro::Task<> recordAttempt(qm::ProviderAccess access, DeckId deck, bool nudged);

    static QString questionOf(const ThinkingCard& card);
    // The deck's example for the card at that streak, none once it faded.
    static std::optional<WorkedExample> exampleAt(int streak, DeckId deck, const QString& cardId);

    friend bool operator==(const AnswerCoach&, const AnswerCoach&) = default;

private:
    QSet<QString> m_checked;
    QSet<QString> m_nudged;
    QSet<QString> m_attempted;
    std::optional<QString> m_nudgeKey;
    std::optional<EvidenceGap> m_nudge;
};

} // namespace qm
