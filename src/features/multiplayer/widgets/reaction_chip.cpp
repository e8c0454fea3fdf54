/*
 * Implements a button shaped as a pill that shows an emoji and a count, filled when the reaction
 * is the user's own. The state lives in the count and the mine flag; setState changes them, starts
 * the fill animation if the flag flips, and calls describe to bring the text, colour and
 * accessible state into line. The animated value runs from 0 to 1 and drives the background, the
 * outline colour and the outline width at paint time. A click only calls the callback and does not
 * alter the state.
 */
#include "features/multiplayer/widgets/reaction_chip.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qm {

namespace {

constexpr int kMinWidth = 64;
constexpr int kMinHeight = 48;
constexpr int kEmojiSize = 20;

// The reaction's emoji in the system's colour emoji face (installed with the
// app's dependencies); the text faces carry no emoji and would draw boxes.
class EmojiGlyph : public QWidget {
public:
    EmojiGlyph(const QString& emoji, QWidget* parent) : QWidget(parent), m_emoji(emoji)
    {
        setObjectName(QStringLiteral("reaction_emoji"));
        QFont face;
        // Families are tried in order, so the emoji face must come first and the text faces serve
        // as fallback.
        face.setFamilies(QStringList{ReactionChip::emojiFamily()} + AppFonts::families());
        face.setPixelSize(kEmojiSize);
        setFont(face);
        // Lets a press on the emoji reach the button beneath, which would otherwise lose clicks
        // there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // toSize rounds to the nearest whole pixel and may round down, so one more is added: a
        // width of 24.4 becomes 24 and then 25, enough for the whole glyph.
        return QSizeF(metrics.horizontalAdvance(m_emoji), metrics.height()).toSize() + QSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setFont(font());
        painter.setPen(PaletteContext::palette(this).ink);
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
};

} // namespace

QString ReactionChip::emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

// The animated value starts at its end state, so a chip created as the user's own appears filled
// at once and does not fade in.
ReactionChip::ReactionChip(RevealReaction reaction, int count, bool mine, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_reaction(reaction), m_count(count), m_mine(mine), m_fill(new AnimatedValue(mine ? 1 : 0, this))
{
    setObjectName(QStringLiteral("reaction_") + RevealReactionX::wireKey(reaction));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(RevealReactionX::label(reaction));
    // Half the minimum height, 24 px, matches the round ends of a chip 48 px high.
    FocusRing::attach(this, FocusRing::rounded(kMinHeight / 2.0, QMarginsF(0.5, 0.5, 0.5, 0.5)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(4);
    row->addWidget(new EmojiGlyph(RevealReactionX::emoji(reaction), this), 0, Qt::AlignVCenter);
    m_countText = new KitText(QString(), TextRoles::labelLarge(), ColorRoles::ink(), this);
    m_countText->setObjectName(QStringLiteral("reaction_count"));
    m_countText->setSingleLine(true);
    m_countText->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_countText, 0, Qt::AlignVCenter);
    // Fills in the count, created empty above, together with its colour and the accessible label.
    describe();
    // Each step of the animation must ask for a repaint, since the fill is read only while
    // painting. The empty qOverload picks the update() that takes no arguments.
    connect(m_fill, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void ReactionChip::setState(int count, bool mine)
{
    // An unchanged state returns early, so repeated updates cause no needless work.
    if (count == m_count && mine == m_mine)
        return;
    m_count = count;
    // Compared before m_mine is overwritten below; the other way round the flag would never differ
    // and the fill would not move. A change of count alone leaves the fill as it is.
    if (mine != m_mine)
        m_fill->animateTo(mine ? 1 : 0, Motion::duration(this, kFillChange), Motion::easeOutCubic());
    m_mine = mine;
    describe();
}

void ReactionChip::describe()
{
    m_countText->setText(QString::number(m_count));
    // The user's own chip is filled with the ink colour, so its count takes the surface colour to
    // stay readable. This colour switches at once while the fill is still on its way.
    m_countText->setColor(m_mine       ? ColorRoles::surface()
                          : m_count < 1 ? ColorRoles::inkMuted()
                                        : ColorRoles::ink());
    Accessibility::makeSingleNode(this, QAccessible::Button, label());
    Accessibility::setSelected(this, m_mine);
}

QString ReactionChip::label() const
{
    QString text = RevealReactionX::label(m_reaction) + QStringLiteral(". ");
    text += m_count == 0 ? QStringLiteral("No reactions") : QString::number(m_count);
    if (m_mine)
        text += QStringLiteral(". You reacted");
    return text;
}

qreal ReactionChip::fill() const
{
    return m_fill->value();
}

QColor ReactionChip::fillColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return lerpColor(palette.surface, palette.ink, fill());
}

QColor ReactionChip::countColor() const
{
    return m_countText->color();
}

// The size policy is fixed, so this hint decides the chip's size. Content of 50 by 36 is raised to
// 64 by 48, and wider content, such as a long count, widens the chip.
QSize ReactionChip::sizeHint() const
{
    const QSize content = layout() ? layout()->sizeHint() : QSize();
    return QSize(std::max(kMinWidth, content.width()), std::max(kMinHeight, content.height()));
}

void ReactionChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = PaletteContext::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = fill();
    // The outline grows from 1 to 2 px with the fill. Insetting the box by half of it keeps the
    // stroke inside the widget: at t = 0.5 the pen is 1.5 px wide and the inset 0.75 px.
    const qreal width = 1 + t;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Filled before the outline is drawn, as the fill would otherwise cover the inner half of the
    // stroke.
    painter.fillPath(pill, fillColor());
    painter.setPen(QPen(lerpColor(palette.border, palette.ink, t), width));
    painter.drawPath(pill);
}

} // namespace qm
