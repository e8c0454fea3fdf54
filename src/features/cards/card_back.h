#pragma once

#include "core/theme/app_shadows.h"
#include "domain/models/deck_id.h"

#include <QWidget>

#include <vector>

namespace qm {

// The face-down side of a card: a box in the deck's colour with the deck's
// icon, label and tagline centred on it. One node for assistive technology,
// labelled "SEE card, face down.".
class CardBack : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 28;

    explicit CardBack(DeckId deck, QWidget* parent = nullptr);
    // The team card screen's form: a label that is not empty is shown (and
    // read) in place of the deck's own label.
    CardBack(DeckId deck, const QString& label, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }
    QString shownLabel() const { return m_label; }
    // The deck colour at 30 %, offset (0, 8), blur 28.
    std::vector<Shadow> shadows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckId m_deck;
    QString m_label;
};

} // namespace qm
