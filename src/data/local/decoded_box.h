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
// Each record is held once, in the list a read hands out: the records of one
// session in their order (or, for records without a session id, the whole
// box's), kept in step by each put, which moves its one record to its place.
// The box itself holds only the keys and where the values lie, so the
// decoded records are the store's one copy of what it holds in memory, and
// no table by key is kept beside them: a put finds the record it replaces
// in the session of the value it reads back from the box.
// Records with a session id are indexed by it, so that the records of one
// session cost what they are, not what the box holds. The whole box's list
// of such records is copied out of the sessions' at its first read and kept
// until the next put; its order is sorted once and then kept in step by
// each put, so that the read after a put copies the records out in order
// instead of sorting them all again.

#include "domain/models/id_hash.h"
#include "qm/boxstore.h"
#include "qm/errors.h"
#include "qm/json.h"
#include "qm/json_reader.h"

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
        // The session of the record the put replaces, read back from the box:
        // the records are kept by session, not by key.
        std::optional<QString> before;
        if constexpr (kIndexed) {
            if (m_loaded)
                before = sessionReplaced(key);
        }
        const std::string_view stored = m_box->put(key, value);
        m_sorted.reset();
        if (!m_loaded)
            return;
        const QByteArray utf8 = value.toUtf8();
        const Group* const group = store(stored, utf8, before);
        if constexpr (kIndexed) {
            const std::optional<QString> after = group ? std::optional<QString>(*group->session) : std::nullopt;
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
    }

    // The decoded value under the key: none without one, the decoding
    // failure (rethrown) for a value that does not decode.
    std::optional<Record> get(const QString& key) const
    {
        static_assert(!kIndexed, "records with a session id are read by session");
        load();
        const QByteArray stored = qm::Box::storedKey(key);
        const std::string_view storedView(stored.constData(), std::size_t(stored.size()));
        if (const auto failed = m_failures.find(storedView); failed != m_failures.end())
            std::rethrow_exception(failed->second);
        const std::size_t at = m_whole.placeOf(storedView);
        if (at == m_whole.keys.size())
            return std::nullopt;
        return m_whole.records.at(qsizetype(at));
    }

    // Every decodable record, in the box's order.
    QList<Record> all() const
    {
        load();
        if constexpr (!kIndexed) {
            return m_whole.records;
        } else {
            if (!m_sorted) {
                if (!m_order) {
                    std::vector<Ref> order;
                    order.reserve(std::size_t(m_box->size()));
                    for (const auto& [id, group] : m_bySession) {
                        for (qsizetype i = 0; i < group.records.size(); ++i)
                            order.push_back(Ref{&group.records.at(i), group.keys[std::size_t(i)]});
                    }
                    std::sort(order.begin(), order.end(), refBefore);
                    m_order = std::move(order);
                }
                QList<Record> records;
                records.reserve(qsizetype(m_order->size()));
                for (const Ref& at : *m_order)
                    records.append(*at.record);
                m_sorted = std::move(records);
            }
            return *m_sorted;
        }
    }

    // The decodable records whose session id is the given one, in the box's
    // order: those of all(), in the same order.
    QList<Record> ofSession(const QString& sessionId) const
    {
        static_assert(kIndexed, "the records have no session id");
        load();
        const auto found = m_bySession.find(sessionId);
        if (found == m_bySession.end())
            return {};
        return found->second.records;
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
    static constexpr bool kIndexed = requires(const Record& record) { record.sessionId(); };

    // Records in the box's order with their stored keys, keys[i] that of
    // records[i]. The list is what the reads hand out.
    struct Group {
        QList<Record> records;
        std::vector<std::string_view> keys;
        // The session's id as the box holds it; none for the whole box.
        const QString* session = nullptr;

        std::size_t placeOf(std::string_view key) const
        {
            return std::size_t(std::find(keys.begin(), keys.end(), key) - keys.begin());
        }
    };
    struct KeyHash {
        // Not noexcept, so that the table keeps each key's hash (see IdHash).
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    // A record of the whole box's order (kept for records with a session id).
    struct Ref {
        const Record* record;
        std::string_view key;
    };

    void load() const
    {
        if (m_loaded)
            return;
        // Decoded straight from the stored UTF-8: no text form in between.
        // Each group is filled in the file's order and sorted once at the end.
        const qm::Box::Entries entries = m_box->entries();
        for (const qm::Box::Entry& entry : entries) {
            std::exception_ptr failure;
            std::optional<Record> record = decode(entry.value, failure);
            if (!record) {
                skipped(entry.key, failure);
                continue;
            }
            Group& group = groupOf(*record);
            group.records.append(std::move(*record));
            group.keys.push_back(entry.key);
        }
        if constexpr (kIndexed) {
            for (auto& [id, group] : m_bySession)
                sortGroup(group);
        } else {
            sortGroup(m_whole);
        }
        m_loaded = true;
    }

    static void sortGroup(Group& group)
    {
        std::vector<std::size_t> order(group.keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto before = [&](std::size_t a, std::size_t b) {
            return inOrder(group.records.at(qsizetype(a)), group.keys[a], group.records.at(qsizetype(b)), group.keys[b]);
        };
        if (std::is_sorted(order.begin(), order.end(), before)) {
            // Filled by appending: no room kept beyond the records.
            group.records.squeeze();
            group.keys.shrink_to_fit();
            return;
        }
        std::sort(order.begin(), order.end(), before);
        QList<Record> records;
        records.reserve(group.records.size());
        std::vector<std::string_view> keys;
        keys.reserve(order.size());
        for (const std::size_t i : order) {
            records.append(std::move(group.records[qsizetype(i)]));
            keys.push_back(group.keys[i]);
        }
        group.records = std::move(records);
        group.keys = std::move(keys);
    }

    // The record of the stored value, or none with the failure.
    std::optional<Record> decode(std::string_view utf8, std::exception_ptr& failure) const
    {
        try {
            return sharingIds(Record::fromJson(qm::json::requireObject(m_reader.read(utf8))));
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        return std::nullopt;
    }
    std::optional<Record> decode(const QByteArray& utf8, std::exception_ptr& failure) const
    {
        return decode(std::string_view(utf8.constData(), std::size_t(utf8.size())), failure);
    }

    // A stored value that does not decode: kept out of the records, its
    // failure kept for get.
    void skipped(std::string_view key, const std::exception_ptr& failure) const
    {
        qDebug().noquote() << QStringLiteral("box \"%1\": skipping a stored value that does not decode: %2")
                                  .arg(name(), qm::errorText(failure));
        m_failures.insert_or_assign(key, failure);
    }

    // The group a record belongs in, made when new.
    Group& groupOf(const Record& record) const
    {
        if constexpr (kIndexed) {
            auto [found, added] = m_bySession.try_emplace(record.sessionId());
            if (added)
                found->second.session = &found->first;
            return found->second;
        } else {
            return m_whole;
        }
    }

    // The session of the record under the key, read back from the box. When
    // the data file no longer gives the value back, the put still goes ahead
    // (it writes a frame of its own), so the record is looked for by key.
    std::optional<QString> sessionReplaced(const QString& key) const
    {
        try {
            const std::optional<QString> old = m_box->get(key);
            if (!old)
                return std::nullopt;
            std::exception_ptr failure;
            if (const std::optional<Record> record = decode(old->toUtf8(), failure))
                return record->sessionId();
            return std::nullopt;
        } catch (const qm::Error& error) {
            qDebug().noquote() << QStringLiteral("box \"%1\": the value a put replaces does not read back, "
                                                 "its record is looked for by key: %2")
                                      .arg(name(), error.text());
        }
        const QByteArray stored = qm::Box::storedKey(key);
        const std::string_view storedView(stored.constData(), std::size_t(stored.size()));
        for (const auto& [id, group] : m_bySession) {
            if (group.placeOf(storedView) < group.keys.size())
                return id;
        }
        return std::nullopt;
    }

    // The value under the key replaced by the stored one: its record moves
    // to its place in its group, the whole box's order kept in step. Gives
    // the group that now holds the record, none when the value does not
    // decode. before: the session of the record replaced, if it had one.
    const Group* store(std::string_view key, const QByteArray& utf8, const std::optional<QString>& before) const
    {
        m_failures.erase(key);
        Group* old = nullptr;
        if constexpr (kIndexed) {
            if (before) {
                const auto found = m_bySession.find(*before);
                old = found == m_bySession.end() ? nullptr : &found->second;
            }
        } else {
            old = &m_whole;
        }
        if (old) {
            const std::size_t at = old->placeOf(key);
            if (at < old->keys.size()) {
                unorder(*old);
                old->records.removeAt(qsizetype(at));
                old->keys.erase(old->keys.begin() + std::ptrdiff_t(at));
                if (old->records.isEmpty() && old != &m_whole) {
                    if constexpr (kIndexed) {
                        const QString emptied = *old->session;
                        m_bySession.erase(emptied);
                    }
                } else {
                    order(*old);
                }
            }
        }
        std::exception_ptr failure;
        std::optional<Record> record = decode(utf8, failure);
        if (!record) {
            skipped(key, failure);
            return nullptr;
        }
        Group& group = groupOf(*record);
        unorder(group);
        // After every record it does not come before.
        std::size_t at = 0;
        for (std::size_t end = group.keys.size(); at < end;) {
            const std::size_t middle = at + (end - at) / 2;
            if (inOrder(*record, key, group.records.at(qsizetype(middle)), group.keys[middle]))
                end = middle;
            else
                at = middle + 1;
        }
        group.records.insert(qsizetype(at), std::move(*record));
        group.keys.insert(group.keys.begin() + std::ptrdiff_t(at), key);
        order(group);
        return &group;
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

    // The group's records taken out of the whole box's order, before the
    // group changes (which may move them), and put back after.
    void unorder(const Group& group) const
    {
        if (!m_order || group.session == nullptr)
            return;
        for (qsizetype i = 0; i < group.records.size(); ++i) {
            const Ref ref{&group.records.at(i), group.keys[std::size_t(i)]};
            const auto place = std::lower_bound(m_order->begin(), m_order->end(), ref, refBefore);
            if (place != m_order->end() && place->key == ref.key)
                m_order->erase(place);
        }
    }
    void order(const Group& group) const
    {
        if (!m_order || group.session == nullptr)
            return;
        for (qsizetype i = 0; i < group.records.size(); ++i) {
            const Ref ref{&group.records.at(i), group.keys[std::size_t(i)]};
            m_order->insert(std::upper_bound(m_order->begin(), m_order->end(), ref, refBefore), ref);
        }
    }

    // The box's order, records that Before does not tell apart in the order
    // of their stored keys (what a stable sort by key would give). Keys are
    // unique, so no two records are in the same place.
    static bool inOrder(const Record& first, std::string_view firstKey, const Record& second, std::string_view secondKey)
    {
        if (Before()(first, second))
            return true;
        if (Before()(second, first))
            return false;
        return firstKey < secondKey;
    }
    static bool refBefore(const Ref& a, const Ref& b) { return inOrder(*a.record, a.key, *b.record, b.key); }

    std::unique_ptr<qm::Box> m_box;
    // The stored values are records of one shape: read into one document.
    mutable qm::JsonObjectReader m_reader;
    // Filled at the first read, then kept in step by put.
    mutable bool m_loaded = false;
    // The stored keys whose values do not decode, with why. The keys here
    // and in the groups view the box's own copies, which hold while it is open.
    mutable std::unordered_map<std::string_view, std::exception_ptr, KeyHash> m_failures;
    // The records without a session id.
    mutable Group m_whole;
    mutable std::unordered_map<QString, Group, IdHash> m_bySession;
    // Every card id a record of the box has held since it opened: the decks'
    // cards and the reserved markers, a few hundred.
    mutable std::unordered_set<QString, IdHash> m_cardIds;
    // The records with a session id in the box's order, once a whole-box
    // read sorted them; then kept in step by every put.
    mutable std::optional<std::vector<Ref>> m_order;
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
