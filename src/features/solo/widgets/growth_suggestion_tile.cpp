/*
 * Shows one suggestion as a clickable card whose body and pin button run the same toggle callback.
 * The tile doesn't flip its own pinned state: the owner changes the plan and builds a new tile
 * with the new value. The constructor lays out the content, and paintEvent() draws only the
 * background beneath those child widgets.
 */
#include "features/solo/widgets/growth_suggestion_tile.h"
#include "core/theme/app_colors.h"
#include "core/widgets/layouts.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kArticleOutlined{0xef42, true};

} // namespace

GrowthSuggestionTile::GrowthSuggestionTile(const GrowthSuggestion& suggestion, bool pinned, const QString& key,
                                           const QString& pinKey, std::function<void()> onToggle, QWidget* parent)
    : QAbstractButton(parent), m_pinned(pinned)
{
    setObjectName(key);
    // The button has no text() of its own, as the words are in child widgets, so the name is given
    // to assistive technology here.
    setAccessibleName(suggestion.text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::rounded(12));
    // Makes Qt repaint when the mouse enters or leaves; paintEvent() relies on this for its hover
    // shade.
    setAttribute(Qt::WA_Hover);
    // Tiles take the full width offered, while the height follows the content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(4);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* text = new KitText(suggestion.text(), TextRoles::bodyMedium(), ColorRoles::ink(), this);
    text->setStyleAdjust([](TextStyle style) { return style.withHeight(1.5); });
    text->setObjectName(QStringLiteral("growth_suggestion_text"));
    column->addWidget(text);
    auto* origin = new QHBoxLayout();
    origin->setContentsMargins(0, 0, 0, 0);
    origin->setSpacing(4);
    origin->addWidget(
        new KitIcon(suggestion.ai() ? KitIcons::autoAwesome : kArticleOutlined, 12, ColorRoles::inkMuted(), this));
    auto* from = new KitText(suggestion.ai() ? QStringLiteral("AI เสนอ") : QStringLiteral("แนวทางตั้งต้นจาก canvas"),
                             TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    from->setObjectName(QStringLiteral("growth_suggestion_origin"));
    origin->addWidget(from, 1);
    column->addLayout(origin);
    row->addLayout(column, 1);
    // The icon, its spoken label and its colour are chosen from the pinned value at construction.
    // The callback is passed here before it is moved into the connection below; the other way
    // round the pin would receive a moved-from function.
    m_pin = new IconButton(pinned ? KitIcons::pushPin : KitIcons::pushPinOutlined, pinned ? QStringLiteral("เลิกปัก") : QStringLiteral("ปักไว้"),
                           onToggle, 20, 40, this);
    m_pin->setObjectName(pinKey);
    m_pin->setColor(pinned ? ColorRoles::fixed(AppColors::success()) : ColorRoles::inkMuted());
    row->addWidget(m_pin, 0, Qt::AlignTop);
    connect(this, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle)
            onToggle();
    });
}

QColor GrowthSuggestionTile::fillColor() const
{
    if (m_pinned) {
        // Mostly transparent, so whatever lies behind the tile shows through while it is pinned;
        // the unpinned surface colour comes from the palette instead.
        const QColor tint = AppColors::withOpacity(AppColors::success(), 0.10);
        return tint;
    }
    return PaletteContext::palette(this).surface;
}

void GrowthSuggestionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fillColor());
    // Pressed and hovered don't add up: a press under the mouse paints 0.08 alone, a mere hover
    // 0.04. The shade goes over the fill, so a pinned tile keeps its tint.
    if (isDown() || underMouse()) {
        const QColor shade = AppColors::withOpacity(palette.ink, isDown() ? 0.08 : 0.04);
        painter.fillPath(path, shade);
    }
}

} // namespace qm
