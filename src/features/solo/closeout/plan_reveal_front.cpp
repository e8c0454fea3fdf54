/*
 * Builds the idea card's face as a fixed column of text lines and paints the rounded panel behind
 * them. The constructor decides once which sections exist, and records each text line in m_lines
 * as it is added, which is what shownLines() later reads back. Changed content therefore needs a
 * new widget.
 */
#include "features/solo/closeout/plan_reveal_front.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

PlanRevealFront::PlanRevealFront(const QString& title, const QString& metric, const QString& dueAndOwner,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plan_reveal_front"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(6);
    head->addWidget(new KitIcon(AppIcons::lightbulb, 16, ColorRoles::fixed(AppColors::success()), this));
    auto* caption = new KitText(QStringLiteral("ไอเดีย"), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    head->addWidget(caption, 1);
    column->addLayout(head);
    // The caption sits in the head row and bypasses the add helper, so it is recorded by hand,
    // first, to match the order on screen.
    m_lines << caption;
    const auto add = [this, column](const QString& text, TextRole style, ColorRole color, int maxLines) {
        auto* line = new KitText(text, std::move(style), std::move(color), this);
        line->setMaxLines(maxLines);
        m_lines << line;
        column->addWidget(line);
        return line;
    };
    KitText* idea = add(title, TextRoles::titleMedium(), ColorRoles::ink(), 4);
    // The title alone takes the spare height, which pushes the metric and due sections to the
    // bottom of the card.
    column->setStretchFactor(idea, 1);
    // A blank metric drops its label and spacing too, so no heading stands over nothing.
    if (!metric.trimmed().isEmpty()) {
        add(QStringLiteral("ตัวชี้วัด"), TextRoles::labelSmall(), ColorRoles::inkMuted(), 0);
        add(metric, TextRoles::bodySmall(), ColorRoles::ink(), 2);
        column->addSpacing(8);
    }
    if (!dueAndOwner.trimmed().isEmpty()) {
        add(QStringLiteral("ครบกำหนด · คนรับผิดชอบ"), TextRoles::labelSmall(), ColorRoles::inkMuted(), 0);
        add(dueAndOwner, TextRoles::bodySmall(), ColorRoles::ink(), 0);
    }
}

QStringList PlanRevealFront::shownLines() const
{
    QStringList lines;
    for (const KitText* line : m_lines)
        lines << line->text();
    return lines;
}

void PlanRevealFront::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px pen is centred on the path, so a 1 px inset keeps the whole stroke inside the
    // widget. The path's radius of 27 puts the border's outer edge at kRadius, 28.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius - 1, kRadius - 1);
    painter.fillPath(shape, PaletteContext::palette(this).surface);
    painter.setPen(QPen(AppColors::success(), 2));
    painter.drawPath(shape);
}

} // namespace qm
