/*
 * Supplies the first-run texts: two tables that are built on the first call and handed out by
 * const reference, and four sentences that are made anew at each call. The tables are read by
 * position, so the order of their rows matters to the screens that show them.
 */
#include "features/onboarding/onboarding_copy.h"

#include "core/widgets/kit_icons.h"

namespace qm {

namespace {

// Adds straight double quotes on both sides; quotes already inside the text are not escaped.
QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

const std::array<OnboardingCopy::Statement, 3>& OnboardingCopy::statements()
{
    // The second string of each row is a word of that row's title, spelled the same, as "chasing"
    // in "Stop chasing AI."; edit the two together. OnboardingScreen puts rows 0, 1 and 2 on pages
    // 0, 2 and 3.
    static const std::array<Statement, 3> rows{{
        {QStringLiteral("Stop chasing AI."), QStringLiteral("chasing"),
         QStringLiteral("AI is not the starting point. The work you already do is."),
         {DeckId::see, QStringLiteral("01"), QStringLiteral("AGAIN & AGAIN"),
          QStringLiteral("งานอะไรที่คุณหรือทีมต้องทำซ้ำ ๆ แทบทุกวันหรือทุกสัปดาห์?")}},
        {QStringLiteral("Start with real problems."), QStringLiteral("real"),
         QStringLiteral("Find the friction that costs you time every single week."),
         {DeckId::think, QStringLiteral("04"), QStringLiteral("SUMMARIZE"),
          QStringLiteral("เอกสารยาว ๆ ชิ้นไหนที่ถ้าย่อเหลือห้าบรรทัดจะช่วยงานได้จริง?")}},
        {QStringLiteral("Turn thinking into experiments."), QStringLiteral("experiments"),
         QStringLiteral("Leave with something you can actually test in seven days."),
         {DeckId::build, QStringLiteral("03"), QStringLiteral("ONE SENTENCE"),
          QStringLiteral("สิ่งที่คุณจะสร้างคืออะไร ลองเล่าให้จบในประโยคเดียว โดยห้ามใช้คำว่าแพลตฟอร์ม ระบบ หรือโซลูชัน")}},
    }};
    return rows;
}

const std::array<FrictionOption, 4>& OnboardingCopy::frictions()
{
    // The number of options is part of the return type, so a fifth row needs the declaration
    // changed as well.
    static const std::array<FrictionOption, 4> options{{
        {QStringLiteral("Approvals & sign-offs"), KitIcons::rule},
        {QStringLiteral("Repetitive documents"), KitIcons::descriptionOutlined},
        {QStringLiteral("Meetings & status updates"), KitIcons::groupsOutlined},
        {QStringLiteral("Customer questions"), KitIcons::supportAgentOutlined},
    }};
    return options;
}

QString OnboardingCopy::firstRule()
{
    // Only the question itself is quoted; the lead-in before it stays outside the quotes, as in
    // the second rule.
    return QStringLiteral("อย่าเริ่มด้วยคำถามว่า ") + quoted(QStringLiteral("เราจะใช้ AI ตัวไหนดี?"));
}

QString OnboardingCopy::secondRule()
{
    return QStringLiteral("ให้เริ่มด้วยคำถามว่า ") + quoted(QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?"));
}

QString OnboardingCopy::principle()
{
    return QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ");
}

QString OnboardingCopy::closingLine()
{
    return QStringLiteral(
        "Technology เป็นการตัดสินใจภายหลัง เมื่อเรารู้แล้วว่า Problem, User, Workflow และ Value คืออะไร");
}

} // namespace qm
