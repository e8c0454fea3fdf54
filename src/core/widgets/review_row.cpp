/*
 * Builds a button whose content is child widgets in a layout and whose background and outline it
 * paints itself. The constructor lays out label, value, optional tag and pencil once, gathering
 * the spoken text along the way. Hover, press and focus change only the colours picked in
 * paintEvent.
 */
#include "core/widgets/review_row.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

ReviewRow::ReviewRow(const QString& label, const QString& value, std::optional<Tag> tag, Label placement,
                     QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A button's own policy would hold the row at its text's full width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The label is created for both placements; only the layout that receives it differs.
    auto* name = new KitText(label, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    if (placement == Label::beside) {
        // A fixed width makes the values of stacked rows start at the same x.
        name->setFixedWidth(112);
        row->addWidget(name, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (placement == Label::above)
        column->addWidget(name);
    // A value of only spaces counts as blank. The dash goes into the spoken text too.
    const QString shown = value.trimmed().isEmpty() ? QStringLiteral("—") : value;
    auto* text = new KitText(shown, TextRoles::bodyMedium(), ColorRoles::ink(), this);
    text->setMaxLines(3);
    column->addWidget(text);
    QString spoken = label + QStringLiteral(": ") + shown;
    if (tag) {
        auto* tagText = new KitText(tag->text, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        tagText->setObjectName(tag->key);
        column->addWidget(tagText);
        spoken += QStringLiteral(", ") + tag->text;
    }
    // The stretch gives the column the spare width, which pushes the pencil to the right edge.
    row->addLayout(column, 1);
    // Beside a top-aligned label the pencil sits at the top too.
    if (placement == Label::beside)
        row->addWidget(new KitIcon(KitIcons::edit, 16, ColorRoles::inkMuted(), this), 0, Qt::AlignTop);
    else
        row->addWidget(new KitIcon(KitIcons::edit, 18, ColorRoles::inkMuted(), this), 0, Qt::AlignVCenter);
    // Done last, once the text is complete: label "City", value "Oslo" and tag "Optional" give
    // "City: Oslo, Optional".
    Accessibility::makeSingleNode(this, QAccessible::Button, spoken);
}

// QAbstractButton leaves painting to its subclasses, so the whole background is drawn here.
void ReviewRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath path;
    // The half-pixel inset puts the 1 px outline on pixel centres and keeps it inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    // A disabled row keeps the plain surface even under the pointer.
    painter.fillPath(path, (underMouse() || isDown()) && isEnabled() ? palette.surfaceAlt : palette.surface);
    painter.setPen(QPen(hasFocus() ? palette.ink : palette.border, 1));
    painter.drawPath(path);
}

void ReviewRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The hover colour depends on underMouse(), so entering and leaving each ask for a repaint.
    update();
}

void ReviewRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace qm
