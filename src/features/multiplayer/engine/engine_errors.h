#pragma once
// The errors a team engine's actions put into the state when the engine
// itself refuses them.

#include "domain/models/session_phase.h"

#include "qm/errors.h"

#include <QString>

namespace qm {

// A player action in a phase that does not allow it. Its message says "not
// yet" up to the answering phase and "too late" after it.
class OutOfPhaseError : public qm::Failure {
public:
    OutOfPhaseError(QString action, SessionPhase phase);
    const QString& action() const { return m_action; }
    SessionPhase phase() const { return m_phase; }
    QString kind() const override { return QStringLiteral("OutOfPhaseError"); }

private:
    QString m_action;
    SessionPhase m_phase;
};

// A reaction while the host has muted reactions.
class ReactionsMutedError : public qm::Failure {
public:
    ReactionsMutedError();
    QString kind() const override { return QStringLiteral("ReactionsMutedError"); }
};

// The server does not find the session, or does not let this member see it.
class SessionMissingError : public qm::Failure {
public:
    SessionMissingError();
    QString kind() const override { return QStringLiteral("SessionMissingError"); }
};

} // namespace qm
