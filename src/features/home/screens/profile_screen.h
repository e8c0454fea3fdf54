#pragma once

#include "qm/state.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace qm {

// A two-state switch: a rounded track with a knob at its end. The owner
// decides the state: a press reports the state asked for, and the switch
// shows whatever the owner then sets.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    ToggleSwitch(bool on, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(bool)> m_onChanged;
};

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
