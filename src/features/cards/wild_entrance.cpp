#include "features/cards/wild_entrance.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/transform_effect.h"
#include "features/cards/flip_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr qreal kRise = 0.65;

bool drawsThroughAnEffect(const QWidget* card)
{
    const QList<QWidget*> views = card->findChildren<QWidget*>();
    return std::any_of(views.cbegin(), views.cend(), [](const QWidget* view) { return view->graphicsEffect(); });
}

} // namespace

// Draws what the card paints outside its box, then the card, both scaled about the centre and
// faded as the entrance stands.
class WildEntrance::Effect : public KitEffect {
public:
    explicit Effect(WildEntrance* owner) : KitEffect(owner), m_owner(owner) {}

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        // rect is this view's, in its own coordinates or in its parent's.
        const QRectF reach = reachFor(rect);
        return m_owner->confinesDrawing() ? reach & QRectF(m_owner->m_motionBounds).translated(rect.topLeft()) : reach;
    }

    // What the card may draw unconfined: past its edges, grown by the entrance.
    QRectF reachFor(const QRectF& rect) const
    {
        const qreal grow = 0.05 * std::max(rect.width(), rect.height());
        const QMarginsF reach = m_owner->m_child->outsideReach();
        return rect.adjusted(-reach.left() - grow, -reach.top() - grow, reach.right() + grow, reach.bottom() + grow);
    }

protected:
    void draw(QPainter* painter) override
    {
        if (!m_owner->confinesDrawing()) {
            drawCard(painter);
            return;
        }
        painter->save();
        painter->setClipRect(m_owner->m_motionBounds, Qt::IntersectClip);
        drawCard(painter);
        painter->restore();
    }

private:
    void drawCard(QPainter* painter)
    {
        const qreal opacity = m_owner->currentOpacity();
        if (opacity <= 0)
            return;
        const qreal scale = m_owner->currentScale();
        // While the card turns or fades both its sides are hidden and it
        // draws nothing of its own: no picture of it to take each frame.
        const bool live = m_owner->m_child->drawsLiveSide();
        if (opacity >= 1 && scale == 1 && !(live && drawsThroughAnEffect(m_owner->m_child))) {
            // At rest the card is drawn as it stands, straight onto the
            // painter: a picture of it taken on every repaint (a tick of its
            // timer, a press) would cost a new picture and a copy of the whole
            // card. A card with a view inside that draws through an effect of
            // its own (a question shrunk to fit) takes the picture: rendered
            // straight, that view would not be drawn at all.
            paintOutside(*painter);
            if (live)
                m_owner->m_child->render(painter, m_owner->m_child->pos(), QRegion(), QWidget::DrawChildren);
            return;
        }
        QPoint origin;
        const QPixmap pixmap =
            live ? sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad) : QPixmap();
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (scale != 1) {
            const QPointF centre = QRectF(m_owner->rect()).center();
            painter->translate(centre);
            painter->scale(scale, scale);
            painter->translate(-centre);
        }
        paintOutside(*painter);
        if (!pixmap.isNull())
            painter->drawPixmap(origin, pixmap);
        painter->restore();
    }

    void paintOutside(QPainter& painter) const
    {
        painter.save();
        painter.translate(m_owner->m_child->pos());
        m_owner->m_child->paintOutside(painter);
        painter.restore();
    }

    WildEntrance* m_owner;
};

WildEntrance::WildEntrance(FlipCard* child, bool animate, std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent), m_child(child), m_animate(animate), m_duration(duration), m_controller(new AnimatedValue(0, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    child->hostOutsideInParent();
    m_effect = new Effect(this);
    setGraphicsEffect(m_effect);
    connect(m_controller, &AnimatedValue::valueChanged, m_effect, [this] { m_effect->update(); });
    connect(child, &FlipCard::drawingChanged, m_effect, [this] { followDrawing(); });
}

WildEntrance::~WildEntrance()
{
    // The effect reads this view and its card: drop it before the card goes,
    // whose destruction asks the effect for its reach.
    setGraphicsEffect(nullptr);
}

qreal WildEntrance::scaleAt(qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t < kRise)
        return 0.9 + 0.15 * Motion::easeOutCubic().valueForProgress(t / kRise);
    return 1.05 - 0.05 * Motion::easeInOutCubic().valueForProgress((t - kRise) / (1 - kRise));
}

qreal WildEntrance::progress() const
{
    return m_controller->value();
}

bool WildEntrance::plays() const
{
    return m_animate && !Motion::reduced(this);
}

qreal WildEntrance::currentScale() const
{
    return plays() ? scaleAt(m_controller->value()) : 1.0;
}

qreal WildEntrance::currentOpacity() const
{
    return plays() ? std::clamp(m_controller->value(), 0.0, 1.0) : 1.0;
}

void WildEntrance::setMotionBounds(const QRect& bounds)
{
    if (bounds == m_motionBounds)
        return;
    m_motionBounds = bounds;
    followDrawing();
}

bool WildEntrance::confinesDrawing() const
{
    return !m_motionBounds.isEmpty() && (m_child->isTurning() || m_child->isFading());
}

void WildEntrance::followDrawing()
{
    const bool confined = confinesDrawing();
    if (confined != m_confined) {
        m_confined = confined;
        // What was drawn at rest past the bounds goes, or comes back.
        if (QWidget* parent = parentWidget(); parent && isVisible())
            parent->update(m_effect->reachFor(QRectF(rect())).translated(pos()).toAlignedRect());
    }
    m_effect->update();
}

void WildEntrance::finish()
{
    m_started = true;
    m_controller->jumpTo(1);
}

void WildEntrance::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (plays())
        m_controller->animateTo(1, m_duration, QEasingCurve(QEasingCurve::Linear));
    else
        m_controller->jumpTo(1);
}

QSize WildEntrance::sizeHint() const
{
    return m_child->sizeHint();
}

QSize WildEntrance::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

} // namespace qm
