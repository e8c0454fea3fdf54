/*
 * Builds the two scrolling pages of a card in solo play, answering it and noting an insight,
 * together with the answering buttons and the facilitator's section. The constructors lay out the
 * fixed widgets once, and refresh then brings the changing parts in line with the game state and
 * the CardPlayScreen. Edits and clicks travel the other way, through callbacks that call the
 * screen, which holds the drafts, the basis and the focus flag. Optional parts sit in slots and
 * are rebuilt only when a remembered key of their content changes. FacilitatorSection instead
 * follows its own provider and renders itself.
 */
#include "features/solo/play/answer_stages.h"
#include "core/widgets/layouts.h"

#include "core/motion/reveal_in.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/play/play_views.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/cards/advisory_timer.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/cards/answer_input.h"
#include "features/cards/basis_tag.h"
#include "features/solo/widgets/basis_tag_summary.h"
#include "features/cards/evidence_nudge.h"
#include "features/solo/widgets/facilitator_panel.h"
#include "features/solo/widgets/one_insight_note.h"
#include "features/solo/widgets/previous_answer_note.h"
#include "features/solo/thread/thread_views.h"
#include "features/cards/worked_example_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kBookmarkOutlined{0xe867, true};
constexpr AppIcon kPushPin{0xf10d};
constexpr AppIcon kPushPinOutlined{0xf10d, true};
constexpr AppIcon kQuote{0xe244}; // format_quote

// A scrolling column padded as the stage asks.
QVBoxLayout* scrollColumn(QScrollArea* area, const QMarginsF& insets)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    // Both the viewport and the body stop painting a background, so that whatever lies behind the
    // stage shows through.
    area->viewport()->setAutoFillBackground(false);
    auto* column = columnOf(body);
    column->setContentsMargins(insets.toMargins());
    // Set last, because QScrollArea expects the widget to have its layout already when it is
    // handed over. From here the area owns the body and the returned column with it.
    area->setWidget(body);
    return column;
}

// Keeps a button's glyph in the colour of its label: the palette is known
// only once the button sits under its theme, and it changes with the theme.
class ButtonGlyph : public QObject {
public:
    // The button is both the parent and the watched object, so the keeper lives exactly as long as
    // the button and the filter never needs removing. The colour applied here may come from a
    // default palette; the Show event puts it right once the button is in place.
    ButtonGlyph(KitButton* button, AppIcon icon, bool onFill) : QObject(button), m_icon(icon), m_onFill(onFill)
    {
        button->setIconSize(QSize(18, 18));
        button->installEventFilter(this);
        apply(button);
    }
    void setIcon(KitButton* button, AppIcon icon)
    {
        m_icon = icon;
        apply(button);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A button moved under another theme, or a theme that changes, arrives as one of these
        // three events. The cast holds because the filter is installed on the button alone, and
        // returning false lets the button handle the event as usual.
        if (type == QEvent::Show || type == QEvent::PaletteChange || type == QEvent::StyleChange)
            apply(static_cast<KitButton*>(watched));
        return false;
    }

private:
    void apply(KitButton* button)
    {
        const AppPalette& palette = PaletteContext::palette(button);
        const QColor color = m_onFill ? palette.background : palette.ink;
        if (color == m_applied && button->icon().cacheKey() == m_key)
            return;
        m_applied = color;
        button->setIcon(toQIcon(m_icon, color, 18));
        m_key = button->icon().cacheKey();
    }

    AppIcon m_icon;
    bool m_onFill;
    QColor m_applied;
    qint64 m_key = 0;
};

// The keeper is found again through the button's dynamic property "kitGlyph". It must be stored as
// a QObject pointer, since that is the type read back before the cast; an unset property reads as
// null and leads to the first-call branch. onFill counts on that first call only.
void setButtonIcon(KitButton* button, AppIcon icon, bool onFill)
{
    // The button's own glyph keeper, made on the first call.
    if (auto* glyph = static_cast<ButtonGlyph*>(button->property("kitGlyph").value<QObject*>()))
        glyph->setIcon(button, icon);
    else
        button->setProperty("kitGlyph", QVariant::fromValue<QObject*>(new ButtonGlyph(button, icon, onFill)));
}

// The sent answer on a quiet card, behind a bar in the deck's colour.
class AnswerQuote : public QWidget {
public:
    AnswerQuote(const QString& answer, QColor deckColor) : m_deckColor(deckColor)
    {
        setObjectName(QStringLiteral("insight_answer_quote"));
        auto* column = columnOf(this, 8);
        // The left margin is 4 wider than the right one to make room for the bar painted in
        // paintEvent: 20 less the bar's 4 leaves the same 16 on both sides.
        column->setContentsMargins(20, 16, 16, 16);
        column->addWidget(new KitIcon(kQuote, 16, ColorRoles::inkMuted(), this));
        auto* text = new KitText(answer, TextRoles::bodyLarge(), ColorRoles::ink(), this);
        text->setObjectName(QStringLiteral("insight_answer_text"));
        text->setStyleAdjust([](TextStyle style) { return style.withItalic(); });
        m_text = text;
        column->addWidget(text);
    }
    KitText* text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), AppCard::kRadius, AppCard::kRadius);
        // The clip is set before either fill, so the square-cut bar follows the card's rounded
        // corners on the left. The bar comes second, or the background would cover it.
        painter.setClipPath(clip);
        painter.fillRect(rect(), PaletteContext::palette(this).surfaceAlt);
        painter.fillRect(QRectF(0, 0, 4, height()), m_deckColor);
    }

private:
    QColor m_deckColor;
    KitText* m_text = nullptr;
};

} // namespace

// --- AnsweringStage ------------------------------------------------------------

AnsweringStage::AnsweringStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                               QWidget* parent)
    : QScrollArea(parent), m_screen(&screen), m_card(card)
{
    setObjectName(QStringLiteral("answer_stage"));
    QVBoxLayout* column = scrollColumn(this, QMarginsF(16, 8, 16, 96));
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
    // With an ignored width hint and the row's only stretch, the title takes whatever room is
    // left. A long title therefore cannot push the timer out of the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    m_timer = new AdvisoryTimer(card.timerSeconds(), state.phase() == SoloPhase::answering, deck.color, headerRow);
    m_timer->setObjectName(QStringLiteral("answer_timer"));
    // Hidden while the field has focus, yet still counting.
    auto policy = m_timer->sizePolicy();
    // Keeping its space also stops the header from changing its layout each time the field gains
    // or loses focus.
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

    // The previous answer and the guidance share one parent, so refresh can hide both with a
    // single call while the player writes.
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

    // The callbacks below can fire when the screen is already gone, so they hold a guarded pointer
    // and do nothing once it is null.
    QPointer<CardPlayScreen> self(&screen);
    m_input = new AnswerInput(card, state.currentAnswer(), [self](const QString& text) {
        if (self)
            self->draftAnswer(text);
    });
    column->addWidget(m_input);
    // The focus events of this field reach eventFilter, which is how the screen learns that the
    // player is writing. An input without such a field simply never reports focus.
    if (QWidget* field = m_input->answerField())
        field->installEventFilter(this);

    // For a card that does not ask for a basis no tag is made, which is why refresh tests m_basis
    // before using it.
    if (CardPlayScreen::asksBasis(card)) {
        column->addSpacing(12);
        m_basis = new BasisTag(screen.basis(), [self](const QString& basis) {
            if (self)
                self->setBasis(basis);
        });
        column->addWidget(m_basis);
    }
    // Holds the nudge's place in the column between the input and the note. It starts empty, and
    // refresh fills it when the screen has a gap to show.
    m_nudgeSlot = new PlaySlot;
    column->addWidget(m_nudgeSlot);

    m_note = new QWidget;
    auto* note = columnOf(m_note);
    note->setContentsMargins(0, 16, 0, 0);
    note->addWidget(new OneInsightNote(m_note));
    column->addWidget(m_note);
    column->addStretch(1);
    // Has to come last: refresh uses the timer, the quiet block, the note and the slot without
    // checking that they exist.
    refresh(state);
}

// Can be called as often as the state changes. Visibility and the timer are simply set again,
// while the basis and the nudge are compared first and touched only if they differ, so widgets the
// player may be using are not replaced without need.
void AnsweringStage::refresh(const SoloGameState& state)
{
    const bool focused = m_screen->answerFocused();
    m_timer->setVisible(!focused);
    m_timer->setRunning(state.phase() == SoloPhase::answering);
    m_quiet->setVisible(!focused);
    m_note->setVisible(!focused);
    if (m_basis && m_basis->value() != m_screen->basis())
        m_basis->setValue(m_screen->basis());
    const std::optional<EvidenceGap>& gap = m_screen->nudge();
    // The two texts joined stand for the nudge as a whole, and no value means no nudge. A refresh
    // with the same gap gives the same key and leaves the shown widget alone; when the gap
    // disappears, the key differs and the slot is given a null view.
    const std::optional<QString> shown = gap ? std::optional<QString>(gap->headline + gap->followUp) : std::nullopt;
    if (shown != m_nudgeShown) {
        m_nudgeShown = shown;
        QWidget* view = nullptr;
        if (gap) {
            view = new QWidget;
            auto* column = columnOf(view);
            column->setContentsMargins(0, 12, 0, 0);
            QPointer<CardPlayScreen> self(m_screen);
            // The first callback takes the player back to the answer field, the second submits the
            // answer.
            column->addWidget(new EvidenceNudge(
                *gap, EvidenceNudge::principleFor(*gap, m_card.deck()),
                [self] {
                    if (self)
                        self->focusAnswer();
                },
                [self] {
                    if (self)
                        self->run("submit answer", [](CardPlayScreen& s) { return s.submitAnswer(); });
                },
                view));
        }
        m_nudgeSlot->set(view);
    }
}

void AnsweringStage::focusAnswerField()
{
    m_input->focusAnswerField();
}

// The flag is captured while the event is at hand, since the queued call runs later. Queued calls
// keep their order, so leaving and re-entering the field ends with the flag true. With the stage
// as context object, a call still waiting when the stage is destroyed is dropped.
bool AnsweringStage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QPointer<CardPlayScreen> screen(m_screen);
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
    // The base class must see the event too: QScrollArea watches its own content widget through
    // this same filter to keep the scroll bars in step with its size.
    return QScrollArea::eventFilter(watched, event);
}

// --- Answering actions ------------------------------------------------------------------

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
        // Skipping is offered only beside a reason why DONE is blocked; without a blocker showSkip
        // has no effect.
        if (showSkip) {
            auto* skip = textButton(QStringLiteral("SKIP"), [self] {
                if (self)
                    self->run("next card", [](CardPlayScreen& s) { return s.next(); });
            });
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
    // Stays empty while something blocks the answer, so the DONE button is then made without an
    // action to run.
    std::function<void()> done;
    if (!blocker) {
        done = [self] {
            if (self)
                self->run("submit answer", [](CardPlayScreen& s) { return s.submitAnswer(); });
        };
    }
    auto* doneButton = filledButton(QStringLiteral("DONE"), done);
    doneButton->setObjectName(QStringLiteral("answer_done"));
    row->addWidget(doneButton, 1);
    column->addWidget(buttons);
    return box;
}

// --- FacilitatorSection ---------------------------------------------------------------------

FacilitatorSection::FacilitatorSection(CardPlayScreen& screen, QString cardId, QWidget* parent)
    : QWidget(parent)
    , m_screen(&screen)
    , m_cardId(std::move(cardId))
    , m_ref(screen.container(), [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("facilitator_section"));
    columnOf(this);
    // Comes after columnOf because render adds the panel to layout(), which would be null before
    // that.
    m_ref.renderNow();
}

// Runs once from the constructor and again when the watched facilitator state changes. One panel
// is kept for as long as the exchange is shown: it is made on the first render that needs it,
// given each new state after that, and dropped when the exchange ends.
void FacilitatorSection::render(qm::WidgetRef& ref)
{
    const FacilitatorState state = ref.watch(facilitatorControllerProvider);
    // The card id alone would match the same card in another session; the
    // screen resets the facilitator whenever it shows another card, so an
    // exchange about this card id belongs to this session.
    const bool shows = FacilitatorPanel::shows(state.phase()) && state.cardId() == m_cardId;
    if (!shows) {
        if (m_panel) {
            // Hidden at once but deleted later, because this render can be triggered from one of
            // the panel's own callbacks, such as dismiss, while the panel's code is still running.
            // Clearing m_panel makes the next exchange start with a new panel.
            m_panel->hide();
            m_panel->deleteLater();
            m_panel = nullptr;
        }
        setVisible(false);
        return;
    }
    if (m_panel) {
        m_panel->setState(state);
    } else {
        QPointer<CardPlayScreen> screen(m_screen);
        // Unlike the screen, the container is captured as a plain pointer without a guard, so it
        // must outlive the panel.
        qm::ProviderContainer* container = &m_screen->container();
        m_panel = new FacilitatorPanel(
            state,
            [screen, container](const QString& text) {
                // The controller receives the text as typed; the screen receives it trimmed, and
                // only if something is left. A reply of spaces therefore reaches the controller
                // but not the screen.
                container->notifier(facilitatorControllerProvider).answerFollowUp(text);
                const QString reply = text.trimmed();
                if (screen && !reply.isEmpty())
                    screen->takeFacilitatorReply(reply);
            },
            [container] { container->notifier(facilitatorControllerProvider).dismiss(); }, this);
        layout()->addWidget(m_panel);
    }
    setVisible(true);
}

// --- InsightStage -------------------------------------------------------------------------------

InsightStage::InsightStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                           QWidget* parent)
    : QScrollArea(parent), m_screen(&screen), m_card(card)
{
    using namespace std::chrono_literals;
    setObjectName(QStringLiteral("insight_stage"));
    QVBoxLayout* column = scrollColumn(this, QMarginsF(16, 8, 16, 24));
    column->addWidget(new RevealIn(
        new KitText(QStringLiteral("What did you notice?"), TextRoles::headlineSmall(), ColorRoles::ink()), 0ms));
    column->addSpacing(8);
    column->addWidget(new RevealIn(new KitText(QStringLiteral("One line is enough. This is what you keep."),
                                               TextRoles::bodyMedium(), ColorRoles::inkMuted()),
                                   60ms));
    column->addSpacing(24);

    // The answer and the basis are read here once and not followed by refresh, so a stage for
    // another answer has to be built anew.
    const QString answer = state.currentAnswer();
    if (!answer.isEmpty()) {
        column->addWidget(new AnswerQuote(answer, DeckStyle::of(card.deck()).color));
        column->addSpacing(16);
    }
    if (CardPlayScreen::asksBasis(card) && !screen.basis().isEmpty()) {
        column->addWidget(new BasisTagSummary(screen.basis()));
        column->addSpacing(16);
    }
    // The slots fix the order of the optional parts: the example above the facilitator and the
    // thread below it, whichever of them appears first.
    m_exampleSlot = new PlaySlot;
    column->addWidget(m_exampleSlot);
    column->addWidget(new FacilitatorSection(screen, card.id()));
    m_threadSlot = new PlaySlot;
    column->addWidget(m_threadSlot);

    column->addSpacing(16);
    m_field = new GrowingTextField(5, 100000);
    m_field->setObjectName(QStringLiteral("insight_field"));
    m_field->setPlaceholderText(QStringLiteral("The thing worth remembering…"));
    // Filled before the callback is attached, so the starting text is not reported back to the
    // screen as an edit.
    m_field->setText(screen.insightText());
    QPointer<CardPlayScreen> self(&screen);
    m_field->setOnChanged([self](const QString& text) {
        if (self)
            self->setInsightText(text);
    });
    column->addWidget(m_field);
    column->addSpacing(16);

    // Saving and pinning both go through saveInsight; the flag alone tells them apart, false here
    // and true for the pin button.
    auto* save = filledButton(QStringLiteral("SAVE INSIGHT"), [self] {
        if (self)
            self->run("save insight", [](CardPlayScreen& s) { return s.saveInsight(false); });
    });
    save->setObjectName(QStringLiteral("insight_save"));
    setButtonIcon(save, kBookmarkOutlined, true);
    column->addWidget(save);
    column->addSpacing(8);
    // Made without a label, which refresh writes according to whether the current insight is
    // pinned.
    m_pin = textButton(QString(), [self] {
        if (self)
            self->run("pin insight", [](CardPlayScreen& s) { return s.saveInsight(true); });
    });
    m_pin->setObjectName(QStringLiteral("insight_pin"));
    column->addWidget(m_pin, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh(state);
}

// Compares each changing part with what was last shown and rebuilds it only on a difference. The
// example is recognised by its two answer texts, so a change in its other data alone does not
// rebuild the card.
void InsightStage::refresh(const SoloGameState& state)
{
    const std::optional<WorkedExample>& example = m_screen->workedExample();
    const std::optional<QString> exampleKey =
        example ? std::optional<QString>(example->answerTh + example->answerEn) : std::nullopt;
    if (exampleKey != m_exampleShown) {
        m_exampleShown = exampleKey;
        QWidget* view = nullptr;
        if (example) {
            view = new QWidget;
            auto* column = columnOf(view);
            column->setContentsMargins(0, 0, 0, 16);
            column->addWidget(new WorkedExampleCard(*example, view));
        }
        m_exampleSlot->set(view);
    }
    // The thread's anchor offer and the block the answer filled.
    const bool anchor = m_screen->offersAnchor(state);
    // The session may be absent, and a problem made of spaces counts as none.
    const bool hasProblem = state.session() && !state.session()->problem().trimmed().isEmpty();
    const std::optional<CardPlayScreen::Fill>& fill = m_screen->lastFill();
    // Joins everything the thread view depends on. An anchor offer with a problem set and no fill
    // gives "11"; no offer, no problem and a fill of key "user" with count 3 gives "00|user|3".
    // Anything new that the view shows must enter this key, or a change in it would not appear.
    const QString threadKey = QString::number(int(anchor)) + QString::number(int(hasProblem)) +
                              (fill ? QLatin1Char('|') + fill->key + QLatin1Char('|') + QString::number(fill->filledCount)
                                    : QString());
    if (threadKey != m_threadShown) {
        m_threadShown = threadKey;
        QWidget* view = nullptr;
        // With neither an offer nor a fill the view stays null. When both are present, the offer
        // comes first and the strip below it.
        if (anchor || fill) {
            view = new QWidget;
            auto* column = columnOf(view, 16);
            column->setContentsMargins(0, 16, 0, 0);
            QPointer<CardPlayScreen> self(m_screen);
            if (anchor) {
                column->addWidget(new AnchorOffer(
                    [self] {
                        if (self)
                            self->run("anchor the problem", [](CardPlayScreen& s) { return s.pinAnchor(true); });
                    },
                    [self] {
                        if (self)
                            self->run("keep the problem", [](CardPlayScreen& s) { return s.pinAnchor(false); });
                    },
                    hasProblem, view));
            }
            if (fill) {
                column->addWidget(new CanvasFillStrip(fill->label, fill->filledCount, [self] {
                    if (self)
                        self->run("undo canvas fill", [](CardPlayScreen& s) { return s.undoFill(); });
                }, view));
            }
        }
        m_threadSlot->set(view);
    }
    const bool pinned = state.isCurrentInsightPinned();
    if (m_pinnedShown != pinned) {
        m_pinnedShown = pinned;
        m_pin->setLabel(pinned ? QStringLiteral("PINNED") : QStringLiteral("PIN TO CANVAS"));
        setButtonIcon(m_pin, pinned ? kPushPin : kPushPinOutlined, false);
    }
    // While the player types, the callback has already given the screen the same text, so the
    // field is not rewritten under the cursor. Only a text changed from elsewhere gets through.
    if (m_field->text() != m_screen->insightText())
        m_field->setText(m_screen->insightText());
}

} // namespace qm
