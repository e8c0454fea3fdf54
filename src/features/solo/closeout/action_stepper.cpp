/*
 * Shows the next action one page at a time inside a StepperFrame, with the wording and page order
 * depending on the decision. The buttons only call the CloseOutFlow; the view changes when render
 * is given a CloseOutState. From that state render works out the position and the field to show,
 * then either builds a new page or syncs the current one. The choice rests on m_pageKey, which
 * describes the page held in m_page, so the two must change together.
 */
#include "features/solo/closeout/action_stepper.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/stepper_frame.h"
#include "core/widgets/user_action.h"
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
    // Reached for KILL and also when no decision is set.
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

ActionStepper::ActionStepper(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent)
    : CloseOutStepView(parent), m_flow(flow)
{
    setObjectName(QStringLiteral("action_stepper"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new StepColumn();
    outer->addWidget(column);

    m_title = new KitText(QString(), TextRoles::headlineSmall());
    m_intro = new KitText(QString(), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    // The button handlers capture this pointer, so the flow must outlive the stepper.
    CloseOutFlow* owner = &flow;
    StepperFrame::Spec frame;
    frame.keys = {QStringLiteral("action_progress_bar"), QStringLiteral("action_progress"),
                  QStringLiteral("action_error"), QStringLiteral("action_next"), QStringLiteral("action_back")};
    frame.onNext = [this, owner] {
        startUserAction(this, QStringLiteral("next"), [owner] { return owner->next(); }, snackBarReport(this));
    };
    frame.onBack = [owner] { owner->previous(); };
    frame.title = m_title;
    frame.intro = m_intro;
    frame.gaps = {.progressToPage = 16, .introToPage = 24, .pageToError = 8, .errorToButtons = 16, .betweenButtons = 8};
    m_frame = new StepperFrame(std::move(frame));
    column->addWidget(m_frame);
    column->addStretch(1);

    // Comes last because render writes to the title, the intro and the frame created above.
    render(state);
}

bool ActionStepper::onReview(const CloseOutState& state)
{
    // With five build pages, pages 0 to 4 are fields and page 5 is the review. A field opened from
    // the review sets editing, which hides the review until the edit ends.
    return isBuildOrTest(state.decision()) && !state.editing && state.page >= state.buildPages.size();
}

std::optional<ActionField> ActionStepper::shownField(const CloseOutState& state)
{
    // An edited field wins over the page number, which need not point at that field.
    if (state.editing)
        return state.editing;
    // Must come before the clamp below, which would turn a page number past the end into the last
    // field and so never show the review.
    if (onReview(state))
        return std::nullopt;
    const QList<ActionField> list = state.pages();
    // Also keeps the clamp valid, since an empty list would give it an upper bound of -1.
    if (list.isEmpty())
        return std::nullopt;
    return list[std::clamp<int>(state.page, 0, int(list.size()) - 1)];
}

StepperPage* ActionStepper::buildPage(const CloseOutState& state, std::optional<ActionField> field)
{
    const std::optional<Decision> decision = state.decision();
    // No field stands for the review page. Prompt inputs are derived from the opportunity; without
    // one the list is empty and the page leaves that section out.
    if (!field)
        return new ActionReviewPage(m_flow, state,
                                    state.opportunity() ? state.promptSeeds(*state.opportunity())
                                                        : QList<PromptInputSeed>());
    switch (*field) {
    case ActionField::dueDate: return new DueDatePage(m_flow, state, decision == Decision::park);
    case ActionField::confidence: return new ConfidencePage(m_flow, state);
    case ActionField::basis: return new BasisPage(m_flow, state);
    case ActionField::killedBy: return new KilledByPage(m_flow, state, state.assumptions());
    default: break;
    }
    if (const std::optional<ActionTextCopy> copy = actionTextCopy(*field, decision))
        return new ActionTextPage(m_flow, state, *field, *copy);
    // A field with neither a page of its own nor text copy gets an empty page, so render always
    // has a widget to add and sync.
    return new StepperPage();
}

void ActionStepper::render(const CloseOutState& state)
{
    const std::optional<Decision> decision = state.decision();
    const bool buildOrTest = isBuildOrTest(decision);
    const int n = int(state.pages().size());
    // BUILD and TEST count the review as an extra step: with five pages, total is 6 and index runs
    // from 0 to 5, so the review shows as step 6 of 6. KILL with one page gives total 1 and index
    // 0, which is already the last step. The max calls keep the total at 1 and the clamp bounds
    // valid when there are no pages.
    const int total = buildOrTest ? n + 1 : std::max(n, 1);
    const int index = std::clamp(state.page, 0, buildOrTest ? n : std::max(n - 1, 0));
    const bool editing = state.editing.has_value();
    const bool review = onReview(state);
    const std::optional<ActionField> field = shownField(state);
    const bool last = buildOrTest ? review : index >= n - 1;

    m_title->setText(titleFor(decision));
    if (editing)
        m_frame->showOffCount(QStringLiteral("แก้ไข"));
    else
        m_frame->showStep(index + 1, total);
    m_intro->setText(introFor(decision));

    // The key names everything that calls for a different page widget: the decision, the field or
    // the review, and whether it is being edited. Typed text and the error message are left out,
    // so a change in those does not replace the page.
    QStringList key{decision ? valueName(*decision) : QStringLiteral("-"),
                    field ? valueName(*field) : QStringLiteral("review"), editing ? QStringLiteral("editing") : QString()};
    if (field && state.isRevealed(*field))
        key << QStringLiteral("revealed");
    // The review page draws its prompt inputs once, in its constructor, so their values belong in
    // the key; a changed value then forces a rebuild.
    if (review && state.opportunity()) {
        for (const PromptInputSeed& seed : state.promptSeeds(*state.opportunity()))
            key << valueName(seed.input) + u'=' + seed.value;
    }
    const QString pageKey = key.join(u'|');
    // The joined key always contains separators and is never empty, so a first render against an
    // empty m_pageKey builds a page before sync can be called on m_page.
    if (pageKey != m_pageKey) {
        m_pageKey = pageKey;
        auto* shown = new QWidget();
        auto* column = columnOf(shown, 12);
        m_page = buildPage(state, field);
        column->addWidget(m_page);
        // The review has no field and so no principle, and the confidence page gets no note from
        // here.
        if (field && *field != ActionField::confidence)
            column->addWidget(new PrincipleNote(principleFor(*field)));
        m_frame->setPage(shown);
    } else {
        // The same page stays in place and takes the new state, so its widgets, and with them
        // focus and cursor position, are not recreated.
        m_page->sync(state);
    }

    // Set on every render, outside the key check, so an error can appear or clear without the page
    // being rebuilt.
    m_frame->setError(state.actionError);
    m_frame->setNextLabel(editing ? QStringLiteral("เสร็จ กลับไปหน้าทบทวน")
                                  : last ? QStringLiteral("บันทึก แล้วไปต่อ") : QStringLiteral("ถัดไป"));
    // Editing is tested first because index still follows the page number during an edit; at index
    // 0 the button would otherwise offer the way back to the decision instead of the review.
    m_frame->setBackLabel(editing ? QStringLiteral("กลับไปหน้าทบทวน")
                                  : index == 0 ? QStringLiteral("Back to the decision") : QStringLiteral("ย้อนกลับ"));
}

} // namespace qm
