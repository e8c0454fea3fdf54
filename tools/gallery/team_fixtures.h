#pragma once
// Team sessions for the gallery: a development server in this process, a
// host ("Hana", with an account) and two guests ("Pim", "Oat") who gather in
// a room and play one session on to a named stage. The app is then rendered
// as the host's or Pim's client.
//
// The stages, each reached through the ones before it:
//   lobby     the room with both guests, Pim ready
//   thinking  the session started, its first card dealt and in thinking
//   waiting   Pim and Oat have answered, the host has not
//   answered  every answer in, not yet revealed
//   reveal    the answers revealed
//   vote      the insight vote open
//   results   everyone has voted
//   canvas    the leading answer pinned, the canvas open with two fields filled
//   final     the final vote open
//   tally     everyone has voted on the decision
//   summary   the final vote closed
//   closing   the host (scribe) has written the close up to its pre-mortem for
//             Pim (owner); Pim agrees with the experiment, Oat objects to the metric
//   ready     the host's close complete, on its notes page
//   saved     the plan saved as the team's experiment, Pim's outcome recorded
// and, branching off that line:
//   tie       (after vote) each voted for the next one's answer: three tie
//   final-tie (after final) test, build and kill one vote each
//   revote    (after final-tie) the host ended the tied round: the re-vote
//   due       (after ready) the experiment saved, due yesterday, no outcome
//
// A team location reads "team-<stage>@<host|member|offline>:<path>", where
// the location (path and presses) may hold {room}, {session}, {card} (the
// current session card) and {experiment} (the saved experiment). "offline"
// is the host's client with a realtime address nobody answers.

#include "qm/task_wait.h"
#include "qm/state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace gallery {

// Runs the event loop until the task ends; gives its result or rethrows. A
// step on the development server never takes minutes.
template <typename T>
T finish(QCoro::Task<T> task)
{
    return qm::await(std::move(task), std::chrono::minutes(1));
}

class TeamStage {
public:
    // The stage played on a fresh server; an unknown stage or a failed step
    // says so on standard error and gives nothing.
    static std::unique_ptr<TeamStage> play(const QString& stage);
    ~TeamStage();

    // What makes an app the host's or Pim's client of this server.
    std::vector<qm::Override> clientOf(const QString& who) const;
    // The location with the session's ids put in.
    QString fill(QString path) const;

private:
    struct Impl;
    explicit TeamStage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// "team-<stage>@<who>" prefixes: the stage and who, if the location has one.
struct TeamLocation {
    QString stage;
    QString who;
    QString path;
};
std::optional<TeamLocation> teamLocation(const QString& location);

} // namespace gallery
