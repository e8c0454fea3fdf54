/*
 * Draws and drives the check-in of one team experiment, as an outcome form or, for a parked idea,
 * a look-again form. The answers live in the sheet's members rather than in its widgets, because
 * rebuild() throws the whole page away and draws a new one from them. A chip tap stores its value
 * and rebuilds; typing in the note only refreshes the submit button. submit() saves through
 * m_saving and rebuilds into either an error line or a closing page, whose button runs finish() to
 * close the sheet and leave a notice on the window.
 */
#include "features/multiplayer/widgets/team_outcome_sheet.h"

#include "core/widgets/app_card.h"
#include "core/widgets/widget_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_views.h"
#include "core/widgets/user_action.h"
#include "features/closeout/text_measures.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/flows/team_check_in.h"
#include "features/summary/check_in_lines.h"

#include <QVBoxLayout>

namespace qm {

namespace {

const QString kHindsight =
    QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)");
const QString kSubmit = QStringLiteral("บันทึกให้ทีมเห็น");


// These overloads let the chips template call label(value) for whichever enum it is given. An enum
// without an overload here can't be used with chips.
QString label(TeamOutcome value) { return TeamOutcomeX::label(value); }
QString label(CounterVerdict value) { return CounterVerdictX::label(value); }
QString label(PreMortemVerdict value)
{
    // There is no default case, so compilers that check switches over enums can point out an
    // enumerator without a text. The empty string below covers a value outside the enum.
    switch (value) {
    case PreMortemVerdict::happened: return QStringLiteral("ใช่ แบบนั้นเลย");
    case PreMortemVerdict::partly: return QStringLiteral("บางส่วน");
    case PreMortemVerdict::didNot: return QStringLiteral("ไม่ใช่");
    }
    return {};
}

// One choice chip per value, in declared order; the key is the prefix and
// the value's own name.
template <typename E>
QWidget* chips(const QString& keyPrefix, std::optional<E> current, std::function<void(E)> choose)
{
    auto* box = new QWidget;
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& entry : EnumNames<E>::entries) {
        const E value = entry.value;
        // Comparing an empty optional with a value gives false, so no chip is selected before the
        // first choice. The chip's bool is ignored and its value is passed on regardless, so a
        // choice can be replaced but not cleared.
        flow->addWidget(ChoiceChip::forValue(keyPrefix, value, label(value), current == value,
                                             [choose, value](bool) { choose(value); }));
    }
    return box;
}

// Shows the team's own words in italics, trimmed before the quote marks go on: "  too slow "
// becomes “too slow”. Both callers first check that the trimmed text isn't empty, so a bare pair
// of quotes is not drawn.
KitText* quoted(const QString& key, const QString& text)
{
    auto* line = new KitText(QStringLiteral("“") + text.trimmed() + QStringLiteral("”"), TextRoles::bodyLarge());
    line->setObjectName(key);
    line->setStyleAdjust([](TextStyle style) {
        style.italic = true;
        return style;
    });
    return line;
}

// Returns the pointer it was given, so a text can be created, named and added to a layout in one
// expression.
KitText* keyed(KitText* text, const QString& key)
{
    text->setObjectName(key);
    return text;
}

// Translates the team's enum into the Outcome that calibrationLine, basisLine and preMortemLine
// take. A value outside the enum counts as unclear, so neither success nor failure is claimed for
// it.
Outcome checkInResult(TeamOutcome outcome)
{
    switch (outcome) {
    case TeamOutcome::worked: return Outcome::worked;
    case TeamOutcome::didnt: return Outcome::didNotWork;
    case TeamOutcome::unclear: return Outcome::unclear;
    }
    return Outcome::unclear;
}

QString reopenLine(std::optional<CounterVerdict> verdict)
{
    // The verdict is empty when the parked idea had no counter-argument to judge, since ready()
    // demands one otherwise. That case gets a neutral confirmation instead of advice.
    if (!verdict)
        return QStringLiteral("บันทึกแล้ว — ทั้งทีมเห็นว่าไอเดียนี้ถูกกลับมาดูแล้ว");
    switch (*verdict) {
    case CounterVerdict::held:
        return QStringLiteral("ข้อโต้แย้งยังจริง — การพักไว้เป็นการตัดสินใจที่ถูก ถ้ามันจะจริงต่อไป ลองพิจารณา KILL ให้จบ");
    case CounterVerdict::failed:
        return QStringLiteral("ข้อโต้แย้งไม่จริงแล้ว — เหตุผลที่เคยหยุดหายไป ถึงเวลาเปิดไอเดียนี้ใหม่ในเซสชันถัดไป");
    case CounterVerdict::unsure:
        return QStringLiteral("ยังไม่แน่ใจ — หาหลักฐานหนึ่งชิ้นที่ตัดสินข้อโต้แย้งนี้ได้ ก่อนจะเลื่อนออกไปอีก");
    }
    return {};
}

} // namespace

// --- TeamOutcomeSheet ---------------------------------------------------------

TeamOutcomeSheet::TeamOutcomeSheet(qm::ProviderContainer& container, TeamExperiment experiment, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_experiment(std::move(experiment))
{
    setObjectName(QStringLiteral("team_outcome_sheet"));
    // The spinner as the save starts; its end is drawn with its outcome.
    m_saving.setOnBusyChanged([this] {
        if (m_saving.isBusy())
            rebuild();
    });
    // The layout has to exist before rebuild() runs, because rebuild() adds the page through
    // layout().
    auto* layout = columnOf(this);
    layout->setContentsMargins(24, 16, 24, 24);
    rebuild();
}

// Decides which page rebuild() draws, which answers ready() demands and whether submit() insists
// on an outcome.
bool TeamOutcomeSheet::isPark() const { return m_experiment.decision() == Decision::park; }

bool TeamOutcomeSheet::ready() const
{
    // More than two letters, marks or digits: "ok!!" or three spaces say nothing.
    if (visibleLength(m_note) <= 2)
        return false;
    // A verdict is needed only if a counter-argument was written, and whitespace alone counts as
    // none. parkSheet() uses the same test to show the chips; if the two differed, the button
    // could wait for an answer to a question that is not on the page.
    if (isPark())
        return m_experiment.counterArgument().trimmed().isEmpty() || m_counter.has_value();
    // The outcome is required in every case here, the pre-mortem verdict only if there is a
    // pre-mortem text. With an outcome of worked, a long enough note and the pre-mortem "no time",
    // the result stays false until m_preMortem is set.
    return m_outcome.has_value() && (m_experiment.preMortem().trimmed().isEmpty() || m_preMortem.has_value());
}

void TeamOutcomeSheet::rebuild()
{
    auto* page = isPark() ? parkSheet() : outcomeSheet();
    // The old page is hidden at once but deleted later, because the call often comes from a chip
    // inside that page. Deleting it directly would destroy the widget whose handler is still
    // running.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    layout()->addWidget(m_page);
}

QWidget* TeamOutcomeSheet::outcomeSheet()
{
    // The old button goes away with the page being replaced. submitBlock() sets the pointer again,
    // but the closing page has no submit button, so without this reset it would be left pointing
    // at a deleted widget.
    m_submit = nullptr;
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(keyed(new KitText(QStringLiteral("ผลเป็นยังไง?"), TextRoles::headlineSmall()),
                            QStringLiteral("team_outcome_title")));
    column->addSpacing(4);
    column->addWidget(new KitText(m_experiment.title(), TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    if (!m_experiment.metric().isEmpty()) {
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("ตัวชี้วัดที่ตั้งไว้: ") + m_experiment.metric(),
                                      TextRoles::bodyMedium()));
    }
    // This tests whether a confidence was given, not its size, so a stated 0 is still shown as 0%.
    if (m_experiment.confidence()) {
        column->addSpacing(4);
        column->addWidget(keyed(new KitText(QStringLiteral("ทีมเคยมั่นใจ ") + QString::number(*m_experiment.confidence()) +
                                                QStringLiteral("%"),
                                            TextRoles::bodySmall(), ColorRoles::inkMuted()),
                                QStringLiteral("team_outcome_confidence")));
    }
    column->addSpacing(20);
    // Once saved, the lesson replaces the chips, the note and the submit button, so the finished
    // page offers no way to send the answer again.
    if (m_done) {
        column->addWidget(lesson());
        column->addStretch(1);
        return page;
    }
    // The value is stored before the rebuild, which reads it to mark the chip and to decide
    // whether the submit button gets an action.
    column->addWidget(chips<TeamOutcome>(QStringLiteral("team_outcome_"), m_outcome, [this](TeamOutcome value) {
        m_outcome = value;
        rebuild();
    }));
    column->addSpacing(16);
    column->addWidget(noteField(QStringLiteral("หนึ่งบรรทัด: เกิดอะไรขึ้นจริง เทียบกับตัวชี้วัด")));
    // Without a pre-mortem text the question is left out, m_preMortem stays empty and the answer
    // is saved that way.
    if (!m_experiment.preMortem().trimmed().isEmpty()) {
        column->addSpacing(20);
        column->addWidget(new SectionLabel(QStringLiteral("คุณเคยคิดว่ามันจะพังเพราะ…")));
        column->addWidget(quoted(QStringLiteral("team_outcome_pre_mortem"), m_experiment.preMortem()));
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("นั่นคือสิ่งที่เกิดขึ้นไหม?"), TextRoles::bodyMedium()));
        column->addSpacing(8);
        column->addWidget(chips<PreMortemVerdict>(QStringLiteral("team_pre_mortem_"), m_preMortem,
                                                  [this](PreMortemVerdict value) {
                                                      m_preMortem = value;
                                                      rebuild();
                                                  }));
        column->addSpacing(8);
        column->addWidget(new PrincipleNote(kHindsight));
    }
    column->addSpacing(16);
    column->addWidget(new PrincipleNote(kCalibrationNote));
    column->addSpacing(16);
    column->addWidget(submitBlock());
    column->addStretch(1);
    return page;
}

// Shares the note field and submit block with outcomeSheet(), but asks about the counter-argument
// instead of the result. m_outcome therefore stays empty for a parked idea.
QWidget* TeamOutcomeSheet::parkSheet()
{
    m_submit = nullptr;
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(keyed(new KitText(QStringLiteral("ถึงวันกลับมาดูไอเดียที่พักไว้"), TextRoles::headlineSmall()),
                            QStringLiteral("team_outcome_title")));
    if (!m_experiment.reason().isEmpty()) {
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("จะกลับมาเปิดถ้า: ") + m_experiment.reason(), TextRoles::bodyMedium()));
    }
    column->addSpacing(20);
    // The closing page takes its line from the counter verdict. lesson() can't be used here,
    // because it dereferences m_outcome.
    if (m_done) {
        auto* line = keyed(new KitText(reopenLine(m_counter), TextRoles::bodyLarge()), QStringLiteral("team_reopen_line"));
        column->addWidget(new AppCard(line, AppCard::insetsAll(20), false, {},
                                      ColorRoles::surfaceAlt()));
        column->addSpacing(16);
        auto* done = filledButton(QStringLiteral("GOT IT"), [this] { finish(); });
        done->setObjectName(QStringLiteral("team_outcome_done"));
        column->addWidget(done);
        column->addStretch(1);
        return page;
    }
    if (!m_experiment.counterArgument().trimmed().isEmpty()) {
        column->addWidget(new SectionLabel(QStringLiteral("ตอนพักไว้ ทีมเขียนเหตุผลที่แรงที่สุดว่าไม่ควรกลับมาอีก…")));
        column->addWidget(quoted(QStringLiteral("team_reopen_counter"), m_experiment.counterArgument()));
        column->addSpacing(8);
        column->addWidget(new KitText(QStringLiteral("วันนี้ข้อนี้ยังจริงไหม?"), TextRoles::bodyMedium()));
        column->addSpacing(8);
        column->addWidget(chips<CounterVerdict>(QStringLiteral("team_counter_"), m_counter, [this](CounterVerdict value) {
            m_counter = value;
            rebuild();
        }));
        column->addSpacing(8);
        column->addWidget(new PrincipleNote(kHindsight));
        column->addSpacing(16);
    }
    column->addWidget(noteField(QStringLiteral("หนึ่งบรรทัด: ตั้งแต่พักไว้ มีอะไรเปลี่ยนไปบ้าง")));
    column->addSpacing(16);
    column->addWidget(submitBlock());
    column->addStretch(1);
    return page;
}

QWidget* TeamOutcomeSheet::lesson()
{
    // Needs m_outcome to be set. That holds because outcomeSheet() calls this only after a
    // completed save, submit() refuses such a save without an outcome, and the chips can change
    // the value but not empty it.
    const Outcome result = checkInResult(*m_outcome);
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    const std::optional<QString> calibration = calibrationLine(m_experiment.confidence(), result);
    // This text is added even when there is no calibration line, and is then empty. The basis and
    // pre-mortem lines below are left out altogether when absent or empty.
    column->addWidget(keyed(new KitText(calibration.value_or(QString()), TextRoles::bodyLarge()),
                            QStringLiteral("team_calibration_line")));
    const std::optional<QString> basis = basisLine(m_experiment.basis(), result);
    if (basis && !basis->isEmpty())
        column->addWidget(keyed(new KitText(*basis, TextRoles::bodyMedium(), ColorRoles::inkMuted()),
                                QStringLiteral("team_basis_line")));
    const std::optional<QString> preMortem = preMortemLine(m_preMortem, result);
    if (preMortem && !preMortem->isEmpty())
        column->addWidget(keyed(new KitText(*preMortem, TextRoles::bodyMedium(), ColorRoles::inkMuted()),
                                QStringLiteral("team_pre_mortem_line")));

    auto* box = new QWidget;
    auto* outer = columnOf(box);
    outer->addWidget(new AppCard(content, AppCard::insetsAll(20), false, {},
                                 ColorRoles::surfaceAlt()));
    outer->addSpacing(16);
    auto* done = filledButton(QStringLiteral("GOT IT"), [this] { finish(); });
    done->setObjectName(QStringLiteral("team_outcome_done"));
    outer->addWidget(done);
    return box;
}

QWidget* TeamOutcomeSheet::noteField(const QString& hint)
{
    auto* field = new GrowingTextField(1, 3);
    field->setObjectName(QStringLiteral("team_outcome_note"));
    field->setPlaceholderText(hint);
    // Each rebuild creates a new field, so the text typed so far is put back from m_note. This
    // happens before the change handler is attached, so restoring it doesn't count as typing.
    field->setText(m_note);
    // Typing only re-weighs readiness: rebuilding would take the field away
    // from under the cursor.
    field->setOnChanged([this](const QString& text) {
        m_note = text;
        // m_submit is still null until submitBlock() has run for this page, and the cast passes
        // null through. The button gets its action under the same condition as in submitBlock(),
        // so the two must be kept alike.
        if (auto* button = qobject_cast<BusyButton*>(m_submit))
            button->setOnPressed(ready() && !m_saving.isBusy() ? std::function<void()>([this] { submit(); })
                                                               : std::function<void()>());
    });
    return field;
}

QWidget* TeamOutcomeSheet::submitBlock()
{
    auto* box = new QWidget;
    auto* column = columnOf(box, 8);
    // The message comes from the report callback in submit() and lasts until the next submit()
    // clears it, so it survives the rebuilds that chip taps cause in between.
    if (m_error) {
        auto* error = new ValidationLine;
        error->setObjectName(QStringLiteral("team_outcome_error"));
        error->setMessage(*m_error);
        column->addWidget(error);
    }
    auto* button = new BusyButton(kSubmit, ButtonVariant::filled,
                                  ready() && !m_saving.isBusy() ? std::function<void()>([this] { submit(); })
                                                                : std::function<void()>());
    button->setObjectName(QStringLiteral("team_outcome_submit"));
    button->setBusy(m_saving.isBusy());
    column->addWidget(button);
    // Kept so that the note's change handler can switch the button's action while the page stays
    // in place.
    m_submit = button;
    return box;
}

void TeamOutcomeSheet::submit()
{
    // Repeats the button's conditions, so a call that arrives late can't send an incomplete answer
    // or start a second save beside a running one.
    if ((!isPark() && !m_outcome) || !ready() || m_saving.isBusy())
        return;
    // Cleared before the save starts, because the rebuild at its start would otherwise draw the
    // previous error next to the spinner.
    m_error.reset();
    // The sheet is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while captures would belong to the temporary lambda, which is gone once this
    // statement ends. The guarded pointer turns null if the sheet is destroyed during the wait.
    [](QPointer<TeamOutcomeSheet> self) -> QCoro::Task<> {
        qm::ProviderContainer* container = self->m_container;
        // A snapshot taken before the wait, so edits made during the save don't change what is
        // sent. post works from this copy and the container pointer and doesn't touch the sheet.
        const TeamCheckInAnswer answer{.experimentId = self->m_experiment.id(),
                                       .park = self->isPark(),
                                       .note = self->m_note,
                                       .outcome = self->m_outcome,
                                       .preMortem = self->m_preMortem,
                                       .counter = self->m_counter};
        const std::function<QCoro::Task<>()> post = [container, answer]() { return saveTeamCheckIn(*container, answer); };
        // Runs only while the sheet exists.
        TeamOutcomeSheet* sheet = self;
        const FailureReport report = [sheet](const std::exception_ptr& failure) {
            sheet->m_error = ExperimentSaveFailureX::outcomeSheetText(ExperimentSaveFailureX::fromError(failure));
        };
        const bool saved = co_await self->m_saving.run(QStringLiteral("save team outcome"), post, report);
        // The sheet may have been closed while the save ran, and then there is no page left to
        // redraw.
        if (!self)
            co_return;
        // After a failure m_done stays false, so the rebuild brings back the form with the note
        // and choices intact and the error above the button.
        if (saved)
            self->m_done = true;
        self->rebuild();
    }(this);
}

void TeamOutcomeSheet::finish()
{
    // The sheet is gone once it closes: the window keeps the snack bar.
    QPointer<QWidget> window = this->window();
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close();
    // The guarded pointer is checked again because closing the route may have taken the window
    // with it. The notice doesn't depend on a route having been found.
    if (window) {
        hideCurrentSnackBar(window);
        showSnackBar(window, kSavedNotice);
    }
}

QCoro::Task<> showTeamOutcomeSheet(QWidget* context, qm::ProviderContainer& container, TeamExperiment experiment)
{
    // std::ref hands the container on by reference, and the sheet keeps a pointer to it, so the
    // container must outlive the sheet.
    co_await showWidgetSheet<TeamOutcomeSheet>(context, QStringLiteral("team_outcome_sheet_panel"), std::ref(container),
                                               experiment);
}

} // namespace qm
