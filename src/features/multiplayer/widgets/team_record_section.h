#pragma once

#include <QWidget>

namespace qm {

struct TeamGameView;

// The team record on the summary (key "team_record"): roles, final vote,
// minority reasons, close objections and devil's advocates, each only when
// it has content.
class TeamRecordSection : public QWidget {
    Q_OBJECT
public:
    explicit TeamRecordSection(const TeamGameView& view, QWidget* parent = nullptr);
};

} // namespace qm
