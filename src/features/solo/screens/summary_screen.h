#pragma once

#include "core/widgets/user_action.h"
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
// left without a view is not part of the close-out (see CloseOutSteps). A
// view that is a CloseOutStepView is handed every later state while shown.
struct CloseOutStepViews {
    using Build =
        std::function<QWidget*(qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state)>;

    Build plan;
    Build bridge;
    Build summary;

    // The views this build of the app has.
    static CloseOutStepViews standard();
};

// The route view of "/summary/<id>": watches the session's close-out
// (closeOutFlowProvider), shows its step, asks the questions of its ways out
// and goes home once it is left. An id that names no session and no canvas
// shows a not-found state.
class SummaryScreen : public QWidget {
    Q_OBJECT
public:
    using Step = CloseOutFlow::Step;

    SummaryScreen(qm::ProviderContainer& container, QString sessionId,
                  CloseOutStepViews views = CloseOutStepViews::standard(), QWidget* parent = nullptr);
    ~SummaryScreen() override;

    CloseOutFlow& flow() const;
    CloseOutState state() const;
    const QString& sessionId() const { return m_key.sessionId; }

    // The current step's view (tests).
    QWidget* stepView() const { return m_stepView; }
    PageScaffold* scaffold() const { return m_scaffold; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    void refreshBody(const CloseOutState& state);
    QWidget* buildStepView(const CloseOutState& state);
    void close();
    QCoro::Task<> closeOnce();

    qm::ProviderContainer& m_container;
    CloseOutStepViews m_views;
    CloseOutKey m_key;
    // One way out at a time: a second press while a dialog or a write runs
    // does nothing.
    OneAtATime m_closing{this};
    bool m_leaving = false;

    enum class BodyKind { none, loading, error, unknown, step };
    BodyKind m_bodyKind = BodyKind::none;
    std::optional<Step> m_viewStep;
    PageScaffold* m_scaffold = nullptr;
    QWidget* m_stepView = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
