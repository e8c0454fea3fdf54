/*
 * Lets the user pick a decision for today's answer, then work through its questions a page at a
 * time. The values live in the screen: chips, fields and slider write into its flow, and its
 * changed signal brings the state back through refresh. refresh updates the lasting widgets in
 * place and compares a PageKey to tell whether the page inside the stepper frame must be rebuilt.
 * Typed text and confidence stay out of that key, so editing them does not replace the widget in
 * use. The screen is held by reference and must outlive any refresh.
 */
#include "features/solo/screens/daily_decision_pages.h"

#include "core/motion/motion.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/review_row.h"
#include "core/widgets/section_views.h"
#include "core/widgets/stepper_frame.h"
#include "features/solo/screens/daily_exit_dialog.h"
#include "features/solo/screens/daily_screen.h"
#include "features/solo/screens/daily_later_button.h"

#include "qm/date_utils.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace qm {

namespace {

using namespace std::chrono_literals;

// The index ties these to m_chips: chip i is built from kDecisions[i] and selected by the same i.
// A new decision also needs a larger m_chips and longer loops.
constexpr DailyDecision kDecisions[] = {DailyDecision::keep, DailyDecision::park, DailyDecision::kill};
// Days, in the same order as the labels on the reopenDate page: 30 belongs to the one-month chip,
// whose object name becomes daily_reopen_30.
constexpr int kReopenDays[] = {7, 30, 90};

KitText* smallMuted(const QString& text)
{
    return new KitText(text, TextRoles::bodySmall(), ColorRoles::inkMuted());
}

struct ReviewEntry {
    DailyField field;
    QString label;
    QString tag;
};

// The order here is the order on screen. Confidence has no row because buildReview puts its slider
// above the list.
const ReviewEntry kReviewRows[] = {
    {DailyField::counter, QStringLiteral("ถ้าผิด จะผิดเพราะ"), QStringLiteral("เติมจากคำตอบของคุณ")},
    {DailyField::nextStep, QStringLiteral("ขั้นต่อไป · ใครทำ: คุณ"), QStringLiteral("เติมจากคำตอบของคุณ")},
    {DailyField::aiRole, QStringLiteral("AI ทำอะไร"), QStringLiteral("เติมจากคำตอบของคุณ")},
    {DailyField::dueDate, QStringLiteral("เช็กผลวันที่"), QStringLiteral("ค่าเริ่มต้น · +7 วัน")},
    {DailyField::metric, QStringLiteral("รู้ได้ยังไงว่าได้ผล"), QStringLiteral("เติมจากคำตอบของคุณ")},
};

} // namespace

// Also gives the confidence slider its accessible name, so heading and spoken name stay the same.
// The empty string after the switch covers values outside the enum.
QString DailyDecisionStep::question(DailyField field)
{
    switch (field) {
    case DailyField::counter: return QStringLiteral("ถ้าความคิดนี้ผิด จะผิดเพราะอะไร?");
    case DailyField::nextStep: return QStringLiteral("ขั้นต่อไปคืออะไร?");
    case DailyField::aiRole: return QStringLiteral("ถ้าให้ AI ช่วยขั้นนี้ มันต้องทำอะไรบ้าง?");
    case DailyField::dueDate: return QStringLiteral("จะเช็กผลวันไหน?");
    case DailyField::metric: return QStringLiteral("จะรู้ได้ยังไงว่าได้ผล?");
    case DailyField::confidence: return QStringLiteral("มั่นใจแค่ไหนว่าจะได้ผล?");
    case DailyField::reopenReason: return QStringLiteral("อะไรจะทำให้กลับมาเปิดใหม่?");
    case DailyField::parkCounter: return QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก?");
    case DailyField::reopenDate: return QStringLiteral("กลับมาดูอีกทีเมื่อไหร่?");
    case DailyField::killWhy: return QStringLiteral("ทิ้งเพราะอะไร?");
    }
    return {};
}

// Editing is tested first, so a field opened for an edit gets the done label even on the last
// step. Otherwise the last step reads discard for kill and save for keep or park.
QString DailyDecisionStep::nextLabel(const DailyCardScreen& screen)
{
    if (screen.state().editing)
        return QStringLiteral("เสร็จ");
    if (screen.state().isLastStep())
        return screen.state().decision == DailyDecision::kill ? QStringLiteral("ทิ้ง") : QStringLiteral("บันทึก");
    return QStringLiteral("ถัดไป");
}

DailyDecisionStep::DailyDecisionStep(DailyCardScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen)
{
    columnOf(this)->addWidget(m_column = new StepColumn());
    m_column->setObjectName(QStringLiteral("daily_decision_step"));

    m_column->addWidget(new SectionLabel(QStringLiteral("ความคิดวันนี้")));
    // The answer is read once, at construction; refresh does not update this text.
    auto* answer = new KitText(QStringLiteral("\"") + screen.state().answer.trimmed() + QStringLiteral("\""),
                               TextRoles::bodyLarge(), ColorRoles::ink());
    answer->setObjectName(QStringLiteral("daily_decision_answer"));
    m_column->addWidget(new AppCard(answer, AppCard::insetsAll(20), false, {},
                                    ColorRoles::surfaceAlt()));
    m_column->addSpacing(20);
    const QString asked = QStringLiteral("จะทำอะไรกับมัน?");
    m_column->addWidget(new KitText(asked, TextRoles::headlineSmall()));
    m_column->addSpacing(12);
    auto* chips = new QWidget;
    // The stage opens on the first choice; the group says what it asks.
    Accessibility::setRole(chips, QAccessible::Grouping);
    chips->setAccessibleName(asked);
    auto* flow = new FlowLayout(chips, 8, 8);
    // The callbacks hold the screen through a QPointer, which turns null when the screen is
    // destroyed, so a late call does nothing instead of reaching a dead object.
    QPointer<DailyCardScreen> target(&screen);
    for (int i = 0; i < 3; ++i) {
        const DailyDecision decision = kDecisions[i];
        // Chips start unselected and the callback ignores its bool. Which one looks chosen comes
        // from the state's decision in refresh, so they show what the flow holds, not what was
        // pressed.
        m_chips[i] = ChoiceChip::forValue(QStringLiteral("daily_decision_"), decision, dailyDecisionLabel(decision),
                                          false, [target, decision](bool) {
                                              if (target)
                                                  target->flow().choose(decision);
                                          }, chips);
        flow->addWidget(m_chips[i]);
    }
    m_column->addWidget(chips);
    m_column->addSpacing(16);

    StepperFrame::Spec frame;
    frame.keys = {QString(), QStringLiteral("daily_progress"), QStringLiteral("daily_error"),
                  QStringLiteral("daily_next"), QStringLiteral("daily_back")};
    frame.onNext = [target] {
        if (target)
            target->run("next page", [](DailyCardScreen& s) { return s.flow().next(); });
    };
    frame.onBack = [target] {
        if (target)
            target->flow().previous();
    };
    frame.buttons = StepperFrame::Buttons::sideBySide;
    m_frame = new StepperFrame(std::move(frame));
    m_column->addWidget(m_frame);
    m_column->addSpacing(4);
    m_later = dailyLaterButton(screen);
    m_column->addWidget(m_later, 0, Qt::AlignHCenter);
    m_column->addStretch(1);

    // The first refresh uses m_chips, m_frame and m_later, so it has to stay below their creation.
    // The connection after it ends with the step, which is its context object.
    refresh();
    connect(&screen, &DailyCardScreen::changed, this, [this] { refresh(); });
}

// Collects what the current page shows but cannot update in place. Picking the 30-day chip changes
// reopenDate, so the key differs and the page is rebuilt with a new date label. Typing in a text
// page leaves the key equal, so the field keeps its focus and cursor.
DailyDecisionStep::PageKey DailyDecisionStep::pageKey() const
{
    PageKey key;
    key.decision = m_screen.state().decision;
    key.field = m_screen.state().shownField();
    key.review = m_screen.state().onReview();
    // Dates count only on pages that draw them, so a date changed elsewhere does not rebuild an
    // unrelated page.
    if (key.field == DailyField::dueDate)
        key.dueDate = m_screen.state().dueDate;
    if (key.field == DailyField::reopenDate)
        key.reopenDate = m_screen.state().reopenDate;
    if (key.review)
        key.dueDate = m_screen.state().dueDate;
    return key;
}

// Copies the screen's state into the widgets. The order matters: the progress call reads m_pageKey
// before rebuildPage sets it, and refreshConfidence comes last because a rebuild may have replaced
// the label and slider it writes to.
void DailyDecisionStep::refresh()
{
    const bool busy = m_screen.state().busy;
    const bool decided = m_screen.state().decision.has_value();
    for (int i = 0; i < 3; ++i) {
        m_chips[i]->setSelected(m_screen.state().decision == kDecisions[i]);
        // Busy locks the chips and, below, the later button, so the decision cannot be changed
        // from here while work is running.
        m_chips[i]->setEnabled(!busy);
    }
    m_frame->setControlsShown(decided);
    // m_pageKey is empty only during the constructor's refresh, so the 0 ms case applies when the
    // step opens on a decision already made. Later calls pass 250 ms through Motion::duration,
    // including the first choice made on this step.
    if (decided) {
        // The first value is drawn at once; later steps move the bar along.
        m_frame->showStep(m_screen.state().currentStep(), m_screen.state().totalSteps(),
                          m_pageKey ? Motion::duration(this, 250ms) : std::chrono::milliseconds(0));
        m_frame->setNextLabel(nextLabel(m_screen));
        m_frame->setBackShown(m_screen.state().page > 0 || m_screen.state().editing.has_value());
    }
    m_frame->setBusy(busy);
    m_later->setEnabled(!busy);
    m_frame->setError(m_screen.state().error);
    const PageKey key = pageKey();
    if (!m_pageKey || !(*m_pageKey == key))
        rebuildPage();
    refreshConfidence();
}

// Builds the page for the current key and hands it to the frame. Without a decision the frame is
// given null.
void DailyDecisionStep::rebuildPage()
{
    m_pageKey = pageKey();
    // These point into the page being replaced. Clearing them first makes refreshConfidence do
    // nothing on pages without a slider, instead of writing to widgets that may be gone.
    m_confidenceValue = nullptr;
    m_slider = nullptr;
    QWidget* page = nullptr;
    const std::optional<DailyField> field = m_pageKey->field;
    // Review is tested before the field, so it wins if both are set. It adds its own principle
    // note; field pages get theirs here.
    if (m_screen.state().decision && m_pageKey->review) {
        page = buildReview();
    } else if (m_screen.state().decision && field) {
        page = new QWidget;
        auto* column = columnOf(page);
        column->addWidget(buildPage(*field));
        column->addSpacing(8);
        column->addWidget(new PrincipleNote(dailyFieldPrinciple(*field)));
    }
    m_frame->setPage(page);
}

// Shared form of the free-text questions. The optional widget below is handed over to the page's
// layout.
QWidget* DailyDecisionStep::buildTextPage(DailyField field, const QString& hint, QWidget* below)
{
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(new KitText(question(field), TextRoles::titleMedium()));
    column->addSpacing(8);
    auto* input = new GrowingTextField(1, 3);
    input->setObjectName(QStringLiteral("daily_field_") + valueName(field));
    input->setPlaceholderText(hint);
    // The text goes in before the change callback is attached, so restoring an earlier answer is
    // not reported to the flow as an edit.
    input->setText(m_screen.state().text(field));
    QPointer<DailyCardScreen> target(&m_screen);
    input->setOnChanged([target, field](const QString& text) {
        if (target)
            target->flow().setText(field, text);
    });
    column->addWidget(input);
    if (below) {
        column->addSpacing(8);
        column->addWidget(below);
    }
    return page;
}

// Text questions differ only in hint and extra line; dates and confidence have their own layouts.
// The result is never null, since rebuildPage adds it straight to a column.
QWidget* DailyDecisionStep::buildPage(DailyField field)
{
    QPointer<DailyCardScreen> target(&m_screen);
    const qm::Instant now = m_screen.flow().clock().now();
    switch (field) {
    case DailyField::counter:
        return buildTextPage(field, QStringLiteral("เช่น ลูกค้าอาจไม่ได้รอเพราะอนุมัติ แต่เพราะเอกสารไม่ครบ"));
    case DailyField::nextStep: {
        auto* owner = new KitText(QStringLiteral("ใครทำ: คุณ"), TextRoles::labelLarge());
        owner->setObjectName(QStringLiteral("daily_owner"));
        return buildTextPage(field, QStringLiteral("เช่น ถามทีมขาย 3 คนว่าลูกค้ารอที่ขั้นไหน"), owner);
    }
    case DailyField::aiRole:
        return buildTextPage(field, QStringLiteral("เป็นลำดับกริยา เช่น อ่าน → จัดอันดับ → แจ้งเตือน"),
                             smallMuted(QStringLiteral("พูดความสามารถก่อน ไม่ใช่ชื่อ tool — อย่างน้อยสองขั้น")));
    case DailyField::metric:
        return buildTextPage(field, QStringLiteral("เช่น ลูกค้ารออนุมัติไม่เกิน 1 วัน"));
    case DailyField::reopenReason:
        return buildTextPage(field, QStringLiteral("เช่น เมื่อทีมมีคนดูแลข้อมูลลูกค้า"));
    case DailyField::parkCounter:
        return buildTextPage(field, QStringLiteral("เช่น ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึกว่าขาด"),
                             smallMuted(QStringLiteral(
                                 "แย้งตัวเองก่อนพักไว้ — ถึงวันเปิดใหม่ จะถามว่าข้อนี้ยังจริงไหม")));
    case DailyField::killWhy: return buildTextPage(field, QStringLiteral("เช่น ทีมทำอยู่แล้ว"));
    case DailyField::confidence: return buildConfidencePage();
    case DailyField::dueDate: {
        auto* page = new QWidget;
        auto* column = columnOf(page);
        column->addWidget(new KitText(question(field), TextRoles::titleMedium()));
        column->addSpacing(8);
        // The label is fixed when the page is built; a newly picked date shows because dueDate is
        // in the page key.
        const std::optional<qm::Instant>& due = m_screen.state().dueDate;
        auto* label = new KitText(due ? formatDate(*due, now) : QStringLiteral("ยังไม่ได้เลือก"),
                                  TextRoles::headlineSmall());
        label->setObjectName(QStringLiteral("daily_due_label"));
        column->addWidget(label);
        column->addSpacing(4);
        column->addWidget(smallMuted(QStringLiteral("ถึงวันนั้นจะถามกลับว่าได้ผลไหม · ใครทำ: คุณ")));
        column->addSpacing(8);
        auto* change = outlinedButton(QStringLiteral("เปลี่ยนวัน"), [target] {
            if (target)
                target->run("pick date", [](DailyCardScreen& s) { return s.pickDate(false); });
        });
        change->setObjectName(QStringLiteral("daily_due_change"));
        column->addWidget(change, 0, Qt::AlignLeft);
        return page;
    }
    case DailyField::reopenDate: {
        auto* page = new QWidget;
        auto* column = columnOf(page);
        column->addWidget(new KitText(question(field), TextRoles::titleMedium()));
        column->addSpacing(8);
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 8, 8);
        const std::optional<int> shownDays = m_screen.flow().reopenChipDays();
        const QString labels[] = {QStringLiteral("1 สัปดาห์"), QStringLiteral("1 เดือน"), QStringLiteral("3 เดือน")};
        for (int i = 0; i < 3; ++i) {
            const int days = kReopenDays[i];
            // Counts from the moment of the press, not from when the page was built, and in
            // 24-hour days: 30 gives 720 hours from now, not the same day of next month.
            auto* chip = new ChoiceChip(labels[i], shownDays == days, [target, days](bool) {
                if (target)
                    target->flow().setReopen(target->flow().clock().now() + std::chrono::hours(24) * days);
            }, chips);
            chip->setObjectName(QStringLiteral("daily_reopen_") + QString::number(days));
            flow->addWidget(chip);
        }
        auto* pick = new ActionChip(QStringLiteral("เลือกวันเอง"), [target] {
            if (target)
                target->run("pick date", [](DailyCardScreen& s) { return s.pickDate(true); });
        }, KitIcons::calendarToday, chips);
        pick->setObjectName(QStringLiteral("daily_reopen_pick"));
        flow->addWidget(pick);
        column->addWidget(chips);
        if (const std::optional<qm::Instant>& reopen = m_screen.state().reopenDate) {
            column->addSpacing(8);
            auto* label = new KitText(QStringLiteral("เปิดใหม่: ") + formatDate(*reopen, now), TextRoles::labelLarge());
            label->setObjectName(QStringLiteral("daily_reopen_label"));
            column->addWidget(label);
        }
        return page;
    }
    }
    return new QWidget;
}

// Serves as a page of its own and as the top of the review. Label and slider are kept in members
// so that refreshConfidence can update them without a rebuild.
QWidget* DailyDecisionStep::buildConfidencePage()
{
    auto* page = new QWidget;
    auto* column = columnOf(page);
    auto* head = new QWidget(page);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KitText(question(DailyField::confidence), TextRoles::titleMedium(), ColorRoles::ink(), head), 1);
    m_confidenceValue = new KitText(QString(), TextRoles::stat(), ColorRoles::ink(), head);
    m_confidenceValue->setStyleAdjust([](TextStyle s) {
        s.size = 18;
        return s;
    });
    m_confidenceValue->setSingleLine(true);
    m_confidenceValue->setObjectName(QStringLiteral("daily_confidence_value"));
    row->addWidget(m_confidenceValue, 0, Qt::AlignVCenter);
    column->addWidget(head);
    column->addSpacing(8);
    m_slider = new PercentSlider(m_screen.state().confidence, 10, page);
    m_slider->setObjectName(QStringLiteral("daily_confidence_slider"));
    m_slider->setAccessibleName(question(DailyField::confidence));
    QPointer<DailyCardScreen> target(&m_screen);
    m_slider->setOnChanged([target](int value) {
        if (target)
            target->flow().setConfidence(value);
    });
    column->addWidget(m_slider);
    column->addSpacing(4);
    column->addWidget(smallMuted(QStringLiteral("ถึงวันเช็กผล จะเห็นตัวเลขนี้เทียบกับสิ่งที่เกิดขึ้นจริง")));
    refreshConfidence();
    return page;
}

// Runs on every refresh, because confidence is not part of the page key and a change to it
// rebuilds nothing.
void DailyDecisionStep::refreshConfidence()
{
    if (!m_confidenceValue)
        return;
    // An unset value is kept apart from zero: it shows a dash, while 0 shows 0% and 70 shows 70%.
    const std::optional<int>& value = m_screen.state().confidence;
    m_confidenceValue->setText(value ? QString::number(*value) + QLatin1Char('%') : QStringLiteral("—"));
    // Writes only on a difference, so a value that came from the slider itself is not set on it
    // again.
    if (m_slider && m_slider->value() != value)
        m_slider->setValue(value);
}

// Row values are read once here, so a changed answer shows only when the review is built again. Of
// those values, just the due date triggers that through the page key.
QWidget* DailyDecisionStep::buildReview()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("daily_review"));
    auto* column = columnOf(page);
    column->addWidget(buildConfidencePage());
    column->addSpacing(8);
    column->addWidget(new PrincipleNote(dailyFieldPrinciple(DailyField::confidence)));
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("จะบันทึกแบบนี้ — แตะเพื่อแก้")));
    const qm::Instant now = m_screen.flow().clock().now();
    QPointer<DailyCardScreen> target(&m_screen);
    for (const ReviewEntry& entry : kReviewRows) {
        QString value;
        // The due date is an instant and needs formatting; the other rows are trimmed text. A
        // missing date gives an empty value.
        if (entry.field == DailyField::dueDate)
            value = m_screen.state().dueDate ? formatDate(*m_screen.state().dueDate, now) : QString();
        else
            value = m_screen.state().text(entry.field).trimmed();
        const bool filled = m_screen.state().prefilled.contains(entry.field);
        const QString name = valueName(entry.field);
        std::optional<ReviewRow::Tag> tag;
        if (filled)
            tag = ReviewRow::Tag{QStringLiteral("daily_review_filled_") + name, entry.tag};
        auto* row = new ReviewRow(entry.label, value, tag, ReviewRow::Label::above, page);
        row->setObjectName(QStringLiteral("daily_review_") + name);
        const DailyField field = entry.field;
        // With the page as context object, the connection ends when that page is destroyed.
        connect(row, &QAbstractButton::clicked, page, [target, field] {
            if (target)
                target->edit(field);
        });
        column->addSpacing(8);
        column->addWidget(row);
    }
    return page;
}

} // namespace qm
