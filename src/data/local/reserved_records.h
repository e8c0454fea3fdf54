#pragma once
// The reserved records of the insights box (see reserved_insight.h), read
// by kind. A kind is a codec: its marker and its one decoder,
//
//   struct RecallReviewCodec {
//       using Value = RecallReview;
//       static constexpr QLatin1String marker = ReservedInsight::recallMarker;
//       // none: the record does not decode
//       static std::optional<Value> decode(const Insight& insight);
//   };
//
// and ReservedRecords keeps each record's decoded value beside the insight
// it came from, so that a stored record is decoded once, not at every
// evaluation of every reader. Reads give exactly what decoding the given
// insights afresh would: a kept value is used only for an insight equal to
// the one it was decoded from (a decoder reads nothing but the insight), so
// a put that changes a record, a reopening or another repository's records
// all decode again. A record that does not decode is skipped, with one
// debug line when it is first met.
//
// A kind that is written also says what its writers give, the text stored of
// it and whether its record is pinned,
//
//   struct CloseDraftCodec {
//       using Written = CloseDraft;
//       static constexpr QLatin1String marker = ReservedInsight::closeDraftMarker;
//       static QString encode(const CloseDraft& draft);
//       static bool pinned(const CloseDraft& draft);
//   };
//
// and its records are made by ReservedRecords::record, never field by field.

#include "domain/models/id_hash.h"
#include "domain/models/insight.h"
#include "domain/repositories/session_repository.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace qm {

template <typename C>
concept ReservedCodec = requires(const Insight& insight) {
    typename C::Value;
    { C::marker } -> std::convertible_to<QLatin1String>;
    { C::decode(insight) } -> std::same_as<std::optional<typename C::Value>>;
};

template <typename C>
concept WrittenReservedCodec = requires(const typename C::Written& written) {
    { C::marker } -> std::convertible_to<QLatin1String>;
    { C::encode(written) } -> std::same_as<QString>;
    { C::pinned(written) } -> std::same_as<bool>;
};

// The writing side of a kind whose writers compose its JSON object; its
// records are not pinned.
struct JsonObjectRecord {
    using Written = qm::Json;
    static QString encode(const qm::Json& object) { return qm::toJsonText(object); }
    static bool pinned(const qm::Json&) { return false; }
};

// One decoded record and the insight that holds it.
template <typename Value>
struct Reserved {
    Insight insight;
    Value value;
    friend bool operator==(const Reserved&, const Reserved&) = default;
};

template <ReservedCodec C>
using ReservedList = QList<Reserved<typename C::Value>>;

namespace detail {

// The debug line for a record of the marker that does not decode.
void reportUndecodable(QLatin1String marker, const Insight& insight);

} // namespace detail

class ReservedRecords {
public:
    // The record of the kind holding the written value. The id is the kind's
    // record id (see ReservedInsight): saving it replaces the record it names.
    template <WrittenReservedCodec C>
    static Insight record(QString id, QString sessionId, const typename C::Written& written, qm::Instant savedAt)
    {
        return Insight({
            .id = std::move(id),
            .sessionId = std::move(sessionId),
            .cardId = C::marker,
            .text = C::encode(written),
            .pinned = C::pinned(written),
            .createdAt = savedAt,
        });
    }

    // The first decodable record of the kind among the insights, decoded
    // afresh, with a debug line for each record before it that does not
    // decode: for readers of one record that keep no store.
    template <ReservedCodec C>
    static std::optional<Reserved<typename C::Value>> first(const QList<Insight>& insights)
    {
        for (const Insight& insight : insights) {
            if (insight.cardId() != C::marker)
                continue;
            if (std::optional<typename C::Value> value = C::decode(insight))
                return Reserved<typename C::Value>{insight, std::move(*value)};
            detail::reportUndecodable(C::marker, insight);
        }
        return std::nullopt;
    }

    explicit ReservedRecords(std::shared_ptr<SessionRepository> repository) : m_repository(std::move(repository)) {}

    // The decodable records of the kind among the insights, in their order.
    // Readers that hold a read of the box already pass it here.
    template <ReservedCodec C>
    ReservedList<C> of(const QList<Insight>& insights) const
    {
        return memo<C>().read(insights);
    }

    // Every decodable record of the kind, newest first (allInsights' order).
    template <ReservedCodec C>
    QCoro::Task<ReservedList<C>> all() const
    {
        const QList<Insight> insights = co_await m_repository->allInsights();
        co_return of<C>(insights);
    }

    // The session's decodable records of the kind, newest first.
    template <ReservedCodec C>
    QCoro::Task<ReservedList<C>> ofSession(QString sessionId) const
    {
        const QList<Insight> insights = co_await m_repository->insightsFor(sessionId);
        co_return of<C>(insights);
    }

private:
    struct MemoBase {
        virtual ~MemoBase() = default;
    };

    template <ReservedCodec C>
    struct Memo final : MemoBase {
        using Value = typename C::Value;
        struct Kept {
            Insight insight;
            std::optional<Value> value;
        };

        ReservedList<C> read(const QList<Insight>& insights)
        {
            // The box hands out one shared list until its next put: the
            // same list gives the same records.
            if (m_lastRead && m_lastRead->isSharedWith(insights))
                return m_lastRecords;
            ReservedList<C> records;
            for (const Insight& insight : insights) {
                if (insight.cardId() != C::marker)
                    continue;
                if (const std::optional<Value>& value = decoded(insight))
                    records.append(Reserved<Value>{insight, *value});
            }
            m_lastRead = insights;
            m_lastRecords = records;
            return records;
        }

    private:
        const std::optional<Value>& decoded(const Insight& insight)
        {
            auto [at, added] = m_byId.try_emplace(insight.id());
            Kept& kept = at->second;
            if (added || !(kept.insight == insight)) {
                kept = Kept{insight, C::decode(insight)};
                if (!kept.value)
                    detail::reportUndecodable(C::marker, insight);
            }
            return kept.value;
        }

        // By record id: a put under an id replaces the record it held.
        std::unordered_map<QString, Kept, IdHash> m_byId;
        std::optional<QList<Insight>> m_lastRead;
        ReservedList<C> m_lastRecords;
    };

    template <ReservedCodec C>
    Memo<C>& memo() const
    {
        std::unique_ptr<MemoBase>& slot = m_memos[std::type_index(typeid(C))];
        if (!slot)
            slot = std::make_unique<Memo<C>>();
        return static_cast<Memo<C>&>(*slot);
    }

    std::shared_ptr<SessionRepository> m_repository;
    mutable std::unordered_map<std::type_index, std::unique_ptr<MemoBase>> m_memos;
};

} // namespace qm
