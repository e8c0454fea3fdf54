/*
 * Builds the views a vote is made of: the option a member taps, the page that holds the options
 * over a send button, and the page shown while others finish. None of them keeps the pick. The
 * caller pushes it in through setState and setSending on each render, and these swap callbacks and
 * visibility to match. The two KeyedSlots start empty and are filled by the caller.
 */
#include "features/multiplayer/screens/ballot.h"

#include "core/layout/max_width_box.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/widgets/submitted_progress.h"

#include <QVBoxLayout>

namespace qm {

// The base gets an empty callback. m_onChoose reaches it through setOnTap in setState, so a new
// option does not answer taps until setState has run.
BallotOption::BallotOption(FrameLook look, FrameLook chosenLook, std::function<void()> onChoose, QWidget* parent)
    : TapFrame(std::move(look), std::move(chosenLook), false, {}, parent), m_onChoose(std::move(onChoose))
{
}

// Only stores the marks. Their visibility changes at the next setState, so call this first.
void BallotOption::setMarks(QWidget* chosenMark, QWidget* restMark)
{
    m_chosenMark = chosenMark;
    m_restMark = restMark;
}

void BallotOption::setState(bool chosen, bool canChoose)
{
    setChosen(chosen);
    // An empty function takes the tap away while the pick may not change, and the stored
    // m_onChoose puts it back later.
    setOnTap(canChoose ? m_onChoose : std::function<void()>());
    setEnabled(canChoose);
    Accessibility::setSelected(this, chosen);
    if (m_chosenMark)
        m_chosenMark->setVisible(chosen);
    if (m_restMark)
        m_restMark->setVisible(!chosen);
}

BallotChoiceView::BallotChoiceView(const QString& key, const QString& question, const QString& line,
                                   const QString& sendLabel, const QString& sendKey, qreal maxWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto* column = columnOf(this);
    auto* list = new StepColumn(maxWidth, QMarginsF(16, 16, 16, 16), 0);
    list->addWidget(TeamParts::text(question, TextRoles::headlineSmall(), ColorRoles::ink(), true));
    list->addSpacing(8);
    list->addWidget(TeamParts::text(line, TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
    m_above = new KeyedSlot;
    list->addWidget(m_above);
    list->addSpacing(24);
    m_options = new KeyedSlot;
    list->addWidget(m_options);
    list->addSpacing(32);
    list->addStretch(1);
    column->addWidget(list, 1);
    m_send = new BusyButton(sendLabel);
    m_send->setObjectName(sendKey);
    m_send->setFullWidth(true);
    column->addWidget(TeamParts::bottomBar(m_send, maxWidth));
}

void BallotChoiceView::setSending(bool hasPick, bool sending, std::function<void()> onSend)
{
    m_send->setBusy(sending);
    // onSend is handed over only with a pick and nothing out; otherwise the button gets an empty
    // function, so a second press cannot send again.
    m_send->setOnPressed(hasPick && !sending ? std::move(onSend) : std::function<void()>());
}

QWidget* ballotWaitingView(const QString& key, QWidget* icon, QWidget* headline, const QString& line, int counted,
                           int expected, qreal maxWidth, QWidget* hostControl)
{
    auto* box = new QWidget;
    auto* column = columnOf(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(headline);
    column->addSpacing(8);
    column->addWidget(TeamParts::text(line, TextRoles::bodyMedium(), ColorRoles::inkMuted(), true));
    column->addSpacing(32);
    column->addWidget(new SubmittedProgress(counted, expected, false));
    // The gap of 24 belongs to the control, so a null hostControl leaves no blank space under the
    // count.
    if (hostControl) {
        column->addSpacing(24);
        column->addWidget(hostControl, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    auto* shown = new MaxWidthBox(box, maxWidth);
    shown->setObjectName(key);
    return shown;
}

} // namespace qm
