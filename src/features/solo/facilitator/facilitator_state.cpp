/*
 * Derives a new state from an existing one, which stays unchanged: the fields are copied, then the
 * given changes are laid over them.
 */
#include "features/solo/facilitator/facilitator_state.h"

namespace qm {

FacilitatorState FacilitatorState::copyWith(FacilitatorPhase phase, const Changes& changes) const
{
    Fields next = m_fields;
    next.phase = phase;
    if (changes.cardId)
        next.cardId = changes.cardId;
    // An empty text is still a given value and blanks the question; an unset optional keeps it.
    if (changes.question)
        next.question = *changes.question;
    if (changes.options)
        next.options = changes.options;
    // Runs after options is applied, so clearing wins when both are given.
    if (changes.clearOptions)
        next.options.reset();
    if (changes.answer)
        next.answer = *changes.answer;
    if (changes.askedCount)
        next.askedCount = *changes.askedCount;
    if (changes.silentCount)
        next.silentCount = *changes.silentCount;
    return FacilitatorState(std::move(next));
}

FacilitatorState FacilitatorState::copyWith(FacilitatorPhase phase) const
{
    return copyWith(phase, Changes{});
}

} // namespace qm
