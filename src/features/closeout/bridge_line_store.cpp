/*
 * Writes and reads the one bridge line a session ends with. Both sides derive the record id from
 * the session id through sessionBridgeId, which is how the provider finds what saveSessionBridge
 * stored.
 */
#include "features/closeout/bridge_line_store.h"

#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"

namespace qm {

QCoro::Task<> saveSessionBridge(SessionRepository& repository, DeckId deck, QString sessionId, QString line,
                                const qm::Clock& clock)
{
    // Passing no card id makes the codec treat the record as pinned and leaves card_id out of its
    // JSON.
    const Insight record = ReservedRecords::record<BridgeLineCodec>(
        sessionBridgeId(sessionId), sessionId, BridgeLineCodec::Written{deck, line, std::nullopt}, clock.now());
    co_await repository.saveInsight(record);
}

const qm::FutureProviderFamily<QString, QString> sessionBridgeProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<QString> {
        // Copied into the coroutine's frame, so the id does not depend on the caller's reference
        // after a suspension.
        const QString sessionId = key;
        ref.watch(localRevisionProvider({LocalWriteKind::insight, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QString id = sessionBridgeId(sessionId);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        for (const Insight& insight : insights) {
            if (insight.id() != id)
                continue;
            const std::optional<BridgeLineCodec::Value> line = BridgeLineCodec::decode(insight);
            // The outer optional is the codec's result, the inner one the line itself. A matching
            // record without a readable line yields "" and ends the search.
            co_return line && *line ? (*line)->text() : QString();
        }
        co_return QString();
    },
    {.name = "sessionBridgeProvider"});

} // namespace qm
