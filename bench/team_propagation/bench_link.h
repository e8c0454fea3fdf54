#pragma once
// What the bench and its member processes share: the clock their times are
// read on, and the lines they exchange.
//
// Every time is CLOCK_MONOTONIC in nanoseconds: one clock for every process
// of the machine, so a moment noted in the actor's process compares with one
// noted in another member's (and in the server's thread of the bench).
//
// The bench writes one command a line to a member's standard input; the
// member answers each with one line on its standard output ("ok ...", or
// "error <text>"), except that "await" is answered "armed" at once and
// "seen <ns>" when its engine has published a state that shows the change.
//
//   signin                    the host registers, a guest signs in; both connect
//   room <max players>        (host) creates the room: "ok <room id> <code>"
//   join <code>               joins the room
//   start <room id> <cards>   (host) starts a session: "ok <session id>"
//   follow <session id>       opens the session's engine
//   await <kind> [<n>]        see MemberApp::showsOf for the kinds
//   act <kind>                "ok <began ns> <ended ns>"; see MemberApp::act
//   trace                     what happened since the last "await" or "trace"
//                             as one JSON object: "ok {...}"
//   quit                      ends the process once its socket is closed

#include <time.h>

namespace team_bench {

inline long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace team_bench
