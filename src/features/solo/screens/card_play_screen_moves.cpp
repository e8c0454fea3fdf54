// CardPlayScreen: the moves between cards, the answer and the insight. Each
// runs one at a time on its own guard, which reports its failure (the
// debug line and the snack bar) and takes presses again when it ends.

#include "features/solo/screens/card_play_screen.h"

#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/snack_bar.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/widgets/problem_spine_editor.h"

#include "qm/router.h"

namespace qm {

using namespace std::chrono_literals;

namespace {

// In logical pixels per second, compared strictly on both sides: -251 asks for the next card, 251
// for the previous one, and exactly 250 or -250 does nothing.
constexpr qreal kSwipeVelocity = 250;

} // namespace

// --- Moves ---------------------------------------------------------------------------------------------

QCoro::Task<> CardPlayScreen::flip()
{
    const std::optional<SoloGameState> state = gameState();
    if (!state || state->phase() != SoloPhase::cardIntro || !state->currentCard())
        co_return;
    const ThinkingCard card = *state->currentCard();
    // A lambda coroutine reads its captures from the lambda object, not from its own frame.
    // Keeping it in a local that lives until m_moves.run() has been awaited is what keeps this and
    // card valid after a suspension; the other actions here follow the same pattern.
    const UserAction turnCard = [this, card]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
        if (card.type() == CardType::wild) {
            // Stored first, so that the face shown next does not buzz again.
            m_wildHapticCardId = card.id();
            co_await haptics->wild();
        } else {
            co_await haptics->flip();
        }
        // The screen can be closed while the haptic runs, so self is checked before any member is
        // touched again. The same check belongs after each wait that is followed by use of the
        // screen.
        if (!self)
            co_return;
        co_await controller().flipCard();
    };
    co_await m_moves.run(QStringLiteral("flip card"), turnCard, snackBarReport(this));
}

void CardPlayScreen::swipe(qreal velocity)
{
    const std::optional<SoloGameState> state = gameState();
    if (!state)
        return;
    const SoloPhase phase = state->phase();
    // Card intro is missing from the list, so an unflipped card cannot be swiped past. Going back
    // has no phase condition here.
    if (velocity < -kSwipeVelocity && (phase == SoloPhase::thinking || phase == SoloPhase::answering ||
                                       phase == SoloPhase::insight || phase == SoloPhase::next))
        run("next card", [](CardPlayScreen& s) { return s.next(); });
    else if (velocity > kSwipeVelocity)
        run("previous card", [](CardPlayScreen& s) { return s.previousCard(); });
}

QCoro::Task<> CardPlayScreen::previousCard()
{
    const UserAction goBack = [this] { return controller().previousCard(); };
    co_await m_moves.run(QStringLiteral("previous card"), goBack, snackBarReport(this));
}

QCoro::Task<> CardPlayScreen::next()
{
    if (!gameState())
        co_return;
    const UserAction goNext = [this]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
        // The written insight is stored before anything moves. If that save throws, the exception
        // leaves goNext and the card stays, so the text is not lost with the per-card state.
        if (!m_insightText.trimmed().isEmpty()) {
            // Copied because the field can change while the save is running.
            const QString insight = m_insightText;
            co_await controller().saveInsight(insight);
            if (!self)
                co_return;
        }
        co_await haptics->flip();
        if (!self)
            co_return;
        // Read again after the waits, since the insight save and the haptic give the state time to
        // change.
        const std::optional<SoloGameState> state = gameState();
        if (!state)
            co_return;
        if (isThreaded(*state)) {
            // The thread closes the sprint with the reframe, and once, on the
            // fourth card, asks to connect two answers of different decks.
            if (state->isLastCard()) {
                m_showReframe = true;
                // render() has to run, not just refresh(), because it starts watching the canvas
                // once m_showReframe is set. The session is not finished on this path.
                m_ref.renderNow();
                co_return;
            }
            // The stored index counts from 0, so 3 is the fourth card. If connectPair() finds
            // fewer than two answers, or connecting is already done, the move goes on as usual.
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
    };
    co_await m_moves.run(QStringLiteral("next card"), goNext, snackBarReport(this));
}

QCoro::Task<> CardPlayScreen::moveToNextCard()
{
    SoloGameController& game = controller();
    // C++ does not allow co_await inside a catch block, so the exception is kept here, the reload
    // runs after the block, and the failure is then rethrown for the guard to report. If the
    // reload throws as well, its exception goes out instead.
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

QCoro::Task<> CardPlayScreen::finishAfterNext()
{
    QPointer<CardPlayScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString id = m_sessionId;
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    // Finishing comes before the haptic and the summary: if it throws, neither happens and the
    // user stays on the card.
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
    const UserAction leave = [this]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        // The pause is stored before leaving, so a failure keeps the user on the screen, where the
        // report can be shown.
        co_await controller().pauseSession();
        if (!self)
            co_return;
        AppNavigation::goHome(this);
    };
    co_await m_moves.run(QStringLiteral("exit session"), leave, snackBarReport(this));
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
    // An empty optional means that the editor gave back no text, so nothing is stored. An empty
    // string is a value and does go on to setProblem().
    if (!self || !edited)
        co_return;
    co_await container->notifier(soloGameControllerProvider(id)).setProblem(*edited);
}

QCoro::Task<> CardPlayScreen::longPressSave()
{
    const std::optional<SoloGameState> state = gameState();
    if (!state || !state->currentCard())
        co_return;
    // Taken before the toggle, because the message tells what the press changed: a card that was
    // saved reports "Card removed from saved".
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
    const std::optional<SoloGameState> before = gameState();
    // DONE can be reached while it is blocked, so the condition is tested again here, before the
    // haptic and before the guard is taken.
    if (!before || doneBlocker(*before))
        co_return;
    const UserAction submit = [this]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        qm::ProviderContainer* container = m_container;
        const QString id = m_sessionId;
        co_await container->read(hapticServiceProvider)->submit();
        if (!self)
            co_return;
        const std::optional<SoloGameState> state = gameState();
        if (!state)
            co_return;
        // Answer and card are copied after the haptic, so the check, the store and the later steps
        // all work on the same text.
        const QString answer = state->currentAnswer();
        const std::optional<ThinkingCard> card = state->currentCard();
        // A true result ends the submit with nothing stored. The nudge lives in the coach, outside
        // the provider, so refresh() is needed to show it.
        if (card && m_coach.check(card->id(), answer, *card)) {
            refresh();
            co_return;
        }
        m_coach.send();
        const QString basis = card && asksBasis(*card) ? m_basis : QString();
        try {
            co_await container->notifier(soloGameControllerProvider(id)).submitAnswer(answer, basis);
        } catch (...) {
            // Tells the coach that the send failed, then passes the exception on so that the guard
            // reports it. The coach is a member of the screen, hence the check of self.
            if (self && card)
                m_coach.retry(card->id());
            throw;
        }
        if (!self)
            co_return;
        if (card && !answer.trimmed().isEmpty()) {
            co_await showWorkedExample(*card);
            if (!self)
                co_return;
        }
        // The answer is stored from here on. The canvas fill and the facilitator work from the
        // state after the submit, and both are skipped when it has no card.
        const std::optional<SoloGameState> after = gameState();
        // The fill is started, not awaited, so the facilitator is asked without waiting for the
        // canvas.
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
    };
    co_await m_submit.run(QStringLiteral("submit answer"), submit, snackBarReport(this));
}

QCoro::Task<> CardPlayScreen::showWorkedExample(ThinkingCard card)
{
    QPointer<CardPlayScreen> self(this);
    // Filled by the action below through a reference. That works because this coroutine, which
    // owns both example and card, stays suspended until the action has ended.
    std::optional<WorkedExample> example;
    // No report: the answer is stored, and the card goes on without its example.
    const UserAction decide = [this, &card, &example]() -> QCoro::Task<> {
        const std::shared_ptr<WorkedExampleFade> fade = m_container->read(workedExampleFadeProvider);
        const std::optional<bool> attempt = m_coach.takeAttempt(card.id());
        example = co_await AnswerCoach::workedExample(fade, attempt, card.deck(), card.id());
    };
    const bool decided = co_await runUserAction(this, QStringLiteral("show worked example"), decide, {});
    // The user may have moved on while the example was loading: if it was fetched for card a and b
    // is now synced, it is dropped rather than shown under the wrong card.
    if (!decided || !self || m_syncedCardId != card.id())
        co_return;
    m_workedExample = example;
    refresh();
}

QCoro::Task<> CardPlayScreen::saveInsight(bool pin)
{
    if (m_insightText.trimmed().isEmpty()) {
        showSnackBar(this, QStringLiteral("Write something first."), 4000ms);
        co_return;
    }
    const UserAction saveIt = [this, pin]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        qm::ProviderContainer* container = m_container;
        const QString id = m_sessionId;
        // Fixed before the haptic, so words typed during the wait are not part of this save.
        const QString text = m_insightText;
        co_await container->read(hapticServiceProvider)->submit();
        if (!self)
            co_return;
        // A plain save passes no pin value rather than false, so it makes no statement about
        // pinning.
        co_await container->notifier(soloGameControllerProvider(id))
            .saveInsight(text, pin ? std::optional<bool>(true) : std::nullopt);
        if (!self)
            co_return;
        if (!pin) {
            showSnackBar(this, QStringLiteral("Insight saved"), 4000ms);
            co_return;
        }
        // A pinned insight opens the canvas instead of showing a message; without a router the
        // screen simply stays.
        if (qm::Router* router = AppNavigation::routerFor(this))
            router->push(AppRoutes::pathCanvas(id));
    };
    co_await m_insightSave.run(pin ? QStringLiteral("pin insight") : QStringLiteral("save insight"), saveIt, snackBarReport(this));
}

} // namespace qm
