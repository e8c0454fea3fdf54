#include "features/solo/closeout/action_stepper.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/stepper_frame.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/action_review_page.h"
#include "features/solo/closeout/action_text_page.h"
#include "features/solo/closeout/basis_page.h"
#include "features/solo/closeout/confidence_page.h"
#include "features/solo/closeout/due_date_page.h"
#include "features/solo/closeout/killed_by_page.h"
#include "features/solo/controller/close_out_flow.h"

#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

QString titleFor(std::optional<Decision> decision)
{
    if (isBuildOrTest(decision))
        return QStringLiteral("Next action");
    if (decision == Decision::park)
        return QStringLiteral("พักไว้ (PARK)");
    return QStringLiteral("ปิดไอเดียนี้ (KILL)");
}

QString introFor(std::optional<Decision> decision)
{
    if (isBuildOrTest(decision))
        return valueName(*decision).toUpper()
               + QStringLiteral(" ต้องครบทุกข้อ — ข้อที่คุณตอบไว้แล้วระหว่างเล่นเติมให้แล้ว ถามเฉพาะที่ยังขาด "
                                "ออกกลางทางได้ ความคืบหน้าถูกเก็บไว้");
    if (decision == Decision::park)
        return QStringLiteral("พักไว้ได้ — บอกเหตุผลหนึ่งบรรทัด เหตุผลที่แรงที่สุดว่าไม่ควรกลับมา และวันที่จะกลับมาดู "
                              "วันนั้นแอปจะถามว่ายังจริงไหม");
    return QStringLiteral("ปิดไอเดียเป็นผลลัพธ์ที่ดี — แค่บอกเหตุผลหนึ่งบรรทัด");
}

} // namespace

ActionStepper::ActionStepper(CloseOutFlow& flow, QWidget* parent) : QWidget(parent), m_flow(flow)
{
    setObjectName(QStringLiteral("action_stepper"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new StepColumn();
    outer->addWidget(column);

    m_title = new KitText(QString(), TextRoles::headlineSmall());
    m_intro = new KitText(QString(), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    CloseOutFlow* owner = &flow;
    StepperFrame::Spec frame;
    frame.keys = {QStringLiteral("action_progress_bar"), QStringLiteral("action_progress"),
                  QStringLiteral("action_error"), QStringLiteral("action_next"), QStringLiteral("action_back")};
    frame.onNext = [owner] { owner->next(); };
    frame.onBack = [owner] { owner->previous(); };
    frame.title = m_title;
    frame.intro = m_intro;
    frame.gaps = {.progressToPage = 16, .introToPage = 24, .pageToError = 8, .errorToButtons = 16, .betweenButtons = 8};
    m_frame = new StepperFrame(std::move(frame));
    column->addWidget(m_frame);
    column->addStretch(1);

    connect(&flow, &CloseOutFlow::changed, this, [this] { sync(); });
    sync();
}

QList<ActionField> ActionStepper::pages() const
{
    const std::optional<Decision> decision = m_flow.decision();
    return isBuildOrTest(decision) ? m_flow.buildPages() : m_flow.fields(decision);
}

bool ActionStepper::onReview() const
{
    return isBuildOrTest(m_flow.decision()) && !m_flow.editing() && m_flow.page() >= m_flow.buildPages().size();
}

std::optional<ActionField> ActionStepper::shownField() const
{
    if (m_flow.editing())
        return m_flow.editing();
    if (onReview())
        return std::nullopt;
    const QList<ActionField> list = pages();
    if (list.isEmpty())
        return std::nullopt;
    return list[std::clamp<int>(m_flow.page(), 0, int(list.size()) - 1)];
}

StepperPage* ActionStepper::buildPage(std::optional<ActionField> field, std::optional<Decision> decision)
{
    if (!field)
        return new ActionReviewPage(m_flow, decision,
                                    m_flow.opportunity() ? m_flow.promptSeeds(*m_flow.opportunity())
                                                           : QList<PromptInputSeed>());
    switch (*field) {
    case ActionField::dueDate: return new DueDatePage(m_flow, decision == Decision::park);
    case ActionField::confidence: return new ConfidencePage(m_flow);
    case ActionField::basis: return new BasisPage(m_flow);
    case ActionField::killedBy: return new KilledByPage(m_flow, m_flow.assumptions());
    default: break;
    }
    if (const std::optional<ActionTextCopy> copy = actionTextCopy(*field, decision))
        return new ActionTextPage(m_flow, *field, *copy);
    return new StepperPage();
}

void ActionStepper::sync()
{
    const std::optional<Decision> decision = m_flow.decision();
    const bool buildOrTest = isBuildOrTest(decision);
    const int n = int(pages().size());
    const int total = buildOrTest ? n + 1 : std::max(n, 1);
    const int index = std::clamp(m_flow.page(), 0, buildOrTest ? n : std::max(n - 1, 0));
    const bool editing = m_flow.editing().has_value();
    const bool review = onReview();
    const std::optional<ActionField> field = shownField();
    const bool last = buildOrTest ? review : index >= n - 1;

    m_title->setText(titleFor(decision));
    if (editing)
        m_frame->showOffCount(QStringLiteral("แก้ไข"));
    else
        m_frame->showStep(index + 1, total);
    m_intro->setText(introFor(decision));

    QStringList key{decision ? valueName(*decision) : QStringLiteral("-"),
                    field ? valueName(*field) : QStringLiteral("review"), editing ? QStringLiteral("editing") : QString()};
    if (field && m_flow.isRevealed(*field))
        key << QStringLiteral("revealed");
    if (review && m_flow.opportunity()) {
        for (const PromptInputSeed& seed : m_flow.promptSeeds(*m_flow.opportunity()))
            key << valueName(seed.input) + u'=' + seed.value;
    }
    const QString pageKey = key.join(u'|');
    if (pageKey != m_pageKey) {
        m_pageKey = pageKey;
        auto* shown = new QWidget();
        auto* column = columnOf(shown, 12);
        m_page = buildPage(field, decision);
        column->addWidget(m_page);
        if (field && *field != ActionField::confidence)
            column->addWidget(new PrincipleNote(principleFor(*field)));
        m_frame->setPage(shown);
    } else {
        m_page->sync();
    }

    m_frame->setError(m_flow.actionError());
    m_frame->setNextLabel(editing ? QStringLiteral("เสร็จ กลับไปหน้าทบทวน")
                                  : last ? QStringLiteral("บันทึก แล้วไปต่อ") : QStringLiteral("ถัดไป"));
    m_frame->setBackLabel(editing ? QStringLiteral("กลับไปหน้าทบทวน")
                                  : index == 0 ? QStringLiteral("Back to the decision") : QStringLiteral("ย้อนกลับ"));
}

} // namespace qm
