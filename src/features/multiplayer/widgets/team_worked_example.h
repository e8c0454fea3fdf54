#pragma once
// The team side of the worked-example fade. Every team answer sent counts
// once per session card towards the same per-deck streak that solo play
// keeps, so solo and team answers fade the example together; the reveal
// screen shows the example while the streak allows it.

#include "domain/models/deck_id.h"
#include "domain/models/session_card.h"
#include "features/coach/worked_examples.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// Which example: the card it is shown for, and its deck.
struct TeamExampleKey {
    QString cardId;
    DeckId deck = DeckId::see;
    friend bool operator==(const TeamExampleKey&, const TeamExampleKey&) = default;
};

} // namespace qm

template <>
struct std::hash<qm::TeamExampleKey> {
    std::size_t operator()(const qm::TeamExampleKey& key) const noexcept
    {
        return qHash(key.cardId) ^ (std::size_t(key.deck) << 1);
    }
};

namespace qm {

// The deck's worked example for the card while the streak is at most 2;
// none once the streak is past it, or when the deck has no example.
extern const qm::FutureProviderFamily<std::optional<WorkedExample>, TeamExampleKey> teamWorkedExampleProvider;

// The worked example of a session card's deck, with 16 px of space below it;
// nothing (no space) while it loads, failed or is not offered.
//
// Key: team_worked_example.
class TeamWorkedExample : public QWidget {
    Q_OBJECT
public:
    TeamWorkedExample(qm::ProviderContainer& container, SessionCard sessionCard, QWidget* parent = nullptr);
    ~TeamWorkedExample() override;

    // Shown now.
    bool showsExample() const { return m_shown.has_value(); }

private:
    void render(qm::WidgetRef& ref);

    SessionCard m_sessionCard;
    std::optional<WorkedExample> m_shown;
    QWidget* m_card = nullptr;
    std::unique_ptr<qm::WidgetRef> m_ref;  // last: its subscriptions end first
};

} // namespace qm
