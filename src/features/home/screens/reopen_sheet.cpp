/*
 * Shows a parked idea as one or two question pages and hands the user's answer to a callback. The
 * only changing state is the verdict and the step; a change to either is followed by rebuild(),
 * which makes a whole new page and swaps out the old one. With a counter-argument, a verdict must
 * be chosen before the step can move to 1; without one, the reopen-condition page is the only
 * page. Its two closing buttons both end in pop() and differ only in the snooze flag.
 */
#include "features/home/screens/reopen_sheet.h"

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

QString verdictLabel(AssumptionVerdict verdict)
{
    switch (verdict) {
    case AssumptionVerdict::held: return QStringLiteral("จริง");
    case AssumptionVerdict::failed: return QStringLiteral("ไม่จริง");
    case AssumptionVerdict::unsure: return QStringLiteral("ยังไม่รู้");
    }
    // Reached only by a value outside the three cases, which then gets an empty label.
    return {};
}

} // namespace

ReopenSheet::ReopenSheet(DueReopen reopen, std::function<void(ReopenAnswer)> onPop, QWidget* parent)
    : QWidget(parent), m_reopen(std::move(reopen)), m_onPop(std::move(onPop))
{
    setObjectName(QStringLiteral("reopen_sheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    // Needs the layout set above, since rebuild() ends by adding the page to layout().
    rebuild();
}

// A counter of nothing but spaces counts as none. The sheet then has one page, onCounter() is
// false, and isReady() holds without a verdict.
bool ReopenSheet::hasCounter() const
{
    return !m_reopen.parkCounter.trimmed().isEmpty();
}

void ReopenSheet::rebuild()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (hasCounter()) {
        // The counter page is 1 of 2 and the condition page 2 of 2, so the bar below stands at 0.5
        // and then at 1. The casts to qreal matter there: as integers, 1 / 2 would give 0.
        const int k = onCounter() ? 1 : 2;
        auto* header = new QHBoxLayout;
        header->addWidget(new KitText(QStringLiteral("เปิดไอเดียที่พักไว้"), TextRoles::sectionLabel(),
                                      ColorRoles::inkMuted()),
                          1);
        auto* progress = new KitText(QString::number(k) + QStringLiteral("/") + QString::number(total()),
                                     TextRoles::labelMedium(), ColorRoles::inkMuted());
        progress->setObjectName(QStringLiteral("reopen_progress"));
        progress->setSingleLine(true);
        header->addWidget(progress);
        column->addLayout(header);
        column->addSpacing(4);
        column->addWidget(new LinearProgressBar(qreal(k) / qreal(total())));
        column->addSpacing(16);
    }

    auto* answer = new KitText(QStringLiteral("\"") + m_reopen.answer + QStringLiteral("\""), TextRoles::bodyLarge());
    answer->setObjectName(QStringLiteral("reopen_answer"));
    column->addWidget(answer);
    column->addSpacing(16);

    if (onCounter()) {
        auto* question = new KitText(QStringLiteral("ตอนพักไว้ คุณคิดว่า \"") + m_reopen.parkCounter.trimmed() +
                                         QStringLiteral("\" ยังจริงไหม?"),
                                     TextRoles::bodyMedium());
        question->setObjectName(QStringLiteral("reopen_counter"));
        question->setStyleAdjust([](TextStyle style) {
            style.italic = true;
            return style;
        });
        column->addWidget(question);
        column->addSpacing(12);
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto& entry : EnumNames<AssumptionVerdict>::entries) {
            // A copy for each turn of the loop, so that each chip's handler keeps its own verdict.
            const AssumptionVerdict verdict = entry.value;
            // A chosen verdict can be changed but not cleared.
            flow->addWidget(ChoiceChip::forValue(QStringLiteral("reopen_counter_"), verdict, verdictLabel(verdict),
                                                 m_verdict == verdict, [this, verdict](bool) {
                                                     m_verdict = verdict;
                                                     // The new page shows the chosen chip as selected and
                                                     // gives the next button its action. This runs inside
                                                     // a handler of the page being replaced.
                                                     rebuild();
                                                 }));
        }
        column->addWidget(chips);
        column->addSpacing(12);
        column->addWidget(new PrincipleNote(
            QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)")));
        column->addSpacing(24);
        // The callback stays empty until a verdict exists. Picking a chip rebuilds the page, and
        // isReady() is tested again here.
        auto* next = filledButton(QStringLiteral("ถัดไป"), isReady() ? std::function<void()>([this] {
            m_step = 1;
            rebuild();
        })
                                                                    : std::function<void()>());
        next->setObjectName(QStringLiteral("reopen_next"));
        column->addWidget(next);
    } else {
        // Also the first and only page when there is no counter; m_step then stays at 0.
        auto* reason = new KitText(QStringLiteral("คุณบอกว่าจะเปิดใหม่เมื่อ: ") + m_reopen.reopenReason,
                                   TextRoles::bodyMedium(), ColorRoles::inkMuted());
        reason->setObjectName(QStringLiteral("reopen_reason"));
        column->addWidget(reason);
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("เงื่อนไขนั้นเกิดขึ้นหรือยัง?"), TextRoles::titleMedium()));
        column->addSpacing(12);
        column->addWidget(new PrincipleNote(
            QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)")));
        column->addSpacing(24);
        // Holds on both ways to this page: without a counter isReady() is true at once, and with
        // one the step reaches 1 only through the next button, which needs a verdict.
        const bool ready = isReady();
        auto* close = filledButton(QStringLiteral("เปิดดูแล้ว — ไม่ต้องเตือนอีก"),
                                   ready ? std::function<void()>([this] { pop(false); }) : std::function<void()>());
        close->setObjectName(QStringLiteral("reopen_close"));
        column->addWidget(close);
        column->addSpacing(8);
        auto* snooze = textButton(QStringLiteral("ยังไม่ถึงเวลา — พักต่อ 30 วัน"),
                                  ready ? std::function<void()>([this] { pop(true); }) : std::function<void()>());
        snooze->setObjectName(QStringLiteral("reopen_snooze"));
        column->addWidget(snooze, 0, Qt::AlignHCenter);
        if (hasCounter()) {
            auto* back = textButton(QStringLiteral("ย้อนกลับ"), [this] {
                // The verdict is kept, so the first page comes back with its chip still chosen and
                // its next button active.
                m_step = 0;
                rebuild();
            });
            back->setObjectName(QStringLiteral("reopen_back"));
            column->addWidget(back, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch(1);

    // Null on the first call. Later calls often come from a button on the old page, so deleting it
    // at once would destroy a widget whose click is still being handled. Hiding it takes it out of
    // the layout's space until the event loop deletes it.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    // The page was made without a parent; adding it to the layout makes this sheet its owner.
    layout()->addWidget(m_page);
}

void ReopenSheet::pop(bool snooze)
{
    // Without a counter the verdict is left empty, which tells "not asked" apart from "unsure".
    const ReopenAnswer answer{hasCounter() ? m_verdict : std::nullopt, snooze};
    if (m_onPop) {
        // The callback may destroy the sheet, and m_onPop with it. The local copy keeps the
        // function alive while it runs, and no member is used after the call.
        const auto onPop = m_onPop;
        onPop(answer);
    }
}

} // namespace qm
