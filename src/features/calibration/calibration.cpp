/*
 * Turns stored outcome records into points, bands and a worded verdict on how confidence matched
 * results. Insights are filtered by marker and decoded, then one overload hands the decoded list
 * to the other, which picks one winning point per session. Those points feed two separate
 * readings: calibrationBands counts them by range for calibrationHeadline, while
 * calibrationHitRate splits them at 50 without using the bands. Nothing is stored between calls;
 * each step takes values and returns new ones.
 */
#include "features/calibration/calibration.h"

#include "domain/models/reserved_insight.h"
#include "qm/json.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qm {

namespace {

// A JSON number cut toward zero and kept within [low, high].
int clampedInt(const qm::Json& number, int low, int high)
{
    const double value = std::trunc(number.get<double>());
    // NaN compares false with both limits, so clamp would let it through, and casting it to int is
    // undefined.
    if (std::isnan(value))
        return low;
    // The clamp runs on doubles, before the cast, because casting a double outside int's range is
    // undefined. With limits 0 and 100, 1e12 gives 100 and 79.9, already cut, gives 79.
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

} // namespace

std::optional<OutcomeCodec::Value> OutcomeCodec::decode(const Insight& insight)
{
    // Two levels of "none" leave this method: nullopt means the text did not decode at all, while
    // an empty Value() means it is an object that yields no point.
    const std::optional<qm::Json> object = qm::tryParseObject(insight.text());
    if (!object)
        return std::nullopt;
    const qm::Json& json = *object;
    const auto confidence = json.find("confidence");
    const auto outcome = json.find("outcome");
    if (confidence == json.end() || !confidence->is_number() || outcome == json.end() || !outcome->is_string())
        return Value();
    const auto parsed = fromWireName<Outcome>(qm::textOf(*outcome));
    if (!parsed)
        return Value();
    const auto round = json.find("round");
    const int roundNumber = round != json.end() && round->is_number()
        ? clampedInt(*round, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
        : 1;
    // Confidence is forced into 0 to 100 (130 becomes 100, -5 becomes 0), so a decoded point fits
    // one of the bands in calibrationBands.
    return Value(CalibrationPoint{clampedInt(*confidence, 0, 100), *parsed, roundNumber, insight.createdAt()});
}

CalibrationBand::CalibrationBand(int lowerBound, int upperBound, int worked, int decided, int unclear)
    : m_lower(lowerBound), m_upper(upperBound), m_worked(worked), m_decided(decided), m_unclear(unclear)
{
}

CalibrationBand CalibrationBand::added(const CalibrationPoint& point) const
{
    const bool isUnclear = point.outcome == Outcome::unclear;
    return CalibrationBand(m_lower, m_upper, m_worked + (point.outcome == Outcome::worked ? 1 : 0),
                           m_decided + (isUnclear ? 0 : 1), m_unclear + (isUnclear ? 1 : 0));
}

std::optional<int> CalibrationBand::hitPercent() const
{
    if (m_decided == 0)
        return std::nullopt;
    // Rounds to the nearest whole percent in integers by adding half the divisor: 2 of 3 gives 403
    // / 6 = 67, and 1 of 8 (12.5) gives 208 / 16 = 13.
    return (200 * m_worked + m_decided) / (2 * m_decided);
}

std::optional<int> CalibrationBand::gap() const
{
    const auto hit = hitPercent();
    if (!hit || m_decided < 3)
        return std::nullopt;
    // The gap is measured from the nearer edge of the band, not its middle: in 70–89, a hit rate
    // of 50 gives 20 and one of 95 gives -6.
    if (*hit < m_lower)
        return m_lower - *hit;
    if (*hit > m_upper)
        return m_upper - *hit;
    return 0;
}

QString CalibrationBand::label() const
{
    return QStringLiteral("%1–%2%").arg(m_lower).arg(m_upper);
}

QString CalibrationBand::message() const
{
    // Tested ahead of gap(), which is also none for an empty band; this way no results and too few
    // results get different texts.
    if (!hitPercent())
        return QStringLiteral("ยังไม่มีผลในช่วงนี้");
    const auto difference = gap();
    if (!difference)
        return QStringLiteral("ยังน้อยเกินจะสรุป — ต้องมีอย่างน้อย 3 ครั้ง");
    if (*difference > 0)
        return QStringLiteral("คุณมั่นใจเกินไปในช่วง ") + label();
    if (*difference < 0)
        return QStringLiteral("คุณมั่นใจน้อยเกินไปในช่วง ") + label();
    return QStringLiteral("ช่วง ") + label() + QStringLiteral(" ตรงกับผลจริง");
}

QList<CalibrationPoint> calibrationPointsFrom(const QList<Insight>& insights)
{
    ReservedList<OutcomeCodec> outcomes;
    for (const Insight& insight : insights) {
        if (insight.cardId() != OutcomeCodec::marker)
            continue;
        if (auto point = OutcomeCodec::decode(insight))
            outcomes.append({insight, std::move(*point)});
    }
    return calibrationPointsFrom(outcomes);
}

QList<CalibrationPoint> calibrationPointsFrom(const ReservedList<OutcomeCodec>& outcomes)
{
    // QHash has no dependable iteration order, so the order in which sessions were first met is
    // kept in a list of its own.
    QList<QString> order;
    QHash<QString, CalibrationPoint> kept;
    for (const auto& [insight, candidate] : outcomes) {
        if (!candidate)
            continue;
        const QString& sessionId = insight.sessionId();
        const CalibrationPoint& point = *candidate;
        const auto found = kept.find(sessionId);
        if (found == kept.end()) {
            order.append(sessionId);
            kept.insert(sessionId, point);
            continue;
        }
        const CalibrationPoint& current = *found;
        // A full tie in round and time keeps the record met first. A replacement leaves the
        // session's place in the order as it was.
        if (point.round > current.round || (point.round == current.round && point.at.isAfter(current.at)))
            *found = point;
    }
    QList<CalibrationPoint> points;
    points.reserve(order.size());
    for (const QString& sessionId : order)
        points.append(kept.value(sessionId));
    return points;
}

QList<CalibrationBand> calibrationBands(const QList<CalibrationPoint>& points)
{
    QList<CalibrationBand> bands = {CalibrationBand(0, 49), CalibrationBand(50, 69), CalibrationBand(70, 89),
                                    CalibrationBand(90, 100)};
    for (const CalibrationPoint& point : points) {
        for (CalibrationBand& band : bands) {
            if (band.contains(point.confidence)) {
                band = band.added(point);
                break;
            }
        }
    }
    return bands;
}

std::pair<int, int> calibrationHitRate(const QList<CalibrationPoint>& points)
{
    int hits = 0;
    int counted = 0;
    for (const CalibrationPoint& point : points) {
        if (point.outcome == Outcome::unclear)
            continue;
        ++counted;
        if (point.outcome == Outcome::worked ? point.confidence >= 50 : point.confidence < 50)
            ++hits;
    }
    return {hits, counted};
}

QString calibrationHeadline(const QList<CalibrationBand>& bands)
{
    int decided = 0;
    for (const CalibrationBand& band : bands)
        decided += band.decided();
    if (decided == 0)
        return QStringLiteral("ยังไม่มีผลลัพธ์ให้เทียบ — ตอบ check-in เมื่อถึงวันที่ตั้งไว้");

    const CalibrationBand* worst = nullptr;
    // Tells "enough results and all on target" from "too few results in each band": a gap of 0
    // sets it without making the band a candidate for worst.
    bool anyGap = false;
    for (const CalibrationBand& band : bands) {
        const auto gap = band.gap();
        if (!gap)
            continue;
        anyGap = true;
        if (*gap == 0)
            continue;
        // The strict comparison keeps the lower band when two gaps are equally large, such as 10
        // and -10. Only bands whose gap has a value become worst, so dereferencing its gap holds.
        if (!worst || std::abs(*gap) > std::abs(*worst->gap()))
            worst = &band;
    }
    if (worst)
        return worst->message();
    if (anyGap)
        return QStringLiteral("ความมั่นใจของคุณตรงกับผลจริง — รักษาไว้");
    return QStringLiteral("ยังน้อยเกินจะสรุป — ต้องมีอย่างน้อย 3 ครั้งในช่วงเดียวกัน");
}

} // namespace qm
