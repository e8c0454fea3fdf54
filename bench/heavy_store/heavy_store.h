#pragma once
// A heavy store for the benchmarks: 1,000 sessions, 10,000 answers, 15,000
// insights and 1,000 opportunities (or as many sessions as asked, with
// records in proportion) written straight into the four box files,
// shaped like years of one person's play (most sessions finished, half of
// them decided with a plan, check-ins, recalls, bridges and prompts).

#include "qm/time.h"

#include <QString>

#include <chrono>

namespace qm::bench {

inline constexpr int kSessions = 1000;
inline constexpr int kAnswersPerSession = 10;
inline constexpr int kInsightsPerSession = 15;
inline const qm::Instant kStart = qm::Instant::local(2024, 1, 1, 9, 0);

// The id of the i-th session (0 to kSessions - 1). Session i is decided
// BUILD, TEST, PARK or KILL by i % 5 (undecided for 4 and daily sessions);
// it has a stored next action unless i % 3 == 0, then a close draft, open
// for even i.
QString heavySessionId(int i);

// Sessions start this far apart, from the store's start.
inline constexpr std::chrono::hours kSessionSpacing{9};

// Writes "sessions.box", "answers.box", "insights.box" and
// "opportunities.box" for sessionCount sessions, the first started at start,
// into the folder, replacing what is there.
void writeHeavyStore(const QString& folder, int sessionCount = kSessions, qm::Instant start = kStart);

} // namespace qm::bench
