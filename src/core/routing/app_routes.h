#pragma once

#include "domain/models/solo_mode.h"

#include <QString>

namespace qm {

// The paths that carry an id or a mode. Ids are inserted as they are,
// without escaping.
struct AppRoutes {
    static QString pathPlay(const QString& sessionId);
    static QString pathRecall(const QString& sessionId);
    static QString pathProblem(SoloMode mode);
    static QString pathSummary(const QString& sessionId);
    static QString pathCanvas(const QString& sessionId);
    static QString pathOpportunityCanvas(const QString& sessionId);
    static QString pathOpportunity(const QString& opportunityId);
    static QString pathTeamLobby(const QString& roomId);
    static QString pathTeamPlay(const QString& sessionId);
    static QString pathTeamReveal(const QString& sessionCardId);
    static QString pathTeamVote(const QString& sessionCardId);
    static QString pathTeamCanvas(const QString& sessionId);
    static QString pathTeamFinal(const QString& sessionId);
    static QString pathTeamSummary(const QString& sessionId);
};

} // namespace qm
