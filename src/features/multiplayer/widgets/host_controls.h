#pragma once
// The host's overflow menu in the app bar of the team card screen: timer,
// answers, cards, reactions, players and the end of the session. Each entry
// calls one command of the game binding; force reveal, removing a player and
// ending the session ask first.

#include "core/theme/app_icons.h"
#include "features/multiplayer/engine/team_game_error.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class IconButton;

// A member the host may remove, as the player sheet lists them: presence is
// what the session's presence list says, and two members of one name also
// carry a tag from their user id.
struct RemovalCandidate {
    QString userId;
    QString name;
    QString tag;  // "#" and the last four characters of the user id; empty for a unique name
    bool present = false;

    QString shownName() const;   // the name, and " · " and the tag when there is one
    QString statusText() const;  // "Connected" or "Disconnected"
};

// Everyone but the viewer, in the players' order.
QList<RemovalCandidate> removalCandidates(const TeamGameView& view);

// The expected total of a round: the server's count when at least 1, else
// the number of players. A viewer who plays and whom that count leaves out
// (its first read of a session comes before its presence) is counted in.
int expectedTotal(const TeamGameView& view);

class HostControlsMenu : public QWidget {
    Q_OBJECT
public:
    enum class HostAction {
        addTime,
        pause,
        lock,
        forceReveal,
        redraw,
        skip,
        jumpToCanvas,
        muteReactions,
        removePlayer,
        endSession
    };
    static QString keyOf(HostAction action);  // "host_action_" and the value's name

    struct Item {
        HostAction value;
        AppIcon icon;
        QString text;
        bool enabled = true;
        bool destructive = false;
        bool dividerBefore = false;
    };
    // The entries in menu order, for the view.
    static std::vector<Item> itemsFor(const TeamGameView& view);

    HostControlsMenu(std::shared_ptr<TeamGameActions> actions, TeamGameView view, QWidget* parent = nullptr);

    void setView(TeamGameView view, std::shared_ptr<TeamGameActions> actions);
    const TeamGameView& view() const { return m_view; }
    IconButton* button() const { return m_button; }

    // Opens the menu and runs the entry picked.
    QCoro::Task<> open();
    QCoro::Task<> run(HostAction action);

private:
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel);
    QCoro::Task<> pickPlayerToRemove();
    // Runs the command; its failure is thrown.
    QCoro::Task<> call(std::function<QCoro::Task<TeamActionOutcome>(TeamGameActions&)> action);
    void reportFailure(const QString& error);

    std::shared_ptr<TeamGameActions> m_actions;
    TeamGameView m_view;
    IconButton* m_button;
};

} // namespace qm
