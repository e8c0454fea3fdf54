/*
 * Checks the six fallback suggestions built from a canvas and a next action: two each for self,
 * team and product, in that order, none of them marked as AI. Each blank in the wording is filled
 * from the canvas first, then from the action for metric and role, and otherwise with a generic
 * phrase. Two tests compare the complete Thai sentences, so a changed space, quote or word fails
 * them; the others look only at the part that a value fills.
 */
#include "features/summary/growth_paths.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::canvas;

namespace {

// Drops horizon and source so that whole lists of wording can be compared; only the first test
// checks those two.
QStringList texts(const QList<GrowthSuggestion>& suggestions)
{
    QStringList list;
    for (const GrowthSuggestion& suggestion : suggestions)
        list.append(suggestion.text());
    return list;
}

TEST(FallbackGrowthPaths, emptyCanvasAndActionUseTheGenericWording)
{
    const QList<GrowthSuggestion> paths = fallbackGrowthPaths(canvas({}), NextAction());
    // An ASSERT, not an EXPECT, because the loop below reads six entries and a shorter list must
    // stop the test first.
    ASSERT_EQ(paths.size(), 6);
    const QList<GrowthHorizon> horizons{GrowthHorizon::self, GrowthHorizon::self,    GrowthHorizon::team,
                                        GrowthHorizon::team, GrowthHorizon::product, GrowthHorizon::product};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(paths.at(i).horizon(), horizons.at(i));
        EXPECT_FALSE(paths.at(i).ai());
    }
    EXPECT_EQ(texts(paths),
              (QStringList{
                  QStringLiteral("ใช้เองกับงานจริง 5 ครั้ง แล้วจดว่าเร็วขึ้นหรือพลาดน้อยลงแค่ไหน"),
                  QStringLiteral("หางานอื่นของตัวเองที่เจอเรื่องเดียวกัน แล้วลองวิธีเดียวกัน"),
                  QStringLiteral("ชวนคนที่เจอปัญหานี้ อีก 2–3 คนลองใช้หนึ่งสัปดาห์ แล้วเทียบผลลัพธ์กับของคุณ"),
                  QStringLiteral("เขียนวิธีนี้เป็นแม่แบบหน้าเดียว (input → output ตัวอย่าง) ให้ทีมอื่นที่เจอเรื่องเดียวกัน หยิบไปใช้ได้"),
                  QStringLiteral("คุยกับคนนอกองค์กร 5 คนที่เป็นคนที่เจอปัญหานี้ แบบเดียวกัน ว่าเจอเรื่องเดียวกัน ไหม และเคยจ่ายเงินเพื่อแก้หรือเปล่า"),
                  QStringLiteral("ถ้าได้ผลกับทีมแล้ว เขียนหน้าเสนอขายหนึ่งหน้า แล้วถามลูกค้าหนึ่งรายว่าสนใจไหม"),
              }));
}

TEST(FallbackGrowthPaths, actionMetricAndStepsFillTheBlankCanvas)
{
    // The user and problem come from the canvas. Runs of whitespace, line breaks included, shrink
    // to one space and the ends are trimmed, so the problem reads "leads wait too long" in the
    // fourth and fifth paths.
    const Opportunity opportunity = canvas({.problem = QStringLiteral("  leads   wait \n too long "),
                                            .user = QStringLiteral("sales team")});
    // The canvas has no metric or role, so the action supplies both: the metric shows up in the
    // first, third and sixth paths, the role in the second. With a metric present, the first path
    // also changes from "5 times" to "until the due date".
    const NextAction action({.metric = QStringLiteral("reply within 1 day"), .aiRole = QStringLiteral("read → rank")});
    EXPECT_EQ(texts(fallbackGrowthPaths(opportunity, action)),
              (QStringList{
                  QStringLiteral("ใช้เองกับงานจริงจนถึงวันครบกำหนด แล้วจดตัวชี้วัด \"reply within 1 day\" ก่อนและหลังทุกครั้ง"),
                  QStringLiteral("เอาขั้น \"read → rank\" ไปลองกับงานอื่นของตัวเองที่หน้าตาคล้ายกันอีกหนึ่งงาน"),
                  QStringLiteral("ชวนsales team อีก 2–3 คนลองใช้หนึ่งสัปดาห์ แล้วเทียบตัวชี้วัด \"reply within 1 day\"กับของคุณ"),
                  QStringLiteral("เขียนวิธีนี้เป็นแม่แบบหน้าเดียว (input → output ตัวอย่าง) ให้ทีมอื่นที่เจอเรื่อง \"leads wait too long\" หยิบไปใช้ได้"),
                  QStringLiteral("คุยกับคนนอกองค์กร 5 คนที่เป็นsales team แบบเดียวกัน ว่าเจอเรื่อง \"leads wait too long\" ไหม และเคยจ่ายเงินเพื่อแก้หรือเปล่า"),
                  QStringLiteral("ถ้า \"reply within 1 day\" ได้ผลจริง ลองตีราคาจากเวลาหรือเงินที่ประหยัดได้ แล้วเสนอให้ลูกค้าหนึ่งรายลอง"),
              }));
}

TEST(FallbackGrowthPaths, canvasValuesWinOverTheAction)
{
    // Both sources give a metric and a role here; the canvas values must be the ones quoted, not
    // "other".
    const QList<GrowthSuggestion> paths =
        fallbackGrowthPaths(canvas({.aiRole = QStringLiteral("sort, tag"), .successMetric = QStringLiteral("-30% time")}),
                            NextAction({.metric = QStringLiteral("other"), .aiRole = QStringLiteral("other")}));
    EXPECT_TRUE(paths.at(0).text().contains(QStringLiteral("\"-30% time\"")));
    EXPECT_TRUE(paths.at(1).text().contains(QStringLiteral("\"sort, tag\"")));
}

TEST(FallbackGrowthPaths, longValuesAreCutWithAnEllipsis)
{
    // Each length probes its own limit: 70 is well over the 60 allowed for a problem, 41 is one
    // over the 40 allowed for a user and becomes 39 characters plus the ellipsis, and 50 is just
    // what a metric may have.
    const QString problem = QString(70, QLatin1Char('p'));
    const QString user = QString(41, QLatin1Char('u'));
    const QString metric = QString(50, QLatin1Char('m'));
    const QList<GrowthSuggestion> paths =
        fallbackGrowthPaths(canvas({.problem = problem, .user = user, .successMetric = metric}), NextAction());
    // 59 characters and the ellipsis make exactly 60.
    EXPECT_TRUE(paths.at(3).text().contains(QStringLiteral("เรื่อง \"") + QString(59, QLatin1Char('p')) +
                                            QStringLiteral("…\"")));
    EXPECT_TRUE(paths.at(2).text().startsWith(QStringLiteral("ชวน") + QString(39, QLatin1Char('u')) +
                                              QStringLiteral("… อีก")));
    // Exactly at the limit nothing is cut.
    EXPECT_TRUE(paths.at(0).text().contains(QLatin1Char('"') + metric + QLatin1Char('"')));
}

} // namespace
