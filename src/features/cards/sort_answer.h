#pragma once

#include "qm/json.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qm {

// The texts of a list in a card's interaction configuration: a value that is
// not a list gives none; each element becomes its text (null gives empty
// text), empty texts are dropped, nothing is trimmed, the order stays.
QStringList configTextList(const qm::Json& config, std::string_view key);

// The placements of a sort answer: the unsorted pool (label "") and one list
// of items per bucket, in bucket order. Its text form is the stored answer:
// one line per bucket holding items, "name: item, item", joined by one line
// feed. The comma is not escaped: an item holding one comes back as two.
class SortAnswer {
public:
    static inline const QString kPool = QString();

    // Buckets of a card, "HUMAN" and "AI" when it names none.
    static QStringList bucketsOr(QStringList buckets);

    explicit SortAnswer(QStringList buckets);

    // Restores the placements of a stored answer. Lines without a colon, or
    // starting with one, and labels that are no bucket (compared exactly)
    // are skipped; a later line for a bucket wins. When nothing is placed,
    // the pool holds the configured items.
    static SortAnswer parse(const QString& answer, QStringList buckets, const QStringList& items);

    QString format() const;

    const QStringList& buckets() const { return m_buckets; }
    QStringList itemsIn(const QString& label) const;
    const QStringList& pool() const { return m_lists.front().second; }

    // Moves one occurrence of the item from the list it came from to the
    // end of the target's list. False (and nothing changes) when the source
    // does not hold the item or either label is unknown.
    bool move(const QString& item, const QString& from, const QString& to);
    // Appends the trimmed text to the pool; false for a blank text.
    bool add(const QString& typed);

    friend bool operator==(const SortAnswer&, const SortAnswer&) = default;

private:
    QStringList* listOf(const QString& label);

    QStringList m_buckets;
    // The pool first, then every bucket in order.
    std::vector<std::pair<QString, QStringList>> m_lists;
};

} // namespace qm
