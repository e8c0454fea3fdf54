/*
 * Builds the player-facing text of the refusals; the out-of-phase one varies with action and
 * phase, the others are fixed.
 */
#include "features/multiplayer/engine/engine_errors.h"

namespace qm {

namespace {

QString outOfPhaseMessage(const QString& action, SessionPhase phase)
{
    // Compares declared enum order, so phases must stay in playing order: thinking gives "yet",
    // reveal gives "Too late".
    if (static_cast<int>(phase) <= static_cast<int>(SessionPhase::answering))
        return QStringLiteral("You cannot ") + action + QStringLiteral(" yet.");
    return QStringLiteral("Too late to ") + action + QStringLiteral(" — the round has moved on.");
}

} // namespace

// The base is initialised before the members, so the message reads action before it is moved away.
OutOfPhaseError::OutOfPhaseError(QString action, SessionPhase phase)
    : qm::Failure(outOfPhaseMessage(action, phase)), m_action(std::move(action)), m_phase(phase)
{
}

ReactionsMutedError::ReactionsMutedError() : qm::Failure(QStringLiteral("The host has muted reactions for this session.")) {}

SessionMissingError::SessionMissingError()
    : qm::Failure(QStringLiteral("Session not found, or you are not a member of it."))
{
}

} // namespace qm
