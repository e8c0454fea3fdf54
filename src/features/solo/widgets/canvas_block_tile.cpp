/*
 * Draws one canvas block as a button with its own background and child widgets for the icons and
 * texts. The constructor picks the children by whether the block is empty, and they aren't rebuilt
 * later, so changed content needs a new tile. Painting handles only the fill and the coloured top
 * edge, and reads the palette each time. Both the icon and the edge take their colour from the
 * deck that the block maps to.
 */
#include "features/solo/widgets/canvas_block_tile.h"

#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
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

// Several blocks share a deck, so colour alone doesn't identify a block. The return after the
// switch serves only values outside the enumerators.
DeckId canvasBlockDeck(CanvasBlock block)
{
    switch (block) {
    case CanvasBlock::problem:
    case CanvasBlock::user:
    case CanvasBlock::currentWorkflow: return DeckId::see;
    case CanvasBlock::aiRole:
    case CanvasBlock::data: return DeckId::think;
    case CanvasBlock::humanRole: return DeckId::imagine;
    case CanvasBlock::value:
    case CanvasBlock::metric: return DeckId::build;
    case CanvasBlock::risk: return DeckId::prove;
    }
    return DeckId::see;
}

// The extra lines aren't part of this name; they appear only as texts of their own inside the
// tile.
QString CanvasBlockTile::accessibleLabel(const CanvasBlockContent& content)
{
    const QString label = canvasBlockLabel(content.block());
    if (content.isEmpty())
        return label + QStringLiteral(". ยังว่าง: ") + canvasBlockHint(content.block());
    return label + QStringLiteral(". ") + content.text();
}

CanvasBlockTile::CanvasBlockTile(const CanvasBlockContent& content, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_content(content)
{
    const QString name = valueName(content.block());
    setObjectName(QStringLiteral("canvas_block_") + name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::rounded(kRadius));
    // Makes Qt repaint the tile when the pointer enters or leaves, which the hover tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const DeckStyle& deck = DeckStyle::of(canvasBlockDeck(content.block()));
    const bool empty = content.isEmpty();

    auto* column = new QVBoxLayout(this);
    // The top margin is the 3 px painted edge plus 12 px of air, which keeps the children clear of
    // the edge.
    column->setContentsMargins(14, 3 + 12, 14, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KitIcon(deck.icon, 14, ColorRoles::fixed(deck.color), this), 0, Qt::AlignTop);
    auto* label = new KitText(canvasBlockLabel(content.block()), TextRoles::bold(TextRoles::labelMedium()), ColorRoles::ink(), this);
    row->addWidget(label, 1);
    auto* icon = new KitIcon(empty ? KitIcons::add : KitIcons::editOutlined, 14, ColorRoles::inkMuted(), this);
    icon->setObjectName(QStringLiteral("canvas_block_icon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    column->addLayout(row);
    if (empty) {
        auto* hint = new KitText(canvasBlockHint(content.block()), TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        hint->setObjectName(QStringLiteral("canvas_prompt_") + name);
        hint->setStyleAdjust([](TextStyle style) { return style.withItalic().withHeight(1.5); });
        column->addWidget(hint);
    } else {
        // Without this test an empty text would leave a blank line above the extra lines.
        if (!content.text().isEmpty()) {
            auto* text = new KitText(content.text(), TextRoles::bodyMedium(), ColorRoles::ink(), this);
            text->setObjectName(QStringLiteral("canvas_value_") + name);
            text->setStyleAdjust([](TextStyle style) { return style.withHeight(1.5); });
            column->addWidget(text);
        }
        for (const QString& line : content.extraLines()) {
            auto* extra = new KitText(line, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
            extra->setObjectName(QStringLiteral("canvas_extra_") + name);
            extra->setStyleAdjust([](TextStyle style) { return style.withHeight(1.5); });
            // The column already puts 6 px between its widgets, so adding 4 - 6 = -2 brings this
            // gap down to 4.
            column->addSpacing(4 - column->spacing());
            column->addWidget(extra);
        }
    }
    // The grid stretches a tile to the height of its row; the surplus gathers here, below the
    // texts, instead of spreading them apart.
    column->addStretch(1);
    // The texts inside stay readable on their own; the button names the whole.
    setAccessibleName(accessibleLabel(content));
    // The clicked signal covers the keyboard as well as the pointer. Without a callback a click
    // does nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

// Looked up on each call and not stored, so a repaint after a palette change uses the new colours.
QColor CanvasBlockTile::fillColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return isEmpty() ? palette.surfaceAlt : palette.surface;
}

// Replaces the button's own painting entirely; the child widgets draw on top afterwards.
void CanvasBlockTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The clip rounds the fill and the top edge alike, so the straight 3 px strip follows the
    // corners.
    painter.setClipPath(path);
    QColor fill = fillColor();
    // Pressed is tested first because the pointer is normally over a pressed tile too: it gets 8 %
    // ink, where mere hovering gets 4 %.
    if (isDown())
        fill = lerpColor(fill, palette.ink, 0.08);
    else if (underMouse())
        fill = lerpColor(fill, palette.ink, 0.04);
    painter.fillRect(rect(), fill);
    // Painted after the fill, so the press and hover tints don't alter the deck colour.
    painter.fillRect(QRectF(0, 0, width(), 3), DeckStyle::of(canvasBlockDeck(m_content.block())).color);
}

} // namespace qm
