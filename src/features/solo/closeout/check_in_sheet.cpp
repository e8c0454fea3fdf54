/*
 * Draws the check-in questionnaire from a CheckInFlowState and keeps no answers of its own.
 * render() watches the provider for this check-in, and each new state makes rebuild() replace the
 * whole page with either one question or the review. Chips, buttons and review rows call the flow,
 * whose changed state leads back to another rebuild. After the save the review page becomes the
 * result page, with feedback in place of the save button.
 */
#include "features/solo/closeout/check_in_sheet.h"

#include "core/layout/max_width_box.h"
#include "core/layout/window_size.h"
#include "core/services/failure_texts.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/widget_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "features/summary/check_in_lines.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

using Kind = CheckInQuestion::Kind;


const QString kHindsight = QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)");

// The label() overloads share a name so that labelOr() and chips() can find the text from the enum
// type alone. The empty string after each switch is reached only by a value that has no case.
QString label(Outcome value)
{
    switch (value) {
    case Outcome::worked: return QStringLiteral("It worked");
    case Outcome::didNotWork: return QStringLiteral("It did not");
    case Outcome::unclear: return QStringLiteral("Unclear");
    }
    return {};
}

QString label(PreMortemVerdict value)
{
    switch (value) {
    case PreMortemVerdict::happened: return QStringLiteral("ใช่ แบบนั้นเลย");
    case PreMortemVerdict::partly: return QStringLiteral("บางส่วน");
    case PreMortemVerdict::didNot: return QStringLiteral("ไม่ใช่");
    }
    return {};
}

QString label(AssumptionVerdict value)
{
    switch (value) {
    case AssumptionVerdict::held: return QStringLiteral("จริง");
    case AssumptionVerdict::failed: return QStringLiteral("ไม่จริง");
    case AssumptionVerdict::unsure: return QStringLiteral("ยังไม่รู้");
    }
    return {};
}

QString label(ParkChoice value)
{
    switch (value) {
    case ParkChoice::reopen: return QStringLiteral("เปิดใหม่");
    case ParkChoice::keepParked: return QStringLiteral("พักต่อ");
    case ParkChoice::kill: return QStringLiteral("ปิดทิ้ง (KILL)");
    }
    return {};
}

// An unanswered question reads as a dash, so its review row still has something in the answer
// column.
template <typename E>
QString labelOr(const std::optional<E>& value)
{
    return value ? label(*value) : QStringLiteral("—");
}

// One choice chip per value, in enumeration order, wrapping.
template <typename E>
QWidget* chips(const QString& keyPrefix, std::optional<E> current, std::function<void(E)> choose)
{
    auto* box = new QWidget;
    // The prefix also names the group: "outcome_" gives a box called "outcome_chips".
    box->setObjectName(keyPrefix + QStringLiteral("chips"));
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& entry : EnumNames<E>::entries) {
        const E value = entry.value;
        // With no current answer the comparison is false for each value, so no chip is selected.
        // The chip's own bool is ignored: pressing the selected chip chooses the same value again
        // instead of clearing it.
        flow->addWidget(ChoiceChip::forValue(keyPrefix, value, label(value), current == value,
                                             [choose, value](bool) { choose(value); }));
    }
    return box;
}

// Works on a copy, so the text role it is applied to keeps its upright style for other labels.
TextStyle italic(TextStyle style)
{
    style.italic = true;
    return style;
}

KitText* caption(const QString& text)
{
    return new KitText(text, TextRoles::sectionLabel(), ColorRoles::inkMuted());
}

KitText* quoted(const QString& key, const QString& text)
{
    auto* line = new KitText(QStringLiteral("“") + text + QStringLiteral("”"), TextRoles::bodyLarge());
    line->setObjectName(key);
    line->setStyleAdjust(italic);
    return line;
}

// A review row: the question's label, its answer and, while editable, the
// pencil; a press opens the question.
class CheckInReviewRow : public QWidget {
public:
    CheckInReviewRow(const QString& label, const QString& answer, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        auto* name = new KitText(label, TextRoles::bodySmall(), ColorRoles::inkMuted());
        name->setObjectName(QStringLiteral("check_in_review_label"));
        name->setMaxLines(2);
        // The label takes the spare width and may wrap to two lines, while the answer keeps its
        // natural width on a single line.
        row->addWidget(name, 1, Qt::AlignVCenter);
        auto* value = new KitText(answer, TextRoles::bodyMedium());
        value->setObjectName(QStringLiteral("check_in_review_answer"));
        value->setSingleLine(true);
        row->addWidget(value, 0, Qt::AlignVCenter);
        // An empty callback makes the row read-only: no pencil, no hand cursor, and a press does
        // nothing.
        if (m_onTap) {
            auto* pencil = new KitIcon(KitIcons::editOutlined, 16, ColorRoles::inkMuted());
            pencil->setObjectName(QStringLiteral("check_in_review_edit"));
            row->addWidget(pencil, 0, Qt::AlignVCenter);
            setCursor(Qt::PointingHandCursor);
        }
    }
    bool isEditable() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the row, so dragging off before letting go cancels the
        // press.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The action can change the flow's state, which rebuilds the page this row belongs to.
            // Calling a local copy keeps the callback alive even if the row goes away during the
            // call.
            const auto action = m_onTap;
            action();
        }
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Keeps the container's address, not a copy, so the container must outlive the sheet.
CheckInSheet::CheckInSheet(qm::ProviderContainer& container, CheckIn checkIn, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_checkIn(std::move(checkIn))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("check_in_flow"));
    auto* layout = columnOf(this);
    layout->setContentsMargins(24, 16, 24, 24);
    // The first render has to wait until here because rebuild() adds its page to the layout
    // created just above.
    m_ref.renderNow();
}

CheckInSheet::~CheckInSheet() = default;

// Looks up the notifier under the same key that render() watches, so a press acts on the same flow
// whose state is on screen.
CheckInFlow& CheckInSheet::flow() const
{
    return m_container->notifier(checkInFlowProvider(m_checkIn));
}

void CheckInSheet::render(qm::WidgetRef& ref)
{
    // Watching rather than reading subscribes the sheet, so the next state change runs render()
    // again.
    rebuild(ref.watch(checkInFlowProvider(m_checkIn)));
}

namespace {

// Gives the text shown for a question in the review, or a dash while it has no answer. An
// assumption is looked up by its answer's id, and an id without a verdict yields an empty optional
// and so a dash as well.
QString answerLabel(const CheckInFlowState& state, const CheckInQuestion& question)
{
    switch (question.kind) {
    case Kind::outcome: return labelOr(state.outcome);
    case Kind::preMortem: return labelOr(state.preMortem);
    case Kind::counter: return labelOr(state.counterVerdict);
    case Kind::parkChoice: return labelOr(state.parkChoice);
    case Kind::assumption: return labelOr(state.assumptions.value(question.answer.id()));
    }
    return {};
}

} // namespace

// Builds a complete new page for the state and only then swaps it for the old one. A park decision
// changes the wording throughout and takes precedence over the round; for other decisions round 2
// has its own caption and headline.
void CheckInSheet::rebuild(const CheckInFlowState& state)
{
    const bool park = m_checkIn.decision() == Decision::park;
    const NextAction& action = m_checkIn.action();
    const QList<Question> list = state.questions();
    const int count = int(list.size());
    const int index = state.pageIndex();
    // Indexes below count are questions and count itself is the review: with three questions,
    // pages 0 to 2 ask and page 3 reviews. With no questions at all, index 0 is already the
    // review, so the progress below isn't divided by zero.
    const bool onReview = index >= count;

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("check_in_page"));
    auto* column = columnOf(page);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    QString captionText = QStringLiteral("REOPEN DATE");
    if (!park)
        captionText = m_checkIn.round() == 2 ? QStringLiteral("THREE WEEKS ON") : QStringLiteral("CHECK-IN");
    auto* captionLabel = new KitText(captionText, TextRoles::sectionLabel(), ColorRoles::inkMuted());
    captionLabel->setObjectName(QStringLiteral("check_in_caption"));
    header->addWidget(captionLabel, 1);
    auto* progressText = new KitText(onReview ? QStringLiteral("ทบทวน")
                                              : QString::number(index + 1) + QStringLiteral("/") +
                                                    QString::number(count),
                                     TextRoles::labelMedium(), ColorRoles::inkMuted());
    progressText->setObjectName(QStringLiteral("check_in_progress"));
    progressText->setSingleLine(true);
    header->addWidget(progressText);
    column->addLayout(header);
    column->addSpacing(4);
    // Counts the current question as done: the second of four shows "2/4" and a half-full bar. The
    // last question already fills the bar, as the review does.
    auto* bar = new LinearProgressBar(onReview ? 1.0 : qreal(index + 1) / qreal(count));
    bar->setObjectName(QStringLiteral("check_in_progress_bar"));
    column->addWidget(bar);
    column->addSpacing(8);

    QString headline = QStringLiteral("ถึงวันกลับมาดูไอเดียที่พักไว้");
    if (!park)
        headline = m_checkIn.round() == 2 ? QStringLiteral("Did it hold?") : QStringLiteral("What happened?");
    auto* headlineLabel = new KitText(headline, TextRoles::headlineSmall());
    headlineLabel->setObjectName(QStringLiteral("check_in_headline"));
    column->addWidget(headlineLabel);

    // The background to the decision appears on the first question and on the review or result
    // page; the questions between show only the header and their own content.
    if (index == 0 || onReview) {
        column->addSpacing(8);
        if (park && !action.reason().trimmed().isEmpty()) {
            auto* reason = new KitText(QStringLiteral("คุณบอกว่าจะเปิดใหม่เมื่อ: ") + action.reason().trimmed(),
                                       TextRoles::bodyMedium());
            reason->setObjectName(QStringLiteral("park_check_in_reason"));
            reason->setStyleAdjust(italic);
            column->addWidget(reason);
            column->addSpacing(4);
        }
        // Falls back to the session's problem when no experiment was written; if both are blank
        // the line is left out rather than shown empty.
        const QString subject = action.experiment().trimmed().isEmpty() ? m_checkIn.session().problem().trimmed()
                                                                         : action.experiment().trimmed();
        if (!subject.isEmpty()) {
            auto* subjectLabel = new KitText(subject, TextRoles::bodyMedium(), ColorRoles::inkMuted());
            subjectLabel->setObjectName(QStringLiteral("check_in_subject"));
            column->addWidget(subjectLabel);
            column->addSpacing(4);
        }
        // Tests whether a confidence was given, not its size, so a stated 0 still shows as "0%
        // sure".
        if (action.confidence()) {
            auto* said = new KitText(QStringLiteral("You said you were ") + QString::number(*action.confidence()) +
                                         QStringLiteral("% sure."),
                                     TextRoles::bodySmall(), ColorRoles::inkMuted());
            said->setObjectName(QStringLiteral("check_in_confidence"));
            column->addWidget(said);
            column->addSpacing(4);
        }
        column->addWidget(new PrincipleNote(
            park ? QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?")
                 : QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)")));
    }
    column->addSpacing(24);

    if (!onReview) {
        const Question& question = list.at(index);
        column->addWidget(questionView(state, question));
        column->addSpacing(24);
        // Coming from the review takes precedence over being the last question, so a last question
        // opened from its row offers the way back to the review rather than a first visit to it.
        QString nextLabel = QStringLiteral("ถัดไป");
        if (state.fromReview)
            nextLabel = QStringLiteral("กลับไปหน้าทบทวน");
        else if (index == count - 1)
            nextLabel = QStringLiteral("ทบทวน");
        // Until the question is answered the button gets an empty callback, so it can't move the
        // flow past a question without an answer.
        auto* nextButton = filledButton(nextLabel, state.answered(question)
                                                       ? std::function<void()>([this] { flow().next(); })
                                                       : std::function<void()>());
        nextButton->setObjectName(QStringLiteral("check_in_next"));
        column->addWidget(nextButton);
    } else {
        column->addWidget(review(state));
    }

    // After the save there is no way back into the answers. The first question offers a way back
    // only when it was opened from the review, as nothing comes before it otherwise.
    if (!state.saved && (index > 0 || state.fromReview)) {
        column->addSpacing(8);
        auto* backButton = textButton(QStringLiteral("ย้อนกลับ"), [this] { flow().back(); });
        backButton->setObjectName(QStringLiteral("check_in_back"));
        column->addWidget(backButton, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    // The rebuild may have been started by a widget on the old page that is still handling its
    // press, so that page is deleted later, from the event loop. Hiding it at once keeps it from
    // taking up room beside the new one until then.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    layout()->addWidget(m_page);
}

// Builds the body of one question: what the player wrote earlier, where the kind has such a text,
// and then the chips. The chips take their selection from the state, so returning to a question
// shows the answer already given.
QWidget* CheckInSheet::questionView(const CheckInFlowState& state, const Question& question)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("check_in_question"));
    auto* column = columnOf(box);
    const NextAction& action = m_checkIn.action();
    switch (question.kind) {
    case Kind::outcome:
        column->addWidget(
            chips<Outcome>(QStringLiteral("outcome_"), state.outcome, [this](Outcome v) { flow().chooseOutcome(v); }));
        break;
    case Kind::preMortem:
        column->addWidget(caption(QStringLiteral("คุณเคยคิดว่ามันจะพังเพราะ…")));
        column->addSpacing(4);
        column->addWidget(quoted(QStringLiteral("check_in_pre_mortem"), action.preMortem().trimmed()));
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("นั่นคือสิ่งที่เกิดขึ้นไหม?"), TextRoles::bodyMedium()));
        column->addSpacing(8);
        column->addWidget(chips<PreMortemVerdict>(QStringLiteral("pre_mortem_"), state.preMortem,
                                                  [this](PreMortemVerdict v) { flow().choosePreMortem(v); }));
        column->addSpacing(8);
        column->addWidget(new PrincipleNote(kHindsight));
        break;
    case Kind::counter:
        column->addWidget(caption(QStringLiteral("ตอนพักไว้ คุณคิดว่า…")));
        column->addSpacing(4);
        column->addWidget(quoted(QStringLiteral("park_check_in_counter"), action.parkCounter().trimmed()));
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("ยังจริงไหม?"), TextRoles::bodyMedium()));
        column->addSpacing(8);
        // This verdict has the same type as those on assumptions but is stored apart from them,
        // and its own key prefix keeps the chip names distinct.
        column->addWidget(chips<AssumptionVerdict>(QStringLiteral("park_counter_"), state.counterVerdict,
                                                   [this](AssumptionVerdict v) { flow().chooseCounter(v); }));
        column->addSpacing(8);
        column->addWidget(new PrincipleNote(kHindsight));
        break;
    case Kind::assumption: {
        // The callback below captures this copy of the id because the question belongs to a list
        // that ends with the rebuild, while the chips live on.
        const QString id = question.answer.id();
        column->addWidget(caption(QStringLiteral("สิ่งที่คุณติดป้ายว่า \"สมมติฐาน\"")));
        column->addSpacing(4);
        auto* text = new KitText(question.answer.content().trimmed(), TextRoles::bodyLarge());
        text->setObjectName(QStringLiteral("check_in_assumption_text"));
        text->setMaxLines(4);
        column->addWidget(text);
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("ตอนนี้รู้แล้วหรือยังว่าจริงไหม?"), TextRoles::bodySmall(),
                                      ColorRoles::inkMuted()));
        column->addSpacing(8);
        // The id is part of the prefix so that each assumption's chips have their own names: an id
        // of "a1" gives "assumption_a1_", and its box is "assumption_a1_chips".
        column->addWidget(chips<AssumptionVerdict>(QStringLiteral("assumption_") + id + QStringLiteral("_"),
                                                   state.assumptions.value(id),
                                                   [this, id](AssumptionVerdict v) { flow().chooseAssumption(id, v); }));
        break;
    }
    case Kind::parkChoice:
        column->addWidget(caption(QStringLiteral("แล้วไอเดียนี้จะเอายังไง?")));
        column->addSpacing(8);
        column->addWidget(chips<ParkChoice>(QStringLiteral("park_choice_"), state.parkChoice,
                                            [this](ParkChoice v) { flow().chooseParkChoice(v); }));
        break;
    }
    return box;
}

// Serves both sides of the save. Before it, the rows open their questions and the save button and
// failure line follow; afterwards the same rows are read-only and the feedback and the closing
// button take their place.
QWidget* CheckInSheet::review(const CheckInFlowState& state)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("check_in_review"));
    auto* column = columnOf(box);
    column->addWidget(caption(state.saved ? QStringLiteral("ผลเทียบกับที่คาดไว้") : QStringLiteral("ทบทวนก่อนบันทึก")));
    column->addSpacing(8);
    const QList<Question> list = state.questions();
    for (int i = 0; i < list.size(); ++i) {
        const Question& question = list.at(i);
        QString name;
        switch (question.kind) {
        case Kind::outcome: name = QStringLiteral("ผลที่เกิด"); break;
        case Kind::preMortem: name = QStringLiteral("Pre-mortem"); break;
        case Kind::counter: name = QStringLiteral("เหตุผลที่ไม่ควรกลับมา"); break;
        case Kind::assumption: name = question.answer.content().trimmed(); break;
        case Kind::parkChoice: name = QStringLiteral("ไอเดียนี้"); break;
        }
        // Left empty once saved, which is what makes the row read-only.
        std::function<void()> onTap;
        if (!state.saved)
            onTap = [this, i] { flow().open(i); };
        // The row's position doubles as the page index handed to open(), because rebuild() takes
        // its question from the same list. Changing the order of the rows alone would make them
        // open the wrong question.
        auto* row = new CheckInReviewRow(name, answerLabel(state, question), std::move(onTap));
        row->setObjectName(QStringLiteral("check_in_review_") + QString::number(i));
        column->addWidget(row);
    }
    column->addSpacing(24);
    if (!state.saved) {
        // The flow reports its own failure (the red line below).
        auto* saveButton = new BusyButton(QStringLiteral("บันทึกผล"), ButtonVariant::filled,
                                          state.ready() && !state.saving
                                              ? std::function<void()>([this] { static_cast<void>(flow().save()); })
                                              : std::function<void()>());
        saveButton->setObjectName(QStringLiteral("check_in_save"));
        // The callback above is empty while saving, so besides looking busy the button can't start
        // a second save. It is also empty until the state is ready.
        saveButton->setBusy(state.saving);
        column->addWidget(saveButton);
        auto* failure = new ValidationLine;
        failure->setObjectName(QStringLiteral("check_in_save_error"));
        // The line is created anew with each page, so there is no old message to clear once the
        // state no longer reports a failure.
        if (state.saveFailed)
            failure->setMessage(FailureTexts::saveFailed());
        column->addWidget(failure);
    } else {
        column->addWidget(feedback(state));
        column->addSpacing(16);
        auto* done = filledButton(QStringLiteral("GOT IT"), [this] {
            // Outside an overlay route there is nothing to close, and the press has no effect.
            if (OverlayRoute* route = OverlayRoute::of(this)) {
                // The coroutine takes the route as a parameter instead of capturing it: parameters
                // are copied into the coroutine's frame, whereas captures would die with this
                // temporary lambda at the first suspension. The guarded pointer doesn't keep the
                // route alive.
                [](QPointer<OverlayRoute> route) -> QCoro::Task<> { co_await route->maybeClose(); }(route);
            }
        });
        done->setObjectName(QStringLiteral("check_in_done"));
        column->addWidget(done);
    }
    return box;
}

// Collects the result sentences in order of importance and shows those that have text. A parked
// idea is judged by the new choice, the counter-argument and the assumptions; other decisions
// compare the outcome with the stated confidence, its basis and the pre-mortem.
QWidget* CheckInSheet::feedback(const CheckInFlowState& state)
{
    struct Line {
        const char* key;
        std::optional<QString> text;
    };
    std::vector<Line> lines;
    if (m_checkIn.decision() == Decision::park) {
        lines.push_back({"park_review_line", parkReviewLine(state.parkChoice, state.assumptions)});
        lines.push_back({"park_counter_line", parkCounterLine(state.counterVerdict, state.parkChoice)});
        lines.push_back({"assumptions_line", assumptionsLine(state.assumptions)});
    } else {
        const NextAction& action = m_checkIn.action();
        lines.push_back({"calibration_line", calibrationLine(action.confidence(), state.outcome)});
        lines.push_back({"basis_line", basisLine(action.basis(), state.outcome, state.assumptions)});
        lines.push_back({"pre_mortem_line", preMortemLine(state.preMortem, state.outcome)});
    }
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    bool first = true;
    for (const Line& line : lines) {
        // A sentence can be absent or empty when the answers give it nothing to say; skipping it
        // here also avoids a gap in the card.
        if (!line.text || line.text->isEmpty())
            continue;
        // The large style goes to the first sentence actually shown, not to a fixed one: if the
        // calibration line is missing, the basis line takes its place as the lead.
        auto* text = first ? new KitText(*line.text, TextRoles::bodyLarge())
                           : new KitText(*line.text, TextRoles::bodyMedium(), ColorRoles::inkMuted());
        text->setObjectName(QString::fromLatin1(line.key));
        column->addWidget(text);
        first = false;
    }
    auto* card = new AppCard(content, AppCard::insetsAll(20), false, {},
                             ColorRoles::surfaceAlt());
    card->setObjectName(QStringLiteral("check_in_feedback"));
    return card;
}

QCoro::Task<> showCheckInSheet(QWidget* context, qm::ProviderContainer& container, CheckIn checkIn)
{
    // std::ref passes the container itself through the helper instead of a copy. The sheet keeps
    // its address, so the container must stay alive until this await ends.
    co_await showWidgetSheet<CheckInSheet>(context, QStringLiteral("check_in_sheet"), std::ref(container), checkIn);
}

} // namespace qm
