#include "features/multiplayer/screens/ballot_option.h"

#include "core/widgets/accessibility.h"

namespace qm {

BallotOption::BallotOption(FrameLook look, FrameLook chosenLook, const QString& label, std::function<void()> onChoose,
                           QWidget* parent)
    : TapFrame(std::move(look), std::move(chosenLook), false, {}, parent), m_onChoose(std::move(onChoose))
{
    // A radio in the ballot's group: a screen reader says "selected" as the
    // pick moves to it, which a pressed button's state does not.
    Accessibility::makeSingleNode(this, QAccessible::RadioButton, label);
}

void BallotOption::setMarks(QWidget* chosenMark, QWidget* restMark)
{
    m_chosenMark = chosenMark;
    m_restMark = restMark;
}

void BallotOption::setState(bool chosen, bool canChoose)
{
    setChosen(chosen);
    setOnTap(canChoose ? m_onChoose : std::function<void()>());
    setEnabled(canChoose);
    Accessibility::setSelected(this, chosen);
    if (m_chosenMark)
        m_chosenMark->setVisible(chosen);
    if (m_restMark)
        m_restMark->setVisible(!chosen);
}

} // namespace qm
