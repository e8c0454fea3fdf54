/*
 * Checks how recorded outcomes become a comparison between stated confidence and real results.
 * Stored insights are first reduced to one point per session by calibrationPointsFrom;
 * calibrationBands then counts points into four confidence ranges, and calibrationHeadline picks
 * one sentence from those bands. The hit rate is computed straight from the points, without bands.
 * Most tests are tables of named cases, where the name becomes part of the test name and so may
 * hold only letters, digits and underscores.
 */
#include "features/calibration/calibration.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;

namespace {

const qm::Instant T = qm::Instant::local(2025, 3, 1, 9, 0);

// Builds a stored record whose text is the JSON to be read. The card id decides whether it counts
// as an outcome at all, so passing another one makes a record that must be skipped. Two records of
// one session at the same time get the same id, so expected results cannot rest on ids being
// unique.
Insight outcome(const QString& sessionId, const QString& json, qm::Instant at, const char* cardId = "__outcome__")
{
    return Insight({.id = QStringLiteral("outcome_") + sessionId + QString::number(at.microsecondsSinceEpoch()),
                    .sessionId = sessionId,
                    .cardId = QString::fromLatin1(cardId),
                    .text = json,
                    .createdAt = at});
}

// The defaults, round 1 and time T, match what a record made at T without a round decodes to, so
// most expected points need just a confidence and a result.
CalibrationPoint point(int confidence, Outcome result, int round = 1, qm::Instant at = T)
{
    return CalibrationPoint{confidence, result, round, at};
}

struct PointCase {
    const char* name;
    QList<Insight> insights;
    QList<CalibrationPoint> points;
};

class Points : public testing::TestWithParam<PointCase> {};

TEST_P(Points, onePerSession)
{
    // Compares the whole list, so the order of sessions, the round and the time kept from the
    // winning record are all checked, not just the confidence.
    EXPECT_EQ(calibrationPointsFrom(GetParam().insights), GetParam().points);
}

// Confidence is cut and then held to 0–100: 49.9 gives 49, 150 gives 100, -5 gives 0. Within a
// session the higher round wins, even if it is 48 hours older; in the same round the later time
// wins. Round 1.7 is cut to 1, and on a full tie the record listed first stays, so 70 is kept over
// 90. A round given as text counts as 1. A replaced point keeps its session's place, so b still
// comes before a after its second record.
INSTANTIATE_TEST_SUITE_P(
    Records, Points,
    testing::Values(
        PointCase{"confidenceCutAndClamped",
                  {outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":49.9,"outcome":"worked"})"), T),
                   outcome(QStringLiteral("b"), QStringLiteral(R"({"confidence":150,"outcome":"didNotWork"})"), T),
                   outcome(QStringLiteral("c"), QStringLiteral(R"({"confidence":-5,"outcome":"unclear"})"), T)},
                  {point(49, Outcome::worked), point(100, Outcome::didNotWork), point(0, Outcome::unclear)}},
        PointCase{"laterRoundWinsEvenWhenOlder",
                  {outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":60,"outcome":"worked","round":1})"), T + 48h),
                   outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":80,"outcome":"didNotWork","round":2})"), T)},
                  {point(80, Outcome::didNotWork, 2, T)}},
        PointCase{"sameRoundTheLaterRecord",
                  {outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":60,"outcome":"worked"})"), T),
                   outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":70,"outcome":"worked","round":1})"), T + 1h),
                   outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":90,"outcome":"worked","round":1.7})"), T + 1h)},
                  {point(70, Outcome::worked, 1, T + 1h)}},
        PointCase{"roundNotANumber_countsAsOne",
                  {outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":60,"outcome":"worked","round":"2"})"), T),
                   outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":70,"outcome":"worked","round":1})"), T - 1h)},
                  {point(60, Outcome::worked, 1, T)}},
        PointCase{"unreadableRecordsSkipped",
                  {outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":"60","outcome":"worked"})"), T),
                   outcome(QStringLiteral("b"), QStringLiteral(R"({"confidence":60,"outcome":"Worked"})"), T),
                   outcome(QStringLiteral("c"), QStringLiteral("not json"), T),
                   outcome(QStringLiteral("d"), QStringLiteral("[60]"), T),
                   outcome(QStringLiteral("e"), QStringLiteral(R"({"confidence":60,"outcome":"worked"})"), T, "__next_action__")},
                  {}},
        PointCase{"orderOfFirstSight",
                  {outcome(QStringLiteral("b"), QStringLiteral(R"({"confidence":10,"outcome":"worked"})"), T),
                   outcome(QStringLiteral("a"), QStringLiteral(R"({"confidence":20,"outcome":"worked"})"), T),
                   outcome(QStringLiteral("b"), QStringLiteral(R"({"confidence":30,"outcome":"worked","round":2})"), T)},
                  {point(30, Outcome::worked, 2), point(20, Outcome::worked)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Points with the given results at one confidence.
QList<CalibrationPoint> results(int confidence, int worked, int didNotWork, int unclear = 0)
{
    // All points share round 1 and time T, since banding looks at confidence and result. Unclear
    // results are added last and are not counted as decided.
    QList<CalibrationPoint> list;
    for (int i = 0; i < worked; ++i)
        list.append(point(confidence, Outcome::worked));
    for (int i = 0; i < didNotWork; ++i)
        list.append(point(confidence, Outcome::didNotWork));
    for (int i = 0; i < unclear; ++i)
        list.append(point(confidence, Outcome::unclear));
    return list;
}

// The two optional figures go missing at different times: hitPercent when nothing is decided, gap
// when fewer than three results are. With one success in two, the band reports 50 percent but no
// gap.
struct BandCase {
    const char* name;
    QList<CalibrationPoint> points;
    int band;  // index into the four bands
    std::optional<int> hitPercent;
    std::optional<int> gap;
    QString message;
};

class Bands : public testing::TestWithParam<BandCase> {};

TEST_P(Bands, figuresAndMessage)
{
    const BandCase& c = GetParam();
    const QList<CalibrationBand> bands = calibrationBands(c.points);
    // This must stop the test on failure, because the next line indexes the list with c.band.
    ASSERT_EQ(bands.size(), 4);
    const CalibrationBand& band = bands[c.band];
    EXPECT_EQ(band.hitPercent(), c.hitPercent);
    EXPECT_EQ(band.gap(), c.gap);
    EXPECT_EQ(band.message(), c.message);
}

// The gap is the distance from the hit percent to the nearest edge of the band, zero inside it and
// positive for overconfidence. Two of three is 67, so 90–100 gives 90 - 67 = 23; three of three in
// 0–49 gives 49 - 100 = -51. Halves round up: one of eight is 12.5, which becomes 13, and 50 - 13
// = 37.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bands,
    testing::Values(
        BandCase{"twoDecided_tooFew", results(75, 1, 1), 2, 50, std::nullopt,
                 QStringLiteral("ยังน้อยเกินจะสรุป — ต้องมีอย่างน้อย 3 ครั้ง")},
        BandCase{"onlyUnclear", results(75, 0, 0, 4), 2, std::nullopt, std::nullopt, QStringLiteral("ยังไม่มีผลในช่วงนี้")},
        BandCase{"matching", results(80, 3, 1), 2, 75, 0, QStringLiteral("ช่วง 70–89% ตรงกับผลจริง")},
        BandCase{"overConfident", results(95, 2, 1), 3, 67, 23, QStringLiteral("คุณมั่นใจเกินไปในช่วง 90–100%")},
        BandCase{"underConfident", results(20, 3, 0), 0, 100, -51, QStringLiteral("คุณมั่นใจน้อยเกินไปในช่วง 0–49%")},
        BandCase{"halvesRoundUp", results(55, 1, 7), 1, 13, 37, QStringLiteral("คุณมั่นใจเกินไปในช่วง 50–69%")},
        BandCase{"boundsInclusive", results(69, 2, 1), 1, 67, 0, QStringLiteral("ช่วง 50–69% ตรงกับผลจริง")},
        BandCase{"emptyBand", {}, 1, std::nullopt, std::nullopt, QStringLiteral("ยังไม่มีผลในช่วงนี้")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bands, countsIntoTheFourBandsInOrder)
{
    // Places points on the band edges: 0 and 49 both belong to the first band, 50 opens the second
    // and 100 belongs to the last.
    QList<CalibrationPoint> points = results(0, 1, 0) + results(49, 0, 1) + results(50, 0, 0, 1) + results(100, 2, 0);
    const QList<CalibrationBand> bands = calibrationBands(points);
    // The counts after the two bounds are worked, decided and unclear. The first band has one
    // success among two decided, and the unclear point at 50 leaves decided at zero. The empty
    // band still appears, so positions in the list stay fixed.
    EXPECT_EQ(bands, (QList<CalibrationBand>{CalibrationBand(0, 49, 1, 2, 0), CalibrationBand(50, 69, 0, 0, 1),
                                             CalibrationBand(70, 89), CalibrationBand(90, 100, 2, 2, 0)}));
    EXPECT_EQ(bands[2].label(), QStringLiteral("70–89%"));
}

struct HeadlineCase {
    const char* name;
    QList<CalibrationPoint> points;
    QString headline;
};

class Headline : public testing::TestWithParam<HeadlineCase> {};

// Gaps are ranked by size regardless of sign, and bands with too few results take no part in the
// ranking.
TEST_P(Headline, largestGapFirst)
{
    EXPECT_EQ(calibrationHeadline(calibrationBands(GetParam().points)), GetParam().headline);
}

// In largerGapWins, two of five at 60 is 40 percent, a gap of 10, while one of three at 95 is 33
// percent, a gap of 57, so the last band is named. In everyGapZero the single result at 60 is too
// few to have a gap, and the matching band alone decides the sentence. No decided result and too
// few decided results lead to different texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Headline,
    testing::Values(
        HeadlineCase{"nothingDecided", results(60, 0, 0, 3),
                     QStringLiteral("ยังไม่มีผลลัพธ์ให้เทียบ — ตอบ check-in เมื่อถึงวันที่ตั้งไว้")},
        // +10 in 50–69 (40 %) and −10 in 70–89 (99 %): equal, the earlier band.
        HeadlineCase{"equalGaps_earlierBand", results(60, 2, 3) + results(80, 99, 1),
                     QStringLiteral("คุณมั่นใจเกินไปในช่วง 50–69%")},
        HeadlineCase{"largerGapWins", results(60, 2, 3) + results(95, 1, 2),
                     QStringLiteral("คุณมั่นใจเกินไปในช่วง 90–100%")},
        HeadlineCase{"everyGapZero", results(80, 3, 1) + results(60, 1, 0),
                     QStringLiteral("ความมั่นใจของคุณตรงกับผลจริง — รักษาไว้")},
        HeadlineCase{"tooFewEverywhere", results(80, 1, 1) + results(20, 0, 2),
                     QStringLiteral("ยังน้อยเกินจะสรุป — ต้องมีอย่างน้อย 3 ครั้งในช่วงเดียวกัน")}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns hits and decided points as a pair. Confidence of 50 or more predicts success, and less
// predicts failure. Here 50 that worked and 49 that did not are hits, 49 that worked and 80 that
// did not are misses, and the unclear one is left out, giving 2 of 4.
TEST(HitRate, workedAtFiftyUpAndFailuresBelowAreHits)
{
    const QList<CalibrationPoint> points{point(50, Outcome::worked), point(49, Outcome::worked), point(49, Outcome::didNotWork),
                                         point(80, Outcome::didNotWork), point(90, Outcome::unclear)};
    EXPECT_EQ(calibrationHitRate(points), std::make_pair(2, 4));
    // With unclear results alone the second number is zero, so a caller turning the pair into a
    // percentage has to check it before dividing.
    EXPECT_EQ(calibrationHitRate(results(70, 0, 0, 5)), std::make_pair(0, 0));
}

} // namespace
