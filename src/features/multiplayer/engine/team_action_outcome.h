#pragma once
// What one team action came to, for the view that asked for it: done (the
// server took it), not sent (not allowed now, so nothing was sent and
// nothing is said), or failed with the error the session's state shows as
// well (a refusal out of phase included).

#include "features/multiplayer/engine/team_game_error.h"

#include <QCoroTask>

#include <optional>
#include <utility>

namespace qm {

class TeamActionOutcome {
public:
    enum class Kind { done, notSent, failed };

    static TeamActionOutcome done() { return TeamActionOutcome(Kind::done, std::nullopt); }
    static TeamActionOutcome notSent() { return TeamActionOutcome(Kind::notSent, std::nullopt); }
    static TeamActionOutcome failed(TeamGameError error) { return TeamActionOutcome(Kind::failed, std::move(error)); }

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::done; }
    // The failure; none unless the action failed.
    const std::optional<TeamGameError>& failure() const { return m_failure; }

    friend bool operator==(const TeamActionOutcome&, const TeamActionOutcome&) = default;

private:
    TeamActionOutcome(Kind kind, std::optional<TeamGameError> failure) : m_kind(kind), m_failure(std::move(failure)) {}

    Kind m_kind;
    std::optional<TeamGameError> m_failure;
};

// For a caller that wants the action's effect alone, and leaves its failure
// to the session's view.
inline QCoro::Task<> ignoreOutcome(QCoro::Task<TeamActionOutcome> action)
{
    co_await std::move(action);
}

} // namespace qm
