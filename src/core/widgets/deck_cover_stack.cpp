/*
 * Lays out and paints a fan of deck covers. The static boxSize, covers and reach work only from
 * the decks and the height; viewSize adds the reach to the box to fix the widget's size, and
 * paintCovers uses the same three again, so size and painting agree as long as both go through
 * them. Painting runs through the OverpaintEffect set in the constructor, not through a
 * paintEvent.
 */
#include "core/widgets/deck_cover_stack.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/widgets/overpaint_effect.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace qm {

QSizeF DeckCoverStack::boxSize(int count, qreal height)
{
    // An empty deck list is sized as one cover, which keeps the width from shrinking by a spread.
    // Three covers at height 100 give 2 × 14 + 72 + 16 = 116 by 112.
    const int n = std::max(1, count);
    return QSizeF((n - 1) * kSpread + 0.72 * height + 16, height + 12);
}

std::vector<DeckCoverStack::Cover> DeckCoverStack::covers(const std::vector<DeckId>& decks, qreal h)
{
    std::vector<Cover> result;
    const int n = int(decks.size());
    const QSizeF box = boxSize(n, h);
    const QSizeF cover(0.72 * h, h);
    const QPointF centre(box.width() / 2, box.height() / 2);
    for (int i = 0; i < n; ++i) {
        const bool top = i == n - 1;
        // Steps from the middle of the fan: −1, 0, 1 for three covers, −0.5 and 0.5 for two. It
        // scales both the sideways offset and the turn, so the fan stays symmetric.
        const qreal d = i - (n - 1) / 2.0;
        Cover c;
        c.deck = decks[std::size_t(i)];
        // The covers under the top one sit 4 lower.
        const QPointF at = centre + QPointF(d * kSpread, top ? 0 : 4);
        c.rect = QRectF(at - QPointF(cover.width() / 2, cover.height() / 2), cover);
        c.angle = n == 1 ? 0 : d * kTurn;
        c.opacity = top ? 1 : 0.55;
        c.shadowOpacity = top ? 0.16 : 0.08;
        c.showsIcon = top;
        result.push_back(c);
    }
    return result;
}

QMarginsF DeckCoverStack::reach(const std::vector<DeckId>& decks, qreal height)
{
    const QRectF box(QPointF(0, 0), boxSize(int(decks.size()), height));
    // Starting from the box itself keeps every margin at zero or more, even when no cover crosses
    // an edge.
    QRectF inked = box;
    for (const Cover& c : covers(decks, height)) {
        QTransform turn;
        // QTransform applies the last call first: the centre goes to the origin, the cover turns,
        // then it moves back.
        turn.translate(c.rect.center().x(), c.rect.center().y());
        turn.rotateRadians(c.angle);
        turn.translate(-c.rect.center().x(), -c.rect.center().y());
        inked = inked.united(turn.mapRect(c.rect));
    }
    return QMarginsF(box.left() - inked.left(), box.top() - inked.top(), inked.right() - box.right(),
                     inked.bottom() - box.bottom());
}

QSize DeckCoverStack::viewSize() const
{
    const QSizeF box = boxSize(int(m_decks.size()), m_height);
    const QMarginsF r = reach(m_decks, m_height);
    return QSize(int(std::ceil(box.width() + r.left() + r.right())), int(std::ceil(box.height() + r.top() + r.bottom())));
}

DeckCoverStack::DeckCoverStack(std::vector<DeckId> decks, qreal height, QWidget* parent)
    : QWidget(parent), m_decks(std::move(decks)), m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs m_decks and m_height, which the initialiser list has already set.
    setFixedSize(viewSize());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The shadows reach past the view.
    const qreal reach = 24;
    setGraphicsEffect(new OverpaintEffect(QMarginsF(reach, reach, reach, reach),
                                          [this](QPainter& painter) { paintCovers(painter); }, this));
}

QSize DeckCoverStack::sizeHint() const
{
    return viewSize();
}

void DeckCoverStack::paintCovers(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The box sits inside the covers' reach, the view rounded up to whole
    // pixels around both: keep the fan centred in it.
    const QSizeF box = boxSize(int(m_decks.size()), m_height);
    const QMarginsF r = reach(m_decks, m_height);
    const QSizeF exact(box.width() + r.left() + r.right(), box.height() + r.top() + r.bottom());
    const QPointF shift((width() - exact.width()) / 2 + r.left(), (height() - exact.height()) / 2 + r.top());
    const qreal radius = 0.16 * m_height;
    for (const Cover& c : covers(m_decks, m_height)) {
        const DeckStyle& style = DeckStyle::of(c.deck);
        painter.save();
        const QPointF centre = c.rect.center() + shift;
        painter.translate(centre);
        // QPainter turns in degrees while the angle is in radians: 0.18 becomes about 10.3.
        painter.rotate(c.angle * 180.0 / M_PI);
        const QRectF local(-c.rect.width() / 2, -c.rect.height() / 2, c.rect.width(), c.rect.height());
        QColor shadow(Qt::black);
        shadow.setAlphaF(float(c.shadowOpacity));
        paintShadow(painter, local, radius, Shadow{shadow, QPointF(0, 4), 10});
        QColor fill = style.color;
        fill.setAlphaF(float(c.opacity));
        QPainterPath path;
        path.addRoundedRect(local, radius, radius);
        painter.fillPath(path, fill);
        if (c.showsIcon) {
            // The origin is now the cover's centre, so the icon is centred on it and turns with
            // it.
            const qreal side = 0.42 * m_height;
            paintIcon(painter, QRectF(-side / 2, -side / 2, side, side), style.icon, AppColors::onColor(style.color));
        }
        painter.restore();
    }
}

} // namespace qm
