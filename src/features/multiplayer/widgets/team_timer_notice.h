#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace qm {

// The advisory timer above the card: the expired box (key
// "team_timer_expired", which wins over a remaining time), else one line with
// the remaining time (paused or running), else nothing.
class TeamTimerNotice : public QWidget {
    Q_OBJECT
public:
    TeamTimerNotice(std::optional<std::chrono::milliseconds> remaining, bool expired, bool viewerIsHost, bool paused,
                    std::optional<QString> timekeeperName, QWidget* parent = nullptr);
};

} // namespace qm
