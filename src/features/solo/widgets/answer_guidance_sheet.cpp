/*
 * Builds a scrolling help sheet that is as tall as its content until it reaches a share of the
 * window's height. The constructor stacks the heading, one block that depends on the deck and the
 * general rules into a single body widget, which the scroll area then shows. Layouts ask for a
 * size afterwards: the hint goes through the height-for-width calculation, which measures the body
 * and caps the result. The body therefore has to exist before the first size query.
 */
#include "features/solo/widgets/answer_guidance_sheet.h"

#include "core/theme/app_page.h"
#include "core/theme/deck_style.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// The deck's icon, label and focus on a tint of its colour.
class DeckBlock : public RoundedBox {
public:
    // The fill is the deck's colour at 10 % opacity. The base class needs it before the body runs,
    // so the style is looked up here and again below.
    DeckBlock(DeckId deck, QWidget* parent)
        : RoundedBox(ColorRoles::withOpacity(ColorRoles::fixed(DeckStyle::of(deck).color), 0.10), {}, 16, 0, parent)
    {
        setObjectName(QStringLiteral("guidance_deck_block"));
        const DeckStyle& style = DeckStyle::of(deck);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new KitIcon(style.icon, 24, ColorRoles::fixed(style.color), this), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        column->addWidget(new KitText(style.label, TextRoles::labelSmall(), ColorRoles::ink(), this));
        column->addWidget(new KitText(deckFocus(deck), TextRoles::bodySmall(), ColorRoles::ink(), this));
        // The stretch of 1 gives the label and focus all the width that the icon leaves.
        row->addLayout(column, 1);
    }
};

} // namespace

// The array is built on the first call and shared by later ones, so the returned reference stays
// valid while the program runs. The sheet shows the rules in array order.
const std::array<GuideRule, 6>& guideRules()
{
    static const std::array<GuideRule, 6> rules{{
        {QStringLiteral("ตอบจากเหตุการณ์จริง"),
         QStringLiteral("แทน \"ลูกค้ารอนาน\" ให้ตอบ \"ลูกค้าอนุมัติเอกสารเฉลี่ย 2 วัน เพราะต้องส่งให้ 3 คนตรวจ\"")},
        {QStringLiteral("ขอ Evidence"),
         QStringLiteral("ถามว่าเกิดบ่อยแค่ไหน? กี่คน? ใช้เวลากี่ชั่วโมง? มีตัวอย่างล่าสุดหรือไม่?")},
        {QStringLiteral("แยก Fact / Assumption"),
         QStringLiteral("สิ่งที่รู้จริงให้เขียนเป็น Fact สิ่งที่คิดว่าน่าจะจริงให้ติดป้าย Assumption")},
        {QStringLiteral("หนึ่งการ์ด หนึ่ง Insight"),
         QStringLiteral("ไม่ต้องตอบทุกมุม เลือก Insight ที่มีผลต่อโจทย์มากที่สุด")},
        {QStringLiteral("ไม่ Debate เพื่อชนะ"),
         QStringLiteral("หากเห็นต่าง ให้บันทึกทั้งสองสมมติฐานแล้วออกแบบ Test แทน")},
        {QStringLiteral("ไม่รีบพูดชื่อ Tool"),
         QStringLiteral("ถ้าพูดว่า \"ใช้ ChatGPT\" ให้ถามต่อว่า \"มันต้องทำอะไรให้ User?\"")},
    }};
    return rules;
}

// The switch has no default, which lets a compiler warn when a new deck has no line here.
QString deckFocus(DeckId deck)
{
    switch (deck) {
    case DeckId::see: return QStringLiteral("ใช้เปิดปัญหา ไม่ใช่เปิด Solution");
    case DeckId::think: return QStringLiteral("เปลี่ยนจาก Tool Thinking เป็น Capability Thinking");
    case DeckId::imagine: return QStringLiteral("ใช้ Constraint เพื่อบังคับให้คิดออกจากวิธีเดิม");
    case DeckId::build: return QStringLiteral("ทำให้ Idea มี User, Input, Output, Human Role, Workflow และ MVP");
    case DeckId::prove: return QStringLiteral("ทดสอบ Value, Adoption, Risk และเหตุผลที่ไม่ควรสร้าง");
    }
    // Reached only by a value outside the listed decks; the focus text is then empty.
    return {};
}

AnswerGuidanceSheet::AnswerGuidanceSheet(DeckId deck, QWidget* parent) : QScrollArea(parent), m_deck(deck)
{
    setObjectName(QStringLiteral("answer_guidance_sheet"));
    setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so with the horizontal bar off its texts have to fit
    // that width and the sheet grows only downwards.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts without a parent and is handed to the scroll area only once its column is filled.
    m_body = new QWidget();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 0, 24, 24);
    // The layout adds no gaps of its own; each distance comes from an explicit addSpacing.
    column->setSpacing(0);
    column->addWidget(new KitText(QStringLiteral("วิธีตอบการ์ดให้ได้ Insight"), TextRoles::titleMedium(), ColorRoles::ink(),
                                  m_body));
    column->addSpacing(4);
    column->addWidget(
        new KitText(QStringLiteral("ไม่ใช่แค่คำตอบสวย"), TextRoles::bodySmall(), ColorRoles::inkMuted(), m_body));
    column->addSpacing(16);
    m_deckBlock = new DeckBlock(deck, m_body);
    column->addWidget(m_deckBlock);
    for (const GuideRule& rule : guideRules()) {
        // 16 px set a rule apart from what stands above it, while the 4 px below keep its title
        // close to its body.
        column->addSpacing(16);
        column->addWidget(new KitText(rule.title, TextRoles::titleSmall(), ColorRoles::ink(), m_body));
        column->addSpacing(4);
        column->addWidget(new KitText(rule.body, TextRoles::bodySmall(), ColorRoles::inkMuted(), m_body));
    }
    setScrollContent(this, m_body);
    // Drawn on the sheet's surface, whatever the style sheet says.
    viewport()->setAutoFillBackground(false);
    // QScrollArea turns this fill on when it is given a widget, so it has to be turned off after
    // the content is set, not before.
    m_body->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Says in the size policy what hasHeightForWidth() also reports: the height depends on the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes the share from the enclosing window's height. A sheet that is itself the window would be
// measuring its own height, so it uses the screen's, or 800 when there is no screen. A window 900
// high gives 720; the 800 fallback gives 640. Fractions are cut off.
int AnswerGuidanceSheet::maxHeight() const
{
    const QWidget* top = window();
    const int screen = top && top != this ? top->height() : (this->screen() ? this->screen()->size().height() : 800);
    return int(screen * kMaxShare);
}

// A body that needs 500 px in a window 900 high gets 500; one that needs 1000 gets 720, and the
// rest is reached by scrolling.
int AnswerGuidanceSheet::heightForWidth(int width) const
{
    return std::min(m_body->heightForWidth(width), maxHeight());
}

QSize AnswerGuidanceSheet::sizeHint() const
{
    // Until the sheet has a width, 400 stands in, since wrapped text can't be measured at 0.
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize AnswerGuidanceSheet::minimumSizeHint() const
{
    // Lets a layout make the sheet smaller than its content; the scroll area covers the
    // difference.
    return QSize(0, 0);
}

} // namespace qm
