/*
 * Takes the user through one due recall: write the earlier thought from memory, compare it with
 * the old text, pick a verdict, store the result. The constructor builds the fixed top and the
 * write stage; reveal() replaces that stage with the comparison, where the chips lead to choose()
 * and the continue button to record(). A skip goes from the write stage straight to record(). The
 * state lives in the members: the fields copy their text into m_recallText and m_note, and
 * refresh() brings the widgets that exist into line with the rest.
 */
#include "features/retrieval/screens/recall_step.h"

#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "data/providers/local_data_providers.h"
#include "features/closeout/answer_evidence.h"
#include "features/retrieval/spaced_recall.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

namespace qm {

namespace {

const QString kPrinciple =
    QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)");

// Shares its index with m_chips: buildRevealStage() makes chip i for entry i and refresh() selects
// by the same i, so the two must keep the same length. Skipped has no chip.
constexpr RecallVerdict kChipVerdicts[] = {RecallVerdict::held, RecallVerdict::changed, RecallVerdict::sharper};

QString chipLabel(RecallVerdict verdict)
{
    switch (verdict) {
    case RecallVerdict::held: return QStringLiteral("ยืนเหมือนเดิม");
    case RecallVerdict::changed: return QStringLiteral("เปลี่ยนไป");
    case RecallVerdict::sharper: return QStringLiteral("คมขึ้น");
    case RecallVerdict::skipped: break;
    }
    return {};
}

// The text shown once a chip is chosen. Skipped yields an empty string, which is not shown in
// practice because choose() refuses that verdict.
QString feedbackFor(RecallVerdict verdict)
{
    switch (verdict) {
    case RecallVerdict::held: return QStringLiteral("ยืนเหมือนเดิม — ดึงกลับมาได้เองโดยไม่ต้องดู นั่นคือความเข้าใจ");
    case RecallVerdict::changed: return QStringLiteral("เปลี่ยนไป — อะไรทำให้เปลี่ยน?");
    case RecallVerdict::sharper:
        return QStringLiteral("คมขึ้น — ตัวเลขหรือรายละเอียดไหนที่เพิ่มเข้ามา? นั่นคือสิ่งที่เรียนรู้");
    case RecallVerdict::skipped: break;
    }
    return {};
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// One side of the comparison: a caption over the quoted text.
AppCard* side(const QString& caption, const QString& text, KitText** textView = nullptr)
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 6);
    column->addWidget(new KitText(caption, TextRoles::sectionLabel(), ColorRoles::inkMuted(), content));
    auto* body = new KitText(quoted(text), TextRoles::bodyMedium(), ColorRoles::ink(), content);
    column->addWidget(body);
    // Keeps the text at the top when the other card of the row is taller.
    column->addStretch(1);
    if (textView)
        *textView = body;
    auto* card = new AppCard(content, AppCard::insetsAll(16));
    // Equal widths whatever the texts: the row shares its width by stretch alone.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return card;
}

} // namespace

RecallStep::RecallStep(qm::ProviderContainer& container, DueRecall due, std::function<void()> onDone,
                       QString continueLabel, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_due(std::move(due))
    , m_onDone(std::move(onDone))
    , m_continueLabel(std::move(continueLabel))
{
    auto* outer = columnOf(this);
    m_column = new StepColumn();
    m_column->setObjectName(QStringLiteral("recall_step"));
    outer->addWidget(m_column);

    m_column->addWidget(new KitText(caption(), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    m_column->addSpacing(8);
    m_headline = new KitText(QString(), TextRoles::headlineSmall(), ColorRoles::ink());
    m_headline->setObjectName(QStringLiteral("recall_headline"));
    m_column->addWidget(m_headline);
    m_column->addSpacing(8);
    m_column->addWidget(new PrincipleNote(kPrinciple));
    m_column->addSpacing(16);
    m_column->addWidget(promptCard());
    m_column->addSpacing(16);
    m_writeStage = buildWriteStage();
    m_column->addWidget(m_writeStage);
    m_column->addStretch(1);
    // The headline was created empty; this first pass gives it its text. It stops before the chips
    // and feedback, which do not exist until reveal().
    refresh();
}

RecallStep::~RecallStep() = default;

QString RecallStep::caption() const
{
    const qm::Instant now = m_container->read(clockProvider)->now();
    // Whole days elapsed, rounded down, not calendar days: 92 hours (3 days 20 hours) gives 92 /
    // 24 = 3, and anything under 24 hours gives 0.
    const auto age = std::chrono::duration_cast<std::chrono::hours>(now - m_due.item.createdAt).count() / 24;
    return (isBridge() ? QStringLiteral("ทบทวนหลักคิด · ") : QStringLiteral("จำได้ไหม? · ")) + QString::number(age) +
           QStringLiteral(" วันก่อน");
}

std::optional<QString> RecallStep::gapLine() const
{
    if (!m_verdict)
        return std::nullopt;
    const qm::Instant now = m_container->read(clockProvider)->now();
    // Asks the scheduler what would follow if this verdict were stored now; nothing is written. An
    // item 3 days 5 hours old at stage 0, judged held, is next due 7 days after its creation: 91
    // hours away, rounded up to 4 days. No value means the verdict completes the last round.
    const std::optional<int> gap = nextGapDays(m_due, *m_verdict, now);
    if (!gap)
        return QStringLiteral("ผ่านครบ 3 รอบแล้ว (3 · 7 · 21 วัน) — ข้อนี้จบรอบทบทวน");
    return QStringLiteral("จะกลับมาถามอีกใน ") + QString::number(*gap) + QStringLiteral(" วัน");
}

// Shows what to recall without giving the earlier text away: that text appears only in
// buildRevealStage(). The deck line needs a card and the principle line needs a bridge item that
// has one, so either can be absent.
QWidget* RecallStep::promptCard()
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    if (const std::optional<ThinkingCard>& card = m_due.item.card) {
        const DeckStyle& style = DeckStyle::of(card->deck());
        auto* row = new QWidget(content);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new KitIcon(style.icon, 14, ColorRoles::fixed(style.color), row));
        auto* deckLine = new KitText(style.label + QStringLiteral(" · ") + card->title().toUpper(),
                                     TextRoles::labelMedium(), ColorRoles::accentText(style.color), row);
        deckLine->setSingleLine(true);
        deckLine->setObjectName(QStringLiteral("recall_deck_line"));
        line->addWidget(deckLine, 1);
        column->addWidget(row);
    }
    if (isBridge() && m_due.item.principle) {
        auto* principle = new KitText(*m_due.item.principle, TextRoles::bodySmall(), ColorRoles::inkMuted(), content);
        principle->setObjectName(QStringLiteral("recall_principle"));
        column->addWidget(principle);
    }
    // A bridge item asks a fixed question, while an answer asks its card's own. An answer without
    // a card gets an empty prompt instead of reading through an empty optional.
    const QString prompt = isBridge() ? QStringLiteral("คุณเคยบอกว่าหลักนี้ใช้กับเรื่องอื่นได้ — เรื่องอะไร?")
                                      : (m_due.item.card ? m_due.item.card->questionTh() : QString());
    auto* promptText = new KitText(prompt, TextRoles::bodyLarge(), ColorRoles::ink(), content);
    promptText->setObjectName(QStringLiteral("recall_prompt"));
    column->addWidget(promptText);
    auto* card = new AppCard(content, AppCard::insetsAll(20), false, {},
                             ColorRoles::surfaceAlt());
    card->setObjectName(QStringLiteral("recall_prompt_card"));
    return card;
}

QWidget* RecallStep::buildWriteStage()
{
    auto* stage = new QWidget;
    auto* column = columnOf(stage, 0);
    m_input = new GrowingTextField(2, 4, stage);
    m_input->setObjectName(QStringLiteral("recall_input"));
    m_input->setPlaceholderText(isBridge() ? QStringLiteral("หลักนี้ใช้กับเรื่องไหน แล้วได้ลองจริงหรือยัง?")
                                           : QStringLiteral("คำตอบเดิมของคุณคืออะไร?"));
    // The text is copied on each change because reveal() deletes the field, yet both the
    // comparison and record() still need what was written. The first edit after a refused reveal
    // clears the error; later edits skip the refresh.
    m_input->setOnChanged([this](const QString& text) {
        m_recallText = text;
        if (m_error) {
            m_error.reset();
            refresh();
        }
    });
    column->addWidget(m_input);
    m_errorLine = new ValidationLine(stage);
    m_errorLine->setObjectName(QStringLiteral("recall_error"));
    column->addSpacing(4);
    column->addWidget(m_errorLine);
    column->addSpacing(12);
    auto* revealButton = filledButton(QStringLiteral("เปิดดูคำตอบเดิม"), [this] { reveal(); }, stage);
    revealButton->setObjectName(QStringLiteral("recall_reveal"));
    column->addWidget(revealButton);
    column->addSpacing(4);
    QPointer<RecallStep> self(this);
    m_skip = textButton(QStringLiteral("ข้ามไปก่อน"), [self] {
        if (self)
            self->record(RecallVerdict::skipped);
    }, stage);
    m_skip->setObjectName(QStringLiteral("recall_skip"));
    column->addWidget(m_skip, 0, Qt::AlignHCenter);
    return stage;
}

// Called by reveal() after the text is known to be non-blank. The comparison takes a trimmed copy
// of m_recallText, and nothing here can edit it any more. The chips, feedback, gap line and note
// field get their state from the refresh() that follows.
QWidget* RecallStep::buildRevealStage()
{
    auto* stage = new QWidget;
    auto* column = columnOf(stage, 0);
    const QString recalled = m_recallText.trimmed();
    if (isBridge()) {
        auto* question = new KitText(QStringLiteral("คุณเคยบอกว่าหลักนี้ใช้กับ ") + quoted(m_due.item.text) +
                                         QStringLiteral(" ได้ ลองใช้จริงหรือยัง?"),
                                     TextRoles::titleSmall(), ColorRoles::ink(), stage);
        question->setObjectName(QStringLiteral("recall_bridge_question"));
        column->addWidget(question);
        column->addSpacing(12);
    }
    auto* sides = new QWidget(stage);
    sides->setObjectName(QStringLiteral("recall_sides"));
    auto* row = new QHBoxLayout(sides);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Both cards enter the row with stretch 1 and an ignored width hint, so a long text on one
    // side does not squeeze the other.
    AppCard* today = side(QStringLiteral("วันนี้"), recalled, &m_today);
    today->setObjectName(QStringLiteral("recall_today"));
    AppCard* original = side(QStringLiteral("เดิม"), m_due.item.text);
    original->setObjectName(QStringLiteral("recall_original"));
    row->addWidget(today, 1);
    row->addWidget(original, 1);
    column->addWidget(sides);
    // The hint appears only when today's text has a concrete number and the earlier one has none.
    // With numbers in both, or in neither, m_numberHint stays null.
    if (hasConcreteNumber(recalled) && !hasConcreteNumber(m_due.item.text)) {
        m_numberHint = new KitText(QStringLiteral("ครั้งนี้มีตัวเลขหรือวันที่ ครั้งก่อนไม่มี — คมขึ้นไหม?"),
                                   TextRoles::bodySmall(), ColorRoles::inkMuted(), stage);
        m_numberHint->setObjectName(QStringLiteral("recall_number_hint"));
        column->addSpacing(8);
        column->addWidget(m_numberHint);
    }
    column->addSpacing(16);
    auto* chips = new QWidget(stage);
    chips->setObjectName(QStringLiteral("recall_verdicts"));
    auto* flow = new FlowLayout(chips, 8, 8);
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const RecallVerdict verdict = kChipVerdicts[i];
        // The callback ignores the chip's own on/off value: tapping the chosen chip again calls
        // choose() with the same verdict, and refresh() keeps it selected. A verdict can be
        // changed but not cleared.
        m_chips[i] = ChoiceChip::forValue(QStringLiteral("recall_"), verdict, chipLabel(verdict), false,
                                          [this, verdict](bool) { choose(verdict); }, chips);
        flow->addWidget(m_chips[i]);
    }
    column->addWidget(chips);
    column->addSpacing(12);
    m_feedback = new KitText(QString(), TextRoles::titleSmall(), ColorRoles::ink(), stage);
    m_feedback->setObjectName(QStringLiteral("recall_feedback"));
    column->addWidget(m_feedback);
    column->addSpacing(4);
    m_gap = new KitText(QString(), TextRoles::bodySmall(), ColorRoles::inkMuted(), stage);
    m_gap->setObjectName(QStringLiteral("recall_gap"));
    column->addWidget(m_gap);
    column->addSpacing(8);
    m_noteField = new GrowingTextField(1, 3, stage);
    m_noteField->setObjectName(QStringLiteral("recall_note"));
    m_noteField->setPlaceholderText(QStringLiteral("หนึ่งบรรทัด (ไม่บังคับ)"));
    m_noteField->setOnChanged([this](const QString& text) { m_note = text; });
    column->addWidget(m_noteField);
    column->addSpacing(16);
    QPointer<RecallStep> self(this);
    // The verdict is read at the click, not when the button is built, so the last chip chosen
    // counts.
    m_continue = filledButton(m_continueLabel, [self] {
        if (self && self->m_verdict)
            self->record(*self->m_verdict);
    }, stage);
    m_continue->setObjectName(QStringLiteral("recall_continue"));
    column->addWidget(m_continue);
    return stage;
}

// Safe to call at either stage, since it tests the pointers that reveal() nulls and returns early
// while there is no reveal stage. A new piece of state that the widgets show should be applied
// here, and whoever changes it must call this afterwards.
void RecallStep::refresh()
{
    m_headline->setText(m_revealed ? QStringLiteral("เทียบกับที่เคยเขียน") : QStringLiteral("เขียนอีกครั้งจากความจำ"));
    if (m_errorLine)
        m_errorLine->setMessage(m_error);
    if (m_skip)
        m_skip->setEnabled(!m_saving);
    if (!m_revealStage)
        return;
    // An empty m_verdict equals none of the entries, so no chip is selected before the first
    // choice.
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_verdict == kChipVerdicts[i]);
    const bool chosen = m_verdict.has_value();
    m_feedback->setVisible(chosen);
    m_gap->setVisible(chosen);
    if (chosen) {
        m_feedback->setText(feedbackFor(*m_verdict));
        m_gap->setText(gapLine().value_or(QString()));
    }
    // The note is offered only where there is a difference to describe; for held, or with no
    // verdict yet, the field is hidden.
    m_noteField->setVisible(m_verdict == RecallVerdict::changed || m_verdict == RecallVerdict::sharper);
    m_continue->setEnabled(chosen && !m_saving);
}

void RecallStep::reveal()
{
    if (m_revealed)
        return;
    // Spaces and line breaks alone count as nothing written. The step then stays in the write
    // stage, and the user can try again or skip.
    if (m_recallText.trimmed().isEmpty()) {
        m_error = QStringLiteral("เขียนจากความจำก่อนหนึ่งบรรทัด — ไม่ต้องเป๊ะ");
        refresh();
        return;
    }
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_error.reset();
    m_revealed = true;
    // The write stage goes for good: there is no way back to it.
    m_writeStage->hide();
    // Deleted later, not here: this usually runs inside the click of the reveal button, which
    // belongs to the stage. Its pointers are nulled at once so that the refresh() below does not
    // reach widgets on their way out.
    m_writeStage->deleteLater();
    m_writeStage = nullptr;
    m_input = nullptr;
    m_errorLine = nullptr;
    m_skip = nullptr;
    m_revealStage = buildRevealStage();
    // The constructor ended the column with a stretch; inserting before that last entry keeps the
    // new stage above it.
    m_column->column()->insertWidget(m_column->column()->count() - 1, m_revealStage);
    m_revealStage->show();
    refresh();
}

void RecallStep::choose(RecallVerdict verdict)
{
    // Skipping is done through record() from the write stage. Accepting it here would enable the
    // continue button with empty feedback and no chip selected.
    if (verdict == RecallVerdict::skipped)
        return;
    m_verdict = verdict;
    refresh();
}

// Used by both the skip and continue buttons, which drop the returned task; the coroutine carries
// on by itself. The verdict comes by value, so a later choose() does not alter the one being
// saved.
QCoro::Task<> RecallStep::record(RecallVerdict verdict)
{
    if (m_saving)
        co_return;
    // Set before the first suspension, so a second click already finds it true. It is not reset,
    // even after a failure: one step makes one attempt and calls m_onDone at most once.
    m_saving = true;
    refresh();
    // The step can be destroyed while the save is awaited. After the await, members are reached
    // only through this pointer, which becomes null with the step.
    QPointer<RecallStep> self(this);
    qm::ProviderContainer* container = m_container;
    try {
        co_await recordRecallReview(*container, m_due, m_note, m_recallText, verdict);
    } catch (...) {
        // The review is a nicety: play goes on whether or not it was stored.
        qDebug().noquote() << QStringLiteral("save recall review failed:") << qm::errorText(std::current_exception());
    }
    if (self && self->m_onDone)
        self->m_onDone();
}

} // namespace qm
