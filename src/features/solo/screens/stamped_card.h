#pragma once

#include "domain/models/deck_id.h"

#include <QWidget>

namespace qm {

// The deck's cover with a round check stamp over its top-right corner: the
// done view's picture while the animation loads or when it cannot.
class StampedCard : public QWidget {
    Q_OBJECT
public:
    explicit StampedCard(DeckId deck, QWidget* parent = nullptr);
    DeckId deck() const { return m_deck; }
    QSize sizeHint() const override;

private:
    DeckId m_deck;
};

} // namespace qm
