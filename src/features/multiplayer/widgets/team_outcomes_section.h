#pragma once

#include "features/multiplayer/model/team_experiment.h"

#include "qm/state.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace qm {

// The outcomes recorded so far for the experiments of an opportunity, on the
// team summary: nothing while loading, after a failure or with none recorded.
class TeamOutcomesSection : public QWidget {
    Q_OBJECT
public:
    TeamOutcomesSection(qm::ProviderContainer& container, QString opportunityId, QWidget* parent = nullptr);
    ~TeamOutcomesSection() override;

    // The experiments the section lists, in the server's order.
    static QList<TeamExperiment> shown(const QList<TeamExperiment>& experiments);

private:
    void render(qm::WidgetRef& ref);

    QString m_opportunityId;
    QWidget* m_content = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
