/*
 * Holds the location patterns and the methods that turn them into concrete paths. A pattern has at
 * most one parameter, written with a colon as its last segment; the route table registers the
 * pattern and takes the parameter's name from it, while navigation fills in a value. Both sides
 * share the constants, so a changed pattern reaches both at once.
 */
#pragma once

#include "domain/models/solo_mode.h"

#include <QString>

namespace qm {

// Every location of the application, spelled once: the route table matches
// these patterns, and the paths below fill in a pattern's one parameter with
// the id as it is, without escaping.
struct AppRoutes {
    static inline const QString splash = QStringLiteral("/splash");
    static inline const QString onboarding = QStringLiteral("/onboarding");
    static inline const QString modes = QStringLiteral("/modes");
    // The mode is not part of the pattern; it travels in the query that pathProblem() appends.
    static inline const QString problem = QStringLiteral("/problem");
    static inline const QString daily = QStringLiteral("/daily");
    // The text after the colon is the key under which the page builder looks up the id.
    static inline const QString recall = QStringLiteral("/recall/:sessionId");
    static inline const QString play = QStringLiteral("/play/:sessionId");
    static inline const QString canvas = QStringLiteral("/canvas/:sessionId");
    static inline const QString opportunityCanvas = QStringLiteral("/opportunity-canvas/:sessionId");
    static inline const QString summary = QStringLiteral("/summary/:sessionId");
    static inline const QString signIn = QStringLiteral("/auth/sign-in");
    static inline const QString team = QStringLiteral("/team");
    static inline const QString teamCreate = QStringLiteral("/team/create");
    static inline const QString teamJoin = QStringLiteral("/team/join");
    static inline const QString teamLobby = QStringLiteral("/team/lobby/:roomId");
    static inline const QString teamPlay = QStringLiteral("/team/play/:sessionId");
    // Reveal and vote are keyed by the session card, unlike the other team patterns, which carry a
    // session or room id.
    static inline const QString teamReveal = QStringLiteral("/team/reveal/:sessionCardId");
    static inline const QString teamVote = QStringLiteral("/team/vote/:sessionCardId");
    static inline const QString teamCanvas = QStringLiteral("/team/canvas/:sessionId");
    static inline const QString teamFinal = QStringLiteral("/team/final/:sessionId");
    static inline const QString teamSummary = QStringLiteral("/team/summary/:sessionId");
    static inline const QString home = QStringLiteral("/");
    // Shares its first segment with play above but has no parameter, and belongs to the shell's
    // second tab.
    static inline const QString playTab = QStringLiteral("/play");
    static inline const QString ideas = QStringLiteral("/ideas");
    // Below ideas.
    static inline const QString opportunityDetail = QStringLiteral(":id");
    static inline const QString profile = QStringLiteral("/profile");

    // The name of a pattern's parameter: "sessionId" for "/play/:sessionId".
    static QString parameterOf(const QString& pattern);
    // The pattern with its parameter replaced by the value.
    static QString fill(const QString& pattern, const QString& value);

    // A slash in an id adds a path segment: "a/b" gives "/play/a/b", so ids must not contain one.
    static QString pathPlay(const QString& sessionId);
    static QString pathRecall(const QString& sessionId);
    static QString pathProblem(SoloMode mode);
    static QString pathSummary(const QString& sessionId);
    static QString pathCanvas(const QString& sessionId);
    static QString pathOpportunityCanvas(const QString& sessionId);
    // Joins two patterns, since the detail pattern is relative to ideas: id 42 gives "/ideas/42".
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
