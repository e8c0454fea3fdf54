#pragma once

#include "qm/state.h"

#include <QWidget>

namespace qm {

// The route ":id" under "/ideas": the pane under the app bar "Opportunity".
class OpportunityDetailScreen : public QWidget {
    Q_OBJECT
public:
    OpportunityDetailScreen(qm::ProviderContainer& container, const QString& opportunityId, QWidget* parent = nullptr);
};

} // namespace qm
