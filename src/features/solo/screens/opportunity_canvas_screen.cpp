#include "features/solo/screens/opportunity_canvas_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/widgets/page_scaffold.h"
#include "features/solo/widgets/opportunity_canvas_body.h"

#include <QVBoxLayout>

namespace qm {

OpportunityCanvasScreen::OpportunityCanvasScreen(qm::ProviderContainer& container, const QString& sessionId,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("opportunity_canvas_screen"));
    setProperty("appPage", true);
    setAttribute(Qt::WA_StyledBackground);
    m_scaffold = new PageScaffold(QStringLiteral("AI Opportunity Canvas"));
    m_body = new OpportunityCanvasBody(container, sessionId);
    m_scaffold->setBody(m_body);
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listener);
}

} // namespace qm
