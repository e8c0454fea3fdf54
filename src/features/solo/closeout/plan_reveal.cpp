/*
 * Plays an overlay in which mini deck cards and then an idea card are drawn over a veil, driven by
 * one progress value from 0 to 1. The controller feeds setProgress(), which computes the frame for
 * that moment and stores it in m_frame; place(), paintEvent() and the stage read only that frame.
 * The stage paints a picture of the idea's face while it moves, and place() shows the live widget
 * once it rests. The animation's end, a tap and a key all leave through finish(), which reports
 * once.
 */
#include "features/solo/closeout/plan_reveal.h"

#include "core/motion/animated_value.h"
#include "core/motion/perspective_turn.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace {

const QColor kGreen = AppColors::success();
constexpr qreal kMiniRadius = 12;

// A mini card's shadow, as a picture centred on the card (the blur is the
// costly part; the card itself is drawn at its size of the moment).
QPixmap miniShadowPicture(DeckId deck, qreal ratio)
{
    using namespace PlanRevealTimeline;
    const Shadow shadow{AppColors::withOpacity(DeckStyle::of(deck).color, 0.30), QPointF(0, 4), 12};
    // Room around the card for the shadow, which is dropped by 4 and blurred by 12; without it the
    // picture's edge would cut the blur off.
    const qreal margin = 28;
    const QSizeF size(kMiniWidth + 2 * margin, kMiniHeight + 2 * margin);
    // The pixmap is sized in device pixels: at ratio 2 it has twice the width and height, while
    // the painter goes on in logical units.
    QPixmap picture((size * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, QRectF(margin, margin, kMiniWidth, kMiniHeight), kMiniRadius, shadow);
    return picture;
}

// A mini card in the rectangle: the deck's colour, a centred column of its
// icon, a 4 px gap and its label.
void paintMiniCard(QPainter& painter, const QRectF& card, DeckId deck)
{
    const DeckStyle& style = DeckStyle::of(deck);
    QPainterPath shape;
    shape.addRoundedRect(card, kMiniRadius, kMiniRadius);
    painter.fillPath(shape, style.color);
    const QColor on = AppColors::onColor(style.color);
    TextStyle labelStyle;
    labelStyle.size = 10;
    labelStyle.weight = 700;
    QFont font = labelStyle.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QFontMetricsF metrics(font);
    // With a text height of 14 the column is 24 + 4 + 14 = 42 and starts 21 above the card's
    // centre.
    const qreal column = 24 + 4 + metrics.height();
    const qreal top = card.center().y() - column / 2;
    paintIcon(painter, QRectF(card.center().x() - 12, top, 24, 24), style.icon, on);
    painter.setFont(font);
    painter.setPen(on);
    painter.drawText(QRectF(card.left(), top + 28, card.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     style.label);
}

void paintIdeaBack(QPainter& painter, const QRectF& rect, const QList<QColor>& colors)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, PlanRevealFront::kRadius, PlanRevealFront::kRadius);
    // Stops are spread evenly, so three colours fall at 0, 0.5 and 1. One colour would divide by
    // zero there, so it fills flat, and an empty list falls back to green.
    if (colors.size() >= 2) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        for (int i = 0; i < colors.size(); ++i)
            gradient.setColorAt(qreal(i) / (colors.size() - 1), colors[i]);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, colors.value(0, kGreen));
    }
    paintIcon(painter, QRectF(rect.center() - QPointF(24, 24), QSizeF(48, 48)), AppIcons::lightbulb, Qt::white);
}

} // namespace

// --- The stage: the cards of one frame ------------------------------------------------

class PlanReveal::Stage : public QWidget {
public:
    explicit Stage(PlanReveal* owner) : QWidget(owner), m_owner(owner)
    {
        // Taps pass through to the overlay, whose release handler skips the reveal.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_backColors = ideaBackColors(owner->m_decks);
    }

    void invalidateFront() { m_frontShot = QPixmap(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PlanRevealFrame& frame = m_owner->m_frame;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        for (int i = 0; i < int(frame.minis.size()) && i < m_owner->m_decks.size(); ++i) {
            const MiniCardPose& pose = frame.minis[std::size_t(i)];
            if (pose.opacity <= 0)
                continue;
            const DeckId deck = m_owner->m_decks[i];
            const QPixmap& shadow = miniShadow(deck);
            painter.save();
            painter.setOpacity(pose.opacity);
            // Painter calls reach the card in reverse: it is scaled, turned about its own centre,
            // then moved. The pose's rotation is in radians and QPainter takes degrees, so pi / 2
            // becomes 90.
            painter.translate(centre + pose.position);
            painter.rotate(pose.rotation * 180 / std::numbers::pi);
            painter.scale(pose.scale, pose.scale);
            const QSizeF size = shadow.deviceIndependentSize();
            painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), shadow);
            using namespace PlanRevealTimeline;
            paintMiniCard(painter, QRectF(-kMiniWidth / 2, -kMiniHeight / 2, kMiniWidth, kMiniHeight), deck);
            painter.restore();
        }
        const IdeaCardPose& idea = frame.idea;
        if (!idea.drawn || idea.opacity <= 0 || frame.card.isEmpty())
            return;
        const QRectF card(centre - QPointF(frame.card.width() / 2, frame.card.height() / 2), frame.card);
        painter.save();
        painter.setOpacity(idea.opacity);
        painter.translate(centre);
        painter.scale(idea.scale, idea.scale);
        painter.translate(-centre);
        // The true combines the turn with the translation and scale already set; without it they
        // would be replaced.
        painter.setTransform(perspectiveTurn(centre, idea.turn), true);
        if (idea.front) {
            paintShadows(painter, card, PlanRevealFront::kRadius, AppShadows::raised(this));
            // At rest the live face shows in place of its picture.
            if (!idea.atRest())
                painter.drawPixmap(card.topLeft(), frontShot(card.size().toSize()));
        } else {
            paintIdeaBack(painter, card, m_backColors);
        }
        painter.restore();
    }

private:
    const QPixmap& miniShadow(DeckId deck)
    {
        // Each deck's blur is rendered once and reused in later frames.
        auto it = m_minis.find(deck);
        if (it == m_minis.end())
            it = m_minis.emplace(deck, miniShadowPicture(deck, devicePixelRatioF())).first;
        return it->second;
    }

    const QPixmap& frontShot(QSize size)
    {
        if (m_frontShot.isNull() || m_frontShot.deviceIndependentSize().toSize() != size) {
            PlanRevealFront* front = m_owner->m_front;
            const bool hidden = front->isHidden();
            front->resize(size);
            // Showing the face and delivering the queued layout requests now settles its children
            // before the picture is taken; left to the event loop, they would arrive after it. The
            // face is hidden again below, so its visibility stays with place().
            if (hidden) {
                front->show();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            const qreal ratio = devicePixelRatioF();
            m_frontShot = QPixmap(size * ratio);
            m_frontShot.setDevicePixelRatio(ratio);
            m_frontShot.fill(Qt::transparent);
            // Without the window background flag, the picture keeps its transparent fill wherever
            // the face paints nothing.
            front->render(&m_frontShot, QPoint(), QRegion(), QWidget::DrawChildren);
            if (hidden)
                front->hide();
        }
        return m_frontShot;
    }

    PlanReveal* m_owner;
    QList<QColor> m_backColors;
    std::map<DeckId, QPixmap> m_minis;
    QPixmap m_frontShot;
};

// --- The overlay ------------------------------------------------------------------------

PlanReveal::PlanReveal(Content content, std::function<void()> onDone, std::function<void()> onHalfFlip,
                       std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent)
    , m_decks(flyingDecks(content.decks))
    , m_onDone(std::move(onDone))
    , m_onHalfFlip(std::move(onHalfFlip))
    , m_duration(duration)
{
    setObjectName(QStringLiteral("plan_reveal"));
    setFocusPolicy(Qt::StrongFocus);
    m_title = new KitText(kTitle, TextRoles::titleLarge(), ColorRoles::ink(), this);
    m_title->setObjectName(QStringLiteral("plan_reveal_title"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_hint = new KitText(kHint, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    m_hint->setObjectName(QStringLiteral("plan_reveal_hint"));
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_stage = new Stage(this);
    m_front = new PlanRevealFront(content.title, content.metric, content.dueAndOwner, m_stage);
    m_front->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_front->hide();
    Accessibility::makeSingleNode(this, QAccessible::Button, kTitle + QStringLiteral(". ") + kHint);

    m_controller = new AnimatedValue(0, this);
    connect(m_controller, &AnimatedValue::valueChanged, this, [this](qreal t) { setProgress(t); });
    connect(m_controller, &AnimatedValue::finished, this, [this] {
        if (m_controller && m_controller->value() >= 1)
            finish();
    });
    // Sets the first frame before the animation runs; it needs the title, hint, stage and front to
    // exist already.
    setProgress(0);
    m_controller->animateTo(1, m_duration, QEasingCurve(QEasingCurve::Linear));
    // With no duration onDone runs inside this constructor, before the caller has the new object,
    // so the callback must not rely on it.
    if (m_duration.count() <= 0)
        finish();
}

PlanReveal::~PlanReveal() = default;

void PlanReveal::setProgress(qreal t)
{
    m_progress = std::clamp(t, 0.0, 1.0);
    m_frame = planRevealFrame(m_progress, QSizeF(size()), int(m_decks.size()));
    m_title->setOpacity(m_frame.veil);
    m_hint->setOpacity(m_frame.veil);
    place();
    update();
    // Tests for reaching the half, not for hitting it: a step from 0.45 to 0.6 still fires, and
    // the flag, set before the call, keeps it to one time. holdAt() past the half fires it too,
    // while a skip before it does not, since finish() sets no progress.
    if (!m_halfFlipFired && m_frame.flip >= 0.5) {
        m_halfFlipFired = true;
        if (m_onHalfFlip)
            m_onHalfFlip();
    }
}

void PlanReveal::place()
{
    // Margins of 16 on both sides; the max keeps the width from going negative in a window
    // narrower than 32.
    m_title->setGeometry(16, 32, std::max(0, width() - 32), m_title->heightForWidth(std::max(0, width() - 32)));
    const int hintHeight = m_hint->heightForWidth(std::max(0, width() - 32));
    m_hint->setGeometry(16, height() - 24 - hintHeight, std::max(0, width() - 32), hintHeight);
    m_stage->setGeometry(rect());
    const QSizeF card = m_frame.card;
    const QRect box(QPoint(int(std::round((width() - card.width()) / 2)), int(std::round((height() - card.height()) / 2))),
                    card.toSize());
    const bool live = m_frame.idea.atRest() && !card.isEmpty();
    if (live)
        m_front->setGeometry(box);
    m_front->setVisible(live);
}

void PlanReveal::stopController()
{
    if (!m_controller)
        return;
    // finish() can run from the controller's own finished signal, so the controller is deleted
    // later, not in the middle of its emit. Disconnecting first stops it from changing the
    // progress until then, and the null pointer makes a second call return at once.
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->deleteLater();
    m_controller = nullptr;
}

void PlanReveal::finish()
{
    stopController();
    if (m_finished)
        return;
    // Set before the callback, so a tap, key or call that comes during or after onDone does not
    // run it again.
    m_finished = true;
    if (m_onDone)
        m_onDone();
}

void PlanReveal::skip()
{
    finish();
}

void PlanReveal::holdAt(qreal t)
{
    // The controller is gone for good after this, so the reveal stays at t and only a skip can
    // still finish it.
    stopController();
    setProgress(t);
}

void PlanReveal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::withOpacity(PaletteContext::palette(this).background, m_frame.veil));
}

void PlanReveal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stage->invalidateFront();
    // The frame depends on the size, so it is computed again at the same progress.
    setProgress(m_progress);
}

void PlanReveal::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from going on to the parent under the overlay.
    event->accept();
}

void PlanReveal::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A press dragged off the overlay before release does not skip.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        skip();
}

void PlanReveal::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        skip();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace qm
