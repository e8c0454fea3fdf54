#pragma once

#include "domain/models/deck_id.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace qm {

// A strip of one segment per dealt card: done cards in faint ink, the
// current card in its deck's colour, the rest in the border colour. Without
// dealt cards it shows nothing and takes no space. One node for assistive
// technology naming the session's stages and where the current card stands
// ("… You are in IMAGINE: Break the rules and rethink it. Stage 3 of 5, 50
// percent through the session.").
//
// Key: deck_progress.
class DeckArc : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 4;
    static constexpr qreal kGap = 4;

    DeckArc(std::vector<DeckId> decks, int currentIndex, QWidget* parent = nullptr);

    const std::vector<DeckId>& decks() const { return m_decks; }
    int currentIndex() const { return m_current; }

    // The decks that occur, in the fixed deck order.
    static std::vector<DeckId> stages(const std::vector<DeckId>& decks);
    // (current + 1) / count, clamped to 0..1; 0 without cards.
    static qreal progress(const std::vector<DeckId>& decks, int currentIndex);
    // The position of the current card's deck among the stages; none when
    // the index lies outside the cards.
    static std::optional<int> currentStage(const std::vector<DeckId>& decks, int currentIndex);
    static QString semanticLabel(const std::vector<DeckId>& decks, int currentIndex);

    // The colour segment i is drawn in now.
    QColor segmentColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DeckId> m_decks;
    int m_current;
};

} // namespace qm
