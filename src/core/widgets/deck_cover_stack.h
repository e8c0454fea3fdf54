#pragma once

#include "domain/models/deck_id.h"

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace qm {

// A small fan of deck covers in the deck colours, bottom first, the last one
// on top and the only one showing its deck's icon: the app's emblem for the
// card decks. The view is its box grown by how far the turned covers reach
// past it, so that no parent cuts them; their shadows are drawn beyond it.
class DeckCoverStack : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpread = 14;
    static constexpr qreal kTurn = 0.18;

    // Where one cover lies: its upright rectangle in the view's coordinates
    // (before the turn), the turn about its centre in radians, and its look.
    struct Cover {
        DeckId deck;
        QRectF rect;
        qreal angle = 0;
        qreal opacity = 1;
        qreal shadowOpacity = 0.08;
        bool showsIcon = false;
    };

    DeckCoverStack(std::vector<DeckId> decks, qreal height, QWidget* parent = nullptr);

    const std::vector<DeckId>& decks() const { return m_decks; }
    qreal coverHeight() const { return m_height; }
    // (n − 1) × 14 + 0.72 × h + 16 wide and h + 12 high.
    static QSizeF boxSize(int count, qreal height);
    static std::vector<Cover> covers(const std::vector<DeckId>& decks, qreal height);
    // How far the turned covers reach past the box on each side.
    static QMarginsF reach(const std::vector<DeckId>& decks, qreal height);

    QSize sizeHint() const override;

private:
    void paintCovers(QPainter& painter) const;
    QSize viewSize() const;

    std::vector<DeckId> m_decks;
    qreal m_height;
};

} // namespace qm
