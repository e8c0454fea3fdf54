#pragma once

#include <QHash>
#include <QObject>

#include <optional>

namespace qm {

// A value the kit keeps for a few views and asks of many: whether a view is
// a page or a shadow surface (asked of every ancestor of every card), a
// scope's container (asked up the tree), whether assistive technology gets
// the kit's node for it (asked of every view). Found by the view's address:
// a dynamic property is found by name only after every property the view's
// classes declare, which made those questions a cost of each layout and
// polish. A value goes with its view. One thread, the interface's.
template <typename T>
class ViewMark {
public:
    void set(QObject* view, T value)
    {
        auto kept = m_values.find(view);
        if (kept != m_values.end()) {
            *kept = std::move(value);
            return;
        }
        m_values.insert(view, std::move(value));
        QObject::connect(view, &QObject::destroyed, view, [this, view] { m_values.remove(view); });
    }

    // The view keeps its place (and its one connection) for a later value.
    void clear(const QObject* view)
    {
        auto kept = m_values.find(view);
        if (kept != m_values.end())
            *kept = std::nullopt;
    }

    std::optional<T> value(const QObject* view) const { return m_values.value(view); }
    bool has(const QObject* view) const { return value(view).has_value(); }

private:
    QHash<const QObject*, std::optional<T>> m_values;
};

} // namespace qm
