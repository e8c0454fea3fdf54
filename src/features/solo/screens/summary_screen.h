#pragma once

#include "features/solo/controller/close_out_flow.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class PageScaffold;

// The views of the close-out steps that follow the next action: the plan
// with its reveal, the bridge line and the summary with the prompt. A step
// left without a view is not part of the close-out (see CloseOutFlow::Steps).
struct CloseOutStepViews {
    using Build = std::function<QWidget*(CloseOutFlow& flow)>;

    Build plan;
    Build bridge;
    Build summary;
    // Stand-ins for the summary's own prompt preparation and its check before
    // leaving (null: the close-out's own).
    std::function<void(CloseOutFlow& flow)> prepareSummary;
    std::function<QCoro::Task<bool>(CloseOutFlow& flow)> summaryReadyToLeave;

    // The views this build of the app has.
    static CloseOutStepViews standard();
};

// The route view of "/summary/<id>": shows the step of the session's
// close-out (CloseOutFlow) and asks the questions of its ways out. An id that
// names no session and no canvas shows a not-found state.
class SummaryScreen : public QWidget {
    Q_OBJECT
public:
    using Step = CloseOutFlow::Step;

    SummaryScreen(qm::ProviderContainer& container, QString sessionId,
                  CloseOutStepViews views = CloseOutStepViews::standard(), QWidget* parent = nullptr);
    ~SummaryScreen() override;

    CloseOutFlow& flow() const { return *m_flow; }
    const QString& sessionId() const { return m_flow->sessionId(); }

    // The current step's view (tests).
    QWidget* stepView() const { return m_stepView; }
    PageScaffold* scaffold() const { return m_scaffold; }

signals:
    // After the body followed a change of the close-out; step views refresh.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshBody();
    QWidget* buildStepView(Step step);
    void close();

    CloseOutStepViews m_views;
    CloseOutFlow* m_flow;

    enum class BodyKind { none, loading, error, unknown, step };
    BodyKind m_bodyKind = BodyKind::none;
    std::optional<Step> m_viewStep;
    PageScaffold* m_scaffold = nullptr;
    QWidget* m_stepView = nullptr;
};

} // namespace qm
