/*
 * Picks fixed feedback sentences by case analysis on the follow-up's confidence, basis, outcome,
 * verdicts and park choice. The functions share no state and write nothing, so they can be called
 * in any order, and an absent answer is handled as a case of its own. basisLine is the one that
 * builds on another: it appends what assumptionsLine gives. The enum switches have no default
 * label, so the return after each switch is reached only by a value outside the listed cases.
 */
#include "features/summary/check_in_lines.h"

namespace qm {

// Confidence is tested before outcome, so a missing confidence gives the advice even when the
// outcome is missing too. A known confidence without an outcome gives no sentence.
std::optional<QString> calibrationLine(std::optional<int> confidence, std::optional<Outcome> outcome)
{
    if (!confidence)
        return QStringLiteral("Next time, say how sure you are up front.");
    if (!outcome)
        return std::nullopt;
    // 70 is the lowest confidence that counts as sure: 70 with a worked outcome reads as well
    // calibrated, 69 as more right than felt. The number is printed as given, with no range check,
    // and an unclear outcome is not judged against the limit.
    const int c = *confidence;
    const QString said = QStringLiteral("You said %1%").arg(c);
    switch (*outcome) {
    case Outcome::worked:
        return c >= 70 ? said + QStringLiteral(" and it worked. Well calibrated.")
                       : said + QStringLiteral(" and it worked. You were more right than you felt — notice that.");
    case Outcome::didNotWork:
        return c >= 70
            ? said + QStringLiteral(" and it did not work. Which assumption did the confidence rest on?")
            : said + QStringLiteral(" and it did not work. Your doubt was information — it was right.");
    case Outcome::unclear:
        return said + QStringLiteral(". Unclear outcomes usually mean the metric was not sharp enough.");
    }
    return std::nullopt;
}

// The basis is matched exactly, including case. Pairs outside the three below, such as "fact" with
// a worked outcome, add no basis sentence.
std::optional<QString> basisLine(const QString& basis, std::optional<Outcome> outcome,
                                 const AssumptionVerdicts& assumptions)
{
    std::optional<QString> basisSentence;
    // An empty optional equals no Outcome value, so a missing outcome falls through all three
    // tests without being unwrapped.
    if (basis == QLatin1String("assumption") && outcome == Outcome::didNotWork)
        basisSentence = QStringLiteral("You called it an assumption — and it was. That is exactly what TEST is for.");
    else if (basis == QLatin1String("assumption") && outcome == Outcome::worked)
        basisSentence = QStringLiteral("An assumption that held. Worth writing down what made it hold.");
    else if (basis == QLatin1String("fact") && outcome == Outcome::didNotWork)
        basisSentence =
            QStringLiteral("You called it a fact. What did you actually observe, and what did you infer?");

    // Asked for whatever the basis and outcome are, so verdicts alone can still produce a line.
    const std::optional<QString> assumptionsSentence = assumptionsLine(assumptions);
    if (basisSentence && assumptionsSentence)
        return *basisSentence + QLatin1Char(' ') + *assumptionsSentence;
    if (basisSentence)
        return basisSentence;
    return assumptionsSentence;
}

// The order of the tests decides the sentence: one failure outranks everything else, then comes
// the case where all are unsure, and what remains reports how many held. Five verdicts with one
// failed report 5 and 1; two held and three unsure report 5 and 2.
std::optional<QString> assumptionsLine(const AssumptionVerdicts& verdicts)
{
    const int n = int(verdicts.size());
    if (n == 0)
        return std::nullopt;
    const int failed = verdicts.count(AssumptionVerdict::failed);
    if (failed > 0)
        return QStringLiteral("สมมติฐานที่คุณติดป้ายไว้ %1 ข้อ ไม่จริง %2 ข้อ — ข้อที่พังคือสิ่งที่ควรทดสอบก่อนในรอบหน้า")
            .arg(n)
            .arg(failed);
    // Only a full set of unsure verdicts ends here. The test relies on n being above zero, as an
    // empty set would also match.
    if (verdicts.count(AssumptionVerdict::unsure) == n)
        return QStringLiteral("สมมติฐานทั้ง %1 ข้อยังตอบไม่ได้ — แปลว่าการทดลองยังไม่ได้วัดมัน").arg(n);
    return QStringLiteral("สมมติฐานที่คุณติดป้ายไว้ %1 ข้อ จริง %2 ข้อ — จดไว้ว่าอะไรทำให้มันจริง ครั้งหน้าจะเป็นข้อเท็จจริงได้")
        .arg(n)
        .arg(verdicts.count(AssumptionVerdict::held));
}

// Only didNotWork counts as failed. A worked, unclear or missing outcome takes the other wording,
// and a partly correct pre-mortem reads the same for every outcome.
std::optional<QString> preMortemLine(std::optional<PreMortemVerdict> verdict, std::optional<Outcome> outcome)
{
    if (!verdict)
        return std::nullopt;
    const bool failed = outcome == Outcome::didNotWork;
    switch (*verdict) {
    case PreMortemVerdict::happened:
        return failed ? QStringLiteral("คุณเห็นมันล่วงหน้าแล้ว ครั้งหน้า ถ้า pre-mortem ชี้ชัดขนาดนี้ ให้ทดสอบจุดนั้นก่อนลงมือ")
                      : QStringLiteral("เหตุที่คุณกลัวเกิดขึ้นจริง แต่ไม่ได้ทำให้พัง — คุณรับมือมันได้");
    case PreMortemVerdict::partly:
        return QStringLiteral("เดาถูกบางส่วน ส่วนที่ไม่ได้คิดไว้คือจุดบอดที่ควรจด");
    case PreMortemVerdict::didNot:
        return failed ? QStringLiteral("มันพังด้วยเหตุที่คุณไม่ได้คิดไว้ ครั้งหน้าลองเขียน pre-mortem สามเหตุ ไม่ใช่หนึ่ง")
                      : QStringLiteral("เหตุที่กลัวไม่เกิด ดี — แต่ยังควรเขียนทุกครั้ง มันกันความมั่นใจเกิน");
    }
    return std::nullopt;
}

// Only reopen is told apart; keepParked, kill and a missing choice share the second wording. An
// unsure verdict gives its sentence whatever the choice.
std::optional<QString> parkCounterLine(std::optional<AssumptionVerdict> verdict, std::optional<ParkChoice> choice)
{
    if (!verdict)
        return std::nullopt;
    const bool reopened = choice == ParkChoice::reopen;
    switch (*verdict) {
    case AssumptionVerdict::held:
        return reopened ? QStringLiteral("เหตุผลที่แย้งไว้ยังจริง แต่คุณเปิดใหม่ — เขียนให้ได้ว่าอะไรชนะมัน ก่อนลงแรง")
                        : QStringLiteral("เหตุผลที่แย้งไว้ยังจริง — การไม่กลับไปคือการตัดสินใจที่มีเหตุผลรองรับ");
    case AssumptionVerdict::failed:
        return reopened ? QStringLiteral("เหตุผลที่แย้งไว้ไม่จริงแล้ว — นี่คือหลักฐานที่ทำให้เปิดใหม่ได้")
                        : QStringLiteral("เหตุผลที่แย้งไว้ไม่จริงแล้ว แต่ยังไม่เปิด — อะไรอีกที่ยังขวางอยู่?");
    case AssumptionVerdict::unsure:
        return QStringLiteral("ยังไม่รู้ว่าเหตุผลที่แย้งไว้จริงไหม — นั่นคือสิ่งแรกที่ควรเช็กก่อนรอบหน้า");
    }
    return std::nullopt;
}

// The verdicts matter for reopen alone, where failed ones turn the neutral sentence into a warning
// with their count.
std::optional<QString> parkReviewLine(std::optional<ParkChoice> choice, const AssumptionVerdicts& verdicts)
{
    if (!choice)
        return std::nullopt;
    switch (*choice) {
    case ParkChoice::reopen: {
        const int failed = verdicts.count(AssumptionVerdict::failed);
        if (failed > 0)
            return QStringLiteral("เปิดใหม่ทั้งที่มีสมมติฐานไม่จริง %1 ข้อ — เริ่มจากทดสอบข้อนั้นก่อน").arg(failed);
        return QStringLiteral("เปิดใหม่แล้ว — ตัดสินใจรอบใหม่จากสิ่งที่รู้ตอนนี้");
    }
    case ParkChoice::keepParked:
        // The 14 days are fixed text. The stored date comes from defaultReopenDate in
        // parkReviewedAction, so a change to that period has to be made here as well.
        return QStringLiteral("พักต่ออีก 14 วัน — ถ้าพักรอบที่สามแล้วยังไม่มีอะไรเปลี่ยน อาจถึงเวลา KILL");
    case ParkChoice::kill:
        return QStringLiteral("ปิดไอเดียแล้ว — การรู้ว่าไม่ต้องทำ ก็เป็นผลลัพธ์ที่ดี");
    }
    return std::nullopt;
}

} // namespace qm
