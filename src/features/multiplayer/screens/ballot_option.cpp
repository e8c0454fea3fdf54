#include "features/multiplayer/screens/ballot_option.h"

#include "core/widgets/accessibility.h"

namespace qm {

BallotOption::BallotOption(FrameLook look, FrameLook chosenLook, std::function<void()> onChoose, QWidget* parent)
    : TapFrame(std::move(look), std::move(chosenLook), false, {}, parent), m_onChoose(std::move(onChoose))
{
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
