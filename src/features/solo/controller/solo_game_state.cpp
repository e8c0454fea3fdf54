/*
 * Computes the derived values of a session state from its plain fields. The constructor matches
 * each card to a place in the session's id list, giving m_positions in strictly rising order, and
 * picks the current card from the stored index. Moving forward or back is then a binary search in
 * m_positions, while the deck and carry-over queries walk the card list from m_current. copyWith
 * goes through the same constructor, so the derived members always fit the fields.
 */
#include "features/solo/controller/solo_game_state.h"

#include "qm/hashing.h"

#include <QStringList>

#include <algorithm>

namespace qm {
namespace {

// Order-free hashes: maps and sets equal by members must hash alike.
std::size_t unorderedHash(const QHash<QString, QString>& map)
{
    std::size_t sum = static_cast<std::size_t>(map.size());
    // Each pair is hashed by itself and the results are added. Addition gives the same sum in any
    // order, which matters because QHash has no fixed iteration order.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        sum += hashCombine(hashOf(it.key()), hashOf(it.value()));
    return sum;
}

std::size_t unorderedHash(const QSet<QString>& set)
{
    std::size_t sum = static_cast<std::size_t>(set.size());
    for (const QString& member : set)
        sum += hashCombine(0x51, hashOf(member));
    return sum;
}

// Sorted because QSet iterates in arbitrary order; equal sets thus give equal text. The members b
// and a print as {a, b}, an empty set as {}.
QString sortedText(const QSet<QString>& set)
{
    QStringList members(set.cbegin(), set.cend());
    members.sort();
    return u'{' + members.join(QStringLiteral(", ")) + u'}';
}

QString sortedText(const QHash<QString, QString>& map)
{
    QStringList keys = map.keys();
    keys.sort();
    QStringList entries;
    for (const QString& key : keys)
        entries.append(key + QStringLiteral(": ") + map.value(key));
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

} // namespace

// Names the exceptions, so any other input kind, including one added later, counts as prose.
bool takesProse(const ThinkingCard& card)
{
    const QString kind = card.inputKind();
    return kind != QLatin1String("choice") && kind != QLatin1String("drag");
}

SoloGameState::SoloGameState(Fields fields) : m_fields(std::move(fields))
{
    const auto& cards = m_fields.cards;
    const QStringList ids = m_fields.session ? m_fields.session->cardIds() : QStringList();

    // The cards were resolved from the ids in order, so each one matches the
    // next occurrence of its id. A state whose cards do not come from its
    // session's ids (made by hand) falls back to one position per card.
    m_positions.reserve(static_cast<std::size_t>(cards.size()));
    // One forward pass over both lists. Ids a, b, c, d with cards a, c, d give the positions 0, 2,
    // 3.
    qsizetype at = 0;
    for (const ThinkingCard& card : cards) {
        while (at < ids.size() && ids[at] != card.id())
            ++at;
        // The ids ran out before the cards did. Stopping leaves fewer positions than cards, which
        // is what the size test below detects.
        if (at == ids.size())
            break;
        m_positions.push_back(static_cast<int>(at));
        // Steps past the match so that a repeated id takes its next occurrence: ids a, b, a with
        // all cards known give 0, 1, 2.
        ++at;
    }
    qsizetype positionCount = ids.size();
    // Partial matches are discarded as a whole. Three cards without a session get the positions 0,
    // 1, 2, and the valid range becomes the card count.
    if (m_positions.size() != static_cast<std::size_t>(cards.size())) {
        m_positions.clear();
        for (int i = 0; i < cards.size(); ++i)
            m_positions.push_back(i);
        positionCount = cards.size();
    }

    const int stored = storedIndex();
    // The range is that of the ids, not of the cards: with four ids and three known cards, index 3
    // is still valid. Outside the range m_current stays empty.
    if (cards.isEmpty() || stored < 0 || stored >= positionCount)
        return;
    // The card at the stored position, or the nearest known one after it, or
    // (past the last known card) the last known one.
    const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), stored);
    // With positions 0, 2, 3 a stored index of 1 finds 2, so the current card is cards[1]. With
    // positions 0, 1 and a stored index of 3 nothing follows, so the last card is taken. The
    // vector is not empty here, since there is one position per card.
    m_current = found == m_positions.end() ? static_cast<int>(m_positions.size()) - 1
                                           : static_cast<int>(found - m_positions.begin());
}

// An unset member means no change, whereas a set but empty map or set replaces the old one.
// Building through the constructor recomputes m_current, so a session with a new index also moves
// the current card.
SoloGameState SoloGameState::copyWith(Changes changes) const
{
    Fields fields = m_fields;
    if (changes.phase)
        fields.phase = *changes.phase;
    if (changes.session)
        fields.session = std::move(changes.session);
    if (changes.answers)
        fields.answers = std::move(*changes.answers);
    if (changes.insights)
        fields.insights = std::move(*changes.insights);
    if (changes.savedCardIds)
        fields.savedCardIds = std::move(*changes.savedCardIds);
    if (changes.pinnedCardIds)
        fields.pinnedCardIds = std::move(*changes.pinnedCardIds);
    return SoloGameState(std::move(fields));
}

int SoloGameState::storedIndex() const
{
    return m_fields.session ? m_fields.session->currentIndex() : 0;
}

// Can differ from the stored index: with positions 0, 2, 3 and index 1 this returns 2. Searching
// from the stored index instead would offer the current card as its own next card.
int SoloGameState::currentPosition() const
{
    return m_current ? m_positions[static_cast<std::size_t>(*m_current)] : storedIndex();
}

std::optional<ThinkingCard> SoloGameState::currentCard() const
{
    if (!m_current)
        return std::nullopt;
    return m_fields.cards[*m_current];
}

QString SoloGameState::currentAnswer() const
{
    return m_current ? m_fields.answers.value(m_fields.cards[*m_current].id()) : QString();
}

QString SoloGameState::currentInsight() const
{
    return m_current ? m_fields.insights.value(m_fields.cards[*m_current].id()) : QString();
}

int SoloGameState::answeredCount() const
{
    // Dereferencing a QHash iterator yields the value, so the predicate sees the texts, not the
    // ids. Drafts count as soon as they hold more than whitespace.
    return static_cast<int>(std::count_if(m_fields.answers.cbegin(), m_fields.answers.cend(),
                                          [](const QString& text) { return !text.trimmed().isEmpty(); }));
}

int SoloGameState::insightCount() const
{
    return static_cast<int>(std::count_if(m_fields.insights.cbegin(), m_fields.insights.cend(),
                                          [](const QString& text) { return !text.trimmed().isEmpty(); }));
}

std::optional<int> SoloGameState::nextCardPosition() const
{
    const int position = currentPosition();
    // upper_bound looks strictly after the current position: with 0, 2, 3 it leads from 2 to 3,
    // and from 3 to none.
    const auto found = std::upper_bound(m_positions.begin(), m_positions.end(), position);
    if (found == m_positions.end())
        return std::nullopt;
    return *found;
}

std::optional<int> SoloGameState::previousCardPosition() const
{
    const int position = currentPosition();
    // lower_bound stops at the current position itself, so the entry before it is the previous
    // card: with 0, 2, 3 it leads from 2 to 0.
    const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), position);
    if (found == m_positions.begin())
        return std::nullopt;
    return *(found - 1);
}

// False without cards. It is true when the stored index lies past the whole id list, as no known
// card follows there either.
bool SoloGameState::isLastCard() const
{
    return !m_fields.cards.isEmpty() && !nextCardPosition();
}

bool SoloGameState::isCurrentCardSaved() const
{
    return m_current && m_fields.savedCardIds.contains(m_fields.cards[*m_current].id());
}

bool SoloGameState::isCurrentInsightPinned() const
{
    return m_current && m_fields.pinnedCardIds.contains(m_fields.cards[*m_current].id());
}

bool SoloGameState::isFirstCardOfDeck() const
{
    if (!m_current)
        return false;
    const int index = *m_current;
    // Compares neighbours only. For decks A, A, B the cards at 0 and 2 are first. The index test
    // comes first so that index - 1 is never negative.
    return index == 0 || m_fields.cards[index - 1].deck() != m_fields.cards[index].deck();
}

std::optional<DeckId> SoloGameState::previousDeck() const
{
    // isFirstCardOfDeck is false without a current card, so m_current is dereferenced only when it
    // is set.
    if (!isFirstCardOfDeck() || *m_current == 0)
        return std::nullopt;
    return m_fields.cards[*m_current - 1].deck();
}

// Looks at the directly preceding card only and does not cross into another deck. A preceding
// choice or drag card, or a blank answer, gives none rather than a search further back.
std::optional<QString> SoloGameState::previousAnswer() const
{
    if (!m_current || *m_current == 0 || isFirstCardOfDeck())
        return std::nullopt;
    const ThinkingCard& before = m_fields.cards[*m_current - 1];
    if (!takesProse(before))
        return std::nullopt;
    const QString answer = m_fields.answers.value(before.id()).trimmed();
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

QList<CarriedItem> SoloGameState::carriedFrom(DeckId deck, int limit) const
{
    QList<CarriedItem> pinned;
    QList<CarriedItem> other;
    // Without a current card the end is 0, the loop does not run and the result is empty. The
    // current card itself is never included.
    const int end = m_current.value_or(0);
    for (int index = end - 1; index >= 0; --index) {
        const ThinkingCard& card = m_fields.cards[index];
        if (card.deck() != deck || !takesProse(card))
            continue;
        const QString insight = m_fields.insights.value(card.id()).trimmed();
        const QString answer = m_fields.answers.value(card.id()).trimmed();
        // A pinned insight stands for its card alone; the continue keeps that card's answer out,
        // so a card yields at most one item.
        if (!insight.isEmpty() && m_fields.pinnedCardIds.contains(card.id())) {
            pinned.append({.isInsight = true, .text = insight});
            continue;
        }
        if (!answer.isEmpty())
            other.append({.isInsight = false, .text = answer});
        else if (!insight.isEmpty())
            other.append({.isInsight = true, .text = insight});
    }
    QList<CarriedItem> result = pinned + other;
    // Cutting after joining lets pinned items displace newer ones. If the newest card has answer
    // x, the one before it answer y and the oldest a pinned insight p, a limit of 2 gives p, x. A
    // negative limit is treated as 0.
    if (limit < result.size())
        result.resize(std::max(limit, 0));
    return result;
}

QString SoloGameState::toText() const
{
    QStringList cardIds;
    for (const ThinkingCard& card : m_fields.cards)
        cardIds.append(card.id());
    // The arguments go to one arg call, which fills the places in a single pass. With chained
    // calls, a %1 inside a user's answer would be taken for a place marker.
    return QStringLiteral("SoloGameState(phase: %1, session: %2, cards: [%3], answers: %4, insights: %5, "
                          "savedCardIds: %6, pinnedCardIds: %7, errorMessage: %8)")
        .arg(qm::toText(m_fields.phase), m_fields.session ? m_fields.session->toText() : QStringLiteral("null"),
             cardIds.join(QStringLiteral(", ")), sortedText(m_fields.answers), sortedText(m_fields.insights),
             sortedText(m_fields.savedCardIds), sortedText(m_fields.pinnedCardIds),
             m_fields.errorMessage.value_or(QStringLiteral("null")));
}

// Cards are folded in sequence because their order counts in equality, while the maps and sets use
// the order-free sums. A field hashed here must also be compared in operator==, or equal states
// could hash differently.
std::size_t SoloGameState::hash() const
{
    std::size_t cards = static_cast<std::size_t>(m_fields.cards.size());
    for (const ThinkingCard& card : m_fields.cards)
        cards = hashCombine(cards, card.hash());
    return hashValues(m_fields.phase, m_fields.session, m_fields.errorMessage) ^ hashCombine(cards, 0)
        ^ hashCombine(unorderedHash(m_fields.answers), unorderedHash(m_fields.insights))
        ^ hashCombine(unorderedHash(m_fields.savedCardIds), unorderedHash(m_fields.pinnedCardIds) + 1);
}

// The derived members need no comparison, since they follow from the session and the cards. A new
// member of Fields must be added here, or states differing only in it would count as equal.
bool operator==(const SoloGameState& a, const SoloGameState& b)
{
    const auto& x = a.m_fields;
    const auto& y = b.m_fields;
    return x.phase == y.phase && x.session == y.session && x.cards == y.cards && x.answers == y.answers
        && x.insights == y.insights && x.savedCardIds == y.savedCardIds && x.pinnedCardIds == y.pinnedCardIds
        && x.errorMessage == y.errorMessage;
}

} // namespace qm
