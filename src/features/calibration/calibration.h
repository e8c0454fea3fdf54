#pragma once
// How well stated confidence matches what happened: one point per session
// from its check-in outcomes, counted into four confidence bands, with each
// band's hit percentage, gap and message and one headline over all bands.
// Pure functions of the stored insights.

#include "data/local/reserved_records.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/outcome.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qm {

struct CalibrationPoint {
    int confidence = 0;  // 0 to 100
    Outcome outcome = Outcome::unclear;
    int round = 1;
    qm::Instant at;  // the outcome record's creation time
    friend bool operator==(const CalibrationPoint&, const CalibrationPoint&) = default;
};

// A count over one inclusive confidence range.
class CalibrationBand {
public:
    CalibrationBand(int lowerBound, int upperBound, int worked = 0, int decided = 0, int unclear = 0);

    int lowerBound() const { return m_lower; }
    int upperBound() const { return m_upper; }
    int worked() const { return m_worked; }
    // worked or did not work
    int decided() const { return m_decided; }
    int unclear() const { return m_unclear; }

    bool contains(int confidence) const { return m_lower <= confidence && confidence <= m_upper; }
    // A new band with the point counted.
    CalibrationBand added(const CalibrationPoint& point) const;

    // 100 × worked / decided, halves up; none without decided results.
    std::optional<int> hitPercent() const;
    // Positive when more confident than the results, negative when less, 0
    // within the band; none below 3 decided results.
    std::optional<int> gap() const;
    // "70–89%"
    QString label() const;
    QString message() const;

    friend bool operator==(const CalibrationBand&, const CalibrationBand&) = default;

private:
    int m_lower;
    int m_upper;
    int m_worked;
    int m_decided;
    int m_unclear;
};

// The "__outcome__" records, for ReservedRecords: text that is not a JSON
// object does not decode; a record without a numeric confidence or a known
// outcome has no point. A check-in writes the whole outcome object.
struct OutcomeCodec : JsonObjectRecord {
    using Value = std::optional<CalibrationPoint>;
    static constexpr QLatin1String marker = ReservedInsight::outcomeMarker;
    static std::optional<Value> decode(const Insight& insight);
};

// The outcome records' points, at most one per session: the highest round,
// of equal rounds the latest; in the order their sessions were first met.
QList<CalibrationPoint> calibrationPointsFrom(const QList<Insight>& insights);
// The same over the decoded outcome records.
QList<CalibrationPoint> calibrationPointsFrom(const ReservedList<OutcomeCodec>& outcomes);

// Always the four bands 0–49, 50–69, 70–89, 90–100.
QList<CalibrationBand> calibrationBands(const QList<CalibrationPoint>& points);

// (hits, counted): worked at 50 or more and did not work below 50 are hits;
// unclear points are not counted.
std::pair<int, int> calibrationHitRate(const QList<CalibrationPoint>& points);

QString calibrationHeadline(const QList<CalibrationBand>& bands);

} // namespace qm
