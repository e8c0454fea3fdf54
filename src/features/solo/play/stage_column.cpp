/*
 * Puts a new body widget into the caller's scroll area and returns the body's layout to fill.
 */
#include "features/solo/play/stage_column.h"
#include "core/theme/app_page.h"
#include "core/widgets/layouts.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

QVBoxLayout* stageColumn(QScrollArea* area, QMargins insets, int spacing)
{
    // Without this the body would not follow the viewport's width or grow with items added later.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* column = columnOf(body, spacing, insets);
    setScrollContent(area, body);
    return column;
}

} // namespace qm
