/*
 * Turns a bridge line into the JSON text of an insight and reads it back. encode builds the object
 * from a deck, its principle sentence (which BridgeLineCodec takes from deckPrinciple) and the
 * trimmed line. tryDecode goes the other way and is more lenient: it accepts plain text and
 * alternative keys, and gives nothing when no usable line remains. The functions share no state.
 */
#include "features/closeout/bridge_line.h"

#include "domain/models/reserved_insight.h"
#include "qm/json.h"

namespace qm {

QString deckPrinciple(DeckId deck)
{
    switch (deck) {
    case DeckId::see:
        return QStringLiteral("ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    case DeckId::think:
        return QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ");
    case DeckId::imagine:
        return QStringLiteral("เรามองสิ่งของและขั้นตอนตามที่มันถูกใช้อยู่ (functional fixedness) — ข้อจำกัดสุดโต่งบนการ์ดมีไว้ให้หลุดจากภาพเดิม");
    case DeckId::build:
        return QStringLiteral("แผนที่ระบุคน วัน และเงื่อนไข ทำสำเร็จมากกว่าความตั้งใจลอย ๆ (implementation intention) — MVP 7 วันคือแผนแบบนั้น");
    case DeckId::prove:
        return QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)");
    }
    // Reached only by a value outside the five cases above, which gets a null string.
    return {};
}

QString BridgeLine::encode(DeckId deck, const QString& principle, const QString& line,
                           const std::optional<QString>& cardId)
{
    qm::Json json = qm::Json::object();
    json["text"] = line.trimmed().toStdString();
    // The key is left out rather than written as null, so decoding a session-end line leaves
    // cardId unset.
    if (cardId)
        json["card_id"] = cardId->toStdString();
    json["deck"] = wireName(deck).toStdString();
    json["principle"] = principle.toStdString();
    return qm::toJsonText(json);
}

std::optional<BridgeLine> BridgeLine::tryDecode(const Insight& insight)
{
    if (insight.cardId() != ReservedInsight::bridgeMarker)
        return std::nullopt;
    const QString trimmed = insight.text().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The fallback for text that is not a JSON object: the whole trimmed text becomes the line,
    // with no card, deck or principle.
    const BridgeLine plain(Fields{.text = trimmed});
    if (!trimmed.startsWith(u'{'))
        return plain;

    const std::optional<qm::Json> object = qm::tryParseObject(trimmed);
    // A line may merely begin with a brace, such as "{draft} ask the team", so a failed parse
    // keeps it as plain text instead of dropping it.
    if (!object)
        return plain;
    const qm::Json& json = *object;

    QString text;
    // Keys are tried in this order and the first one with a value decides. If that value trims to
    // nothing, the later keys are not consulted and the result is nullopt.
    for (const char* key : {"text", "line", "bridge"}) {
        const qm::Json* value = qm::json::presentValue(json, key);
        if (!value)
            continue;
        // A value that is not a string is kept as its JSON text, so the number 12 reads as "12".
        text = (value->is_string() ? qm::textOf(*value) : qm::toJsonText(*value)).trimmed();
        break;
    }
    if (text.isEmpty())
        return std::nullopt;

    Fields fields{.text = text};
    // The remaining fields are optional: one that is absent or not a string stays unset without
    // costing the line itself.
    const auto cardId = json.find("card_id");
    if (cardId != json.end() && cardId->is_string())
        fields.cardId = qm::textOf(*cardId);
    const auto principle = json.find("principle");
    if (principle != json.end() && principle->is_string())
        fields.principle = qm::textOf(*principle);
    const auto deck = json.find("deck");
    if (deck != json.end() && deck->is_string())
        fields.deck = fromWireName<DeckId>(qm::textOf(*deck));
    return BridgeLine(std::move(fields));
}

} // namespace qm
