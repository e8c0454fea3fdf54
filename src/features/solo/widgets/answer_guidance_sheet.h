#pragma once

#include "domain/models/deck_id.h"

#include <QScrollArea>
#include <QString>

#include <array>

namespace qm {

// One rule of answering a card so that it yields an insight.
struct GuideRule {
    QString title;
    QString body;
    friend bool operator==(const GuideRule&, const GuideRule&) = default;
};

// The six rules, in the order the sheet lists them.
const std::array<GuideRule, 6>& guideRules();
// What the deck's cards are for, in the sheet's deck block.
QString deckFocus(DeckId deck);

// The how-to-answer sheet: its title and subtitle, the deck block (icon,
// label and focus on a tint of the deck colour) and the six guide rules. It
// scrolls inside at most 80 % of the window's height.
class AnswerGuidanceSheet : public QScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kMaxShare = 0.8;

    explicit AnswerGuidanceSheet(DeckId deck, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }
    // The deck block (tests).
    QWidget* deckBlock() const { return m_deckBlock; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int maxHeight() const;

    DeckId m_deck;
    QWidget* m_body;
    QWidget* m_deckBlock;
};

} // namespace qm
