#pragma once
// One member of the bench's team: the application's own repositories,
// realtime socket and TeamGameEngine in a process of their own, as on a
// member's machine, driven by the bench's commands (bench_link.h).

#include <QString>

namespace team_bench {

// Serves the commands on standard input until "quit" or its end; the exit code.
int runMember(const QString& serverUrl, int index);

} // namespace team_bench
