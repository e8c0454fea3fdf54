/*
 * Draws a room member as a coloured circle with initials, plus a badge for ready and one for host.
 * The widget has a fixed size and works out colour, text and badges from its stored member on each
 * paint. The circle and initials are painted inside a saved painter state that carries the
 * dimming; the badges follow once that state is restored.
 */
#include "features/multiplayer/widgets/player_avatar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/engine/lobby_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>


namespace qm {

namespace {

constexpr AppIcon kStar{0xe838};

const QColor kReadyGreen = AppColors::success();
const QColor kHostYellow = AppColors::warning();

// The badges stand 2 px outside the circle, so the view is that much larger.
constexpr qreal kBadgeOverhang = 2;

// The disc behind the icon reaches 2 px past it and sets it off from the avatar's colour: a 16 px
// icon gets a radius of 10, a 14 px one a radius of 9.
void paintBadge(QPainter& painter, const QPointF& centre, qreal iconSize, AppIcon icon, const QColor& color,
                const AppPalette& palette)
{
    const qreal radius = iconSize / 2 + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.surface);
    painter.drawEllipse(centre, radius, radius);
    paintIcon(painter, QRectF(centre.x() - iconSize / 2, centre.y() - iconSize / 2, iconSize, iconSize), icon, color);
}

} // namespace

PlayerAvatar::PlayerAvatar(RoomMember member, qreal, bool, QWidget* parent) : QWidget(parent), m_member(std::move(member))
{
    setObjectName(QStringLiteral("player_avatar"));
    // 48 + 2 * 2 gives a square of 52 px.
    const int side = qCeil(kDiameter + 2 * kBadgeOverhang);
    setFixedSize(side, side);
}

QString PlayerAvatar::initials(const QString& name)
{
    // Every kind of white space parts words, as trimming does ("Ana\u00a0Lima" is two).
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Empty parts are dropped, so a name of nothing but white space gives an empty list.
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // A single word needs its own case: it is both first and last, so "Ana" would otherwise give
    // "AA" and not "AN". "Ana Maria Lima" skips the middle word and gives "AL".
    if (words.size() == 1)
        return leadingGraphemes(words.front(), 2).toUpper();
    return (leadingGraphemes(words.front(), 1) + leadingGraphemes(words.back(), 1)).toUpper();
}

// The result depends only on the key and the deck order, so changing the seed, the multiplier or
// that order recolours members. For the key "a", 7 * 31 + 97 = 314, and with five decks 314 % 5 =
// 4 picks the last one.
QColor PlayerAvatar::colorFor(const QString& key, const AppPalette& palette)
{
    if (key.isEmpty())
        return palette.inkMuted;
    quint32 h = 7;
    for (const QChar unit : key)
        h = (h * 31 + unit.unicode()) & 0xFFFF;
    // One of the five deck colours, in deck order.
    const auto& decks = DeckStyle::all();
    return decks[h % decks.size()].color;
}

QColor PlayerAvatar::fillColor() const
{
    return colorFor(m_member.userId(), PaletteContext::palette(this));
}

QSize PlayerAvatar::sizeHint() const
{
    return size();
}

void PlayerAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const AppPalette& palette = PaletteContext::palette(this);
    const QRectF circle(kBadgeOverhang, kBadgeOverhang, kDiameter, kDiameter);
    const QColor fill = colorFor(m_member.userId(), palette);

    // The opacity must end with the matching restore, or the badges below would be dimmed too.
    painter.save();
    painter.setOpacity(m_member.isConnected() ? 1.0 : 0.45);
    // The ring and the badge say what the tile's status says: the host too.
    const bool ready = LobbyController::countsAsReady(m_member);
    // A pen paints half its width on either side of the path. Insetting the circle by half the
    // outline, 1 px when ready and 0.5 px otherwise, keeps the outer edge at 48 px in both cases.
    const qreal outline = ready ? 2 : 1;
    painter.setPen(QPen(ready ? palette.ink : palette.border, outline));
    painter.setBrush(fill);
    painter.drawEllipse(circle.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2));

    // Bold initials, shrunk until they fit with 4 px of space around.
    const QString text = shownInitials();
    const qreal room = kDiameter - 8;
    // The avatar keeps its size whatever the text scale: the initials follow it only down.
    QFont font = PaletteContext::theme(this).textTheme.titleLarge.withWeight(700).font(1.0);
    const QFontMetricsF metrics(font);
    // The 1.0 keeps short text from being enlarged, and the inner lower bounds of 1 prevent a
    // division by zero. With 40 px of room, text 50 wide and 30 high gives a scale of 0.8, so a 20
    // px font becomes 16 px.
    const qreal scale = std::min({1.0, room / std::max<qreal>(1, metrics.horizontalAdvance(text)),
                                  room / std::max<qreal>(1, metrics.height())});
    if (scale < 1)
        font.setPixelSize(std::max(1, qFloor(font.pixelSize() * scale)));
    painter.setFont(font);
    painter.setPen(AppColors::onColor(fill));
    painter.drawText(circle, Qt::AlignCenter, text);
    painter.restore();

    if (ready) {
        // Must match the radius paintBadge works out. The circle's right edge is at 50, so the
        // centre lies at 50 + 2 - 10 = 42 and the disc ends at 52, exactly the widget's edge.
        const qreal radius = 16.0 / 2 + 2;
        paintBadge(painter, QPointF(circle.right() + kBadgeOverhang - radius, circle.bottom() + kBadgeOverhang - radius),
                   16, KitIcons::checkCircle, kReadyGreen, palette);
    }
    if (m_member.role() == RoomRole::host) {
        // Here the radius is 9 and the centre lies at 2 - 2 + 9 = 9, so the disc starts at the
        // widget's top left edges.
        const qreal radius = 14.0 / 2 + 2;
        paintBadge(painter, QPointF(circle.left() - kBadgeOverhang + radius, circle.top() - kBadgeOverhang + radius), 14,
                   kStar, kHostYellow, palette);
    }
}

} // namespace qm
