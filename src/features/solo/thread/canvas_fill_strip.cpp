/*
 * Shows one filled canvas block as a card with a heading row, a segmented bar and an undo button,
 * all built once in the constructor from the label and count passed in.
 */
#include "features/solo/thread/canvas_fill_strip.h"
#include "core/widgets/layouts.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

QString CanvasFillStrip::countText(int filledCount)
{
    // The number is printed as passed, without clamping, so the caller keeps it within 0 to 12.
    return QString::number(filledCount) + QStringLiteral(" / 12");
}

CanvasFillStrip::CanvasFillStrip(const QString& label, int filledCount, std::function<void()> onUndo,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas_fill_strip"));
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    auto* head = new QWidget(content);
    auto* row = rowOf(head, 8);
    row->addWidget(new KitIcon(KitIcons::check, 18, ColorRoles::ink(), head), 0, Qt::AlignVCenter);
    auto* title = new KitText(QStringLiteral("เติมช่อง ") + label, TextRoles::titleSmall(), ColorRoles::ink(), head);
    title->setObjectName(QStringLiteral("canvas_fill_label"));
    // The stretch of 1 gives the title the spare width, which keeps the count at the right edge of
    // the row.
    row->addWidget(title, 1, Qt::AlignVCenter);
    auto* count = new KitText(countText(filledCount), TextRoles::labelSmall(), ColorRoles::inkMuted(), head);
    count->setObjectName(QStringLiteral("canvas_fill_count"));
    count->setSingleLine(true);
    row->addWidget(count, 0, Qt::AlignVCenter);
    column->addWidget(head);
    // The 12 segments have to agree with the total written in countText(), or the bar and the text
    // would show different proportions.
    m_strip = new SegmentStrip(12, filledCount, content);
    m_strip->setSegmentHeight(5);
    column->addWidget(m_strip);
    auto* undo = textButton(QStringLiteral("ไม่ใช่ช่องนี้"), std::move(onUndo), content);
    undo->setObjectName(QStringLiteral("canvas_fill_undo"));
    column->addWidget(undo, 0, Qt::AlignLeft);
    // The card goes in last, once the content is complete; the layout makes it a child of this
    // widget.
    columnOf(this)->addWidget(new AppCard(content, AppCard::insetsAll(16), false));
}

} // namespace qm
