#pragma once
// Figures derived from reads of the session store, kept beside the reads they
// came from, so that a provider computed again while the store holds what it
// held (another view's invalidation, a return to a screen, a write elsewhere)
// hands back its figure instead of walking every record once more.
//
// The store gives out one shared list per box, and per session, until a put
// changes it. A read whose every list shares its storage with the kept read
// therefore holds the same records; the kept lists are held, so their storage
// cannot be freed and reused by other records meanwhile. Any other read (a
// list built afresh, another repository, a changed box) derives again: a
// figure is never kept past a change, only recomputed less often.

#include "domain/models/solo_session.h"
#include "qm/state.h"

#include <QList>

#include <memory>
#include <optional>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace qm {

namespace detail {

template <typename T>
bool sameRead(const T& a, const T& b)
{
    return a == b;
}

template <typename T>
bool sameRead(const QList<T>& a, const QList<T>& b)
{
    return a.isSharedWith(b);
}

template <typename T>
bool sameRead(const QList<QList<T>>& a, const QList<QList<T>>& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].isSharedWith(b[i]))
            return false;
    }
    return true;
}

} // namespace detail

// The last figure and the read it was derived from. Plain values among the
// inputs (a clock reading) are compared by value.
template <typename Result, typename... Inputs>
class DerivedMemo {
public:
    template <typename Derive>
    Result get(const Inputs&... inputs, Derive&& derive)
    {
        if (m_kept && sameAs(m_kept->inputs, inputs...))
            return m_kept->result;
        Result result = std::forward<Derive>(derive)();
        m_kept = Kept{std::tuple<Inputs...>(inputs...), result};
        return result;
    }

private:
    static bool sameAs(const std::tuple<Inputs...>& kept, const Inputs&... inputs)
    {
        return std::apply([&](const Inputs&... held) { return (detail::sameRead(held, inputs) && ...); }, kept);
    }

    struct Kept {
        std::tuple<Inputs...> inputs;
        Result result;
    };
    std::optional<Kept> m_kept;
};

// A figure of each list of a read of lists (the answers of each session),
// kept per list: a read in which one list changed derives that list's figure
// alone. A list is matched by its storage, as DerivedMemo matches a read (the
// kept lists are held, so a storage found again is the same records); an
// empty list shares no storage and is derived each time.
template <typename Result, typename T>
class DerivedEachMemo {
public:
    // The figure of each list, in order; derive(const QList<T>&) gives one.
    template <typename Derive>
    QList<Result> get(const QList<QList<T>>& lists, Derive&& derive)
    {
        std::unordered_map<const T*, Kept> kept;
        kept.reserve(std::size_t(lists.size()));
        QList<Result> results;
        results.reserve(lists.size());
        for (const QList<T>& list : lists) {
            if (list.isEmpty()) {
                results.append(derive(list));
                continue;
            }
            const auto found = m_kept.find(list.constData());
            if (found != m_kept.end() && found->second.list.isSharedWith(list)) {
                results.append(found->second.result);
                kept.insert(m_kept.extract(found));
                continue;
            }
            results.append(derive(list));
            kept.emplace(list.constData(), Kept{list, results.last()});
        }
        m_kept = std::move(kept);
        return results;
    }

private:
    struct Kept {
        QList<T> list;
        Result result;
    };
    std::unordered_map<const T*, Kept> m_kept;
};

// The memos of one provider container, one per figure: a figure names its
// memo by a tag type of its own.
class DerivedMemos {
public:
    template <typename Tag, typename Memo>
    Memo& of()
    {
        std::shared_ptr<void>& slot = m_memos[std::type_index(typeid(Tag))];
        if (!slot)
            slot = std::make_shared<Memo>();
        return *static_cast<Memo*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_memos;
};

// The container's memos; made again with the session store or the decks, so
// that no figure outlives the repositories it was read from.
extern const qm::Provider<std::shared_ptr<DerivedMemos>> derivedMemosProvider;

// The ids of a read of the sessions (idsOfSessions), one list for as long as the
// store hands out the same read: a bulk read by those ids is then the same
// read as well, which the store answers without a look-up per session.
namespace detail {
struct SessionIdsFigure {};
} // namespace detail

inline QList<QString> sessionIdsOf(DerivedMemos& memos, const QList<SoloSession>& sessions)
{
    return memos.of<detail::SessionIdsFigure, DerivedMemo<QList<QString>, QList<SoloSession>>>().get(
        sessions, [&] { return idsOfSessions(sessions); });
}

} // namespace qm
