/*
 * Turns the state of a running sprint into what is shown or filled around a card: a lens line, a
 * pair of answers to connect, and the key and label of a canvas block. The four public functions
 * are independent of each other and keep nothing between calls; the only stored data is a constant
 * title table. Two fixed mappings drive them, one from a card's deck to its lens and one from its
 * title and deck to candidate blocks. A key found by canvasFieldFor can be passed to canvasLabel
 * with the same canvas to get its label.
 */
#include "features/solo/controller/session_thread.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace qm {
namespace {

// Card titles that name the block they fill, whatever the card's deck.
const QHash<QString, QString>& titleBlocks()
{
    // Titles match exactly, case included, so a retitled card falls back to its deck's blocks. The
    // values must be spelled like the keys of canvasFields(): canvasFieldFor would take an unknown
    // key for a blank block and return it.
    static const QHash<QString, QString> blocks{
        {QStringLiteral("WHO EXACTLY"), QStringLiteral("user")},
        {QStringLiteral("THEIR MONDAY"), QStringLiteral("currentWorkflow")},
        {QStringLiteral("WHERE TIME GOES"), QStringLiteral("currentWorkflow")},
        {QStringLiteral("HANDOFF"), QStringLiteral("currentWorkflow")},
        {QStringLiteral("THE APPROVAL"), QStringLiteral("currentWorkflow")},
        {QStringLiteral("THE BOTTLENECK"), QStringLiteral("currentWorkflow")},
        {QStringLiteral("ONE SENTENCE"), QStringLiteral("solution")},
        {QStringLiteral("PITCH IT"), QStringLiteral("solution")},
        {QStringLiteral("NAME IT"), QStringLiteral("solution")},
        {QStringLiteral("AI ROLE"), QStringLiteral("aiRole")},
        {QStringLiteral("HUMAN vs AI"), QStringLiteral("aiRole")},
        {QStringLiteral("HUMAN ROLE"), QStringLiteral("humanRole")},
        {QStringLiteral("THE HANDOVER"), QStringLiteral("humanRole")},
        {QStringLiteral("WHEN IT'S WRONG"), QStringLiteral("humanRole")},
        {QStringLiteral("WHAT DATA IN"), QStringLiteral("data")},
        {QStringLiteral("WHAT DATA"), QStringLiteral("data")},
        {QStringLiteral("100 ROWS"), QStringLiteral("data")},
        {QStringLiteral("MESSY INPUT"), QStringLiteral("data")},
        {QStringLiteral("7 DAYS"), QStringLiteral("mvp")},
        {QStringLiteral("MANUAL FIRST"), QStringLiteral("mvp")},
        {QStringLiteral("MONDAY MOVE"), QStringLiteral("mvp")},
        {QStringLiteral("CUT 50%"), QStringLiteral("mvp")},
        {QStringLiteral("THE ONE NUMBER"), QStringLiteral("successMetric")},
        {QStringLiteral("THE SIGNAL"), QStringLiteral("successMetric")},
        {QStringLiteral("GOOD ANSWER"), QStringLiteral("successMetric")},
        {QStringLiteral("GOOD ENOUGH"), QStringLiteral("successMetric")},
        {QStringLiteral("WHO PAYS"), QStringLiteral("value")},
        {QStringLiteral("REAL COST"), QStringLiteral("value")},
        {QStringLiteral("ONE HOUR BACK"), QStringLiteral("value")},
    };
    return blocks;
}

// Blocks of each deck, in order of preference.
QStringList deckBlocks(DeckId deck)
{
    // The order matters, since the first blank block wins. "problem", "aiOpportunity" and "risk"
    // are reached only from here, as no title names them.
    switch (deck) {
    case DeckId::see:
        return {QStringLiteral("problem"), QStringLiteral("user"), QStringLiteral("currentWorkflow"),
                QStringLiteral("value")};
    case DeckId::think:
        return {QStringLiteral("aiOpportunity"), QStringLiteral("aiRole"), QStringLiteral("data")};
    case DeckId::imagine:
        return {QStringLiteral("solution"), QStringLiteral("aiOpportunity")};
    case DeckId::build:
        return {QStringLiteral("solution"), QStringLiteral("humanRole"), QStringLiteral("mvp"),
                QStringLiteral("successMetric")};
    case DeckId::prove:
        return {QStringLiteral("risk"), QStringLiteral("successMetric"), QStringLiteral("value")};
    }
    return {};
}

Lens deckLens(DeckId deck)
{
    // Each sentence refers to the matter "above", so it makes sense only with the problem on show
    // over the card.
    switch (deck) {
    case DeckId::see:
        return {QStringLiteral("เลนส์ SEE · เจาะเรื่องเดิม"), QStringLiteral("ตอบเกี่ยวกับเรื่องด้านบน — ไม่ต้องหาปัญหาใหม่")};
    case DeckId::think:
        return {QStringLiteral("เลนส์ THINK · ความสามารถ"), QStringLiteral("ถ้าให้ระบบช่วยเรื่องด้านบน มันต้องทำอะไรได้")};
    case DeckId::imagine:
        return {QStringLiteral("เลนส์ IMAGINE · กติกาใหม่"),
                QStringLiteral("ใช้ข้อจำกัดบนการ์ดกับเรื่องด้านบน ขั้นตอนไหนหายไป")};
    case DeckId::build:
        return {QStringLiteral("เลนส์ BUILD · ทำให้จับต้องได้"),
                QStringLiteral("ตอบให้ใครสักคนเริ่มแก้เรื่องด้านบนได้ในสัปดาห์นี้")};
    case DeckId::prove:
        return {QStringLiteral("เลนส์ PROVE · โจมตีไอเดีย"),
                QStringLiteral("สมมติว่าทางแก้เรื่องด้านบนผิด การ์ดนี้ช่วยหาว่าผิดตรงไหน")};
    }
    return {};
}

} // namespace

std::optional<Lens> lensFor(const ThinkingCard& card, const QString& problem, int currentIndex)
{
    // The problem is only tested for blankness; its text never enters the lens, which depends on
    // the deck alone.
    if (problem.trimmed().isEmpty() || currentIndex == 0)
        return std::nullopt;
    return deckLens(card.deck());
}

QList<ConnectItem> connectPair(const ThreadView& view)
{
    // With no cards this is -1 and neither loop runs; an index past the end is clamped to the last
    // card.
    const int last = std::min(view.currentIndex, static_cast<int>(view.cards.size()) - 1);
    const auto answerOf = [&view](const ThinkingCard& card) { return view.answers.value(card.id()).trimmed(); };

    QList<ConnectItem> pair;
    for (int index = 0; index <= last; ++index) {
        const QString answer = answerOf(view.cards[index]);
        if (!answer.isEmpty()) {
            pair.append({answer, view.cards[index]});
            break;
        }
    }
    if (pair.isEmpty())
        return pair;
    // This refers into pair, and the append below may move its items, so first must not be read
    // after it; the break sees to that.
    const ThinkingCard& first = pair.front().card;
    // Walks back from the current card. With answered cards from decks see, see, build and a blank
    // think card current at index 3, the pair is cards 0 and 2: card 3 has no answer, and card 1
    // would be passed over for its deck.
    for (int index = last; index >= 0; --index) {
        const ThinkingCard& card = view.cards[index];
        if (card.deck() == first.deck() || card.id() == first.id())
            continue;
        const QString answer = answerOf(card);
        if (!answer.isEmpty()) {
            pair.append({answer, card});
            break;
        }
    }
    return pair;
}

std::optional<QString> canvasFieldFor(const ThinkingCard& card, const Opportunity& canvas)
{
    // A value of spaces only counts as blank, so its block is still offered.
    QSet<QString> filled;
    for (const CanvasField& field : canvas.canvasFields()) {
        if (!field.value.trimmed().isEmpty())
            filled.insert(field.key);
    }
    QStringList candidates;
    if (const auto titled = titleBlocks().constFind(card.title()); titled != titleBlocks().cend())
        candidates.append(*titled);
    // The titled block may appear twice, which is harmless: if filled, it is skipped both times.
    // "AI ROLE" in the think deck gives aiRole, aiOpportunity, aiRole, data, so with aiRole filled
    // the result is aiOpportunity.
    candidates.append(deckBlocks(card.deck()));
    for (const QString& key : candidates) {
        if (!filled.contains(key))
            return key;
    }
    return std::nullopt;
}

QString canvasLabel(const Opportunity& canvas, const QString& key)
{
    for (const CanvasField& field : canvas.canvasFields()) {
        if (field.key == key)
            return field.label;
    }
    // An unknown key gives an empty label, not an error.
    return {};
}

} // namespace qm
