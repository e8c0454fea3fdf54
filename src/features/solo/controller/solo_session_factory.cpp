/*
 * Picks the cards for a mode and builds a session from their ids. create awaits its steps in a
 * fixed order: deal, store the session, then store the canvas, which needs the id of the stored
 * session. Exceptions pass through to the caller, so what is already stored depends on the step
 * that threw. Ids and times come from the injected UUID source and clock.
 */
#include "features/solo/controller/solo_session_factory.h"

#include "data/local/sprint_recipes.h"
#include "data/providers/local_data_providers.h"
#include "qm/errors.h"

#include <QStringList>

namespace qm {

SoloSessionFactory::SoloSessionFactory(std::shared_ptr<CardRepository> cards,
                                       std::shared_ptr<SessionRepository> sessions,
                                       std::shared_ptr<const qm::Clock> clock, std::shared_ptr<UuidSource> uuids)
    : m_cards(std::move(cards)), m_sessions(std::move(sessions)), m_clock(std::move(clock)), m_uuids(std::move(uuids))
{
}

QCoro::Task<CardList> SoloSessionFactory::deal(SoloMode mode, std::optional<ThinkingCard> dailyCard)
{
    // GCC 12 mishandles temporaries inside co_await expressions (braced and
    // designated initialisers above all): awaited calls take named values only.
    CardList dealt;
    if (mode == SoloMode::dailyThinking) {
        // A given card is dealt as it stands, without asking the repository; otherwise the clock's
        // present time picks it. Either way the deal holds one card.
        if (!dailyCard) {
            const ThinkingCard today = co_await m_cards->dailyCard(m_clock->now());
            dailyCard = today;
        }
        dealt.append(*dailyCard);
        co_return dealt;
    }
    // Checked before the draw, so a misplaced daily card throws before the repository is used.
    if (dailyCard)
        throw qm::ArgumentError(QStringLiteral("a daily card was given for the mode %1").arg(toText(mode)));
    const Recipe recipe = SprintRecipes::forMode(mode);
    const CardList drawn = co_await m_cards->drawSprint(recipe);
    // The lookup captures its own shared pointer instead of this, so it keeps the repository alive
    // by itself.
    const auto cards = m_cards;
    const SprintRecipes::CardLookup lookup = [cards](const QString& id) { return cards->byId(id); };
    dealt = SprintRecipes::withCapabilityCard(recipe, drawn, lookup);
    co_return dealt;
}

QCoro::Task<SoloSession> SoloSessionFactory::create(SoloMode mode, Options options)
{
    const std::optional<ThinkingCard> dailyCard = options.dailyCard;
    const CardList dealt = co_await deal(mode, dailyCard);
    const QString problem = options.problem.trimmed();

    QStringList cardIds;
    for (const ThinkingCard& card : dealt)
        cardIds.append(card.id());
    const SoloSession fresh({
        .id = m_uuids->next(),
        .mode = mode,
        .problem = problem,
        .status = SessionStatus::active,
        .cardIds = cardIds,
        .currentIndex = 0,
        .startedAt = m_clock->now(),
        .finishedAt = std::nullopt,
    });
    const SoloSession session = co_await m_sessions->create(fresh);

    if (mode != SoloMode::dailyThinking) {
        // Read once, so that createdAt and updatedAt of the new canvas are equal.
        const qm::Instant now = m_clock->now();
        Opportunity::Fields canvas;
        canvas.id = m_uuids->next();
        // Taken from the session the repository returned, not from the one handed to it.
        canvas.sessionId = session.id();
        canvas.problem = problem;
        canvas.createdAt = now;
        canvas.updatedAt = now;
        const Opportunity blank(std::move(canvas));
        co_await m_sessions->saveOpportunity(blank);
    }
    co_return session;
}

const qm::Provider<std::shared_ptr<SoloSessionFactory>> soloSessionFactoryProvider(
    [](qm::Ref& ref) {
        return std::make_shared<SoloSessionFactory>(ref.read(cardRepositoryProvider),
                                                    ref.read(sessionRepositoryProvider), ref.read(clockProvider),
                                                    ref.read(uuidSourceProvider));
    },
    {.name = "soloSessionFactoryProvider"});

} // namespace qm
