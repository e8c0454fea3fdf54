#pragma once
// The rules that hold a guided sprint together as one thread around its
// problem: the lens line above each card after the first, the pair of
// earlier answers offered for connecting, and the canvas block an answer
// fills. Pure functions; the card play screen stores what the user writes.

#include "domain/models/opportunity.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The thread's lines the user writes (the anchored problem, a connection, a
// reframe), for ReservedRecords: one pinned record of each kind per session,
// its text trimmed.
template <const QLatin1String& Marker>
struct ThreadLineCodec {
    using Written = QString;
    static constexpr QLatin1String marker = Marker;
    static QString encode(const QString& line) { return line.trimmed(); }
    static bool pinned(const QString&) { return true; }
};
using AnchorLineCodec = ThreadLineCodec<ReservedInsight::anchorMarker>;
using ConnectLineCodec = ThreadLineCodec<ReservedInsight::connectMarker>;
using ReframeLineCodec = ThreadLineCodec<ReservedInsight::reframeMarker>;

struct Lens {
    QString label;
    QString sentence;
    friend bool operator==(const Lens&, const Lens&) = default;
};

struct ConnectItem {
    QString answer;  // trimmed, never empty
    ThinkingCard card;
    friend bool operator==(const ConnectItem&, const ConnectItem&) = default;
};

// What connectPair reads of a session in play (as SoloGameState holds it).
struct ThreadView {
    QHash<QString, QString> answers;  // by card id
    CardList cards;                   // in deal order
    int currentIndex = 0;             // place of the current card in cards
};

// None on the first card (index 0) and for a blank problem.
std::optional<Lens> lensFor(const ThinkingCard& card, const QString& problem, int currentIndex);

// The earliest answer up to the current card, and the latest one from another
// deck: 0, 1 or 2 items. Answers after the current card never count.
QList<ConnectItem> connectPair(const ThreadView& view);

// The first block the card's answer can fill that is still blank: the block
// its title names, then the blocks of its deck. None when all are filled.
std::optional<QString> canvasFieldFor(const ThinkingCard& card, const Opportunity& canvas);

// The label of the block with that key ("7-DAY MVP" for "mvp").
QString canvasLabel(const Opportunity& canvas, const QString& key);

} // namespace qm
