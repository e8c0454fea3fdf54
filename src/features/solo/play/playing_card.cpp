#include "features/solo/play/playing_card.h"

#include "core/theme/deck_style.h"
#include "core/widgets/provider_scope.h"
#include "features/cards/advisory_timer.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"
#include "features/cards/flip_card.h"
#include "features/cards/wild_entrance.h"

#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace qm {

PlayingCard::PlayingCard(const ThinkingCard& card, bool revealed, bool showWildTagline, bool timerRunning, bool wide,
                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_card(card), m_wide(wide), m_callbacks(std::move(callbacks))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const bool wild = card.type() == CardType::wild;
    m_box = new QWidget(this);
    if (wide)
        m_box->setObjectName(QStringLiteral("wide_play_card"));
    m_timer = new AdvisoryTimer(card.timerSeconds(), timerRunning, DeckStyle::of(card.deck()).color);
    auto* face = new CardFace(card, showWildTagline, m_timer);
    auto* back = new CardBack(card.deck());
    m_flip = new FlipCard(revealed, back, face);
    m_flip->setObjectName(QStringLiteral("flip_") + card.id());
    // The entrance plays only when a wild card is first shown face up.
    m_entrance = new WildEntrance(m_flip, wild && revealed);
    m_entrance->setObjectName(QStringLiteral("wild_") + card.id());
    // The card lies under the box, so that what it paints past its edges
    // (its shadow, a turning side) falls on this view and is not cut at the
    // box; the box on top reads every touch on the card.
    m_entrance->setParent(this);
    m_entrance->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->raise();
    m_box->installEventFilter(this);
    m_box->setAttribute(Qt::WA_Hover);
}

PlayingCard::~PlayingCard()
{
    // Drawn on the host, the card is not among this view's children.
    if (m_entrance && m_entrance->parent() != this)
        delete m_entrance.data();
}

WildEntrance* PlayingCard::entrance() const
{
    return m_entrance;
}

void PlayingCard::drawOn(QWidget* host)
{
    m_host = host;
    placeDrawing();
}

void PlayingCard::placeDrawing()
{
    if (!m_entrance)
        return;
    QWidget* drawnOn = m_host && m_host->isAncestorOf(this) ? m_host.data() : this;
    if (m_entrance->parentWidget() != drawnOn) {
        m_entrance->setParent(drawnOn);
        if (drawnOn == this) {
            m_entrance->stackUnder(m_box);
        } else {
            m_entrance->lower();
            // The views between follow their layouts: a move of any of them moves the card.
            for (QWidget* between = parentWidget(); between && between != drawnOn; between = between->parentWidget())
                between->installEventFilter(this);
        }
    }
    place();
    m_entrance->setVisible(isVisible());
}

void PlayingCard::setRevealed(bool revealed)
{
    m_flip->setFlipped(revealed);
}

void PlayingCard::setTimerRunning(bool running)
{
    m_timer->setRunning(running);
}

void PlayingCard::setTakesGestures(bool takes)
{
    m_takesGestures = takes;
}

QSizeF PlayingCard::cardSize(QSizeF space, qreal windowHeight, bool wide)
{
    const qreal height = std::max<qreal>(0, std::min(windowHeight * 0.75, space.height() - 16));
    // The wide card keeps a card's shape beside the stage; the compact one is
    // the whole stage less 24 px at each side, however short the window.
    const qreal room = std::max<qreal>(0, space.width() - 48);
    const qreal width = wide ? std::min(height * 0.72, room) : room;
    return {width, height};
}

void PlayingCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PlayingCard::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    place();
}

void PlayingCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeDrawing();
}

void PlayingCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_entrance && m_entrance->parentWidget() != this)
        m_entrance->hide();
}

void PlayingCard::place()
{
    const QWidget* top = window();
    const qreal windowHeight = top ? top->height() : height();
    const QSizeF size = cardSize(QSizeF(this->size()), windowHeight, m_wide);
    const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
    const QRect card = QRectF(at, size).toRect();
    m_box->setGeometry(card);
    if (!m_entrance)
        return;
    QWidget* drawnOn = m_entrance->parentWidget();
    m_entrance->setGeometry(drawnOn == this ? card : QRect(mapTo(drawnOn, card.topLeft()), card.size()));
    // A turn or a fade stays within this view, as its frames then repaint
    // this view's area alone and not the bars that the glow reaches at rest.
    m_entrance->setMotionBounds(rect().translated(-card.topLeft()));
}

bool PlayingCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressTime = std::chrono::milliseconds(mouse->timestamp());
        m_detector.press(mouse->position(), m_pressTime);
        QPointer<PlayingCard> self(this);
        m_longPress = ProviderScope::schedulerOf(this).after(CardGestureDetector::kLongPress, [self] {
            if (self)
                self->longPressTimerFired();
        });
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_detector.move(mouse->position(), std::chrono::milliseconds(mouse->timestamp()));
        if (m_detector.isDragging())
            m_longPress.cancel();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_longPress.cancel();
        const CardGestureDetector::Gesture gesture =
            m_detector.release(mouse->position(), std::chrono::milliseconds(mouse->timestamp()));
        switch (gesture.kind) {
        case CardGestureDetector::Kind::tap:
            if (m_takesGestures && m_callbacks.onTap)
                m_callbacks.onTap();
            break;
        case CardGestureDetector::Kind::swipe:
            if (m_takesGestures && m_callbacks.onSwipe)
                m_callbacks.onSwipe(gesture.velocity);
            break;
        case CardGestureDetector::Kind::longPress:
            if (m_callbacks.onLongPress)
                m_callbacks.onLongPress();
            break;
        case CardGestureDetector::Kind::none: break;
        }
        return true;
    }
    case QEvent::Hide:
        m_longPress.cancel();
        m_detector.cancel();
        return false;
    default: return false;
    }
}

void PlayingCard::longPressTimerFired()
{
    if (m_detector.longPressDue(m_pressTime + CardGestureDetector::kLongPress) && m_callbacks.onLongPress)
        m_callbacks.onLongPress();
}

} // namespace qm
