#include "features/solo/widgets/canvas_block_grid.h"

#include "core/layout/window_size.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr qreal kRadius = 16;
constexpr AppIcon kEditOutlined{0xe3c9, true};

} // namespace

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

// --- CanvasBlockTile ---------------------------------------------------------------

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
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const DeckStyle& deck = DeckStyle::of(canvasBlockDeck(content.block()));
    const bool empty = content.isEmpty();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 3 + 12, 14, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KitIcon(deck.icon, 14, ColorRoles::fixed(deck.color), this), 0, Qt::AlignTop);
    auto* label = new KitText(canvasBlockLabel(content.block()), TextRoles::bold(TextRoles::labelMedium()), ColorRoles::ink(), this);
    row->addWidget(label, 1);
    auto* icon = new KitIcon(empty ? KitIcons::add : kEditOutlined, 14, ColorRoles::inkMuted(), this);
    icon->setObjectName(QStringLiteral("canvas_block_icon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    column->addLayout(row);
    if (empty) {
        auto* hint = new KitText(canvasBlockHint(content.block()), TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        hint->setObjectName(QStringLiteral("canvas_prompt_") + name);
        hint->setStyleAdjust([](TextStyle style) { return style.withItalic().withHeight(1.5); });
        column->addWidget(hint);
    } else {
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
            column->addSpacing(4 - column->spacing());
            column->addWidget(extra);
        }
    }
    column->addStretch(1);
    // The texts inside stay readable on their own; the button names the whole.
    setAccessibleName(accessibleLabel(content));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QColor CanvasBlockTile::fillColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return isEmpty() ? palette.surfaceAlt : palette.surface;
}

void CanvasBlockTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(path);
    QColor fill = fillColor();
    if (isDown())
        fill = lerpColor(fill, palette.ink, 0.08);
    else if (underMouse())
        fill = lerpColor(fill, palette.ink, 0.04);
    painter.fillRect(rect(), fill);
    painter.fillRect(QRectF(0, 0, width(), 3), DeckStyle::of(canvasBlockDeck(m_content.block())).color);
    if (hasFocus()) {
        painter.setPen(QPen(palette.ink, 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
}

// --- CanvasBlockGrid ---------------------------------------------------------------

CanvasBlockGrid::Arrangement CanvasBlockGrid::arrangementFor(qreal width, bool expanded, qreal textScale)
{
    // The text test: 16 px of text at this scale is at most 20 px.
    const bool textFits = 16 * textScale <= 20 + 1e-9;
    if (expanded && width >= 720 && textFits)
        return Arrangement::threeColumns;
    if (width >= 340 && textFits)
        return Arrangement::pairs;
    return Arrangement::single;
}

CanvasBlockGrid::CanvasBlockGrid(const QList<CanvasBlockContent>& blocks,
                                 std::function<void(const CanvasBlockContent&)> onTap, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const CanvasBlockContent& block : blocks)
        m_tiles.push_back(new CanvasBlockTile(block, [onTap, block] { onTap(block); }, this));
}

CanvasBlockGrid::Arrangement CanvasBlockGrid::currentArrangement(int width) const
{
    return arrangementFor(width, WindowSizeX::of(this) == WindowSize::expanded, currentTextScale());
}

std::vector<std::vector<int>> CanvasBlockGrid::rows(Arrangement arrangement) const
{
    const int count = int(m_tiles.size());
    std::vector<std::vector<int>> result;
    switch (arrangement) {
    case Arrangement::threeColumns:
        for (int i = 0; i < count; i += 3)
            result.push_back({i, i + 1 < count ? i + 1 : -1, i + 2 < count ? i + 2 : -1});
        break;
    case Arrangement::pairs:
        if (count > 0)
            result.push_back({0});
        for (int i = 1; i < count; i += 2)
            result.push_back({i, i + 1 < count ? i + 1 : -1});
        break;
    case Arrangement::single:
        for (int i = 0; i < count; ++i)
            result.push_back({i});
        break;
    }
    return result;
}

int CanvasBlockGrid::arrange(int width, bool apply)
{
    const Arrangement arrangement = currentArrangement(width);
    if (apply && arrangement != m_arrangement) {
        m_arrangement = arrangement;
        setObjectName(arrangement == Arrangement::threeColumns ? QStringLiteral("canvas_grid_3col") : QString());
    }
    int y = 0;
    bool first = true;
    for (const std::vector<int>& row : rows(arrangement)) {
        if (!first)
            y += kSpacing;
        first = false;
        const int cells = int(row.size());
        const int cellWidth = std::max(0, (width - kSpacing * (cells - 1)) / cells);
        int height = 0;
        for (int index : row) {
            if (index >= 0)
                height = std::max(height, m_tiles[index]->heightForWidth(cellWidth));
        }
        if (apply) {
            for (int c = 0; c < cells; ++c) {
                if (row[c] >= 0)
                    m_tiles[row[c]]->setGeometry(c * (cellWidth + kSpacing), y, cellWidth, height);
            }
        }
        y += height;
    }
    return y;
}

int CanvasBlockGrid::heightForWidth(int width) const
{
    return const_cast<CanvasBlockGrid*>(this)->arrange(width, false);
}

QSize CanvasBlockGrid::sizeHint() const
{
    const int width = std::max(this->width(), 320);
    return QSize(width, heightForWidth(width));
}

QSize CanvasBlockGrid::minimumSizeHint() const
{
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void CanvasBlockGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool CanvasBlockGrid::event(QEvent* event)
{
    // The root's font changes with the text scale, and the window's size
    // class with its width: both can change the arrangement.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

} // namespace qm
