#pragma once

#include "qm/state.h"

#include <QWidget>

namespace qm {

// Wraps a screen's page: watches the user's reduce-motion setting and writes
// it into Motion::reducedOverride, on creation and again on every change.
// The page itself is shown unchanged. It also makes the container the one
// that the page's kit views find (ProviderScope).
class ReducedMotionListener : public QWidget {
    Q_OBJECT
public:
    ReducedMotionListener(qm::ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~ReducedMotionListener() override;

    QWidget* child() const { return m_child; }

private:
    void render(qm::WidgetRef& ref);

    QWidget* m_child;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
