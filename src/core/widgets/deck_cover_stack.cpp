#include "core/widgets/deck_cover_stack.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/widgets/overpaint_effect.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {

QSizeF DeckCoverStack::boxSize(int count, qreal height)
{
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
        const qreal d = i - (n - 1) / 2.0;
        Cover c;
        c.deck = decks[std::size_t(i)];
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

DeckCoverStack::DeckCoverStack(std::vector<DeckId> decks, qreal height, QWidget* parent)
    : QWidget(parent), m_decks(std::move(decks)), m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QSizeF size = boxSize(int(m_decks.size()), height);
    setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The turned covers and their shadows reach past the box.
    const qreal reach = 24;
    setGraphicsEffect(new OverpaintEffect(QMarginsF(reach, reach, reach, reach),
                                          [this](QPainter& painter) { paintCovers(painter); }, this));
}

QSize DeckCoverStack::sizeHint() const
{
    const QSizeF size = boxSize(int(m_decks.size()), m_height);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void DeckCoverStack::paintCovers(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fixed box is rounded up to whole pixels: keep the fan centred in it.
    const QSizeF exact = boxSize(int(m_decks.size()), m_height);
    const QPointF shift((width() - exact.width()) / 2, (height() - exact.height()) / 2);
    const qreal radius = 0.16 * m_height;
    for (const Cover& c : covers(m_decks, m_height)) {
        const DeckStyle& style = DeckStyle::of(c.deck);
        painter.save();
        const QPointF centre = c.rect.center() + shift;
        painter.translate(centre);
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
            const qreal side = 0.42 * m_height;
            paintIcon(painter, QRectF(-side / 2, -side / 2, side, side), style.icon, AppColors::onColor(style.color));
        }
        painter.restore();
    }
}

} // namespace qm
