/*
 * Keeps the coaching state of the cards by key, and turns a deck's streak into an example or none.
 * check may hold an answer back, send clears the nudge, and takeAttempt then yields the flag that
 * workedExample or recordAttempt passes to the fade. takeAttempt has to come before revisit, which
 * forgets that the card was nudged.
 */
#include "features/coach/answer_coach.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

std::optional<EvidenceGap> AnswerCoach::check(const QString& key, const QString& answer, const ThinkingCard& card)
{
    if (m_checked.contains(key))
        return std::nullopt;
    // Marked before the result is known, so the second press passes whether or not the first found
    // a gap.
    m_checked.insert(key);
    std::optional<EvidenceGap> gap = evidenceGap(answer, card.deck(), questionOf(card));
    if (gap) {
        m_nudged.insert(key);
        // There is one nudge on show at a time: a gap on another card replaces it, while m_nudged
        // still remembers both cards.
        m_nudgeKey = key;
        m_nudge = gap;
    }
    return gap;
}

void AnswerCoach::send()
{
    m_nudgeKey.reset();
    m_nudge.reset();
}

void AnswerCoach::revisit(const QString& key)
{
    m_checked.remove(key);
    m_nudged.remove(key);
    send();
}

std::optional<EvidenceGap> AnswerCoach::nudgeFor(const QString& key) const
{
    return m_nudgeKey == key ? m_nudge : std::nullopt;
}

std::optional<bool> AnswerCoach::takeAttempt(const QString& key)
{
    if (m_attempted.contains(key))
        return std::nullopt;
    m_attempted.insert(key);
    return wasNudged(key);
}

QCoro::Task<std::optional<WorkedExample>> AnswerCoach::workedExample(std::shared_ptr<WorkedExampleFade> fade,
                                                                     std::optional<bool> attempt, DeckId deck,
                                                                     QString cardId)
{
    int streak = 0;
    if (attempt)
        streak = co_await fade->record(deck, *attempt);
    else
        streak = co_await fade->streak(deck);
    co_return exampleAt(streak, deck, cardId);
}

QCoro::Task<> AnswerCoach::recordAttempt(qm::ProviderAccess access, DeckId deck, bool nudged)
{
    // Reading the provider is inside the try as well, so a fade that cannot be built is logged
    // like a failed record.
    try {
        const std::shared_ptr<WorkedExampleFade> fade = access.read(workedExampleFadeProvider);
        co_await fade->record(deck, nudged);
    } catch (...) {
        qDebug().noquote() << "record team attempt failed:" << qm::errorText(std::current_exception());
    }
}

QString AnswerCoach::questionOf(const ThinkingCard& card)
{
    return card.questionTh() + QLatin1Char('\n') + card.questionEn().value_or(QString());
}

std::optional<WorkedExample> AnswerCoach::exampleAt(int streak, DeckId deck, const QString& cardId)
{
    // With the limit at 2, streaks 0, 1 and 2 show the example and 3 hides it, until a nudged
    // answer sets the streak back to 0.
    if (streak > kWorkedExampleMaxStreak)
        return std::nullopt;
    return workedExampleFor(deck, cardId);
}

} // namespace qm
