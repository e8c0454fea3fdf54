// CardPlayScreen: the playing page, its slots (top bar, stage, bottom
// actions) and what each of them shows for the state.

#include "features/solo/screens/card_play_screen.h"

#include "core/layout/max_width_box.h"
#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/transform_effect.h"
#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/solo/controller/session_thread.h"
#include "features/solo/play/answering_stage.h"
#include "features/solo/play/insight_stage.h"
#include "features/solo/play/deck_entrance.h"
#include "features/solo/play/play_actions.h"
#include "features/solo/play/play_slot.h"
#include "features/solo/play/play_top_bar.h"
#include "features/solo/play/playing_card.h"
#include "features/solo/play/wide_intro_panel.h"
#include "features/solo/thread/connect_stage.h"
#include "features/solo/thread/lens_line.h"
#include "features/solo/thread/reframe_stage.h"

#include <QHBoxLayout>
#include <QPointer>

namespace qm {

using namespace std::chrono_literals;

namespace {

// Drawn by the empty stage, which stands in when there is no card to show.
constexpr AppIcon kCardIcon{0xe41d}; // style

// Turns a phase into its name by using the enum's numeric value as an index into the name table,
// so the table has to list the phases in enum order from zero. bottomKey builds on these names to
// tell one phase from another.
QString phaseKey(SoloPhase phase)
{
    return QString::fromLatin1(EnumNames<SoloPhase>::entries[std::size_t(phase)].name.data());
}

} // namespace

// Picks the stage by priority. The two thread stages win over the phase because they are flags on
// the screen, while the game state underneath still has its own card and phase. The card check
// comes before the phase so that buildStage can dereference the current card for answering,
// insight and card without a test of its own.
CardPlayScreen::StageKind CardPlayScreen::stageKindFor(const SoloGameState& state) const
{
    if (m_showConnect)
        return StageKind::connect;
    if (m_showReframe)
        return StageKind::reframe;
    if (!state.currentCard())
        return StageKind::empty;
    switch (state.phase()) {
    case SoloPhase::answering: return StageKind::answering;
    case SoloPhase::insight: return StageKind::insight;
    // Intro and thinking end here together, so going from one to the other keeps the same stage
    // view and the card can turn in place.
    default: return StageKind::card;
    }
}

// In narrow mode the card is on the page only during its own stage, so no phase has to be ruled
// out. In wide mode it stays beside the answering and insight stages, where a tap or swipe on it
// must not act on the game, so only intro and thinking let gestures through.
bool CardPlayScreen::cardTakesGestures(const SoloGameState& state) const
{
    return !m_wide || state.phase() == SoloPhase::cardIntro || state.phase() == SoloPhase::thinking;
}

// Creates the card view and leaves it in m_card, through which refreshCard later passes on phase
// changes. Wide mode calls this once per page from buildPlaying; narrow mode calls it from
// buildStage whenever the card stage is set anew.
PlayingCard* CardPlayScreen::makeCard(const SoloGameState& state, const ThinkingCard& card, bool wide, QWidget* page)
{
    QPointer<CardPlayScreen> self(this);
    PlayingCard::Callbacks callbacks;
    callbacks.onTap = action("flip card", [](CardPlayScreen& s) { return s.flip(); });
    callbacks.onLongPress = action("save card", [](CardPlayScreen& s) { return s.longPressSave(); });
    // The view may call back after the screen has gone, hence the guarded pointer instead of a
    // plain this.
    callbacks.onSwipe = [self](qreal velocity) {
        if (self)
            self->swipe(velocity);
    };
    auto* view = new PlayingCard(card, isCardRevealed(state.phase()), !state.isFirstCardOfDeck(),
                                 state.phase() == SoloPhase::thinking, wide, std::move(callbacks));
    view->drawOn(page);
    m_card = view;
    return view;
}

// Lays out an empty frame of three slots for the current width; refreshPlaying then fills them.
// Wide mode also puts the card itself on the page, outside the slots.
QWidget* CardPlayScreen::buildPlaying(const SoloGameState& state)
{
    // These pointers belong to the page being replaced. The keys are cleared with them: a real key
    // is never empty, so the next refreshPlaying finds a difference in all three slots and fills
    // them.
    m_card = nullptr;
    m_answering = nullptr;
    m_insight = nullptr;
    m_entranceBlock = nullptr;
    m_topKey.clear();
    m_stageKey.clear();
    m_bottomKey.clear();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("play_page"));
    auto* column = columnOf(page);
    m_topSlot = new PlaySlot;
    m_stageSlot = new PlaySlot;
    m_stageSlot->setObjectName(QStringLiteral("play_stage"));
    m_stageSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bottomSlot = new PlaySlot;
    keepSnackBarsAbove(m_bottomSlot);
    const std::optional<ThinkingCard> card = state.currentCard();

    if (!m_wide) {
        column->addWidget(m_topSlot);
        // The connect and reframe stages come between cards: the deck's
        // entrance, faded out with its card's intro, would stand above them
        // as an empty band.
        if (card && state.isFirstCardOfDeck() && !m_showConnect && !m_showReframe) {
            // With no entrance to show, m_entranceBlock stays null and refreshEntrance has nothing
            // to do.
            if (QWidget* entrance = buildDeckEntrance(state)) {
                m_entranceBlock = entrance;
                m_entranceBlock->setObjectName(QStringLiteral("play_entrance"));
                // Still takes its place when faded out.
                QSizePolicy keepsPlace = entrance->sizePolicy();
                keepsPlace.setRetainSizeWhenHidden(true);
                entrance->setSizePolicy(keepsPlace);
                // Recorded together with the real visibility, so the first refreshEntrance sees no
                // change. A page built in the thinking phase therefore starts with the block
                // hidden and plays no fade.
                m_entranceShown = state.phase() == SoloPhase::cardIntro;
                entrance->setVisible(m_entranceShown);
                column->addWidget(entrance);
            }
        }
        // The stretch gives the stage the height left over by the top bar, the entrance and the
        // bottom actions.
        column->addWidget(m_stageSlot, 1);
        column->addWidget(m_bottomSlot);
        return page;
    }

    column->addWidget(new MaxWidthBox(m_topSlot, 1200));
    // Without a card, or during a thread stage, there is nothing to put on the left, so the stage
    // stands alone in a narrower column. m_card stays null here and refreshCard skips its work.
    if (!card || m_showConnect || m_showReframe) {
        column->addWidget(new MaxWidthBox(m_stageSlot, 640), 1);
        column->addWidget(new MaxWidthBox(m_bottomSlot, 640));
        return page;
    }
    auto* split = new QWidget;
    split->setObjectName(QStringLiteral("wide_play_split"));
    QHBoxLayout* row = rowOf(split, 16, QMargins(16, 8, 16, 0));
    // The card belongs to the page rather than to the stage slot, so it keeps its place while the
    // right side moves from the intro panel to answering and insight. refreshPlaying never
    // replaces it, so another card in wide mode needs the page built anew. The stretches share the
    // row 5 to 6: of 1100 pixels the card gets 500 and the stage 600, size limits aside.
    row->addWidget(makeCard(state, *card, true, page), 5);
    auto* right = new QWidget;
    right->setObjectName(QStringLiteral("wide_play_stage"));
    auto* rightColumn = columnOf(right);
    rightColumn->addWidget(m_stageSlot, 1);
    rightColumn->addWidget(m_bottomSlot);
    row->addWidget(right, 6);
    column->addWidget(new MaxWidthBox(split, 1200), 1);
    return page;
}

// Makes a new view for the stage slot and records the answering or insight stage, so that later
// refreshes can update it in place. The caller clears both pointers first. The answering, insight
// and card cases rely on stageKindFor, which returns them only when there is a current card.
QWidget* CardPlayScreen::buildStage(StageKind kind, const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    switch (kind) {
    case StageKind::empty: {
        auto* view = new EmptyStateView(kCardIcon, nullptr, QStringLiteral("No card in play"));
        view->setObjectName(QStringLiteral("play_empty"));
        return view;
    }
    case StageKind::answering: {
        // A new field has no focus yet.
        m_answerFocused = false;
        auto* stage = new AnsweringStage(*this, state, *card);
        m_answering = stage;
        return stage;
    }
    case StageKind::insight: {
        auto* stage = new InsightStage(*this, state, *card);
        m_insight = stage;
        return stage;
    }
    case StageKind::card: return makeCard(state, *card, false, m_body);
    case StageKind::connect: {
        QPointer<CardPlayScreen> self(this);
        // The stage starts from m_connectText, the same text finishConnect trims and saves. Both
        // buttons end in finishConnect: false saves the line, true skips it.
        return new ConnectStage(
            connectPair(threadView(state)), m_connectText,
            [self](const QString& text) {
                if (self)
                    self->setConnectText(text);
            },
            action("save connection", [](CardPlayScreen& s) { return s.finishConnect(false); }),
            action("skip connection", [](CardPlayScreen& s) { return s.finishConnect(true); }));
    }
    case StageKind::reframe: {
        QPointer<CardPlayScreen> self(this);
        // The problem as it stood when the thread began.
        QString start = state.session() ? state.session()->problem() : QString();
        // An anchor pinned in this screen comes first, then the first answer of the connected
        // pair. The session's problem remains only when neither exists, and it is empty without a
        // session.
        if (m_anchorProblem) {
            start = *m_anchorProblem;
        } else {
            const QList<ConnectItem> pair = connectPair(threadView(state));
            if (!pair.isEmpty())
                start = pair.first().answer;
        }
        // The filled count may not be known yet and then shows as 0. It is also part of the stage
        // key, so its arrival builds this stage again with the right number.
        return new ReframeStage(
            start, state.answeredCount(), m_reframeFilled.value_or(0), m_connectCount, m_reframeText,
            [self](const QString& text) {
                if (self)
                    self->setReframeText(text);
            },
            action("save reframe", [](CardPlayScreen& s) { return s.finishReframe(); }));
    }
    case StageKind::none: break;
    }
    return nullptr;
}

// Chooses the right side of the wide split. Answering and insight use the same stages as narrow
// mode; for the card stage the card already stands on the left, so the intro panel takes the room.
QWidget* CardPlayScreen::buildWidePanel(StageKind kind, const SoloGameState& state)
{
    if (kind == StageKind::answering || kind == StageKind::insight)
        return buildStage(kind, state);
    return new WideIntroPanel(state);
}

// Joins the values that decide the bottom actions, so the buttons are rebuilt only when one of
// them changes. While answering, the first typed letter turns the last part from 1 to 0; a second
// letter leaves the key alone if the blocker is the same. A new value shown by the buttons has to
// be added here, or they would go stale.
QString CardPlayScreen::bottomKey(const SoloGameState& state) const
{
    if (m_showConnect || m_showReframe)
        return QStringLiteral("thread stage");
    QString key = phaseKey(state.phase());
    if (state.phase() == SoloPhase::answering) {
        const std::optional<QString> blocker = doneBlocker(state);
        key += QLatin1Char('|') + blocker.value_or(QString()) + QLatin1Char('|') +
               QString::number(int(state.currentAnswer().trimmed().isEmpty()));
    } else {
        key += QLatin1Char('|') + flipLabel(state) + QLatin1Char('|') + QString::number(int(state.isLastCard()));
        // The card's id tells two cards apart when phase, label and last-card flag are equal.
        if (const std::optional<ThinkingCard> card = state.currentCard())
            key += QLatin1Char('|') + card->id();
    }
    return key;
}

// Returns null during the thread stages, whose views carry their own buttons.
QWidget* CardPlayScreen::buildBottomActions(const SoloGameState& state)
{
    if (m_showConnect || m_showReframe)
        return nullptr;
    if (state.phase() == SoloPhase::answering)
        return buildAnsweringActions(*this, doneBlocker(state), state.currentAnswer().trimmed().isEmpty());
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return qm::buildBottomActions(*this, state);
}

void CardPlayScreen::refreshEntrance(const SoloGameState& state)
{
    if (!m_entranceBlock)
        return;
    const bool shown = state.phase() == SoloPhase::cardIntro;
    // Faded out, it no longer takes touches.
    m_entranceBlock->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // Refreshes come for many reasons; only a real change of visibility may start a fade.
    if (m_entranceShown == shown)
        return;
    m_entranceShown = shown;
    // The block's views reveal themselves through effects of their own: the
    // fade is the kit's effect, which draws the block through a picture of
    // its own so that those inner effects are drawn too (Qt's opacity effect
    // draws straight at full opacity, and an effect inside is then not drawn
    // at all). It lives only while the fade runs. A fade that replaces a
    // running one goes on from where that one was.
    const std::chrono::milliseconds duration = Motion::duration(this, 200ms);
    // With no time to animate, the end state is set at once. Dropping the effect also cuts off a
    // fade still running, whose finish handler would otherwise apply its older target.
    if (duration.count() <= 0) {
        m_entranceBlock->setGraphicsEffect(nullptr);
        m_entranceBlock->setVisible(shown);
        return;
    }
    const auto* running = qobject_cast<TransformEffect*>(m_entranceBlock->graphicsEffect());
    // Read before the new effect is installed, because setGraphicsEffect deletes the old one. With
    // no fade running it starts from the opposite end: 0 to appear, 1 to disappear.
    const qreal from = running ? running->opacity() : (shown ? 0.0 : 1.0);
    auto* effect = new TransformEffect(0, m_entranceBlock);
    effect->setOpacity(from);
    m_entranceBlock->setGraphicsEffect(effect);
    // Needed in both directions: a hidden block could not be seen fading in, and one fading out
    // must stay visible until the handler below hides it.
    m_entranceBlock->setVisible(true);
    auto* fade = new AnimatedValue(from, effect);
    connect(fade, &AnimatedValue::valueChanged, effect, &TransformEffect::setOpacity);
    // The effect is the context of this connection, so replacing the effect disconnects the
    // handler and only the latest fade decides the final visibility.
    connect(fade, &AnimatedValue::finished, effect, [block = QPointer<QWidget>(m_entranceBlock), shown] {
        if (!block)
            return;
        block->setGraphicsEffect(nullptr);
        block->setVisible(shown);
    });
    fade->animateTo(shown ? 1 : 0, duration, Motion::easeInOutCubic());
}

void CardPlayScreen::refreshCard(const SoloGameState& state)
{
    if (!m_card)
        return;
    m_card->setRevealed(isCardRevealed(state.phase()));
    m_card->setTimerRunning(state.phase() == SoloPhase::thinking);
    m_card->setTakesGestures(cardTakesGestures(state));
}

// Brings the page in line with the state by comparing a key per slot and rebuilding only the slots
// whose key changed. buildPlaying must have run, since the slots are used without a check. The
// card is refreshed after the stage because the stage may just have made a new one.
void CardPlayScreen::refreshPlaying(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    const QString problem = state.session() ? state.session()->problem() : QString();
    // Built on each call because its text is part of the key. It then goes to the new top bar, or
    // is deleted below when the bar stays.
    QWidget* lens = buildLensLine(state);
    const QString lensText = lens ? static_cast<LensLine*>(lens)->text()->text() : QString();
    const QString topKey = PlayTopBar::progressLabel(state) + QLatin1Char('|') + problem + QLatin1Char('|') + lensText;
    if (topKey != m_topKey) {
        m_topKey = topKey;
        m_topSlot->set(new PlayTopBar(*this, state, lens));
    } else {
        delete lens;
    }
    refreshEntrance(state);

    const StageKind kind = stageKindFor(state);
    // The card's id makes the next card a new stage even when the kind is the same.
    QString stageKey = QString::number(int(kind)) + QLatin1Char('|') + (card ? card->id() : QString());
    if (kind == StageKind::reframe)
        stageKey += QLatin1Char('|') + QString::number(m_reframeFilled.value_or(0));
    if (stageKey != m_stageKey) {
        m_stageKey = stageKey;
        if (!m_wide || !card || kind == StageKind::connect || kind == StageKind::reframe) {
            // The slot is about to drop its view, so a card that lived there must be forgotten.
            // For the card stage makeCard sets the pointer again.
            if (kind != StageKind::card)
                m_card = nullptr;
            m_answering = nullptr;
            m_insight = nullptr;
            m_stageSlot->set(buildStage(kind, state));
        } else {
            // m_card is left alone here, since the wide card stands outside the slot and stays on
            // the page.
            m_answering = nullptr;
            m_insight = nullptr;
            m_stageSlot->set(buildWidePanel(kind, state));
        }
    } else {
        // The same stage is updated in place, which keeps the answer field and its focus while the
        // user types.
        if (m_answering)
            m_answering->refresh(state);
        if (m_insight)
            m_insight->refresh(state);
        // The wide intro panel follows its card's phases (the flip shows the guidance it readied).
        if (auto* panel = qobject_cast<WideIntroPanel*>(m_stageSlot->view()))
            panel->showPhase(state);
    }
    refreshCard(state);

    const QString bottom = bottomKey(state);
    if (bottom != m_bottomKey) {
        m_bottomKey = bottom;
        m_bottomSlot->set(buildBottomActions(state));
    }
}

// Returns null when the top bar should have no lens line. isThreaded has already proved that a
// session exists, which is why it is dereferenced below. As refreshPlaying has the text in its
// key, gaining or losing focus in the answer changes the bar at its next refresh.
QWidget* CardPlayScreen::buildLensLine(const SoloGameState& state) const
{
    if (!isThreaded(state) || m_showConnect || m_showReframe)
        return nullptr;
    if (m_answerFocused && state.phase() == SoloPhase::answering)
        return nullptr;
    const std::optional<ThinkingCard> card = state.currentCard();
    if (!card)
        return nullptr;
    const QString problem = state.session()->problem();
    const std::optional<Lens> lens = lensFor(*card, problem, state.storedIndex());
    return lens ? new LensLine(*lens, card->deck()) : nullptr;
}

} // namespace qm
