#include "features/solo/closeout/action_stepper.h"

#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/action_review_page.h"
#include "features/solo/closeout/action_text_page.h"
#include "features/solo/closeout/basis_page.h"
#include "features/solo/closeout/confidence_page.h"
#include "features/solo/closeout/due_date_page.h"
#include "features/solo/closeout/killed_by_page.h"
#include "features/solo/controller/close_out_flow.h"

#include <QHBoxLayout>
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

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    m_title = new KitText(QString(), TextRoles::headlineSmall());
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_progress = new KitText(QString(), TextRoles::labelLarge(), ColorRoles::inkMuted());
    m_progress->setObjectName(QStringLiteral("action_progress"));
    m_progress->setSingleLine(true);
    header->addWidget(m_progress, 0, Qt::AlignVCenter);
    column->column()->addLayout(header);
    column->addSpacing(12);
    m_bar = new LinearProgressBar(0, 4);
    m_bar->setObjectName(QStringLiteral("action_progress_bar"));
    column->addWidget(m_bar);
    column->addSpacing(16);
    m_intro = new KitText(QString(), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    column->addWidget(m_intro);
    column->addSpacing(24);
    m_pageArea = new QWidget();
    m_pageHolder = new QVBoxLayout(m_pageArea);
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    m_pageHolder->setSpacing(12);
    column->addWidget(m_pageArea);
    column->addSpacing(8);
    m_error = new ValidationLine();
    m_error->setObjectName(QStringLiteral("action_error"));
    column->addWidget(m_error);
    column->addSpacing(16);
    CloseOutFlow* owner = &flow;
    m_next = filledButton(QStringLiteral("ถัดไป"), [owner] { owner->next(); });
    m_next->setObjectName(QStringLiteral("action_next"));
    column->addWidget(m_next);
    column->addSpacing(8);
    m_back = textButton(QStringLiteral("ย้อนกลับ"), [owner] { owner->previous(); });
    m_back->setObjectName(QStringLiteral("action_back"));
    column->addWidget(m_back, 0, Qt::AlignHCenter);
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
    m_progress->setText(editing ? QStringLiteral("แก้ไข") : QStringLiteral("%1/%2").arg(index + 1).arg(total));
    m_bar->setValue(editing ? 1.0 : qreal(index + 1) / total);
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
        while (QLayoutItem* item = m_pageHolder->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        m_page = buildPage(field, decision);
        m_page->setParent(m_pageArea);
        m_pageHolder->addWidget(m_page);
        if (field && *field != ActionField::confidence)
            m_pageHolder->addWidget(new PrincipleNote(principleFor(*field), m_pageArea));
        KeyboardSupport::placeAfter(m_page, {m_next, m_back});
    } else {
        m_page->sync();
    }

    m_error->setMessage(m_flow.actionError());
    m_next->setLabel(editing ? QStringLiteral("เสร็จ กลับไปหน้าทบทวน")
                             : last ? QStringLiteral("บันทึก แล้วไปต่อ") : QStringLiteral("ถัดไป"));
    m_back->setLabel(editing ? QStringLiteral("กลับไปหน้าทบทวน")
                             : index == 0 ? QStringLiteral("Back to the decision") : QStringLiteral("ย้อนกลับ"));
}

} // namespace qm
