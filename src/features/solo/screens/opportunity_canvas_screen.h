#pragma once

#include "qm/state.h"

#include <QString>
#include <QWidget>

namespace qm {

class OpportunityCanvasBody;
class PageScaffold;

// The route "/opportunity-canvas/:sessionId": the session's opportunity
// canvas under the app bar "AI Opportunity Canvas", with the kit's back
// button. Key: opportunity_canvas_screen.
class OpportunityCanvasScreen : public QWidget {
    Q_OBJECT
public:
    OpportunityCanvasScreen(qm::ProviderContainer& container, const QString& sessionId, QWidget* parent = nullptr);

    OpportunityCanvasBody* body() const { return m_body; }
    PageScaffold* scaffold() const { return m_scaffold; }

private:
    PageScaffold* m_scaffold;
    OpportunityCanvasBody* m_body;
};

} // namespace qm
