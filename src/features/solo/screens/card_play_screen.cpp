/*
 * Keeps the widgets of one play screen in step with its session's game state. A provider change
 * runs render(), which stores what it watched and calls refresh(); a basis tag, a focus change or
 * a resize past the compact limit calls refresh() directly. refresh() picks the kind of body,
 * builds a new one when the kind or the playing key differs, and otherwise leaves the update to
 * refreshPlaying(). It works from m_game, the snapshot of the last render, while gameState() reads
 * the provider anew, which is what code needs when it resumes after a wait.
 */
#include "features/solo/screens/card_play_screen.h"

#include "core/layout/window_size.h"
#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_page.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/flick_listener.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/play/answering_stage.h"
#include "features/solo/play/finished_view.h"
#include "features/solo/play/insight_stage.h"

#include <QMetaObject>
#include <QPainter>

namespace qm {

CardPlayScreen::CardPlayScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("play_screen"));
    markAppPage(this);
    // Bodies are swapped inside this host's layout, so the flick and reduced motion listeners
    // around it stay in place for the screen's life.
    auto* host = new QWidget;
    columnOf(host);
    m_page = host;
    m_flick = new FlickListener(container.read(gyroscopeProvider), false,
                                action("flip card", [](CardPlayScreen& s) { return s.flip(); }), host);
    auto* listener = new ReducedMotionListener(container, m_flick, this);
    columnOf(this)->addWidget(listener);
    // Set before the first refresh(), because the width is part of the playing key and
    // resizeEvent() compares against it.
    m_wide = WindowSizeX::of(this) != WindowSize::compact;
    refresh();
}

CardPlayScreen::~CardPlayScreen() = default;

SoloGameController& CardPlayScreen::controller() const
{
    return m_container->notifier(soloGameControllerProvider(m_sessionId));
}

// Returns a copy, so a caller can hold it across a co_await while the provider moves on; to see
// the newer state it has to ask again.
std::optional<SoloGameState> CardPlayScreen::gameState() const
{
    const qm::AsyncValue<SoloGameState> game = m_container->read(soloGameControllerProvider(m_sessionId));
    if (const SoloGameState* state = game.valueOrNull())
        return *state;
    return std::nullopt;
}

bool CardPlayScreen::asksBasis(const ThinkingCard& card)
{
    return card.deck() == DeckId::build || card.deck() == DeckId::prove;
}

// The empty check comes first: "  " trims to nothing and gets the first message on any deck. With
// text written, a build or prove card still blocks until m_basis is set, and cards of other decks
// pass.
std::optional<QString> CardPlayScreen::doneBlocker(const SoloGameState& state) const
{
    if (state.currentAnswer().trimmed().isEmpty())
        return QStringLiteral("ยังว่างอยู่ — เขียนสักประโยคก่อน หรือกด SKIP");
    const std::optional<ThinkingCard> card = state.currentCard();
    if (card && asksBasis(*card) && m_basis.isEmpty())
        return QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?");
    return std::nullopt;
}

// --- Watching ---------------------------------------------------------------------

void CardPlayScreen::render(qm::WidgetRef& ref)
{
    m_game = ref.watch(soloGameControllerProvider(m_sessionId));
    const AppSettings settings = ref.watch(appSettingsProvider);
    m_flickSetting = settings.flickToFlip;
    m_reducedSetting = settings.reducedMotion;
    // Empty means that the reframe is not on show; a canvas without a value counts as 0. The
    // canvas is watched only while m_showReframe is set, so turning the flag on needs a new
    // render, not just a refresh().
    m_reframeFilled.reset();
    if (m_showReframe) {
        const qm::AsyncValue<Opportunity> canvas = ref.watch(canvasControllerProvider(m_sessionId));
        m_reframeFilled = canvas.valueOrNull() ? canvas.valueOrNull()->filledCount() : 0;
    }
    refresh();
}

// Flicks count only on an unflipped card. Reduced motion is asked for twice, as the app's own
// setting and through Motion for this widget, and either one turns flicks off.
bool CardPlayScreen::flickEnabled() const
{
    const SoloGameState* state = m_game.valueOrNull();
    return state && state->phase() == SoloPhase::cardIntro && m_flickSetting && !m_reducedSetting &&
           !Motion::reduced(this);
}

void CardPlayScreen::refreshFlick()
{
    m_flick->setEnabledFlicks(flickEnabled());
}

void CardPlayScreen::syncControllers(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    const std::optional<QString> id = card ? std::optional<QString>(card->id()) : std::nullopt;
    // m_synced tells "not synced yet" from "synced while no card was dealt", since the id is empty
    // in both cases. For the same card the method stops here, so a refresh caused by typing or
    // focus does not wipe the tag or the example.
    if (m_synced && id == m_syncedCardId)
        return;
    m_synced = true;
    m_syncedCardId = id;
    if (id)
        m_coach.revisit(*id);
    m_basis.clear();
    m_workedExample.reset();
    m_pendingFill.reset();
    m_lastFill.reset();
    // Assigned directly rather than through setInsightText(), which would send the text back to
    // the controller as a new draft during a render.
    m_insightText = state.currentInsight();
    // The facilitator is one for the whole run and knows card ids only (the
    // same card can be dealt in another session), so every card this screen
    // shows, its first included, starts from a clean facilitator. Queued: no
    // provider changes while the screen renders.
    qm::ProviderContainer* container = m_container;
    // The screen is the call's context object, so Qt drops the queued call if the screen is
    // destroyed first; the lambda itself needs just the container.
    QMetaObject::invokeMethod(
        this, [container] { container->notifier(facilitatorControllerProvider).reset(); }, Qt::QueuedConnection);
}

void CardPlayScreen::maybeFireWildHaptic(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    // The remembered id keeps later refreshes of the same revealed card silent. It is a single id,
    // so after wild cards a and then b, showing a revealed again buzzes again.
    if (!card || card->type() != CardType::wild || !isCardRevealed(state.phase()) || card->id() == m_wildHapticCardId)
        return;
    m_wildHapticCardId = card->id();
    m_container->read(hapticServiceProvider)->wild();
}

void CardPlayScreen::refresh()
{
    BodyKind kind = BodyKind::loading;
    const SoloGameState* state = m_game.valueOrNull();
    if (state) {
        switch (state->phase()) {
        case SoloPhase::error: kind = BodyKind::error; break;
        case SoloPhase::finished: kind = BodyKind::finished; break;
        default: kind = BodyKind::playing; break;
        }
    } else if (m_game.hasError() && !m_game.isLoading()) {
        // An error counts only without a value and without a load under way: a state already held
        // stays on screen, and a reload after a failure shows the spinner.
        kind = BodyKind::failed;
    }

    QWidget* body = nullptr;
    if (kind == BodyKind::playing) {
        syncControllers(*state);
        maybeFireWildHaptic(*state);
        const std::optional<ThinkingCard> card = state->currentCard();
        const bool overlay = m_showConnect || m_showReframe;
        // A wide window without overlay showing card c1 gives "1|0|c1". The phase is left out on
        // purpose of the key's job: moving from thinking to answering keeps the page, and
        // refreshPlaying() below handles the change.
        const QString key = QString::number(int(m_wide)) + QLatin1Char('|') + QString::number(int(overlay)) +
                            QLatin1Char('|') + (card ? card->id() : QString());
        if (m_bodyKind != kind || key != m_playingKey) {
            m_playingKey = key;
            body = buildPlaying(*state);
        }
    } else if (kind != m_bodyKind) {
        m_playingKey.clear();
        QPointer<CardPlayScreen> self(this);
        switch (kind) {
        case BodyKind::loading: {
            body = new QWidget;
            auto* spinner = new Spinner(32, body);
            spinner->setObjectName(QStringLiteral("play_loading"));
            columnOf(body)->addWidget(spinner, 0, Qt::AlignCenter);
            break;
        }
        case BodyKind::failed:
            body = new ErrorStateView(
                QStringLiteral("Could not open this session"), m_game.error(),
                action("reload session", [](CardPlayScreen& s) { return s.controller().reload(); }));
            body->setObjectName(QStringLiteral("play_failed"));
            break;
        case BodyKind::error:
            body = new ErrorStateView(
                QStringLiteral("This session cannot be played"), state->errorMessage(),
                [self] {
                    if (self)
                        AppNavigation::goHome(self);
                },
                QStringLiteral("GO HOME"));
            body->setObjectName(QStringLiteral("play_error"));
            break;
        case BodyKind::finished: body = new FinishedView(*this, *state); break;
        case BodyKind::playing:
        case BodyKind::none: break;
        }
    }
    if (body) {
        if (m_body) {
            // The press that led here may come from a button inside the old body, so deletion
            // waits for the event loop; hiding it now keeps the two bodies from showing together.
            m_body->hide();
            m_body->deleteLater();
        }
        // The slots and the entrance block are plain pointers into the page being removed and
        // would dangle. The playing case is excluded because buildPlaying() has already run by
        // this point.
        if (kind != BodyKind::playing) {
            m_card = nullptr;
            m_answering = nullptr;
            m_insight = nullptr;
            m_topSlot = m_stageSlot = m_bottomSlot = nullptr;
            m_entranceBlock = nullptr;
        }
        m_body = body;
        m_page->layout()->addWidget(body);
    }
    m_bodyKind = kind;
    if (kind == BodyKind::playing)
        refreshPlaying(*state);
    refreshFlick();
    update();
    emit changed();
}

// --- Painting and size ------------------------------------------------------------------------

void CardPlayScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = PaletteContext::palette(this);
    QColor fill = palette.background;
    const SoloGameState* state = m_game.valueOrNull();
    if (state && m_bodyKind == BodyKind::playing) {
        // Mixes 7% of the deck's colour into the background: a channel of 255 moving towards 155
        // becomes 248. Without a card the plain background stays.
        if (const std::optional<ThinkingCard> card = state->currentCard())
            fill = lerpColor(palette.background, DeckStyle::of(card->deck()).color, 0.07);
    }
    painter.fillRect(rect(), fill);
}

void CardPlayScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = WindowSizeX::of(this) != WindowSize::compact;
    // Most resizes end here. Crossing the compact limit changes the playing key, so refresh() then
    // builds the page anew for the other layout.
    if (wide == m_wide)
        return;
    m_wide = wide;
    refresh();
}

// --- View state changes ---------------------------------------------------------------------------

void CardPlayScreen::setBasis(const QString& basis)
{
    // The controller does not hold the tag, so no provider change would follow; refresh() is what
    // brings the new doneBlocker() result to the page.
    m_basis = basis;
    refresh();
}

void CardPlayScreen::draftAnswer(const QString& text)
{
    controller().draftAnswer(text);
}

void CardPlayScreen::setInsightText(const QString& text)
{
    // Setting the text already held sends no second draft, which matters when the field is filled
    // from code and reports the change back.
    if (text == m_insightText)
        return;
    m_insightText = text;
    controller().draftInsight(text);
}

void CardPlayScreen::setAnswerFocused(bool focused)
{
    if (focused == m_answerFocused)
        return;
    m_answerFocused = focused;
    refresh();
}

void CardPlayScreen::focusAnswer()
{
    if (m_answering)
        m_answering->focusAnswerField();
}

void CardPlayScreen::startAnswering()
{
    if (m_moves.isBusy())
        return;
    controller().startAnswering();
}

void CardPlayScreen::cancelAnswering()
{
    if (m_moves.isBusy())
        return;
    controller().cancelAnswering();
}

void CardPlayScreen::takeFacilitatorReply(const QString& reply)
{
    // A reply may arrive after the user has begun to write, and their text wins; a field of blanks
    // still counts as empty.
    if (!m_insightText.trimmed().isEmpty())
        return;
    setInsightText(reply);
    if (m_insight)
        m_insight->refresh(*gameState());
}

void CardPlayScreen::run(const char* what, std::function<QCoro::Task<>(CardPlayScreen&)> task)
{
    startUserAction<CardPlayScreen>(this, QString::fromUtf8(what), std::move(task), snackBarReport(this));
}

std::function<void()> CardPlayScreen::action(const char* what, std::function<QCoro::Task<>(CardPlayScreen&)> task)
{
    // The returned callback may outlive the screen and then does nothing. It keeps the pointer
    // what, not a copy of the text, so pass a string literal. The task is copied per press, so the
    // callback can be used repeatedly.
    QPointer<CardPlayScreen> self(this);
    return [self, what, task = std::move(task)] {
        if (self)
            self->run(what, task);
    };
}

} // namespace qm
