/*
 * Shows the closing page of the daily: a success picture, a line for the decision, the return date
 * if there is one, and a button home. Everything is read from the screen once, in the constructor,
 * so later state changes do not show. The two static methods choose the texts and need no widget.
 */
#include "features/solo/screens/daily_done_view.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/widgets/buttons.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "features/solo/screens/daily_screen.h"
#include "features/solo/screens/stamped_card.h"

#include "qm/date_utils.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kSpacingPrinciple =
    QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)");

} // namespace

QString DailyDoneView::decisionLine(DailyDecision decision)
{
    switch (decision) {
    case DailyDecision::keep: return QStringLiteral("เก็บไว้ — ถึงวันที่ตั้งไว้ จะถามกลับว่าได้ผลไหม");
    case DailyDecision::park: return QStringLiteral("พักไว้ — \"ยังไม่ใช่ตอนนี้\" ก็เป็นคำตอบที่ดี");
    case DailyDecision::kill: return QStringLiteral("ทิ้งพร้อมเหตุผล — นั่นคือการตัดสินใจ ไม่ใช่การยอมแพ้");
    }
    return {};
}

// Each decision looks only at its own date: keep needs a due date and park a reopen date. Keep
// with just a reopen date gives nothing, and so does kill, whatever the closure holds. For keep,
// the trimmed metric is quoted after the formatted due date.
std::optional<QString> DailyDoneView::recurrence(DailyDecision decision, const DailyClosure& closure,
                                                 const qm::Instant& now)
{
    if (decision == DailyDecision::keep && closure.dueDate())
        return formatDate(*closure.dueDate(), now) + QStringLiteral(" จะถามกลับว่า \"") + closure.metric().trimmed() +
               QStringLiteral("\" เกิดขึ้นไหม");
    if (decision == DailyDecision::park && closure.reopenDate())
        return QStringLiteral("จดวันเปิดใหม่ไว้: ") + formatDate(*closure.reopenDate(), now);
    return std::nullopt;
}

DailyDoneView::DailyDoneView(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daily_done"));
    // A state without a decision is shown as keep, so the page still has a line to display.
    const DailyDecision decision = screen.state().decision.value_or(DailyDecision::keep);
    auto* outer = columnOf(this);
    auto* list = new StepColumn();
    outer->addWidget(list);
    // Together with the stretch at the end, this centres the content vertically when there is room
    // to spare.
    list->addStretch(1);
    // Returns the same label, so it can be aligned inside the expression that creates it.
    auto centred = [](KitText* text) {
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return text;
    };
    auto* hero = new HeroIllustration(HeroIllustration::kSuccess, new StampedCard(card.deck()), 160);
    hero->setObjectName(QStringLiteral("daily_hero"));
    // The delays rise by 60 ms from 0 to 180, so picture, title, line and principle appear one
    // after another.
    list->addWidget(new RevealIn(hero, std::chrono::milliseconds(0)), 0, Qt::AlignHCenter);
    list->addSpacing(16);
    list->addWidget(new RevealIn(centred(new KitText(QStringLiteral("Nice thinking."), TextRoles::headlineSmall())),
                                 std::chrono::milliseconds(60)));
    list->addSpacing(8);
    auto* line = centred(new KitText(decisionLine(decision), TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    line->setObjectName(QStringLiteral("daily_done_line"));
    list->addWidget(new RevealIn(line, std::chrono::milliseconds(120)));
    // Without a return date both the line and its spacing are left out, so no gap remains.
    if (const std::optional<QString> again = recurrence(decision, screen.state().closure(), screen.flow().clock().now())) {
        list->addSpacing(8);
        auto* recurrenceLine = centred(new KitText(*again, TextRoles::bodyMedium(), ColorRoles::ink()));
        recurrenceLine->setObjectName(QStringLiteral("daily_recurrence"));
        list->addWidget(recurrenceLine);
    }
    list->addSpacing(16);
    list->addWidget(new RevealIn(new PrincipleNote(kSpacingPrinciple), std::chrono::milliseconds(180)));
    list->addSpacing(24);
    // The button holds the screen weakly, so a press after the screen is gone does nothing.
    QPointer<DailyCardScreen> target(&screen);
    auto* done = filledButton(QStringLiteral("DONE"), [target] {
        if (target)
            AppNavigation::goHome(target);
    });
    done->setObjectName(QStringLiteral("daily_done_button"));
    list->addWidget(done);
    list->addStretch(1);
}

} // namespace qm
