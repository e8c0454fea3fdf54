/*
 * Sorts a session's answers and notes under the canvas fields they may fill, going by the deck of
 * the card each was written on. The provider waits for answers, notes and cards, indexes the cards
 * by id, offers every text to the fields of its card's deck, and finally moves notes to the front.
 * The field hints are a fixed table that the provider does not use.
 */
#include "features/canvas/canvas_sources.h"

#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"

#include <QHash>

#include <algorithm>

namespace qm {

QStringList canvasSourceFields(DeckId deck)
{
    // Decks overlap on purpose of the lookup: "aiOpportunity" is listed for both think and
    // imagine, so one field can gather texts from several decks. The keys must match the
    // Opportunity field names, or the texts land under a key that no field asks for.
    switch (deck) {
    case DeckId::see:
        return {QStringLiteral("problem"), QStringLiteral("user"), QStringLiteral("currentWorkflow")};
    case DeckId::think:
        return {QStringLiteral("aiOpportunity"), QStringLiteral("data"), QStringLiteral("value")};
    case DeckId::imagine:
        return {QStringLiteral("solution"), QStringLiteral("aiOpportunity"), QStringLiteral("currentWorkflow")};
    case DeckId::build:
        return {QStringLiteral("solution"), QStringLiteral("aiRole"), QStringLiteral("humanRole"),
                QStringLiteral("mvp")};
    case DeckId::prove:
        return {QStringLiteral("risk"), QStringLiteral("successMetric"), QStringLiteral("value")};
    }
    return {};
}

QString canvasFieldHint(const QString& key)
{
    static const QHash<QString, QString> hints{
        {QStringLiteral("problem"), QStringLiteral("What is going wrong, in one sentence?")},
        {QStringLiteral("user"), QStringLiteral("Whose day gets better if you fix it?")},
        {QStringLiteral("currentWorkflow"), QStringLiteral("How does the work happen today, step by step?")},
        {QStringLiteral("aiOpportunity"), QStringLiteral("Where exactly could AI help?")},
        {QStringLiteral("solution"), QStringLiteral("What would you actually build?")},
        {QStringLiteral("aiRole"), QStringLiteral("Read → Score → Recommend → Trigger")},
        {QStringLiteral("humanRole"), QStringLiteral("Review → Decide → Override")},
        {QStringLiteral("data"), QStringLiteral("What does it need to see to be useful?")},
        {QStringLiteral("mvp"), QStringLiteral("What can you put in front of someone in 7 days?")},
        {QStringLiteral("value"), QStringLiteral("What is it worth if it works?")},
        {QStringLiteral("successMetric"), QStringLiteral("One number that tells you it worked.")},
        {QStringLiteral("risk"), QStringLiteral("What breaks if it gets this wrong?")},
    };
    // QHash::value gives a default-built, empty string for a key that is not in the table.
    return hints.value(key);
}

const qm::FutureProviderFamily<CanvasSources, QString> canvasSourcesProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<CanvasSources> {
        // Named providers: GCC 12 mishandles temporaries inside co_await expressions.
        const auto answersProvider = answersForSessionProvider(sessionId);
        const auto notesProvider = insightsForSessionProvider(sessionId);
        const QList<Answer> answers = co_await ref.watchFuture(answersProvider);
        const QList<Insight> notes = co_await ref.watchFuture(notesProvider);
        const CardList cards = co_await ref.watchFuture(allCardsProvider);

        // Holds pointers into cards, which stays unchanged and alive until the coroutine ends; the
        // finished sources copy the title and deck and keep no pointer.
        QHash<QString, const ThinkingCard*> byId;
        for (const ThinkingCard& card : cards)
            byId.insert(card.id(), &card);

        QMap<QString, QList<CanvasSource>> byField;
        // An unknown card id also covers every reserved record but the next
        // action, which is named to be safe whatever the decks hold.
        const auto offer = [&](const QString& cardId, const QString& raw, bool isInsight) {
            const QString text = raw.trimmed();
            if (text.isEmpty() || cardId == ReservedInsight::nextActionMarker)
                return;
            // An id that is not in the index gives a null pointer, and the text is then left out.
            const ThinkingCard* card = byId.value(cardId);
            if (!card)
                return;
            const CanvasSource source{text, card->title(), card->deck(), isInsight};
            // One text is filed under every field of its deck: an answer on a build card appears
            // four times, under solution, aiRole, humanRole and mvp.
            for (const QString& key : canvasSourceFields(card->deck()))
                byField[key].append(source);
        };
        for (const Answer& answer : answers)
            offer(answer.cardId(), answer.content(), false);
        for (const Insight& note : notes)
            offer(note.cardId(), note.text(), true);

        // The stable form keeps the stored order inside each group: answers A1, A2 followed by
        // notes N1, N2 become N1, N2, A1, A2.
        for (auto& sources : byField)
            std::stable_partition(sources.begin(), sources.end(), [](const CanvasSource& s) { return s.isInsight; });
        co_return CanvasSources(std::move(byField));
    },
    {.name = "canvasSourcesProvider"});

} // namespace qm
