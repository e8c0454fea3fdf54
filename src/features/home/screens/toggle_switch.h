#pragma once

#include <QAbstractButton>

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

} // namespace qm
