#include "core/routing/app_routes.h"

namespace qm {

QString AppRoutes::pathPlay(const QString& id)
{
    return QStringLiteral("/play/") + id;
}

QString AppRoutes::pathRecall(const QString& id)
{
    return QStringLiteral("/recall/") + id;
}

QString AppRoutes::pathProblem(SoloMode mode)
{
    return QStringLiteral("/problem?mode=") + wireName(mode);
}

QString AppRoutes::pathSummary(const QString& id)
{
    return QStringLiteral("/summary/") + id;
}

QString AppRoutes::pathCanvas(const QString& id)
{
    return QStringLiteral("/canvas/") + id;
}

QString AppRoutes::pathOpportunityCanvas(const QString& id)
{
    return QStringLiteral("/opportunity-canvas/") + id;
}

QString AppRoutes::pathOpportunity(const QString& id)
{
    return QStringLiteral("/ideas/") + id;
}

QString AppRoutes::pathTeamLobby(const QString& id)
{
    return QStringLiteral("/team/lobby/") + id;
}

QString AppRoutes::pathTeamPlay(const QString& id)
{
    return QStringLiteral("/team/play/") + id;
}

QString AppRoutes::pathTeamReveal(const QString& id)
{
    return QStringLiteral("/team/reveal/") + id;
}

QString AppRoutes::pathTeamVote(const QString& id)
{
    return QStringLiteral("/team/vote/") + id;
}

QString AppRoutes::pathTeamCanvas(const QString& id)
{
    return QStringLiteral("/team/canvas/") + id;
}

QString AppRoutes::pathTeamFinal(const QString& id)
{
    return QStringLiteral("/team/final/") + id;
}

QString AppRoutes::pathTeamSummary(const QString& id)
{
    return QStringLiteral("/team/summary/") + id;
}

} // namespace qm
