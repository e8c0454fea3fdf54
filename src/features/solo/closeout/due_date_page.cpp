/*
 * Shows the due date and lets the player pick or clear it. Picking and clearing both go to the
 * flow; the field, the clear button and the spoken text change when sync() gets the resulting
 * state. The clear button lies over the field outside the layout, so placeClear() positions it by
 * hand.
 */
#include "features/solo/closeout/due_date_page.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/solo/controller/close_out_flow.h"
#include "qm/date_utils.h"

#include <QVBoxLayout>

namespace qm {

DueDatePage::DueDatePage(CloseOutFlow& flow, const CloseOutState& state, bool park, QWidget* parent)
    : StepperPage(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new KitText(park ? QStringLiteral("กลับมาดูอีกครั้งวันที่ · REOPEN ON") : QStringLiteral("DUE DATE"),
                              TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    label->setObjectName(QStringLiteral("due_label"));
    column->addWidget(label);

    CloseOutFlow* owner = &flow;
    m_field = new DateField(
        QStringLiteral("Pick a date"),
        [owner] {
            // The range is asked from the flow whenever the field calls this, so no copy is held
            // that could go stale.
            const CloseOutFlow::DueRange range = owner->dueRange();
            return DateField::Range{range.first, range.initial, range.last, range.today};
        },
        this);
    m_field->setObjectName(QStringLiteral("due_field"));
    m_field->setFormatter([owner](QDate day) {
        return formatDate(qm::Instant::local(day.year(), day.month(), day.day()), owner->clock());
    });
    m_field->setOnPicked([owner](QDate day) { owner->setPickedDue(day); });
    column->addWidget(m_field);

    m_clear = new IconButton(AppIcons::close, QStringLiteral("Clear date"), [owner] { owner->clearDueDate(); }, 20, 40,
                             m_field);
    m_clear->setObjectName(QStringLiteral("due_clear"));
    sync(state);
}

void DueDatePage::sync(const CloseOutState& state)
{
    const std::optional<qm::Instant>& due = state.dueDate;
    m_field->setDate(due ? std::optional<QDate>(localDate(*due)) : std::nullopt);
    m_clear->setVisible(due.has_value());
    // Has to follow setDate(): the spoken text takes the date from shownText(), which would
    // otherwise still be the earlier one.
    Accessibility::makeSingleNode(m_field, QAccessible::Button,
                                  due ? QStringLiteral("Due ") + m_field->shownText() + QStringLiteral(". Double tap to change.")
                                      : QStringLiteral("Due date, not set. Double tap to pick a date."));
    placeClear();
}

void DueDatePage::resizeEvent(QResizeEvent* event)
{
    StepperPage::resizeEvent(event);
    // The field's width changes with the page, and no layout moves the button.
    placeClear();
}

void DueDatePage::placeClear()
{
    const QSize size = m_clear->sizeHint();
    // Ends 8 px before the field's right edge, centred in height: a 300 px field and a 40 px
    // button give x = 300 - 40 - 8 = 252.
    m_clear->setGeometry(m_field->width() - size.width() - 8, (m_field->height() - size.height()) / 2, size.width(),
                         size.height());
}

} // namespace qm
