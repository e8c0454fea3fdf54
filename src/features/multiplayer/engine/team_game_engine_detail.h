#pragma once
// What the files of TeamGameEngine share besides the class itself.

#include "domain/models/session_card.h"
#include "domain/models/session_phase.h"
#include "features/multiplayer/engine/team_game_error.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace qm::team_engine {

// A request whose reply the engine does not read: the reload brings it.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

inline bool isAnsweringPhase(SessionPhase phase)
{
    return phase == SessionPhase::thinking || phase == SessionPhase::answering;
}

// The phases in which an answer may still be sent.
inline bool opensAnswers(SessionPhase phase)
{
    return isAnsweringPhase(phase) || phase == SessionPhase::waiting;
}

inline std::optional<QString> cardIdOf(const std::optional<SessionCard>& card)
{
    return card ? std::optional<QString>(card->id()) : std::nullopt;
}

inline TeamGameError errorOf(std::exception_ptr failure)
{
    return TeamGameError(std::move(failure));
}

} // namespace qm::team_engine
