#pragma once
// One box of the session store with its values decoded into records.
//
// The store is the only writer of its boxes while they are open, so the
// decoded records follow the box through its own puts: each stored value is
// decoded once (at the first read after opening, or when a put stores it),
// never again at a read. A read gives what decoding the box's values afresh
// would give: no record for a value that does not decode, and the records
// sorted by the box's order (Before) with a stable sort over the order of
// their stored keys, so that records with equal times keep one order across
// runs and reopenings.
//
// The sorted list is kept until the next put: a whole-box read shares it
// instead of copying and sorting the box again. The order itself is sorted
// once and then kept in step by each put, which moves its one record to
// its place, so that the read after a put copies the records out in order
// instead of sorting them all again. Records with a session id are
// indexed by it, so that the records of one session cost what they are, not
// what the box holds; a session's sorted list is kept until a put changes
// one of its records, and so is the read of every session's records.

#include "domain/models/id_hash.h"
#include "qm/boxstore.h"
#include "qm/errors.h"
#include "qm/json.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qm {

// Before(a, b): whether record a comes before record b in the box's order.
template <typename Record, typename Before>
class DecodedBox {
public:
    explicit DecodedBox(std::unique_ptr<qm::Box> box) : m_box(std::move(box)) {}

    const QString& name() const { return m_box->name(); }

    // Writes the value first: when the put throws, box and records stay as they were.
    void put(const QString& key, const QString& value)
    {
        m_box->put(key, value);
        m_sorted.reset();
        if (!m_loaded)
            return;
        const QByteArray stored = qm::Box::storedKey(key);
        const std::optional<QString> before = sessionAt(stored);
        const QByteArray utf8 = value.toUtf8();
        store(stored, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        const std::optional<QString> after = sessionAt(stored);
        // The kept answers of ofSessions follow the put: the lists of the
        // sessions it left and joined are read again, the others stay.
        // (The ids are read through at(): a detached copy would no longer
        // be the readers' list.)
        for (OfSessions& kept : m_lastOfSessions) {
            for (qsizetype i = 0; i < kept.ids.size(); ++i) {
                const QString& id = kept.ids.at(i);
                if (id == before || id == after)
                    kept.lists[i] = ofSession(id);
            }
        }
        // So do the kept groups of bySession, unless the put made or emptied a session.
        if (m_groups) {
            for (const std::optional<QString>& touched : {before, after}) {
                if (touched && !regroup(*touched)) {
                    m_groups.reset();
                    break;
                }
            }
        }
    }

    // The decoded value under the key: none without one, the decoding
    // failure (rethrown) for a value that does not decode.
    std::optional<Record> get(const QString& key) const
    {
        load();
        const auto found = m_slots.find(qm::Box::storedKey(key));
        if (found == m_slots.end())
            return std::nullopt;
        if (!found->second.record)
            std::rethrow_exception(found->second.failure);
        return found->second.record;
    }

    // Every decodable record, in the box's order.
    QList<Record> all() const
    {
        load();
        if (!m_sorted) {
            if (!m_order) {
                std::vector<SlotRef> order;
                order.reserve(m_slots.size());
                for (const auto& slot : m_slots) {
                    if (slot.second.record)
                        order.push_back(&slot);
                }
                std::sort(order.begin(), order.end(), inOrder);
                m_order = std::move(order);
            }
            QList<Record> records;
            records.reserve(qsizetype(m_order->size()));
            for (const SlotRef at : *m_order)
                records.append(*at->second.record);
            m_sorted = std::move(records);
        }
        return *m_sorted;
    }

    // The decodable records whose session id is the given one, in the box's
    // order: those of all(), in the same order.
    QList<Record> ofSession(const QString& sessionId) const
    {
        load();
        const auto found = m_bySession.find(sessionId);
        if (found == m_bySession.end())
            return {};
        Session& own = found->second;
        if (!own.sorted) {
            QList<Record> records;
            records.reserve(qsizetype(own.members.size()));
            for (const auto& slot : own.members)
                records.append(*slot->second.record);
            std::stable_sort(records.begin(), records.end(), Before());
            own.sorted = std::move(records);
        }
        return *own.sorted;
    }

    // ofSession for each of the ids, in their order. The last few answers
    // are kept, and each put changes in them the lists of the sessions it
    // touched: asked again with one of those lists of ids (one that shares
    // its storage), the box hands its answer out without a look-up per id.
    // More than one, because readers that ask for different lists in turn
    // (every session, and those a figure needs) would otherwise push each
    // other's answer out and pay a look-up per id every time.
    QList<QList<Record>> ofSessions(const QList<QString>& sessionIds) const
    {
        for (const OfSessions& kept : m_lastOfSessions) {
            if (kept.ids.isSharedWith(sessionIds))
                return kept.lists;
        }
        QList<QList<Record>> lists;
        lists.reserve(sessionIds.size());
        for (const QString& sessionId : sessionIds)
            lists.append(ofSession(sessionId));
        if (m_lastOfSessions.size() == kKeptOfSessions)
            m_lastOfSessions.erase(m_lastOfSessions.begin());
        m_lastOfSessions.push_back(OfSessions{sessionIds, lists});
        return lists;
    }

    // The records of every session the box holds, one list for each session
    // id in the order of the ids, each as ofSession gives it. Kept until a
    // put, which changes only the lists of the sessions it touched: a
    // reader that keeps a figure per list derives again only those.
    QList<QList<Record>> bySession() const
    {
        static_assert(kIndexed, "the records have no session id");
        load();
        if (!m_groups) {
            Groups groups;
            groups.ids.reserve(qsizetype(m_bySession.size()));
            for (const auto& [id, own] : m_bySession)
                groups.ids.append(id);
            std::sort(groups.ids.begin(), groups.ids.end());
            groups.lists.reserve(groups.ids.size());
            for (const QString& id : groups.ids)
                groups.lists.append(ofSession(id));
            m_groups = std::move(groups);
        }
        return m_groups->lists;
    }

private:
    struct Slot {
        std::optional<Record> record;
        std::exception_ptr failure;
    };
    // Keyed by the stored key, so that every key the data file can hold
    // (integer keys included) has its place. The table's own order is not
    // the box's: every order below compares the keys themselves. A slot
    // stays where it is until it is removed, so the order and the sessions
    // hold it by its address.
    using Slots = std::unordered_map<QByteArray, Slot, IdHash>;
    using SlotRef = const typename Slots::value_type*;
    // A session's slots in stored-key order, and their records sorted until
    // the next put that changes one of them.
    struct Session {
        std::vector<SlotRef> members;
        std::optional<QList<Record>> sorted;
    };
    static constexpr bool kIndexed = requires(const Record& record) { record.sessionId(); };

    void load() const
    {
        if (m_loaded)
            return;
        // Decoded straight from the stored UTF-8: no text form in between.
        const std::vector<qm::Box::Entry> entries = m_box->entries();
        m_slots.reserve(entries.size());
        for (const qm::Box::Entry& entry : entries)
            store(QByteArray(entry.key.data(), qsizetype(entry.key.size())), entry.value);
        m_loaded = true;
    }

    void store(const QByteArray& key, std::string_view utf8) const
    {
        auto [found, added] = m_slots.try_emplace(key);
        const SlotRef at = &*found;
        if (!added) {
            unindex(at);
            unorder(at);
        }
        Slot& slot = found->second;
        slot = Slot{};
        try {
            slot.record = sharingIds(Record::fromJson(qm::json::requireObject(qm::parseJson(utf8))));
        } catch (const std::exception&) {
            slot.failure = std::current_exception();
            qDebug().noquote() << QStringLiteral("box \"%1\": skipping a stored value that does not decode: %2")
                                      .arg(name(), qm::errorText(slot.failure));
        }
        if (m_order && slot.record)
            m_order->insert(std::upper_bound(m_order->begin(), m_order->end(), at, inOrder), at);
        if constexpr (kIndexed) {
            if (slot.record) {
                Session& own = m_bySession[slot.record->sessionId()];
                own.members.insert(std::upper_bound(own.members.begin(), own.members.end(), at, keyBefore), at);
                own.sorted.reset();
            }
        }
    }

    // The record with its session id and card ids sharing the one copy of
    // each that the box already holds, so that a session's records or a
    // card's hold its id once, not once each.
    Record sharingIds(Record record) const
    {
        auto fields = record.fields();
        if constexpr (kIndexed) {
            const auto session = m_bySession.find(fields.sessionId);
            if (session != m_bySession.end())
                fields.sessionId = session->first;
        }
        if constexpr (requires { fields.cardId; })
            fields.cardId = sharedCardId(fields.cardId);
        if constexpr (requires { fields.cardIds; }) {
            for (QString& cardId : fields.cardIds)
                cardId = sharedCardId(cardId);
        }
        return Record(std::move(fields));
    }

    const QString& sharedCardId(const QString& cardId) const
    {
        return *m_cardIds.insert(cardId).first;
    }

    void unindex(SlotRef at) const
    {
        if constexpr (kIndexed) {
            if (!at->second.record)
                return;
            const auto found = m_bySession.find(at->second.record->sessionId());
            if (found == m_bySession.end())
                return;
            std::erase(found->second.members, at);
            found->second.sorted.reset();
            if (found->second.members.empty())
                m_bySession.erase(found);
        }
    }

    // The kept group of the session read again; false when the session is
    // new to the groups or no longer holds a record.
    bool regroup(const QString& sessionId) const
    {
        const auto place = std::lower_bound(m_groups->ids.cbegin(), m_groups->ids.cend(), sessionId);
        if (place == m_groups->ids.cend() || *place != sessionId || !m_bySession.contains(sessionId))
            return false;
        m_groups->lists[place - m_groups->ids.cbegin()] = ofSession(sessionId);
        return true;
    }

    // The session of the record under the stored key, if it has one.
    std::optional<QString> sessionAt(const QByteArray& key) const
    {
        if constexpr (kIndexed) {
            const auto found = m_slots.find(key);
            if (found != m_slots.end() && found->second.record)
                return found->second.record->sessionId();
        }
        return std::nullopt;
    }

    // Takes the slot's record, still the one it held, out of the order.
    void unorder(SlotRef at) const
    {
        if (!m_order || !at->second.record)
            return;
        const auto place = std::lower_bound(m_order->begin(), m_order->end(), at, inOrder);
        if (place != m_order->end() && *place == at)
            m_order->erase(place);
    }

    static bool keyBefore(SlotRef a, SlotRef b)
    {
        return a->first < b->first;
    }

    // The box's order, records that Before does not tell apart in the order
    // of their stored keys (what a stable sort of the slots would give). Keys
    // are unique, so no two slots are in the same place.
    static bool inOrder(SlotRef a, SlotRef b)
    {
        const Record& first = *a->second.record;
        const Record& second = *b->second.record;
        if (Before()(first, second))
            return true;
        if (Before()(second, first))
            return false;
        return a->first < b->first;
    }

    std::unique_ptr<qm::Box> m_box;
    // Filled at the first read, then kept in step by put.
    mutable bool m_loaded = false;
    mutable Slots m_slots;
    mutable std::unordered_map<QString, Session, IdHash> m_bySession;
    // Every card id a record of the box has held since it opened: the decks'
    // cards and the reserved markers, a few hundred.
    mutable std::unordered_set<QString, IdHash> m_cardIds;
    // The slots with a record in the box's order, once a whole-box read
    // sorted them; then kept in step by every put.
    mutable std::optional<std::vector<SlotRef>> m_order;
    mutable std::optional<QList<Record>> m_sorted;
    struct OfSessions {
        QList<QString> ids;
        QList<QList<Record>> lists;
    };
    static constexpr std::size_t kKeptOfSessions = 4;
    // Oldest first.
    mutable std::vector<OfSessions> m_lastOfSessions;
    struct Groups {
        QList<QString> ids; // sorted
        QList<QList<Record>> lists;
    };
    mutable std::optional<Groups> m_groups;
};

} // namespace qm
