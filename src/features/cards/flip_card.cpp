#include "features/cards/flip_card.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/perspective_turn.h"
#include "core/motion/transform_effect.h"
#include "core/theme/app_shadows.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/idle_work.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"

#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Room for the deepest side shadow: offset 8 and blur 32 below.
constexpr qreal kShadowReach = 48;

} // namespace

// Paints the card's outside drawing, then the live side on top.
class FlipCard::Effect : public KitEffect {
public:
    explicit Effect(FlipCard* owner) : KitEffect(owner), m_owner(owner) {}

    QRectF boundingRectFor(const QRectF& rect) const override { return rect + m_owner->outsideReach(); }

protected:
    void draw(QPainter* painter) override
    {
        m_owner->paintOutside(*painter);
        // Once a turn has moved, or during a fade, both sides are hidden and
        // the card draws nothing of its own: rendering it into a picture
        // every frame would only cost time.
        if (m_owner->drawsLiveSide())
            drawSourceFromPixmap(painter);
    }

private:
    FlipCard* m_owner;
};

FlipCard::FlipCard(bool flipped, CardBack* back, CardFace* face, std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent)
    , m_flipped(flipped)
    , m_back(back)
    , m_face(face)
    , m_duration(duration)
    , m_turn(new AnimatedValue(flipped ? 1 : 0, this))
    , m_fade(new AnimatedValue(1, this))
{
    for (QWidget* side : {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_face)}) {
        side->setParent(this);
        // The card paints the shadow itself, turning with the side.
        delete side->findChild<CardShadow*>(QString(), Qt::FindDirectChildrenOnly);
    }
    m_face->setVisible(flipped);
    m_back->setVisible(!flipped);
    setGraphicsEffect(new Effect(this));
    // Before the frame is painted: the side it draws, or soon draws, is ready.
    connect(m_turn, &AnimatedValue::valueChanged, this, &FlipCard::takeTurnShots);
    connect(m_turn, &AnimatedValue::valueChanged, this, &FlipCard::drawingChanged);
    connect(m_fade, &AnimatedValue::valueChanged, this, &FlipCard::drawingChanged);
    connect(this, &FlipCard::drawingChanged, this, [this] {
        update();
        if (QGraphicsEffect* effect = graphicsEffect())
            effect->update();
    });
    connect(m_turn, &AnimatedValue::finished, this, [this] {
        if (m_turning && !m_holding)
            settle();
    });
    connect(m_fade, &AnimatedValue::finished, this, [this] {
        if (m_fading)
            settle();
    });
}

FlipCard::~FlipCard()
{
    // The effect asks this card for its reach while the widget is taken
    // down: it goes while the card is still whole.
    setGraphicsEffect(nullptr);
}

qreal FlipCard::turn() const
{
    return m_turn->value();
}

qreal FlipCard::curve(qreal t)
{
    return Motion::easeInOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0));
}

bool FlipCard::drawsLiveSide() const
{
    if (m_turning)
        return !m_backTaken && !m_faceTaken;
    return !m_fading;
}

bool FlipCard::drawsFace() const
{
    if (m_turning)
        return curve(m_turn->value()) >= 0.5;
    if (m_fading)
        return m_fade->value() >= 0.5 ? m_fadeToFace : !m_fadeToFace;
    return m_flipped;
}

QTransform FlipCard::sideTransform(qreal t) const
{
    const qreal v = curve(t);
    const qreal angle = v * M_PI + (v >= 0.5 ? M_PI : 0);
    return perspectiveTurn(QRectF(rect()).center(), angle);
}

void FlipCard::setFlipped(bool flipped)
{
    if (flipped == m_flipped)
        return;
    m_flipped = flipped;
    m_faceRead = false;
    if (Motion::reduced(this)) {
        // The rotation state always matches the shown side.
        m_turning = false;
        m_backShot = {};
        m_faceShot = {};
        m_backTaken = m_faceTaken = false;
        m_turn->jumpTo(flipped ? 1 : 0);
        beginFade();
        return;
    }
    beginTurn();
}

void FlipCard::beginTurn()
{
    const qreal target = m_flipped ? 1 : 0;
    if (!isVisible() || m_duration.count() <= 0) {
        m_turn->jumpTo(target);
        settle();
        return;
    }
    if (m_fading) {
        m_fading = false;
        m_fadeFrom = {};
        m_fadeTo = {};
        m_fade->jumpTo(1);
    }
    // The press's own frame shows the side as it stands, live: the turn
    // has not moved yet. Its first step takes the side drawn first; the
    // other comes on a later frame, before the turn reaches it. So the press
    // stays short.
    m_turning = true;
    // A turn reversed halfway takes half the time back.
    const qreal distance = std::abs(target - m_turn->value());
    const auto length = std::chrono::milliseconds(std::lround(m_duration.count() * distance));
    m_turn->animateTo(target, length, QEasingCurve(QEasingCurve::Linear));
    if (length.count() <= 0)
        settle();
    emit drawingChanged();
}

void FlipCard::beginFade()
{
    const auto length = Motion::fade(this);
    if (!isVisible() || length.count() <= 0) {
        settle();
        return;
    }
    // From what is drawn now (a side at rest, or the fade's nearer end).
    QWidget* from = m_flipped ? static_cast<QWidget*>(m_back) : static_cast<QWidget*>(m_face);
    m_fadeFrom = snapshot(from);
    m_fadeTo = snapshot(m_flipped ? static_cast<QWidget*>(m_face) : static_cast<QWidget*>(m_back));
    m_fadeToFace = m_flipped;
    m_fading = true;
    m_back->hide();
    m_face->hide();
    m_fade->jumpTo(0);
    m_fade->animateTo(1, length, QEasingCurve(QEasingCurve::Linear));
    emit drawingChanged();
}

void FlipCard::finish()
{
    if (m_turning)
        m_turn->jumpTo(m_flipped ? 1 : 0);
    if (m_fading)
        m_fade->jumpTo(1);
    if (m_turning || m_fading)
        settle();
}

void FlipCard::holdTurnAt(qreal t)
{
    if (!m_turning)
        return;
    m_holding = true;
    m_turn->jumpTo(std::clamp(t, 0.0, 1.0));
    m_holding = false;
    takeTurnShots();
    emit drawingChanged();
}

void FlipCard::settle()
{
    m_turning = false;
    m_fading = false;
    m_backShot = {};
    m_faceShot = {};
    m_backTaken = m_faceTaken = false;
    m_readied = false;
    m_fadeFrom = {};
    m_fadeTo = {};
    m_face->setGeometry(rect());
    m_back->setGeometry(rect());
    m_face->setVisible(m_flipped);
    m_back->setVisible(!m_flipped);
    emit drawingChanged();
    emit settled();
    readFaceAloud();
}

void FlipCard::readFaceAloud()
{
    if (!m_flipped || m_faceRead || !isVisible())
        return;
    m_faceRead = true;
    Accessibility::announce(this, m_face->readAloud());
}

void FlipCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A card dealt face up is read as it first shows.
    if (!m_turning && !m_fading)
        readFaceAloud();
}

void FlipCard::withSideLaidOut(QWidget* side, const std::function<void()>& draw)
{
    side->setGeometry(rect());
    const bool hidden = side->isHidden();
    if (hidden) {
        side->show();
        // Lay the side out as it will be shown (scroll areas settle in two passes).
        for (int pass = 0; pass < 2; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    draw();
    if (hidden)
        side->hide();
}

QPixmap FlipCard::snapshot(QWidget* side)
{
    // Transparent around the rounded corners: no window background.
    const qreal ratio = devicePixelRatioF();
    QPixmap shot(size() * ratio);
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    withSideLaidOut(side, [&] { side->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren); });
    return shot;
}

void FlipCard::takeTurnShots()
{
    if (!m_turning)
        return;
    const bool face = drawsFace();
    takeTurnShot(face);
    // Within a quarter of the edge the other side is taken too, a few
    // frames before it shows.
    if (std::abs(curve(m_turn->value()) - 0.5) < 0.25)
        takeTurnShot(!face);
    m_back->hide();
    m_face->hide();
}

void FlipCard::takeTurnShot(bool face)
{
    bool& taken = face ? m_faceTaken : m_backTaken;
    if (taken)
        return;
    drawTurnPicture(face ? m_faceShot : m_backShot, face);
    taken = true;
}

void FlipCard::drawTurnPicture(QImage& picture, bool face)
{
    // The side and its shadow put together flat once, so that each frame of
    // the turn draws one picture in perspective instead of tinting and
    // turning the shadow and the side apart.
    QWidget* side = face ? static_cast<QWidget*>(m_face) : static_cast<QWidget*>(m_back);
    const qreal ratio = devicePixelRatioF();
    const QImage plate = shadowPlate(face ? m_face->shadows() : m_back->shadows(), ratio);
    if (picture.size() != plate.size() || picture.format() != plate.format()) {
        picture = QImage(plate.size(), plate.format());
        picture.setDevicePixelRatio(ratio);
    }
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), plate);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    withSideLaidOut(side, [&] {
        side->render(&painter, QPoint(int(kShadowReach), int(kShadowReach)), QRegion(), QWidget::DrawChildren);
    });
}

void FlipCard::prepareTurn(bool face)
{
    if (m_turning || m_fading || !isVisible() || size().isEmpty())
        return;
    // The side drawn here only to be laid out, shaped and rasterised once
    // into a picture (the shown one was painted on screen, never into one),
    // into the memory the turn draws it in again. A turn in between clears
    // the back's picture: the face alone readies nothing.
    drawTurnPicture(face ? m_faceShot : m_backShot, face);
    m_readied = face && !m_backShot.isNull();
}

QImage FlipCard::shadowPlate(const std::vector<Shadow>& shadows, qreal ratio) const
{
    // A side's shadows drawn flat, kShadowReach around the card. Shared by
    // every card: the cards of a session have one size, and the sides of a
    // deck the same shadows, so each plate is drawn once for all of them.
    struct Plate {
        QSize size;
        qreal ratio = 0;
        std::vector<Shadow> shadows;
        QImage picture;
    };
    static std::vector<Plate> plates;
    for (const Plate& plate : plates) {
        if (plate.size == size() && qFuzzyCompare(plate.ratio, ratio) && plate.shadows == shadows)
            return plate.picture;
    }
    const QRectF box(rect());
    QImage picture((box.size() + QSizeF(2 * kShadowReach, 2 * kShadowReach)).toSize() * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(kShadowReach, kShadowReach);
        paintShadows(painter, box, CardFace::kRadius, shadows);
    }
    constexpr std::size_t kKept = 4;
    if (plates.size() >= kKept)
        plates.erase(plates.begin());
    plates.push_back(Plate{size(), ratio, shadows, picture});
    return picture;
}

QMarginsF FlipCard::outsideReach() const
{
    // A point x from the centre lands at x cos a / w and y / w, with
    // w = 1 - p x sin a: the near edge grows by at most 1 / (1 - p W / 2).
    const qreal half = width() / 2.0;
    const qreal grow = 1.0 / std::max(0.1, 1.0 - kTurnPerspective * half) - 1.0;
    const qreal vertical = kShadowReach + height() / 2.0 * grow;
    const qreal horizontal = kShadowReach + half * grow;
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

void FlipCard::paintOutside(QPainter& painter) const
{
    const QRectF box(rect());
    auto shadowsOf = [this](bool face) { return face ? m_face->shadows() : m_back->shadows(); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plateBox = box.adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach);
    if (m_turning && !drawsLiveSide()) {
        // The picture's edge is its shadow's transparent rim and the filter
        // smooths the card's own edge: antialiasing the turned rectangle
        // would change no pixel and take three times as long.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setTransform(sideTransform(m_turn->value()), true);
        const bool face = drawsFace();
        if (face ? m_faceTaken : m_backTaken)
            painter.drawImage(plateBox, face ? m_faceShot : m_backShot);
    } else if (m_fading) {
        const qreal f = m_fade->value();
        const qreal base = painter.opacity();
        painter.setOpacity(base * (1 - f));
        paintShadows(painter, box, CardFace::kRadius, shadowsOf(!m_fadeToFace));
        painter.drawPixmap(rect(), m_fadeFrom);
        painter.setOpacity(base * f);
        paintShadows(painter, box, CardFace::kRadius, shadowsOf(m_fadeToFace));
        painter.drawPixmap(rect(), m_fadeTo);
    } else {
        // The plate the turns draw, in the ratio of the device painted on.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
        painter.drawImage(plateBox, shadowPlate(shadowsOf(drawsFace()), ratio));
    }
    painter.restore();
}

void FlipCard::paintEvent(QPaintEvent*)
{
    // The card itself draws nothing (its effect or its host paints around
    // it). Its first paint at rest is on screen once the event loop is
    // back: the next turn is readied then.
    if (m_prepareAsked || m_turning || m_fading)
        return;
    m_prepareAsked = true;
    // A side a turn of the loop: the first of each costs most of a frame.
    runWhenIdle(this, [this] { prepareTurn(false); });
    runWhenIdle(this, [this] { prepareTurn(true); });
}

void FlipCard::hostOutsideInParent()
{
    setGraphicsEffect(nullptr);
}

void FlipCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_back->setGeometry(rect());
    m_face->setGeometry(rect());
}

QSize FlipCard::sizeHint() const
{
    return m_face->sizeHint().expandedTo(m_back->sizeHint());
}

QSize FlipCard::minimumSizeHint() const
{
    return m_face->minimumSizeHint().expandedTo(m_back->minimumSizeHint());
}

} // namespace qm
