#pragma once

#include "qm/state.h"

#include <QString>
#include <QWidget>

namespace qm {

class OpportunityCanvasBody;
class PageScaffold;

// The route "/opportunity-canvas/:sessionId": the session's opportunity
// canvas under the app bar "AI Opportunity Canvas", with the kit's back
// button. An id that names no session and no canvas shows a not-found state.
// Keys: opportunity_canvas_screen, opportunity_canvas_loading,
// opportunity_canvas_not_found.
class OpportunityCanvasScreen : public QWidget {
    Q_OBJECT
public:
    OpportunityCanvasScreen(qm::ProviderContainer& container, const QString& sessionId, QWidget* parent = nullptr);
    ~OpportunityCanvasScreen() override;

    // Null until the id is known to name a session or a canvas.
    OpportunityCanvasBody* body() const { return m_body; }
    PageScaffold* scaffold() const { return m_scaffold; }

private:
    void render(qm::WidgetRef& ref);

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    PageScaffold* m_scaffold;
    OpportunityCanvasBody* m_body = nullptr;
    bool m_unknownShown = false;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
