/*
 * Swaps the one view in a column: the old view is hidden at once and deleted later, and null
 * empties the slot.
 */
#include "features/solo/play/play_slot.h"
#include "core/widgets/layouts.h"

#include <QVBoxLayout>

namespace qm {

PlaySlot::PlaySlot(QWidget* parent) : QWidget(parent), m_column(columnOf(this))
{
}

void PlaySlot::set(QWidget* view)
{
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    if (view)
        m_column->addWidget(view);
}

} // namespace qm
