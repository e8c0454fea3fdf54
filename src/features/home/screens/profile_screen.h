#pragma once

#include "features/home/screens/toggle_switch.h"
#include "qm/state.h"

#include <QWidget>

#include <functional>

namespace qm {

// The profile tab at "/profile": who is playing, four thinking-quality
// figures, the calibration table, and the settings (haptics, reduced motion,
// a replay of the onboarding). It stores nothing itself: settings go through
// the settings controller.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~ProfileScreen() override;

private:
    void render(qm::WidgetRef& ref);
    QWidget* identityHeader();
    QWidget* calibrationTable();
    QWidget* settingsCard();

    qm::ProviderContainer* m_container;
    QWidget* m_host;
    QWidget* m_body = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
