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

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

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
// kept read is held, so a storage found again is the same records); an
// empty list shares no storage and is derived each time.
//
// A read after a put holds most lists where the kept read held them, so
// each list is first matched against the kept one at its own place; only
// the lists that are not are looked up among the kept lists left over. The
// figures are kept in one list that is handed out shared and changed in
// place at the lists derived again, so that a read in which one list of
// thousands changed neither copies nor looks up the others.
template <typename Result, typename T>
class DerivedEachMemo {
public:
    // The figure of each list, in order; derive(const QList<T>&) gives one.
    template <typename Derive>
    QList<Result> get(const QList<QList<T>>& lists, Derive&& derive)
    {
        std::vector<qsizetype> missed;
        std::vector<bool> matched(std::size_t(m_lists.size()), false);
        const qsizetype common = std::min(lists.size(), m_lists.size());
        for (qsizetype i = 0; i < lists.size(); ++i) {
            if (i < common && !lists[i].isEmpty() && m_lists[i].isSharedWith(lists[i]))
                matched[std::size_t(i)] = true;
            else
                missed.push_back(i);
        }
        // The figures of the lists found elsewhere, or derived, before any
        // kept figure is overwritten.
        std::unordered_map<const T*, qsizetype> leftOver;
        for (qsizetype j = 0; !missed.empty() && j < m_lists.size(); ++j) {
            if (!matched[std::size_t(j)] && !m_lists[j].isEmpty())
                leftOver.emplace(m_lists[j].constData(), j);
        }
        std::vector<Result> filled;
        filled.reserve(missed.size());
        for (const qsizetype i : missed) {
            const QList<T>& list = lists[i];
            const auto found = list.isEmpty() ? leftOver.end() : leftOver.find(list.constData());
            if (found != leftOver.end() && m_lists[found->second].isSharedWith(list))
                filled.push_back(m_results[found->second]);
            else
                filled.push_back(derive(list));
        }
        if (lists.size() != m_results.size()) {
            QList<Result> results;
            results.reserve(lists.size());
            for (qsizetype i = 0; i < lists.size(); ++i)
                results.append(i < common && matched[std::size_t(i)] ? m_results[i] : Result());
            m_results = std::move(results);
        }
        for (std::size_t k = 0; k < missed.size(); ++k)
            m_results[missed[k]] = std::move(filled[k]);
        m_lists = lists;
        return m_results;
    }

private:
    // The read the figures are of, held so that its storage is not reused.
    QList<QList<T>> m_lists;
    QList<Result> m_results;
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
