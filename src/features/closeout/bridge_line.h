#pragma once
// A bridge line: one sentence carrying a deck's principle over to a real
// situation elsewhere. Stored as the JSON text of a "__bridge__" insight, per
// card from the daily card and once per session at its end; lines stored as
// plain text are still read.

#include "domain/models/deck_id.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"

#include <QString>

#include <optional>
#include <utility>

namespace qm {

// The fixed principle sentence of each deck.
QString deckPrinciple(DeckId deck);

class BridgeLine {
public:
    struct Fields {
        QString text;
        std::optional<QString> cardId;
        std::optional<DeckId> deck;
        std::optional<QString> principle;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    BridgeLine() = default;
    explicit BridgeLine(Fields fields) : m_fields(std::move(fields)) {}

    const QString& text() const { return m_fields.text; }
    const std::optional<QString>& cardId() const { return m_fields.cardId; }
    const std::optional<DeckId>& deck() const { return m_fields.deck; }
    const std::optional<QString>& principle() const { return m_fields.principle; }

    // {"text", "card_id" (only when given), "deck", "principle"}; the line trimmed.
    static QString encode(DeckId deck, const QString& principle, const QString& line,
                          const std::optional<QString>& cardId = std::nullopt);
    // The line of a "__bridge__" insight; none for other insights, blank text
    // and JSON objects without a line.
    static std::optional<BridgeLine> tryDecode(const Insight& insight);

    friend bool operator==(const BridgeLine&, const BridgeLine&) = default;

private:
    Fields m_fields;
};

// The "__bridge__" records, for ReservedRecords. Every one reads: as its
// line, or as none where tryDecode finds no line. A line is written with its
// deck's principle; the session-end line (no card) is pinned.
struct BridgeLineCodec {
    using Value = std::optional<BridgeLine>;
    struct Written {
        DeckId deck;
        QString line;
        std::optional<QString> cardId;
    };
    static constexpr QLatin1String marker = ReservedInsight::bridgeMarker;
    static std::optional<Value> decode(const Insight& insight)
    {
        return std::optional<Value>(std::in_place, BridgeLine::tryDecode(insight));
    }
    static QString encode(const Written& written)
    {
        return BridgeLine::encode(written.deck, deckPrinciple(written.deck), written.line, written.cardId);
    }
    static bool pinned(const Written& written) { return !written.cardId; }
};

} // namespace qm
