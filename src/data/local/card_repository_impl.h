/*
 * Declares a card repository over a shared datasource, with a random generator of its own. Await
 * init before the other methods, as they read what it loads into the datasource. Lookups and the
 * full list include inactive cards, while draws, sprints and the daily card leave them out.
 */
#pragma once

#include "data/local/local_card_datasource.h"
#include "domain/repositories/card_repository.h"

#include <QRandomGenerator>

#include <memory>

namespace qm {

class CardRepositoryImpl final : public CardRepository {
public:
    // random only shuffles draws; the daily card never depends on it.
    explicit CardRepositoryImpl(std::shared_ptr<LocalCardDatasource> datasource,
                                QRandomGenerator random = QRandomGenerator::securelySeeded());

    QCoro::Task<> init() override;
    std::optional<ThinkingCard> byId(const QString& id) const override;
    QCoro::Task<CardList> loadAllCards() override;
    QCoro::Task<CardList> drawCards(std::optional<DeckId> deck, int count, QSet<QString> excluded = {}) override;
    QCoro::Task<CardList> drawSprint(Recipe recipe) override;
    QCoro::Task<ThinkingCard> dailyCard(qm::Instant date) override;

    const LocalCardDatasource& datasource() const { return *m_datasource; }

private:
    CardList pool(std::optional<DeckId> deck, const QSet<QString>& excluded) const;
    // Not const, because shuffling advances m_random; consecutive draws with equal arguments can
    // therefore differ.
    CardList draw(std::optional<DeckId> deck, int count, const QSet<QString>& excluded);

    std::shared_ptr<LocalCardDatasource> m_datasource;
    QRandomGenerator m_random;
};

} // namespace qm
