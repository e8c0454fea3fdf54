/*
 * Builds the guidance card shown with an answer: a tip chosen by deck, the deck's principle and a
 * button that opens a sheet with more help. The static-like content() creates the whole widget
 * tree first, because the AppCard base needs it as a constructor argument. The constructor body
 * then finds the button and the principle in that tree and connects the button to openSheet().
 */
#include "features/solo/widgets/answer_guidance.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/widget_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/closeout/bridge_line.h"
#include "features/solo/widgets/answer_guidance_sheet.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

// The wording is picked per deck, and a value without a case falls through to the empty string at
// the end. The switch has no default, so compilers that warn about unhandled enumerators can point
// out a deck added later.
QString deckTip(DeckId deck)
{
    switch (deck) {
    case DeckId::see: return QStringLiteral("ตอบจากเหตุการณ์จริง — เกิดบ่อยแค่ไหน? กี่คน? กี่ชั่วโมง?");
    case DeckId::think: return QStringLiteral("ยังไม่ต้องเลือก ChatGPT, Copilot, Agent หรือ Vendor ใด ๆ");
    case DeckId::imagine: return QStringLiteral("ไม่จำเป็นต้องทำ Idea ตามการ์ดจริง 100% การ์ดมีหน้าที่เปิดมุมคิด");
    case DeckId::build: return QStringLiteral("อย่าออกแบบระบบใหญ่ ให้หา Version ที่ทดลองกับ User จริงได้เร็วที่สุด");
    case DeckId::prove: return QStringLiteral("การสรุปว่า KILL ก็เป็นผลลัพธ์ที่ดี หากช่วยหยุดการลงทุนผิดทาง");
    }
    return {};
}

// Runs before the AppCard base and m_deck are constructed, so it gets the deck as a parameter and
// must not touch the object's state.
QWidget* AnswerGuidance::content(DeckId deck)
{
    auto* inner = new QWidget();
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Icon, tip and principle are one node; the button beside them is another.
    auto* content = new QWidget(inner);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* tipRow = new QHBoxLayout();
    tipRow->setSpacing(8);
    tipRow->addWidget(new KitIcon(AppIcons::lightbulbOutlined, 20, ColorRoles::inkMuted(), content), 0, Qt::AlignTop);
    tipRow->addWidget(new KitText(deckTip(deck), TextRoles::bodyMedium(), ColorRoles::inkMuted(), content), 1);
    column->addLayout(tipRow);
    column->addWidget(new PrincipleNote(deckPrinciple(deck), content));
    // The text passed for the combined node is the tip alone. The button has to stay outside this
    // widget to remain a node of its own.
    Accessibility::makeSingleNode(content, QAccessible::Grouping, deckTip(deck));
    row->addWidget(content, 1);
    // The callback is left empty because the object it should call is not constructed yet; the
    // constructor sets it later.
    auto* howTo = textButton(QStringLiteral("วิธีตอบ"), {}, inner);
    howTo->setObjectName(QStringLiteral("answer_guidance_how_to"));
    howTo->setAccessibleName(QStringLiteral("How to answer so it yields an insight"));
    row->addWidget(howTo, 0, Qt::AlignTop);
    return inner;
}

AnswerGuidance::AnswerGuidance(DeckId deck, QWidget* parent)
    : AppCard(content(deck), AppCard::insetsAll(16), false, {}, ColorRoles::surfaceAlt(),
              parent)
    , m_deck(deck)
{
    // The name must match the one set in content(): findChild() returns null when nothing matches,
    // and the next line uses the result directly.
    m_howTo = findChild<KitButton*>(QStringLiteral("answer_guidance_how_to"));
    m_howTo->setOnPressed([this] { openSheet(); });
    m_principle = findChild<PrincipleNote*>();
}

QString AnswerGuidance::tip() const
{
    return deckTip(m_deck);
}

void AnswerGuidance::openSheet()
{
    // The lambda captures nothing on purpose. It is a temporary that is gone once this statement
    // ends, while the coroutine may still be waiting for the sheet; parameters are copied into the
    // coroutine frame and stay valid. The QPointer turns null if the card is destroyed meanwhile.
    [](QPointer<AnswerGuidance> self, DeckId deck) -> QCoro::Task<> {
        try {
            co_await showWidgetSheet<AnswerGuidanceSheet>(self, QStringLiteral("answer_guidance_sheet_panel"), deck);
        } catch (...) {
            // Nobody awaits the returned task, so an exception has to be handled here to be
            // noticed at all; it is logged and the card carries on.
            qDebug().noquote() << "open answer guidance failed:" << qm::errorText(std::current_exception());
        }
    }(QPointer<AnswerGuidance>(this), m_deck);
}

} // namespace qm
