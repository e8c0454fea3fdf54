/*
 * Starts with a spinner and swaps it for the canvas or a not-found view once the session id has
 * been looked up. render() does the swap: it does nothing while the answer is open, and nothing
 * more once the canvas is in place.
 */
#include "features/solo/screens/opportunity_canvas_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/theme/app_page.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/widgets/opportunity_canvas_body.h"

#include <QVBoxLayout>

namespace qm {

OpportunityCanvasScreen::OpportunityCanvasScreen(qm::ProviderContainer& container, const QString& sessionId,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(sessionId)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("opportunity_canvas_screen"));
    markAppPage(this);
    m_scaffold = new PageScaffold(QStringLiteral("AI Opportunity Canvas"));
    auto* loading = new QWidget;
    auto* spinner = new Spinner(32, loading);
    spinner->setObjectName(QStringLiteral("opportunity_canvas_loading"));
    (new QVBoxLayout(loading))->addWidget(spinner, 0, Qt::AlignCenter);
    m_scaffold->setBody(loading);
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listener);
}

OpportunityCanvasScreen::~OpportunityCanvasScreen() = default;

void OpportunityCanvasScreen::render(qm::WidgetRef& ref)
{
    // A later change must not replace an open canvas with a new one.
    if (m_body)
        return;
    // The body opens the canvas, which stores a blank one for an id that
    // names nothing: it is made only once the id is known.
    const std::optional<bool> known = watchCanvasOwner(ref, m_sessionId);
    if (!known)
        return;
    // Taken before setBody() changes what body() returns, and hidden only after the new body is
    // in.
    QWidget* old = m_scaffold->body();
    if (*known) {
        m_body = new OpportunityCanvasBody(*m_container, m_sessionId);
        m_scaffold->setBody(m_body);
    } else if (!m_unknownShown) {
        // Keeps a repeated "unknown" answer from building the same view again. Since m_body stays
        // null, a later "known" can still replace this view with the canvas.
        m_unknownShown = true;
        ErrorStateView* missing = notFoundStateView(QStringLiteral("This canvas cannot be opened"));
        missing->setObjectName(QStringLiteral("opportunity_canvas_not_found"));
        m_scaffold->setBody(missing);
    } else {
        return;
    }
    if (old)
        old->hide();
}

} // namespace qm
