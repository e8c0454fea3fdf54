/*
 * Shows one canvas field as a card and reports taps through a callback. The constructor copies the
 * key and the value and lays out the number, label, icon and text once; the tile has no setter for
 * them, so a changed field needs a new tile. Whether the value is blank decides the icon, the text
 * style, the outline and the spoken label, and paintEvent() draws the card behind the child
 * widgets.
 */
#include "features/canvas/widgets/canvas_field_tile.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr qreal kRadius = 16;

} // namespace

QString CanvasFieldTile::numberText(int number)
{
    // Padding only adds and does not cut: 7 gives "07", 12 stays "12" and 100 stays "100".
    return QString::number(number).rightJustified(2, QLatin1Char('0'));
}

QString CanvasFieldTile::accessibleLabel(const QString& label, const QString& value)
{
    // The same test as isEmpty(), so that what is spoken agrees with what is drawn: a value of
    // spaces alone counts as empty in both.
    if (value.trimmed().isEmpty())
        return label + QStringLiteral(", empty. Double tap to fill it in.");
    return label + QStringLiteral(". ") + value + QStringLiteral(". Double tap to edit.");
}

CanvasFieldTile::CanvasFieldTile(int number, const QString& fieldKey, const QString& label, const QString& value,
                                 std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_key(fieldKey), m_value(value)
{
    setObjectName(QStringLiteral("canvas_field_") + fieldKey);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::rounded(kRadius));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Relies on m_value, which the initializer list has already set.
    const bool blank = isEmpty();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_number = new KitText(numberText(number), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    m_number->setSingleLine(true);
    row->addWidget(m_number);
    auto* name = new KitText(label, TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    name->setSingleLine(true);
    row->addWidget(name, 1);
    m_icon = new KitIcon(blank ? KitIcons::add : AppIcon{KitIcons::edit.codepoint, true}, 16, ColorRoles::inkMuted(),
                         this);
    row->addWidget(m_icon);
    column->addLayout(row);
    // Trimming only decides which branch is taken; a filled value is shown with its own white
    // space intact.
    m_valueText = blank ? new KitText(kEmptyText, TextRoles::bodyMedium(), ColorRoles::inkMuted(), this)
                        : new KitText(value, TextRoles::bodyMedium(), ColorRoles::ink(), this);
    m_valueText->setObjectName(QStringLiteral("canvas_field_text"));
    if (blank)
        m_valueText->setStyleAdjust([](TextStyle style) { return style.withItalic(); });
    column->addWidget(m_valueText);

    Accessibility::makeSingleNode(this, QAccessible::Button, accessibleLabel(label, value));
    // An empty callback is allowed and makes the tap do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QColor CanvasFieldTile::borderColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return isEmpty() ? palette.border : palette.ink;
}

void CanvasFieldTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const qreal width = borderWidth();
    // Inset by half the outline, which is centred on the path: 0.75 px when filled, 0.5 px when
    // blank. A filled tile 200 wide gets a box from 0.75 to 199.25, so the stroke's outer edge
    // meets the widget's edge in either state and the tile keeps its size.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    QColor fill = palette.surface;
    // Pressed comes first because a held tile is usually also under the mouse, and the stronger
    // tint has to win.
    if (isDown())
        fill = lerpColor(palette.surface, palette.ink, 0.08);
    else if (underMouse())
        fill = lerpColor(palette.surface, palette.ink, 0.04);
    painter.fillPath(path, fill);
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(path);
}

} // namespace qm
