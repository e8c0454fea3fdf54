/*
 * Sets the pane of one idea into the common home page frame with a back control; loading, drawing
 * and actions stay in the pane, which gets its parent later.
 */
#include "features/home/screens/opportunity_detail_screen.h"

#include "features/home/screens/home_page.h"
#include "features/home/screens/opportunity_detail_pane.h"

namespace qm {

OpportunityDetailScreen::OpportunityDetailScreen(qm::ProviderContainer& container, const QString& opportunityId,
                                                 QWidget* parent)
    : QWidget(parent)
{
    layHomePage(this, container, QStringLiteral("opportunity_detail_screen"), QStringLiteral("Opportunity"),
                PageScaffold::Leading::back, new OpportunityDetailPane(container, opportunityId));
}

} // namespace qm
