/*
 * Gives a slide an outer layout with a vertical scroll area and returns the inner column for the
 * caller to fill; the slide must not have a layout yet, as a widget takes just one.
 */
#include "features/onboarding/slide_column.h"

#include "core/theme/app_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

QVBoxLayout* slideColumn(QWidget* slide)
{
    auto* outer = new QVBoxLayout(slide);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(slide);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    setScrollContent(scroll, content);
    return column;
}

} // namespace qm
