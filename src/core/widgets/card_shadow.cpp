#include "core/widgets/card_shadow.h"

#include "core/motion/transform_effect.h"
#include "core/theme/app_page.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/view_mark.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qm {

namespace {

ViewMark<bool>& surfaces()
{
    static auto* marked = new ViewMark<bool>; // lives for the whole run
    return *marked;
}

// A view not yet placed is a window of its own: it counts only once shown,
// so that cards built into a view before it is put in its place wait for the
// surface they land on instead of each view they pass through on the way
// getting a layer of its own.
bool isSurface(const QWidget* widget)
{
    return (widget->isWindow() && widget->isVisible()) || isAppPage(widget) || surfaces().has(widget);
}

QWidget* surfaceOf(QWidget* card)
{
    for (QWidget* w = card->parentWidget(); w; w = w->parentWidget()) {
        if (isSurface(w))
            return w;
    }
    return nullptr;
}

bool isViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Where a card is seen on its surface: its rectangle, moved, scaled and
// faded by the effects around it, and the part of the surface it is cut to.
struct Placement {
    QRectF rect;
    QRectF clip;
    qreal opacity = 1;
    qreal radius = 0;
    bool operator==(const Placement&) const = default;
};

std::optional<Placement> placementOf(QWidget* surface, const CardShadow& shadow)
{
    QWidget* card = shadow.card();
    if (!card || !card->isVisibleTo(surface) || card->size().isEmpty())
        return std::nullopt;
    Placement p;
    p.rect = QRectF(card->mapTo(surface, QPoint(0, 0)), QSizeF(card->size()));
    p.clip = QRectF(surface->rect());
    for (QWidget* w = card; w && w != surface; w = w->parentWidget()) {
        if (auto* effect = qobject_cast<TransformEffect*>(w->graphicsEffect())) {
            const QPointF centre = QRectF(w->mapTo(surface, QPoint(0, 0)), QSizeF(w->size())).center();
            const qreal s = effect->scale();
            p.rect = QRectF(centre + (p.rect.topLeft() - centre) * s, p.rect.size() * s).translated(0, effect->offset());
            p.opacity *= effect->opacity();
        }
        QWidget* parent = w->parentWidget();
        if (!parent || parent == surface)
            continue;
        // A viewport or a pager shows only part of what it holds; a wrapper
        // that holds the card whole cuts nothing.
        if (isViewport(parent) || !parent->rect().contains(w->geometry()))
            p.clip &= QRectF(QRect(parent->mapTo(surface, QPoint(0, 0)), parent->size()));
    }
    if (p.opacity <= 0 || p.clip.isEmpty())
        return std::nullopt;
    p.radius = shadow.cornerRadius() * p.rect.width() / card->width();
    return p;
}

// How far the shadows reach around the rectangle.
QRect shadowBounds(const Placement& p, const std::vector<Shadow>& shadows)
{
    QRectF bounds;
    for (const Shadow& s : shadows) {
        const qreal reach = std::ceil((s.blurRadius * 0.57735 + 0.5) * 3) + 1;
        bounds |= p.rect.translated(s.offset).adjusted(-reach, -reach, reach, reach);
    }
    return (bounds & p.clip).toAlignedRect();
}

} // namespace

// Beneath a surface's content: paints the shadows of the surface's cards.
class ShadowLayer : public QWidget {
public:
    static ShadowLayer* of(QWidget* surface)
    {
        if (const std::optional<QPointer<ShadowLayer>> layer = layers().value(surface); layer && *layer)
            return *layer;
        return new ShadowLayer(surface);
    }

    void add(CardShadow* shadow)
    {
        m_shadows.push_back(Entry{shadow, {}, std::nullopt, {}});
        refresh(shadow);
    }

    void remove(CardShadow* shadow)
    {
        for (const Entry& entry : m_shadows) {
            if (entry.shadow == shadow)
                update(entry.painted);
        }
        std::erase_if(m_shadows, [shadow](const Entry& e) { return !e.shadow || e.shadow == shadow; });
        if (m_shadows.empty()) {
            // A surface without cards keeps no layer.
            layers().clear(parentWidget());
            parentWidget()->removeEventFilter(this);
            deleteLater();
        }
    }

    // Repaints where the card's shadow was and where it is now, unless it
    // stays as it was (a box around the card changed size, not the card's
    // place).
    void refresh(CardShadow* shadow)
    {
        for (Entry& entry : m_shadows) {
            if (entry.shadow != shadow)
                continue;
            auto placement = placementOf(parentWidget(), *shadow);
            std::vector<Shadow> shadows = placement ? shadow->shadows() : std::vector<Shadow>{};
            if (placement == entry.placement && shadows == entry.shadows)
                continue;
            const QRect now = placement ? shadowBounds(*placement, shadows) : QRect();
            update(entry.painted | now);
            entry.painted = now;
            entry.placement = std::move(placement);
            entry.shadows = std::move(shadows);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Keep covering the surface.
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        for (Entry& entry : m_shadows) {
            if (!entry.shadow)
                continue;
            const auto placement = placementOf(parentWidget(), *entry.shadow);
            if (!placement)
                continue;
            const std::vector<Shadow> shadows = entry.shadow->shadows();
            const QRect bounds = shadowBounds(*placement, shadows);
            entry.painted |= bounds;
            // A card scrolled out of sight, or away from what is repainted:
            // its shadow's picture is not made for nothing.
            if (!event->region().intersects(bounds))
                continue;
            painter.save();
            // The shadow falls below the card: inside the card's upper half
            // (its top corners) only its faint fringe would show, as a tint.
            QRectF upper = placement->rect;
            upper.setHeight(upper.height() / 2);
            painter.setClipRegion(QRegion(placement->clip.toAlignedRect()) - QRegion(upper.toAlignedRect()));
            painter.setOpacity(placement->opacity);
            paintShadows(painter, placement->rect, placement->radius, shadows);
            painter.restore();
        }
    }

private:
    // Each surface's layer, while it has cards.
    static ViewMark<QPointer<ShadowLayer>>& layers()
    {
        static auto* marked = new ViewMark<QPointer<ShadowLayer>>; // lives for the whole run
        return *marked;
    }

    struct Entry {
        QPointer<CardShadow> shadow;
        QRect painted; // where its shadow was last drawn
        // Where the card and its shadows were at the last refresh.
        std::optional<Placement> placement;
        std::vector<Shadow> shadows;
    };

    explicit ShadowLayer(QWidget* surface) : QWidget(surface)
    {
        setObjectName(QStringLiteral("shadow_layer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::makeSingleNode(this, QAccessible::NoRole, QString());
        layers().set(surface, this);
        surface->installEventFilter(this);
        setGeometry(surface->rect());
        // Beneath everything the surface holds, above its own background.
        lower();
        show();
    }

    std::vector<Entry> m_shadows;
};

CardShadow::CardShadow(QWidget* card, qreal cornerRadius, Source shadows)
    : QObject(card), m_card(card), m_radius(cornerRadius), m_source(std::move(shadows))
{
    attachToSurface();
}

CardShadow::~CardShadow()
{
    for (const QPointer<QWidget>& widget : m_watched) {
        if (widget)
            widget->removeEventFilter(this);
    }
    if (m_layer)
        m_layer->remove(this);
}

std::vector<Shadow> CardShadow::shadows() const
{
    return m_source && m_card ? m_source(m_card) : std::vector<Shadow>{};
}

QWidget* CardShadow::surface() const
{
    return m_layer ? m_layer->parentWidget() : nullptr;
}

void CardShadow::markSurface(QWidget* widget)
{
    surfaces().set(widget, true);
}

void CardShadow::refreshWithin(QWidget* root)
{
    if (!root)
        return;
    for (CardShadow* shadow : root->findChildren<CardShadow*>())
        shadow->repaint();
}

void CardShadow::attachToSurface()
{
    if (!m_card)
        return;
    QWidget* surface = surfaceOf(m_card);
    if (m_layer && m_layer->parentWidget() != surface) {
        m_layer->remove(this);
        m_layer = nullptr;
    }
    if (surface && !m_layer) {
        m_layer = ShadowLayer::of(surface);
        m_layer->add(this);
    }
    watchChain(surface);
}

void CardShadow::watchChain(QWidget* surface)
{
    for (const QPointer<QWidget>& widget : m_watched) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    // The card moves on its surface when it or any widget between them moves,
    // resizes, shows or hides; a new parent of any of them, the surface
    // included, may mean a new surface, and so may the window a card without
    // one waits in being shown.
    for (QWidget* w = m_card; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.emplace_back(w);
        if (w == surface)
            break;
    }
}

void CardShadow::repaint()
{
    if (m_layer)
        m_layer->refresh(this);
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == surface() && event->type() != QEvent::ParentChange)
        return false;
    switch (event->type()) {
    case QEvent::ParentChange:
        attachToSurface();
        repaint();
        break;
    case QEvent::Show:
        // The window the card waited in may be shown now.
        if (!m_layer)
            attachToSurface();
        repaint();
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Hide:
        repaint();
        break;
    default:
        break;
    }
    return false;
}

} // namespace qm
