#pragma once

#include "features/multiplayer/screens/tap_frame.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qm {

// One option of a ballot: a frame in its chosen look while it is the pick,
// and a mark that says so. Taps choose it only while a pick may change. It
// reads as one radio button of the label, selected while it is the pick.
class BallotOption : public TapFrame {
    Q_OBJECT
public:
    BallotOption(FrameLook look, FrameLook chosenLook, const QString& label, std::function<void()> onChoose,
                 QWidget* parent = nullptr);

    // Views shown only while chosen, and only while not (either may be null).
    void setMarks(QWidget* chosenMark, QWidget* restMark);
    void setState(bool chosen, bool canChoose);

private:
    std::function<void()> m_onChoose;
    QPointer<QWidget> m_chosenMark;
    QPointer<QWidget> m_restMark;
};

} // namespace qm
