#include "core/widgets/buttons.h"

#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/progress.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace qm {

QString valueName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::filled: return QStringLiteral("filled");
    case ButtonVariant::outlined: return QStringLiteral("outlined");
    case ButtonVariant::text: return QStringLiteral("text");
    }
    return {};
}

namespace {

// QPushButton reads "&" as a mnemonic mark; user text must show as typed.
QString literal(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace

KitButton::KitButton(const QString& label, ButtonVariant variant, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent), m_onPressed(std::move(onPressed)), m_label(label), m_variant(variant)
{
    QPushButton::setText(literal(label));
    setAccessibleName(label);
    if (variant != ButtonVariant::filled)
        setProperty("variant", valueName(variant));
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setFullWidth(variant == ButtonVariant::filled);
    FocusRing::attach(this, [](const QWidget* button) {
        return FocusRing::rounded(PaletteContext::theme(button).filledButton.radius)(button);
    });
    connect(this, &QPushButton::clicked, this, [this] {
        // A busy button refuses presses, whatever delivered them.
        if (m_onPressed && !property("kitBusy").toBool()) {
            const auto action = m_onPressed; // the action may delete this button
            action();
        }
    });
    refreshEnabled();
}

void KitButton::setLabel(const QString& label)
{
    // Named again with the same words, a focused button would be read out
    // again (its owner sets the label on every refresh).
    if (label == m_label)
        return;
    m_label = label;
    QPushButton::setText(literal(label));
    setAccessibleName(label);
}

void KitButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refreshEnabled();
}

void KitButton::setFullWidth(bool fullWidth)
{
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void KitButton::setGlyph(AppIcon icon, int size)
{
    m_glyph = icon;
    m_glyphSize = size;
    m_glyphColor = glyphColor();
    setIconSize(QSize(size, size));
    setIcon(toQIcon(icon, m_glyphColor, size));
}

QColor KitButton::glyphColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    // The style sheet's label colours: the palette of the moment, so that a
    // running change of theme carries the glyph along with the label.
    if (!isEnabled())
        return AppColors::withOpacity(palette.ink, 0.38);
    return m_variant == ButtonVariant::filled ? palette.background : palette.ink;
}

void KitButton::paintEvent(QPaintEvent*)
{
    if (m_glyph) {
        const QColor color = glyphColor();
        if (color != m_glyphColor) {
            m_glyphColor = color;
            // Made anew only when the colour changed; the icon's size, and so
            // the button's, stays.
            setIcon(toQIcon(*m_glyph, color, m_glyphSize));
        }
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The focus ring is the kit's own; the style's focus state would add a
    // square frame and a focus shade.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_PushButton, option);
}

void KitButton::refreshEnabled()
{
    setEnabled(bool(m_onPressed));
}

KitButton* filledButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
{
    return new KitButton(label, ButtonVariant::filled, std::move(onPressed), parent);
}

KitButton* outlinedButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
{
    return new KitButton(label, ButtonVariant::outlined, std::move(onPressed), parent);
}

KitButton* textButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
{
    return new KitButton(label, ButtonVariant::text, std::move(onPressed), parent);
}

BusyButton::BusyButton(const QString& label, ButtonVariant variant, std::function<void()> onPressed, QWidget* parent)
    : KitButton(label, variant, std::move(onPressed), parent)
{
    m_spinner = new Spinner(22, this);
    m_spinner->setColor(variant == ButtonVariant::filled ? ColorRoles::background() : ColorRoles::ink());
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A shown button keeps its size while the spinner stands in for the label.
    setMinimumWidth(busy && isVisible() ? width() : 0);
    QPushButton::setText(busy ? QString() : label().replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_spinner->setVisible(busy);
    m_spinner->setSpinning(busy);
    setAccessibleDescription(busy ? QStringLiteral("busy") : QString());
    refreshEnabled();
}

void BusyButton::refreshEnabled()
{
    // Keep the filled look while busy: presses are refused below instead.
    setEnabled(bool(m_onPressed));
    setProperty("kitBusy", m_busy);
    setFocusPolicy(m_busy ? Qt::NoFocus : Qt::StrongFocus);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    KitButton::resizeEvent(event);
    const QSize s = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

IconButton::IconButton(AppIcon icon, const QString& label, std::function<void()> onPressed, qreal iconSize, qreal size,
                       QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_iconSize(iconSize), m_size(size), m_color(ColorRoles::ink()),
      m_onPressed(std::move(onPressed))
{
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(int(size), int(size));
    setEnabled(bool(m_onPressed));
    setAttribute(Qt::WA_Hover);
    FocusRing::attach(this, FocusRing::circle(QMarginsF(1, 1, 1, 1)));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed) {
            const auto action = m_onPressed;
            action();
        }
    });
}

void IconButton::setGlyph(AppIcon icon)
{
    m_icon = icon;
    update();
}

void IconButton::setColor(ColorRole color)
{
    m_color = std::move(color);
    update();
}

void IconButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setEnabled(bool(m_onPressed));
}

void IconButton::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

QSize IconButton::sizeHint() const
{
    return QSize(int(m_size), int(m_size));
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.surfaceAlt);
        painter.drawEllipse(circle);
    }
    // Hover and press shades only: focus is the ring's.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = palette.ink;
        layer.setAlphaF(isDown() ? 0.12f : 0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(circle);
    }
    QColor color = m_color ? m_color(palette) : palette.ink;
    if (!isEnabled())
        color.setAlphaF(0.38f);
    const QRectF glyph(QPointF((width() - m_iconSize) / 2, (height() - m_iconSize) / 2), QSizeF(m_iconSize, m_iconSize));
    paintIcon(painter, glyph, m_icon, color);
}

} // namespace qm
