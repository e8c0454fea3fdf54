/*
 * Builds the scrolling page on which the user writes an answer, and the row of actions that goes
 * with it. The constructor lays out the widgets once and ends in refresh(), which can then run
 * again to bring visibility, timer, basis and nudge in line with the screen. Input goes the other
 * way: typed text, the chosen basis and focus changes are handed to the screen, and refresh()
 * reads the screen's view state back.
 */
#include "features/solo/play/answering_stage.h"
#include "core/widgets/layouts.h"

#include "core/theme/deck_style.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/cards/advisory_timer.h"
#include "features/cards/answer_input.h"
#include "features/cards/basis_tag.h"
#include "features/cards/evidence_nudge.h"
#include "features/solo/play/play_slot.h"
#include "features/solo/play/stage_column.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/solo/widgets/one_insight_note.h"
#include "features/solo/widgets/previous_answer_note.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

AnsweringStage::AnsweringStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                               QWidget* parent)
    : QScrollArea(parent), m_screen(&screen), m_card(card)
{
    setObjectName(QStringLiteral("answer_stage"));
    QVBoxLayout* column = stageColumn(this, QMargins(16, 8, 16, 96));
    const DeckStyle& deck = DeckStyle::of(card.deck());

    // The header: deck, number, title and the timer, over the Thai question.
    auto* header = new QWidget;
    auto* headerColumn = columnOf(header, 8);
    auto* headerRow = new QWidget(header);
    auto* row = rowOf(headerRow, 0);
    row->addWidget(new KitIcon(deck.icon, 16, ColorRoles::fixed(deck.color), headerRow), 0, Qt::AlignVCenter);
    row->addSpacing(6);
    auto* number = new KitText(deck.label + QStringLiteral("  ") + card.displayNumber(), TextRoles::labelSmall(),
                               ColorRoles::accentText(deck.color), headerRow);
    number->setSingleLine(true);
    row->addWidget(number, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* title = new KitText(card.title().toUpper(), TextRoles::sectionLabel(), ColorRoles::inkMuted(), headerRow);
    title->setSingleLine(true);
    // With an ignored width hint and the row's only stretch, the title takes just the space left
    // between number and timer, so a long one cannot widen the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    m_timer = new AdvisoryTimer(card.timerSeconds(), state.phase() == SoloPhase::answering, deck.color, headerRow);
    m_timer->setObjectName(QStringLiteral("answer_timer"));
    // Hidden while the field has focus, yet still counting.
    auto policy = m_timer->sizePolicy();
    // A layout normally gives up the space of a hidden widget. Keeping it stops the title from
    // changing width each time the field gains or loses focus.
    policy.setRetainSizeWhenHidden(true);
    m_timer->setSizePolicy(policy);
    row->addWidget(m_timer, 0, Qt::AlignVCenter);
    headerColumn->addWidget(headerRow);
    auto* question = new KitText(card.questionTh(), TextRoles::titleMedium(), ColorRoles::ink(), header);
    question->setObjectName(QStringLiteral("answer_question"));
    headerColumn->addWidget(question);
    auto* headerCard = new AppCard(header, AppCard::insetsAll(16));
    headerCard->setObjectName(QStringLiteral("answer_card_header"));
    column->addWidget(headerCard);

    // Grouped in one container so that a single setVisible() hides both notes together with their
    // 12 px top margin.
    m_quiet = new QWidget;
    auto* quiet = columnOf(m_quiet, 12);
    quiet->setContentsMargins(0, 12, 0, 0);
    if (const std::optional<QString> previous = state.previousAnswer())
        quiet->addWidget(new PreviousAnswerNote(*previous, m_quiet));
    auto* guidance = new AnswerGuidance(card.deck(), m_quiet);
    guidance->setObjectName(QStringLiteral("answer_guidance"));
    quiet->addWidget(guidance);
    column->addWidget(m_quiet);
    column->addSpacing(12);

    // The callbacks below can fire after the screen is destroyed. The QPointer is null by then,
    // and they do nothing.
    QPointer<CardPlayScreen> self(&screen);
    m_input = new AnswerInput(card, state.currentAnswer(), [self](const QString& text) {
        if (self)
            self->draftAnswer(text);
    });
    column->addWidget(m_input);
    // An input without an answer field gets no filter, and so reports no focus changes from here.
    if (QWidget* field = m_input->answerField())
        field->installEventFilter(this);

    // For other cards m_basis stays null, which is why refresh() tests it before use.
    if (CardPlayScreen::asksBasis(card)) {
        column->addSpacing(12);
        m_basis = new BasisTag(screen.basis(), [self](const QString& basis) {
            if (self)
                self->setBasis(basis);
        });
        column->addWidget(m_basis);
    }
    // Starts empty; refresh() fills it when the screen has a nudge.
    m_nudgeSlot = new PlaySlot;
    column->addWidget(m_nudgeSlot);

    m_note = new QWidget;
    auto* note = columnOf(m_note);
    note->setContentsMargins(0, 16, 0, 0);
    note->addWidget(new OneInsightNote(m_note));
    column->addWidget(m_note);
    column->addStretch(1);
    // Has to come last, because refresh() uses the timer, both note containers and the nudge slot
    // without null checks.
    refresh(state);
}

void AnsweringStage::refresh(const SoloGameState& state)
{
    const bool focused = m_screen->answerFocused();
    m_timer->setVisible(!focused);
    // Running depends on the phase alone, not on focus, so hiding the timer above does not pause
    // it.
    m_timer->setRunning(state.phase() == SoloPhase::answering);
    m_quiet->setVisible(!focused);
    m_note->setVisible(!focused);
    // A choice made in the tag has already reached the screen through setBasis(), so the values
    // agree and nothing is written back. Only a differing basis is pushed into the tag.
    if (m_basis && m_basis->value() != m_screen->basis())
        m_basis->setValue(m_screen->basis());
    const std::optional<EvidenceGap>& gap = m_screen->nudge();
    // The joined texts serve as the identity of the nudge on display. With headline "A" and
    // follow-up "B" the key is "AB"; a later refresh with "AB" again leaves the view alone, while
    // no gap gives nullopt and differs from it.
    const std::optional<QString> shown = gap ? std::optional<QString>(gap->headline + gap->followUp) : std::nullopt;
    if (shown != m_nudgeShown) {
        m_nudgeShown = shown;
        // Stays null when the nudge has gone, and the slot is then set to no view.
        QWidget* view = nullptr;
        if (gap) {
            view = new QWidget;
            auto* column = columnOf(view);
            column->setContentsMargins(0, 12, 0, 0);
            QPointer<CardPlayScreen> self(m_screen);
            // The first action returns the user to the field to add to the answer; the second
            // submits through the same screen action as DONE.
            column->addWidget(new EvidenceNudge(
                *gap, EvidenceNudge::principleFor(*gap, m_card.deck()),
                [self] {
                    if (self)
                        self->focusAnswer();
                },
                m_screen->action("submit answer", [](CardPlayScreen& s) { return s.submitAnswer(); }),
                view));
        }
        m_nudgeSlot->set(view);
    }
}

void AnsweringStage::focusAnswerField()
{
    m_input->focusAnswerField();
}

// Watches the answer field for focus changes and passes them to the screen. The event itself is
// not consumed: it goes on to QScrollArea, which also relies on this filter to follow the size of
// its content widget.
bool AnsweringStage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QPointer<CardPlayScreen> screen(m_screen);
        // Read now and captured by value, since the event no longer exists when the queued call
        // runs. With this stage as the context object, Qt drops the call if the stage is destroyed
        // first.
        const bool focused = event->type() == QEvent::FocusIn;
        // After the event: the field finishes its own focus change first.
        QMetaObject::invokeMethod(
            this,
            [screen, focused] {
                if (screen)
                    screen->setAnswerFocused(focused);
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

// Returns a box without a parent, so the caller has to place it in a layout or own it. showSkip
// counts only together with a blocker: with no blocker there is no line to hold SKIP, whatever its
// value.
QWidget* buildAnsweringActions(CardPlayScreen& screen, const std::optional<QString>& blocker, bool showSkip)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("answer_actions"));
    auto* column = columnOf(box, 4);
    column->setContentsMargins(16, 12, 16, 16);
    QPointer<CardPlayScreen> self(&screen);
    if (blocker) {
        auto* line = new QWidget(box);
        auto* row = rowOf(line, 8);
        auto* text = new KitText(*blocker, TextRoles::labelSmall(), ColorRoles::inkMuted(), line);
        text->setObjectName(QStringLiteral("done_blocker"));
        row->addWidget(text, 1, Qt::AlignVCenter);
        if (showSkip) {
            auto* skip = textButton(QStringLiteral("SKIP"),
                                    screen.action("next card", [](CardPlayScreen& s) { return s.next(); }));
            skip->setObjectName(QStringLiteral("answer_skip"));
            row->addWidget(skip, 0, Qt::AlignVCenter);
        }
        column->addWidget(line);
    }
    auto* buttons = new QWidget(box);
    auto* row = rowOf(buttons, 8);
    auto* back = textButton(QStringLiteral("BACK"), [self] {
        if (self)
            self->cancelAnswering();
    });
    back->setObjectName(QStringLiteral("answer_back"));
    row->addWidget(back);
    // Left empty while a blocker is present, so DONE is still built but carries no submit action.
    std::function<void()> done;
    if (!blocker) {
        done = screen.action("submit answer", [](CardPlayScreen& s) { return s.submitAnswer(); });
    }
    auto* doneButton = filledButton(QStringLiteral("DONE"), done);
    doneButton->setObjectName(QStringLiteral("answer_done"));
    row->addWidget(doneButton, 1);
    column->addWidget(buttons);
    return box;
}

} // namespace qm
