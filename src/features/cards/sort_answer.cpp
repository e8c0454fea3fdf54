/*
 * Turns stored answer text into ordered lists of items and back. `parse` builds an object whose
 * set of lists is fixed by the constructor, then fills those lists line by line; `move` and `add`
 * change them in place, and `format` writes the bucket lists out again. Labels are looked up by a
 * linear search of `m_lists`, which neither gains nor loses entries after construction, so two
 * pointers from `listOf` can be held side by side.
 */
#include "features/cards/sort_answer.h"

#include <algorithm>

namespace qm {

QStringList configTextList(const qm::Json& config, std::string_view key)
{
    QStringList out;
    if (!config.is_object())
        return out;
    const auto found = config.find(key);
    if (found == config.end() || !found->is_array())
        return out;
    for (const qm::Json& element : *found) {
        const QString text = element.is_null() ? QString() : qm::json::textForm(element);
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

QStringList SortAnswer::bucketsOr(QStringList buckets)
{
    if (buckets.isEmpty())
        return {QStringLiteral("HUMAN"), QStringLiteral("AI")};
    return buckets;
}

SortAnswer::SortAnswer(QStringList buckets) : m_buckets(std::move(buckets))
{
    // Must come first: `pool`, `add` and `parse` reach the pool through `front()` without a check.
    m_lists.emplace_back(kPool, QStringList());
    for (const QString& bucket : m_buckets) {
        // A bucket named twice keeps one list.
        if (!listOf(bucket))
            m_lists.emplace_back(bucket, QStringList());
    }
}

SortAnswer SortAnswer::parse(const QString& answer, QStringList buckets, const QStringList& items)
{
    SortAnswer sort(std::move(buckets));
    const QStringList lines = answer.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // For "AI: a, b" the colon is at 2: "AI" becomes the label, and " a, b" is split into two
        // pieces that are trimmed to "a" and "b".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        QStringList* list = sort.listOf(line.left(colon).trimmed());
        if (!list)
            continue;
        // A fresh list for each line replaces the earlier one, so "AI: a" followed by "AI:" leaves
        // AI empty.
        QStringList placed;
        for (const QString& piece : line.mid(colon + 1).split(QLatin1Char(','))) {
            const QString item = piece.trimmed();
            if (!item.isEmpty())
                placed.append(item);
        }
        *list = placed;
    }
    const bool nothingPlaced = std::all_of(sort.m_lists.begin(), sort.m_lists.end(),
                                           [](const auto& entry) { return entry.second.isEmpty(); });
    if (nothingPlaced && !items.isEmpty())
        sort.m_lists.front().second = items;
    return sort;
}

// The pool is left out, so with every item unsorted the answer is an empty text.
QString SortAnswer::format() const
{
    QStringList lines;
    for (const QString& bucket : m_buckets) {
        const QStringList items = itemsIn(bucket);
        if (!items.isEmpty())
            lines.append(bucket + QStringLiteral(": ") + items.join(QStringLiteral(", ")));
    }
    lines.removeDuplicates(); // a bucket named twice writes one line
    return lines.join(QLatin1Char('\n'));
}

QStringList SortAnswer::itemsIn(const QString& label) const
{
    for (const auto& [name, list] : m_lists) {
        if (name == label)
            return list;
    }
    return {};
}

QStringList* SortAnswer::listOf(const QString& label)
{
    for (auto& [name, list] : m_lists) {
        if (name == label)
            return &list;
    }
    return nullptr;
}

bool SortAnswer::move(const QString& item, const QString& from, const QString& to)
{
    QStringList* source = listOf(from);
    QStringList* target = listOf(to);
    if (!source || !target)
        return false;
    // Equal texts are not told apart: the first one in the list goes.
    const qsizetype at = source->indexOf(item);
    if (at < 0)
        return false;
    // With the same label on both sides the item goes to the end of its own list: moving a in a,
    // b, c gives b, c, a.
    source->removeAt(at);
    target->append(item);
    return true;
}

bool SortAnswer::add(const QString& typed)
{
    const QString item = typed.trimmed();
    if (item.isEmpty())
        return false;
    m_lists.front().second.append(item);
    return true;
}

} // namespace qm
