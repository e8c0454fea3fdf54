/*
 * Fills fixed Thai sentences with short excerpts from the canvas and the next action, and switches
 * to general wording where an excerpt is blank. Each field is shortened first and tested for
 * emptiness afterwards, so a field of white space counts as missing. The result depends on the two
 * arguments alone.
 */
#include "features/summary/growth_paths.h"

namespace qm {

namespace {

// Trimmed, white space collapsed, and cut to the limit in UTF-16 units with
// an ellipsis as its last character.
QString shortened(const QString& text, qsizetype limit = 60)
{
    // Collapsing comes before measuring, so runs of spaces do not use up the limit. With a limit
    // of 60, a text of 60 units stays whole, while 61 units become the first 59 plus the ellipsis.
    const QString collapsed = text.simplified();
    if (collapsed.size() > limit)
        return collapsed.left(limit - 1) + QStringLiteral("…");
    return collapsed;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The chosen text comes back untrimmed and may itself be blank; the callers pass it through
// shortened, which settles both.
QString firstUnlessBlank(const QString& first, const QString& second)
{
    return first.trimmed().isEmpty() ? second : first;
}

} // namespace

QList<GrowthSuggestion> fallbackGrowthPaths(const Opportunity& canvas, const NextAction& action)
{
    const QString problem = shortened(canvas.problem());
    QString who = shortened(canvas.user(), 40);
    if (who.isEmpty())
        who = QStringLiteral("คนที่เจอปัญหานี้");
    // The canvas wins over the next action. A metric of only spaces on the canvas lets the
    // action's metric through, and hasMetric is false only when both are blank.
    const QString metric = shortened(firstUnlessBlank(canvas.successMetric(), action.metric()), 50);
    const QString steps = shortened(firstUnlessBlank(canvas.aiRole(), action.aiRole()), 50);
    // Never empty, so the sentences below can insert it without a test of their own.
    const QString topic = problem.isEmpty() ? QStringLiteral("เรื่องเดียวกัน") : QStringLiteral("เรื่อง ") + quoted(problem);
    const bool hasMetric = !metric.isEmpty();

    // The false flag marks the text as not from the service. It takes part in equality, so a
    // service suggestion with the same words remains a different one.
    const auto offline = [](GrowthHorizon horizon, const QString& text) { return GrowthSuggestion(horizon, text, false); };
    // Two per horizon matches the limit in mergeGrowthPaths, which keeps the first two in list
    // order; a third one here would be dropped there.
    return {
        offline(GrowthHorizon::self,
                hasMetric ? QStringLiteral("ใช้เองกับงานจริงจนถึงวันครบกำหนด แล้วจดตัวชี้วัด ") + quoted(metric)
                        + QStringLiteral(" ก่อนและหลังทุกครั้ง")
                          : QStringLiteral("ใช้เองกับงานจริง 5 ครั้ง แล้วจดว่าเร็วขึ้นหรือพลาดน้อยลงแค่ไหน")),
        offline(GrowthHorizon::self,
                !steps.isEmpty() ? QStringLiteral("เอาขั้น ") + quoted(steps)
                        + QStringLiteral(" ไปลองกับงานอื่นของตัวเองที่หน้าตาคล้ายกันอีกหนึ่งงาน")
                                 : QStringLiteral("หางานอื่นของตัวเองที่เจอ") + topic
                        + QStringLiteral(" แล้วลองวิธีเดียวกัน")),
        offline(GrowthHorizon::team,
                QStringLiteral("ชวน") + who + QStringLiteral(" อีก 2–3 คนลองใช้หนึ่งสัปดาห์ แล้วเทียบ")
                    + (hasMetric ? QStringLiteral("ตัวชี้วัด ") + quoted(metric) : QStringLiteral("ผลลัพธ์"))
                    + QStringLiteral("กับของคุณ")),
        offline(GrowthHorizon::team,
                QStringLiteral("เขียนวิธีนี้เป็นแม่แบบหน้าเดียว (input → output ตัวอย่าง) ให้ทีมอื่นที่เจอ") + topic
                    + QStringLiteral(" หยิบไปใช้ได้")),
        offline(GrowthHorizon::product,
                QStringLiteral("คุยกับคนนอกองค์กร 5 คนที่เป็น") + who + QStringLiteral(" แบบเดียวกัน ว่าเจอ") + topic
                    + QStringLiteral(" ไหม และเคยจ่ายเงินเพื่อแก้หรือเปล่า")),
        offline(GrowthHorizon::product,
                hasMetric ? QStringLiteral("ถ้า ") + quoted(metric)
                        + QStringLiteral(" ได้ผลจริง ลองตีราคาจากเวลาหรือเงินที่ประหยัดได้ แล้วเสนอให้ลูกค้าหนึ่งรายลอง")
                          : QStringLiteral(
                              "ถ้าได้ผลกับทีมแล้ว เขียนหน้าเสนอขายหนึ่งหน้า แล้วถามลูกค้าหนึ่งรายว่าสนใจไหม")),
    };
}

} // namespace qm
