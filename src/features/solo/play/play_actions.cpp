/*
 * Builds the button row for the current phase and wires it to the screen. Flip and next run as
 * screen actions, while writing starts by a direct call. The row is made for one state and does
 * not follow it, so a new phase needs a new row.
 */
#include "features/solo/play/play_actions.h"
#include "core/widgets/layouts.h"

#include "core/widgets/buttons.h"
#include "core/widgets/divider.h"
#include "features/solo/screens/card_play_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPointer>

namespace qm {

// A wild card that opens its deck still reads FLIP THE CARD, as does a state with no current card.
QString flipLabel(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    const bool laterWild = card && card->type() == CardType::wild && !state.isFirstCardOfDeck();
    return laterWild ? QStringLiteral("BREAK THE RULES") : QStringLiteral("FLIP THE CARD");
}

QWidget* buildBottomActions(CardPlayScreen& screen, const SoloGameState& state)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("play_actions"));
    QVBoxLayout* column = columnOf(box);
    // Under the insight stage, which scrolls its own SAVE INSIGHT past the
    // window's foot, a line marks where the stage ends and the footer begins.
    if (state.phase() == SoloPhase::insight)
        column->addWidget(new Divider(box));
    auto* rowBox = new QWidget(box);
    column->addWidget(rowBox);
    auto* row = rowOf(rowBox, 8);
    row->setContentsMargins(16, 12, 16, 16);
    // Shared by SKIP, NEXT CARD and FINISH: the labels differ, but each click calls next() on the
    // screen.
    const auto next = screen.action("next card", [](CardPlayScreen& s) { return s.next(); });
    switch (state.phase()) {
    case SoloPhase::cardIntro: {
        auto* flip =
            filledButton(flipLabel(state), screen.action("flip card", [](CardPlayScreen& s) { return s.flip(); }));
        flip->setObjectName(QStringLiteral("play_flip"));
        row->addWidget(flip);
        break;
    }
    case SoloPhase::thinking: {
        auto* skip = textButton(QStringLiteral("SKIP"), next);
        skip->setObjectName(QStringLiteral("play_skip"));
        row->addWidget(skip);
        const std::optional<ThinkingCard> card = state.currentCard();
        const bool wild = card && card->type() == CardType::wild;
        QPointer<CardPlayScreen> self(&screen);
        // startAnswering is called directly rather than through action(), so this handler guards
        // the screen itself.
        auto* write = filledButton(wild ? QStringLiteral("RE-DESIGN IT") : QStringLiteral("WRITE"), [self] {
            if (self)
                self->startAnswering();
        });
        write->setObjectName(QStringLiteral("play_write"));
        // The stretch gives this button the width that SKIP leaves.
        row->addWidget(write, 1);
        break;
    }
    case SoloPhase::insight: {
        auto* button = filledButton(state.isLastCard() ? QStringLiteral("FINISH") : QStringLiteral("NEXT CARD"), next);
        button->setObjectName(QStringLiteral("play_next"));
        row->addWidget(button);
        break;
    }
    case SoloPhase::next:
    case SoloPhase::answering: // the answering stage brings its own actions
    case SoloPhase::finished:
    case SoloPhase::error: return nullptr;
    }
    return box;
}

} // namespace qm
