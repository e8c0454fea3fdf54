#pragma once

#include "domain/models/decision.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace qm {

class DecisionCard;

// The first close-out step: what should happen next, BUILD, TEST, PARK or
// KILL, one card each, entering one after another. The card of the current
// decision is selected; any card, the selected one too, runs the choice.
class DecisionStep : public QWidget {
    Q_OBJECT
public:
    DecisionStep(std::optional<Decision> current, std::function<void(Decision)> onChoose, QWidget* parent = nullptr);

    std::optional<Decision> current() const { return m_current; }
    void setCurrent(std::optional<Decision> current);
    DecisionCard* card(Decision decision) const { return m_cards[std::size_t(decision)]; }

private:
    std::optional<Decision> m_current;
    std::array<DecisionCard*, 4> m_cards{};
};

} // namespace qm
