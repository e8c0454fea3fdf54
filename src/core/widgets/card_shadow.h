#pragma once

#include "core/theme/app_shadows.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

class ShadowLayer;

// The shadow of a card, painted outside the card's rectangle. Qt clips every
// widget's drawing, effects included, to its parent, so a shadow drawn by the
// card itself would stay inside whatever holds it: a home card around its
// AppCard or a row of tiles exactly as tall as the tiles leaves nothing below
// the card and square tints behind its rounded corners. The shadow is
// therefore painted by the surface the card sits on (the page, a sheet, a
// dialog box, else the window), on a layer beneath that surface's content,
// at the card's place, cut only where the card itself is cut (a scrolled
// viewport, a pager), and following the card's entrance and press effects.
class CardShadow : public QObject {
    Q_OBJECT
public:
    using Source = std::function<std::vector<Shadow>(const QWidget*)>;

    CardShadow(QWidget* card, qreal cornerRadius, Source shadows);
    ~CardShadow() override;

    QWidget* card() const { return m_card; }
    qreal cornerRadius() const { return m_radius; }
    std::vector<Shadow> shadows() const;
    // The surface that paints the shadow now (null before the card has one).
    QWidget* surface() const;

    // Makes the widget a surface that paints the shadows of the cards on it
    // (a sheet or a dialog box: something with a background of its own).
    // Pages (markAppPage) and windows are surfaces already.
    static void markSurface(QWidget* widget);
    // Repaints the shadows of the cards in the widget's subtree (an effect
    // over them moved, faded or scaled them).
    static void refreshWithin(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ShadowLayer;
    void attachToSurface();
    void watchChain(QWidget* upTo);
    void repaint();

    QPointer<QWidget> m_card;
    qreal m_radius;
    Source m_source;
    QPointer<ShadowLayer> m_layer;
    std::vector<QPointer<QWidget>> m_watched;
};

} // namespace qm
