#pragma once

#include "features/cards/sort_answer.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class LineField;

// The sort form: an add field and button, the unsorted pool and one bucket
// box per bucket. Items move by drag and drop onto a box or by a tap on a
// pool item and a pick in the bucket menu; a placed item's delete mark
// returns it to the pool. Every move reports the answer text; adding an item
// does not (it is not part of the answer until placed).
//
// Keys: sort_add_field, sort_add_button, sort_pool, sort_item_<n> (pool
// items), sort_bucket_<n> (bucket boxes), sort_placed_<n>_<m> (item m of
// bucket n), sort_bucket_menu (the menu sheet) with sort_menu_<n>.
class SortInput : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMimeType = QStringLiteral("application/x-quillmere-sort-item");

    SortInput(SortAnswer placements, std::function<void(const QString&)> onChanged, bool enabled,
              QWidget* parent = nullptr);

    const SortAnswer& placements() const { return m_placements; }
    bool isInputEnabled() const { return m_enabled; }
    void setInputEnabled(bool enabled);

    // The drag data of an item leaving a list of this form.
    QByteArray dragPayload(const QString& item, const QString& from) const;
    // Moves the item of a payload into the target (from a drop); false for
    // data of another form, or an item no longer where it came from.
    bool dropPayload(const QByteArray& payload, const QString& target);
    void moveItem(const QString& item, const QString& from, const QString& to);
    void addTyped();
    // Opens the bucket menu for a pool item.
    void chooseBucket(const QString& item);

    LineField* addField() const { return m_addField; }

private:
    void rebuild();
    QCoro::Task<> runBucketMenu(QString item);

    SortAnswer m_placements;
    std::function<void(const QString&)> m_onChanged;
    bool m_enabled;
    LineField* m_addField = nullptr;
    QWidget* m_addButton = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace qm
