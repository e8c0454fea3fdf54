#include "features/solo/screens/card_play_screen.h"
#include "core/widgets/failure_texts.h"
#include "core/widgets/layouts.h"

#include "core/layout/max_width_box.h"
#include "core/layout/window_size.h"
#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/services/flick_detector.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_icons.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/play/answer_stages.h"
#include "features/solo/play/play_views.h"
#include "features/solo/play/playing_card.h"
#include "features/solo/thread/session_thread.h"
#include "features/solo/thread/thread_views.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/solo/widgets/problem_spine_editor.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

constexpr AppIcon kCardIcon{0xe41d}; // style
constexpr qreal kSwipeVelocity = 250;

QString phaseKey(SoloPhase phase)
{
    return QString::fromLatin1(EnumNames<SoloPhase>::entries[std::size_t(phase)].name.data());
}

} // namespace

// Clears a one-at-a-time flag when the action ends, however it ends, while
// the screen still exists.
struct CardPlayScreen::FlagGuard {
    QPointer<CardPlayScreen> screen;
    bool CardPlayScreen::*flag;
    ~FlagGuard()
    {
        if (screen)
            (*screen).*flag = false;
    }
};

CardPlayScreen::CardPlayScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("play_screen"));
    setProperty("appPage", true);
    auto* host = new QWidget;
    columnOf(host);
    m_page = host;
    QPointer<CardPlayScreen> self(this);
    m_flick = new FlickListener(container.read(gyroscopeProvider), false, [self] {
        if (self)
            self->run("flip card", [](CardPlayScreen& s) { return s.flip(); });
    }, host);
    auto* listener = new ReducedMotionListener(container, m_flick, this);
    columnOf(this)->addWidget(listener);
    m_wide = WindowSizeX::of(this) != WindowSize::compact;
    refresh();
}

CardPlayScreen::~CardPlayScreen() = default;

SoloGameController& CardPlayScreen::controller() const
{
    return m_container->notifier(soloGameControllerProvider(m_sessionId));
}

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
    m_reframeFilled.reset();
    if (m_showReframe) {
        const qm::AsyncValue<Opportunity> canvas = ref.watch(canvasControllerProvider(m_sessionId));
        m_reframeFilled = canvas.valueOrNull() ? canvas.valueOrNull()->filledCount() : 0;
    }
    refresh();
}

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
    if (m_synced && id == m_syncedCardId)
        return;
    m_synced = true;
    m_syncedCardId = id;
    m_nudge.reset();
    m_nudged = false;
    m_basis.clear();
    m_workedExample.reset();
    m_pendingFill.reset();
    m_lastFill.reset();
    m_insightText = state.currentInsight();
    // The facilitator is one for the whole run and knows card ids only (the
    // same card can be dealt in another session), so every card this screen
    // shows, its first included, starts from a clean facilitator. Queued: no
    // provider changes while the screen renders.
    qm::ProviderContainer* container = m_container;
    QMetaObject::invokeMethod(
        this, [container] { container->notifier(facilitatorControllerProvider).reset(); }, Qt::QueuedConnection);
}

void CardPlayScreen::maybeFireWildHaptic(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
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
        kind = BodyKind::failed;
    }

    QWidget* body = nullptr;
    if (kind == BodyKind::playing) {
        syncControllers(*state);
        maybeFireWildHaptic(*state);
        const std::optional<ThinkingCard> card = state->currentCard();
        const bool overlay = m_showConnect || m_showReframe;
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
            body = new ErrorStateView(QStringLiteral("Could not open this session"), m_game.error(), [self] {
                if (self)
                    self->run("reload session", [](CardPlayScreen& s) { return s.controller().reload(); });
            });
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
            m_body->hide();
            m_body->deleteLater();
        }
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

// --- The playing page -----------------------------------------------------------------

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
    default: return StageKind::card;
    }
}

bool CardPlayScreen::cardTakesGestures(const SoloGameState& state) const
{
    return !m_wide || state.phase() == SoloPhase::cardIntro || state.phase() == SoloPhase::thinking;
}

PlayingCard* CardPlayScreen::makeCard(const SoloGameState& state, const ThinkingCard& card, bool wide, QWidget* page)
{
    QPointer<CardPlayScreen> self(this);
    PlayingCard::Callbacks callbacks;
    callbacks.onTap = [self] {
        if (self)
            self->run("flip card", [](CardPlayScreen& s) { return s.flip(); });
    };
    callbacks.onLongPress = [self] {
        if (self)
            self->run("save card", [](CardPlayScreen& s) { return s.longPressSave(); });
    };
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

QWidget* CardPlayScreen::buildPlaying(const SoloGameState& state)
{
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
    const std::optional<ThinkingCard> card = state.currentCard();

    if (!m_wide) {
        column->addWidget(m_topSlot);
        // The connect and reframe stages come between cards: the deck's
        // entrance, faded out with its card's intro, would stand above them
        // as an empty band.
        if (card && state.isFirstCardOfDeck() && !m_showConnect && !m_showReframe) {
            if (QWidget* entrance = buildDeckEntrance(state)) {
                m_entranceBlock = entrance;
                m_entranceBlock->setObjectName(QStringLiteral("play_entrance"));
                // Still takes its place when faded out.
                QSizePolicy keepsPlace = entrance->sizePolicy();
                keepsPlace.setRetainSizeWhenHidden(true);
                entrance->setSizePolicy(keepsPlace);
                m_entranceShown = state.phase() == SoloPhase::cardIntro;
                entrance->setVisible(m_entranceShown);
                column->addWidget(entrance);
            }
        }
        column->addWidget(m_stageSlot, 1);
        column->addWidget(m_bottomSlot);
        return page;
    }

    column->addWidget(new MaxWidthBox(m_topSlot, 1200));
    if (!card || m_showConnect || m_showReframe) {
        column->addWidget(new MaxWidthBox(m_stageSlot, 640), 1);
        column->addWidget(new MaxWidthBox(m_bottomSlot, 640));
        return page;
    }
    auto* split = new QWidget;
    split->setObjectName(QStringLiteral("wide_play_split"));
    auto* row = new QHBoxLayout(split);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(16);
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
        return new ConnectStage(
            connectPair(threadView(state)), m_connectText,
            [self](const QString& text) {
                if (self)
                    self->setConnectText(text);
            },
            [self] {
                if (self)
                    self->run("save connection", [](CardPlayScreen& s) { return s.finishConnect(false); });
            },
            [self] {
                if (self)
                    self->run("skip connection", [](CardPlayScreen& s) { return s.finishConnect(true); });
            });
    }
    case StageKind::reframe: {
        QPointer<CardPlayScreen> self(this);
        // The problem as it stood when the thread began.
        QString start = state.session() ? state.session()->problem() : QString();
        if (m_anchorProblem) {
            start = *m_anchorProblem;
        } else {
            const QList<ConnectItem> pair = connectPair(threadView(state));
            if (!pair.isEmpty())
                start = pair.first().answer;
        }
        return new ReframeStage(
            start, state.answeredCount(), m_reframeFilled.value_or(0), m_connectCount, m_reframeText,
            [self](const QString& text) {
                if (self)
                    self->setReframeText(text);
            },
            [self] {
                if (self)
                    self->run("save reframe", [](CardPlayScreen& s) { return s.finishReframe(); });
            });
    }
    case StageKind::none: break;
    }
    return nullptr;
}

QWidget* CardPlayScreen::buildWidePanel(StageKind kind, const SoloGameState& state)
{
    if (kind == StageKind::answering || kind == StageKind::insight)
        return buildStage(kind, state);
    // The intro panel: the deck's entrance before the flip, its guidance while thinking.
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("wide_intro_panel"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* column = columnOf(body, 12);
    column->setContentsMargins(0, 8, 0, 8);
    const std::optional<ThinkingCard> card = state.currentCard();
    if (state.phase() == SoloPhase::cardIntro) {
        if (QWidget* entrance = buildDeckEntrance(state))
            column->addWidget(entrance);
    } else if (state.phase() == SoloPhase::thinking && card) {
        column->addWidget(new AnswerGuidance(card->deck()));
    }
    column->addStretch(1);
    area->setWidget(body);
    return area;
}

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
        if (const std::optional<ThinkingCard> card = state.currentCard())
            key += QLatin1Char('|') + card->id();
    }
    return key;
}

QWidget* CardPlayScreen::buildBottomActions(const SoloGameState& state)
{
    if (m_showConnect || m_showReframe)
        return nullptr;
    if (state.phase() == SoloPhase::answering)
        return buildAnsweringActions(*this, doneBlocker(state), state.currentAnswer().trimmed().isEmpty());
    return qm::buildBottomActions(*this, state);
}

void CardPlayScreen::refreshEntrance(const SoloGameState& state)
{
    if (!m_entranceBlock)
        return;
    const bool shown = state.phase() == SoloPhase::cardIntro;
    // Faded out, it no longer takes touches.
    m_entranceBlock->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (m_entranceShown == shown)
        return;
    m_entranceShown = shown;
    // The block's views reveal themselves through effects of their own, and
    // Qt cannot paint one effect inside another: the fade's effect lives only
    // while the fade runs. A fade that replaces a running one goes on from
    // where that one was.
    const std::chrono::milliseconds duration = Motion::duration(this, 200ms);
    if (duration.count() <= 0) {
        m_entranceBlock->setGraphicsEffect(nullptr);
        m_entranceBlock->setVisible(shown);
        return;
    }
    const auto* running = qobject_cast<QGraphicsOpacityEffect*>(m_entranceBlock->graphicsEffect());
    const qreal from = running ? running->opacity() : (shown ? 0.0 : 1.0);
    auto* effect = new QGraphicsOpacityEffect(m_entranceBlock);
    effect->setOpacity(from);
    m_entranceBlock->setGraphicsEffect(effect);
    m_entranceBlock->setVisible(true);
    auto* fade = new AnimatedValue(from, effect);
    connect(fade, &AnimatedValue::valueChanged, effect, &QGraphicsOpacityEffect::setOpacity);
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

void CardPlayScreen::refreshPlaying(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    const QString problem = state.session() ? state.session()->problem() : QString();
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
    QString stageKey = QString::number(int(kind)) + QLatin1Char('|') + (card ? card->id() : QString());
    if (kind == StageKind::reframe)
        stageKey += QLatin1Char('|') + QString::number(m_reframeFilled.value_or(0));
    if (m_wide && (kind == StageKind::card))
        stageKey += QLatin1Char('|') + phaseKey(state.phase());
    if (stageKey != m_stageKey) {
        m_stageKey = stageKey;
        if (!m_wide || !card || kind == StageKind::connect || kind == StageKind::reframe) {
            if (kind != StageKind::card)
                m_card = nullptr;
            m_answering = nullptr;
            m_insight = nullptr;
            m_stageSlot->set(buildStage(kind, state));
        } else {
            m_answering = nullptr;
            m_insight = nullptr;
            m_stageSlot->set(buildWidePanel(kind, state));
        }
    } else {
        if (m_answering)
            m_answering->refresh(state);
        if (m_insight)
            m_insight->refresh(state);
    }
    refreshCard(state);

    const QString bottom = bottomKey(state);
    if (bottom != m_bottomKey) {
        m_bottomKey = bottom;
        m_bottomSlot->set(buildBottomActions(state));
    }
}

// --- Painting and size ------------------------------------------------------------------------

void CardPlayScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = PaletteContext::palette(this);
    QColor fill = palette.background;
    const SoloGameState* state = m_game.valueOrNull();
    if (state && m_bodyKind == BodyKind::playing) {
        if (const std::optional<ThinkingCard> card = state->currentCard())
            fill = lerpColor(palette.background, DeckStyle::of(card->deck()).color, 0.07);
    }
    painter.fillRect(rect(), fill);
}

void CardPlayScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = WindowSizeX::of(this) != WindowSize::compact;
    if (wide == m_wide)
        return;
    m_wide = wide;
    refresh();
}

// --- View state changes ---------------------------------------------------------------------------

void CardPlayScreen::setBasis(const QString& basis)
{
    m_basis = basis;
    refresh();
}

void CardPlayScreen::draftAnswer(const QString& text)
{
    controller().draftAnswer(text);
}

void CardPlayScreen::setInsightText(const QString& text)
{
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
    if (m_moving)
        return;
    controller().startAnswering();
}

void CardPlayScreen::cancelAnswering()
{
    if (m_moving)
        return;
    controller().cancelAnswering();
}

void CardPlayScreen::takeFacilitatorReply(const QString& reply)
{
    if (!m_insightText.trimmed().isEmpty())
        return;
    setInsightText(reply);
    if (m_insight)
        m_insight->refresh(*gameState());
}

void CardPlayScreen::run(const char* what, std::function<QCoro::Task<>(CardPlayScreen&)> action)
{
    [](QPointer<CardPlayScreen> screen, QString what, std::function<QCoro::Task<>(CardPlayScreen&)> action)
        -> QCoro::Task<> {
        if (!screen)
            co_return;
        try {
            co_await action(*screen);
        } catch (...) {
            qDebug().noquote() << what + QStringLiteral(" failed:") << qm::errorText(std::current_exception());
            if (screen)
                showSnackBar(screen, FailureTexts::saveFailed());
        }
    }(QPointer<CardPlayScreen>(this), QString::fromUtf8(what), std::move(action));
}

// --- Moves ---------------------------------------------------------------------------------------------

QCoro::Task<> CardPlayScreen::flip()
{
    const std::optional<SoloGameState> state = gameState();
    if (m_moving || !state || state->phase() != SoloPhase::cardIntro || !state->currentCard())
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    QPointer<CardPlayScreen> self(this);
    const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    const ThinkingCard card = *state->currentCard();
    if (card.type() == CardType::wild) {
        // Stored first, so that the face shown next does not buzz again.
        m_wildHapticCardId = card.id();
        co_await haptics->wild();
    } else {
        co_await haptics->flip();
    }
    if (!self)
        co_return;
    co_await controller().flipCard();
}

void CardPlayScreen::swipe(qreal velocity)
{
    const std::optional<SoloGameState> state = gameState();
    if (!state)
        return;
    const SoloPhase phase = state->phase();
    if (velocity < -kSwipeVelocity && (phase == SoloPhase::thinking || phase == SoloPhase::answering ||
                                       phase == SoloPhase::insight || phase == SoloPhase::next))
        run("next card", [](CardPlayScreen& s) { return s.next(); });
    else if (velocity > kSwipeVelocity)
        run("previous card", [](CardPlayScreen& s) { return s.previousCard(); });
}

QCoro::Task<> CardPlayScreen::previousCard()
{
    if (m_moving)
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    co_await controller().previousCard();
}

QCoro::Task<> CardPlayScreen::next()
{
    if (m_moving || !gameState())
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    QPointer<CardPlayScreen> self(this);
    const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    if (!m_insightText.trimmed().isEmpty()) {
        const QString insight = m_insightText;
        co_await controller().saveInsight(insight);
        if (!self)
            co_return;
    }
    co_await haptics->flip();
    if (!self)
        co_return;
    const std::optional<SoloGameState> state = gameState();
    if (!state)
        co_return;
    if (isThreaded(*state)) {
        // The thread closes the sprint with the reframe, and once, on the
        // fourth card, asks to connect two answers of different decks.
        if (state->isLastCard()) {
            m_showReframe = true;
            m_ref.renderNow();
            co_return;
        }
        if (state->storedIndex() == 3 && !m_connectDone && connectPair(threadView(*state)).size() == 2) {
            m_showConnect = true;
            refresh();
            co_return;
        }
    }
    if (state->isLastCard()) {
        co_await finishAfterNext();
        co_return;
    }
    co_await moveToNextCard();
}

QCoro::Task<> CardPlayScreen::moveToNextCard()
{
    SoloGameController& game = controller();
    std::exception_ptr failure;
    try {
        co_await game.nextCard();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The controller stays in phase next after a failed move; a reload
        // brings back the stored card, so the user is not left without buttons.
        co_await game.reload();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> CardPlayScreen::finish()
{
    if (m_moving)
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    co_await finishAfterNext();
}

QCoro::Task<> CardPlayScreen::finishAfterNext()
{
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    co_await container->notifier(soloGameControllerProvider(id)).finishSession();
    if (!self)
        co_return;
    co_await haptics->finalReveal();
    if (!self)
        co_return;
    AppNavigation::goSummary(this, id);
}

QCoro::Task<> CardPlayScreen::exit()
{
    if (m_moving)
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    co_await container->notifier(soloGameControllerProvider(id)).pauseSession();
    if (!self)
        co_return;
    AppNavigation::goHome(this);
}

QCoro::Task<> CardPlayScreen::editProblem()
{
    const std::optional<SoloGameState> state = gameState();
    if (!state)
        co_return;
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    const QString problem = state->session() ? state->session()->problem() : QString();
    const std::optional<QString> edited = co_await ProblemSpineEditor::edit(this, problem);
    if (!self || !edited)
        co_return;
    co_await container->notifier(soloGameControllerProvider(id)).setProblem(*edited);
}

QCoro::Task<> CardPlayScreen::longPressSave()
{
    const std::optional<SoloGameState> state = gameState();
    if (!state || !state->currentCard())
        co_return;
    const bool wasSaved = state->isCurrentCardSaved();
    QPointer<CardPlayScreen> self(this);
    co_await m_container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    controller().toggleSaveCard();
    showSnackBar(this, wasSaved ? QStringLiteral("Card removed from saved") : QStringLiteral("Card saved"), 2000ms);
}

// --- Answer and insight ----------------------------------------------------------------------------------

QCoro::Task<> CardPlayScreen::submitAnswer()
{
    std::optional<SoloGameState> state = gameState();
    if (m_submitting || !state || doneBlocker(*state))
        co_return;
    m_submitting = true;
    FlagGuard guard{this, &CardPlayScreen::m_submitting};
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    co_await container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    state = gameState();
    if (!state)
        co_return;
    const QString answer = state->currentAnswer();
    const std::optional<ThinkingCard> card = state->currentCard();
    if (!m_nudge && card) {
        const QString question = card->questionTh() + QLatin1Char('\n') + card->questionEn().value_or(QString());
        if (std::optional<EvidenceGap> gap = evidenceGap(answer, card->deck(), question)) {
            m_nudge = std::move(gap);
            m_nudged = true;
            refresh();
            co_return;
        }
    }
    m_nudge.reset();
    const QString basis = card && asksBasis(*card) ? m_basis : QString();
    co_await container->notifier(soloGameControllerProvider(id)).submitAnswer(answer, basis);
    if (!self)
        co_return;
    if (card && !answer.trimmed().isEmpty()) {
        co_await showWorkedExample(*card, m_nudged);
        if (!self)
            co_return;
    }
    const std::optional<SoloGameState> after = gameState();
    if (after && isThreaded(*after) && !answer.trimmed().isEmpty() && after->currentCard())
        startFill(*after->currentCard(), answer);
    if (after && after->currentCard()) {
        const ThinkingCard asked = *after->currentCard();
        FacilitatorAskContext context;
        for (const CarriedItem& item : after->carriedFrom(asked.deck(), 3))
            context.priorAnswers.push_back(item.text);
        context.problem = after->session() ? after->session()->problem() : QString();
        context.sessionId = id;
        container->notifier(facilitatorControllerProvider).ask(answer, asked, std::move(context));
    }
}

QCoro::Task<> CardPlayScreen::showWorkedExample(ThinkingCard card, bool nudged)
{
    QPointer<CardPlayScreen> self(this);
    int streak = 0;
    try {
        const std::shared_ptr<WorkedExampleFade> fade = m_container->read(workedExampleFadeProvider);
        if (!m_exampleCardIds.contains(card.id())) {
            m_exampleCardIds.insert(card.id());
            streak = co_await fade->record(card.deck(), nudged);
        } else {
            streak = co_await fade->streak(card.deck());
        }
    } catch (...) {
        // The answer is stored: the card goes on without its example.
        qDebug().noquote() << QStringLiteral("show worked example failed:") << qm::errorText(std::current_exception());
        co_return;
    }
    if (!self || m_syncedCardId != card.id())
        co_return;
    m_workedExample = streak > kWorkedExampleMaxStreak ? std::nullopt : workedExampleFor(card.deck(), card.id());
    refresh();
}

QCoro::Task<> CardPlayScreen::saveInsight(bool pin)
{
    if (m_insightText.trimmed().isEmpty()) {
        showSnackBar(this, QStringLiteral("Write something first."), 4000ms);
        co_return;
    }
    if (m_saving)
        co_return;
    m_saving = true;
    FlagGuard guard{this, &CardPlayScreen::m_saving};
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    const QString text = m_insightText;
    co_await container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    co_await container->notifier(soloGameControllerProvider(id))
        .saveInsight(text, pin ? std::optional<bool>(true) : std::nullopt);
    if (!self)
        co_return;
    if (!pin) {
        showSnackBar(this, QStringLiteral("Insight saved"), 4000ms);
        co_return;
    }
    if (qm::Router* router = AppNavigation::routerFor(this))
        router->push(AppRoutes::pathCanvas(id));
}

} // namespace qm

namespace qm {

// --- The thread of a guided sprint -------------------------------------------------------------------------

bool CardPlayScreen::isThreaded(const SoloGameState& state)
{
    return state.session() && state.session()->mode() == SoloMode::guidedSprint;
}

ThreadView CardPlayScreen::threadView(const SoloGameState& state)
{
    ThreadView view;
    view.answers = state.answers();
    view.cards = state.cards();
    view.currentIndex = state.currentCardIndex().value_or(0);
    return view;
}

bool CardPlayScreen::offersAnchor(const SoloGameState& state) const
{
    return isThreaded(state) && state.answeredCount() == 1 && !m_anchorHandled &&
           !state.currentAnswer().trimmed().isEmpty();
}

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

void CardPlayScreen::startFill(ThinkingCard card, QString answer)
{
    // Not awaited here; the anchor offer awaits it before it moves the answer.
    Completer<bool> done;
    m_pendingFill = done;
    [](QPointer<CardPlayScreen> screen, ThinkingCard card, QString answer, Completer<bool> done) -> QCoro::Task<> {
        try {
            co_await screen->fillCanvas(std::move(card), std::move(answer));
        } catch (...) {
            qDebug().noquote() << QStringLiteral("canvas fill failed:") << qm::errorText(std::current_exception());
            if (screen)
                showSnackBar(screen, FailureTexts::saveFailed());
        }
        done.complete(true);
    }(QPointer<CardPlayScreen>(this), std::move(card), std::move(answer), done);
}

QCoro::Task<> CardPlayScreen::fillCanvas(ThinkingCard card, QString answer)
{
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    const Opportunity canvas = co_await container->readFuture(canvasControllerProvider(id));
    const std::optional<QString> key = canvasFieldFor(card, canvas);
    if (!key)
        co_return;
    co_await container->notifier(canvasControllerProvider(id)).setField(*key, answer);
    const qm::AsyncValue<Opportunity> now = container->read(canvasControllerProvider(id));
    if (!self || !now.valueOrNull() || m_syncedCardId != card.id())
        co_return;
    m_lastFill = Fill{now.valueOrNull()->filledCount(), *key, canvasLabel(*now.valueOrNull(), *key)};
    refresh();
}

QCoro::Task<> CardPlayScreen::undoFill()
{
    if (!m_lastFill)
        co_return;
    QPointer<CardPlayScreen> self(this);
    const QString key = m_lastFill->key;
    co_await m_container->notifier(canvasControllerProvider(m_sessionId)).setField(key, QString());
    if (!self)
        co_return;
    m_lastFill.reset();
    refresh();
}

template <typename Codec>
QCoro::Task<> CardPlayScreen::saveThreadLine(QString text)
{
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const Insight record = ReservedRecords::record<Codec>(ReservedInsight::threadLineId(Codec::marker, sessionId),
                                                          sessionId, text, container->read(clockProvider)->now());
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await repository->saveInsight(record);
}

QCoro::Task<> CardPlayScreen::pinAnchor(bool accept)
{
    const std::optional<SoloGameState> state = gameState();
    if (m_anchoring || m_anchorHandled || !state)
        co_return;
    m_anchoring = true;
    FlagGuard guard{this, &CardPlayScreen::m_anchoring};
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    QString problem = state->session() ? state->session()->problem() : QString();
    if (accept) {
        problem = state->currentAnswer();
        // The answer's own fill lands first, so that moving it to "problem"
        // leaves it nowhere else.
        if (m_pendingFill)
            co_await m_pendingFill->wait();
        if (!self)
            co_return;
        co_await container->notifier(soloGameControllerProvider(id)).setProblem(problem);
        if (!self)
            co_return;
        CanvasController& canvas = container->notifier(canvasControllerProvider(id));
        if (m_lastFill && m_lastFill->key != QLatin1String("problem")) {
            const QString filed = m_lastFill->key;
            co_await canvas.setField(filed, QString());
        }
        co_await canvas.setField(QStringLiteral("problem"), problem);
        const qm::AsyncValue<Opportunity> now = container->read(canvasControllerProvider(id));
        if (self && now.valueOrNull()) {
            m_lastFill = Fill{now.valueOrNull()->filledCount(), QStringLiteral("problem"),
                              canvasLabel(*now.valueOrNull(), QStringLiteral("problem"))};
            refresh();
        }
    }
    co_await saveThreadLine<AnchorLineCodec>(problem);
    co_await container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    m_anchorHandled = true;
    m_anchorProblem = problem.trimmed();
    refresh();
}

QCoro::Task<> CardPlayScreen::finishConnect(bool skipped)
{
    if (m_moving || !m_showConnect)
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    QPointer<CardPlayScreen> self(this);
    const QString text = m_connectText.trimmed();
    if (!skipped && !text.isEmpty()) {
        co_await saveThreadLine<ConnectLineCodec>(text);
        if (self)
            ++m_connectCount;
    }
    if (!self)
        co_return;
    m_showConnect = false;
    m_connectDone = true;
    refresh();
    co_await moveToNextCard();
}

QCoro::Task<> CardPlayScreen::finishReframe()
{
    if (m_moving || !m_showReframe)
        co_return;
    m_moving = true;
    FlagGuard guard{this, &CardPlayScreen::m_moving};
    QPointer<CardPlayScreen> self(this);
    const QString text = m_reframeText.trimmed();
    if (!text.isEmpty())
        co_await saveThreadLine<ReframeLineCodec>(text);
    if (!self)
        co_return;
    m_showReframe = false;
    m_ref.renderNow();
    co_await finishAfterNext();
}


} // namespace qm
