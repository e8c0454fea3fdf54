#include "features/multiplayer/widgets/player_avatar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <array>

namespace qm {

namespace {

constexpr AppIcon kStar{0xe838};
constexpr AppIcon kCheckCircleOutline{0xe92d};
constexpr AppIcon kRadioUnchecked{0xe836};

const QColor kReadyGreen = AppColors::success();
const QColor kHostYellow = AppColors::warning();
const QColor kDisconnectedRed = AppColors::error();

// The badges stand 2 px outside the circle, so the view is that much larger.
constexpr qreal kBadgeOverhang = 2;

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

// --- PlayerAvatar -----------------------------------------------------------------

PlayerAvatar::PlayerAvatar(RoomMember member, qreal, bool, QWidget* parent) : QWidget(parent), m_member(std::move(member))
{
    setObjectName(QStringLiteral("player_avatar"));
    const int side = qCeil(kDiameter + 2 * kBadgeOverhang);
    setFixedSize(side, side);
}

QString PlayerAvatar::initials(const QString& name)
{
    // Every kind of white space parts words, as trimming does ("Ana\u00a0Lima" is two).
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return leadingGraphemes(words.front(), 2).toUpper();
    return (leadingGraphemes(words.front(), 1) + leadingGraphemes(words.back(), 1)).toUpper();
}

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

    painter.save();
    painter.setOpacity(m_member.isConnected() ? 1.0 : 0.45);
    const qreal outline = m_member.isReady() ? 2 : 1;
    painter.setPen(QPen(m_member.isReady() ? palette.ink : palette.border, outline));
    painter.setBrush(fill);
    painter.drawEllipse(circle.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2));

    // Bold initials, shrunk until they fit with 4 px of space around.
    const QString text = shownInitials();
    const qreal room = kDiameter - 8;
    // The avatar keeps its size whatever the text scale: the initials follow it only down.
    QFont font = PaletteContext::theme(this).textTheme.titleLarge.withWeight(700).font(1.0);
    const QFontMetricsF metrics(font);
    const qreal scale = std::min({1.0, room / std::max<qreal>(1, metrics.horizontalAdvance(text)),
                                  room / std::max<qreal>(1, metrics.height())});
    if (scale < 1)
        font.setPixelSize(std::max(1, qFloor(font.pixelSize() * scale)));
    painter.setFont(font);
    painter.setPen(AppColors::onColor(fill));
    painter.drawText(circle, Qt::AlignCenter, text);
    painter.restore();

    if (m_member.isReady()) {
        const qreal radius = 16.0 / 2 + 2;
        paintBadge(painter, QPointF(circle.right() + kBadgeOverhang - radius, circle.bottom() + kBadgeOverhang - radius),
                   16, KitIcons::checkCircle, kReadyGreen, palette);
    }
    if (m_member.role() == RoomRole::host) {
        const qreal radius = 14.0 / 2 + 2;
        paintBadge(painter, QPointF(circle.left() - kBadgeOverhang + radius, circle.top() - kBadgeOverhang + radius), 14,
                   kStar, kHostYellow, palette);
    }
}

// --- PlayerTile -------------------------------------------------------------------

PlayerTile::PlayerTile(RoomMember member, bool isMe, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_member(std::move(member)), m_isMe(isMe)
{
    setObjectName(QStringLiteral("player_tile_") + m_member.userId());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);

    auto* who = new QWidget;
    auto* whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(0, 0, 0, 0);
    whoRow->setSpacing(12);
    whoRow->addWidget(new PlayerAvatar(m_member, PlayerAvatar::kDiameter, true), 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = new KitText(shownName(), TextRoles::titleMedium(), ColorRoles::ink());
    name->setObjectName(QStringLiteral("player_name"));
    name->setSingleLine(true);
    // The name takes its own width, giving way (cut with an ellipsis) only
    // when the row is short, so that the chip sits right after it.
    nameRow->addWidget(name, 0);
    if (m_member.role() == RoomRole::host) {
        // The role chip: ink on an 18 % tint of the host's yellow.
        auto* chip = new Pill(QStringLiteral("HOST"), ColorRoles::ink());
        chip->setObjectName(QStringLiteral("player_host_chip"));
        chip->setFill(ColorRoles::fixed(AppColors::withOpacity(kHostYellow, 0.18)));
        nameRow->addWidget(chip, 0, Qt::AlignVCenter);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    AppIcon icon = kRadioUnchecked;
    ColorRole iconColor = ColorRoles::inkMuted();
    if (!m_member.isConnected()) {
        icon = KitIcons::wifiOff;
        iconColor = ColorRoles::fixed(kDisconnectedRed);
    } else if (countsAsReady(m_member)) {
        icon = kCheckCircleOutline;
        iconColor = ColorRoles::fixed(kReadyGreen);
    }
    statusRow->addWidget(new KitIcon(icon, 14, iconColor), 0, Qt::AlignVCenter);
    auto* status = new KitText(statusText(m_member), TextRoles::bodySmall(), ColorRoles::inkMuted());
    status->setObjectName(QStringLiteral("player_status"));
    status->setSingleLine(true);
    statusRow->addWidget(status, 1);
    column->addLayout(statusRow);
    whoRow->addWidget(texts, 1, Qt::AlignVCenter);

    Accessibility::makeSingleNode(who, QAccessible::ListItem, accessibleLabel());
    row->addWidget(who, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

bool PlayerTile::countsAsReady(const RoomMember& member)
{
    return member.isReady() || member.role() == RoomRole::host;
}

QString PlayerTile::statusText(const RoomMember& member)
{
    if (!member.isConnected())
        return QStringLiteral("Disconnected");
    return countsAsReady(member) ? QStringLiteral("Ready") : QStringLiteral("Not ready");
}

QString PlayerTile::shownName() const
{
    return m_member.label() + (m_isMe ? QStringLiteral(" (you)") : QString());
}

QString PlayerTile::accessibleLabel() const
{
    return shownName() + QStringLiteral(". ") + (m_member.role() == RoomRole::host ? QStringLiteral("Host. ") : QString()) +
           statusText(m_member) + QStringLiteral(".");
}

} // namespace qm
