/*
 * Builds concrete locations from the route patterns. An id takes the place of the pattern's
 * parameter through fill(); a mode goes into a query instead, and the opportunity detail is joined
 * below its parent.
 */
#include "core/routing/app_routes.h"

namespace qm {

QString AppRoutes::parameterOf(const QString& pattern)
{
    const qsizetype colon = pattern.indexOf(QLatin1Char(':'));
    // Everything after the first colon counts as the name, so the parameter must be the last part
    // of a pattern; without a colon the result is empty.
    return colon < 0 ? QString() : pattern.mid(colon + 1);
}

QString AppRoutes::fill(const QString& pattern, const QString& value)
{
    const qsizetype colon = pattern.indexOf(QLatin1Char(':'));
    // "/play/:sessionId" with "abc" gives "/play/abc". A pattern without a colon comes back
    // unchanged and the value is dropped.
    return colon < 0 ? pattern : pattern.left(colon) + value;
}

QString AppRoutes::pathPlay(const QString& sessionId)
{
    return fill(play, sessionId);
}

QString AppRoutes::pathRecall(const QString& sessionId)
{
    return fill(recall, sessionId);
}

QString AppRoutes::pathSummary(const QString& sessionId)
{
    return fill(summary, sessionId);
}

QString AppRoutes::pathCanvas(const QString& sessionId)
{
    return fill(canvas, sessionId);
}

QString AppRoutes::pathOpportunityCanvas(const QString& sessionId)
{
    return fill(opportunityCanvas, sessionId);
}

QString AppRoutes::pathTeamLobby(const QString& roomId)
{
    return fill(teamLobby, roomId);
}

QString AppRoutes::pathTeamPlay(const QString& sessionId)
{
    return fill(teamPlay, sessionId);
}

QString AppRoutes::pathTeamReveal(const QString& sessionCardId)
{
    return fill(teamReveal, sessionCardId);
}

QString AppRoutes::pathTeamVote(const QString& sessionCardId)
{
    return fill(teamVote, sessionCardId);
}

QString AppRoutes::pathTeamCanvas(const QString& sessionId)
{
    return fill(teamCanvas, sessionId);
}

QString AppRoutes::pathTeamFinal(const QString& sessionId)
{
    return fill(teamFinal, sessionId);
}

QString AppRoutes::pathTeamSummary(const QString& sessionId)
{
    return fill(teamSummary, sessionId);
}

QString AppRoutes::pathProblem(SoloMode mode)
{
    return problem + QStringLiteral("?mode=") + wireName(mode);
}

QString AppRoutes::pathOpportunity(const QString& opportunityId)
{
    // fill() turns ":id" into the bare id, hence the slash added here.
    return ideas + QLatin1Char('/') + fill(opportunityDetail, opportunityId);
}

} // namespace qm
