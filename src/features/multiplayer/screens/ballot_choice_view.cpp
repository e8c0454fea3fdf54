/*
 * Lays out the page on which a member picks an option: a scroll of question, line and two slots,
 * with the send button in a bar beneath it. The caller fills the slots through above() and
 * options(), then calls setSending on each render to keep the button in step with the pick.
 */
#include "features/multiplayer/screens/ballot_choice_view.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/screens/team_screen_frame.h"

#include <QVBoxLayout>

namespace qm {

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
    // The options are one choice: a group of radios named by the question.
    m_options = new KeyedSlot;
    Accessibility::setRole(m_options, QAccessible::Grouping);
    m_options->setAccessibleName(question);
    list->addWidget(m_options);
    list->addSpacing(32);
    list->addStretch(1);
    // The list takes the stretch, so it gets the spare height and the bar stays at the bottom
    // edge.
    column->addWidget(list, 1);
    m_send = new BusyButton(sendLabel);
    m_send->setObjectName(sendKey);
    m_send->setFullWidth(true);
    column->addWidget(TeamParts::bottomBar(m_send, maxWidth));
}

void BallotChoiceView::setSending(bool hasPick, bool sending, std::function<void()> onSend)
{
    m_send->setBusy(sending);
    // The callback is present only with a pick and nothing being sent. In the other cases an empty
    // function replaces the one from an earlier render.
    m_send->setOnPressed(hasPick && !sending ? std::move(onSend) : std::function<void()>());
}

} // namespace qm
