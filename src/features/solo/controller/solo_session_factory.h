#pragma once
// Starts a solo session: deals the cards of the mode, stores the new session
// and, for every mode but daily thinking, a blank opportunity canvas for it.

#include "data/providers/uuid_source.h"
#include "domain/models/solo_mode.h"
#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"
#include "domain/repositories/session_repository.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

class SoloSessionFactory {
public:
    SoloSessionFactory(std::shared_ptr<CardRepository> cards, std::shared_ptr<SessionRepository> sessions,
                       std::shared_ptr<const qm::Clock> clock, std::shared_ptr<UuidSource> uuids);

    struct Options {
        // Trimmed before it is stored.
        QString problem;
        // Daily thinking only: the card the daily screen shows and the user
        // answers. That screen keeps the card of its first computation, which
        // after midnight is no longer today's dailyCard; dealing it again would
        // give the session a card the user never saw. None deals today's card.
        std::optional<ThinkingCard> dailyCard;
    };

    // The stored session. Nothing is caught: a failed deal stores nothing, a
    // failure while storing the canvas leaves the stored session in place.
    // A daily card with any other mode is an ArgumentError.
    QCoro::Task<SoloSession> create(SoloMode mode, Options options = {});

private:
    QCoro::Task<CardList> deal(SoloMode mode, std::optional<ThinkingCard> dailyCard);

    std::shared_ptr<CardRepository> m_cards;
    std::shared_ptr<SessionRepository> m_sessions;
    std::shared_ptr<const qm::Clock> m_clock;
    std::shared_ptr<UuidSource> m_uuids;
};

// Made once from the repositories, the clock and the UUID source (read, not watched).
extern const qm::Provider<std::shared_ptr<SoloSessionFactory>> soloSessionFactoryProvider;

} // namespace qm
