// CardPlayScreen: the thread of a guided sprint. Each answer is filed into
// the canvas; the first may become the problem (the anchor offer); on the
// fourth card two answers of different decks are connected, and the last
// card is followed by the reframe. The controller stores its lines as
// reserved insights.

#include "features/solo/screens/card_play_screen.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/controller/solo_game_controller.h"

namespace qm {

// True also means that there is a session, so callers may dereference it afterwards.
bool CardPlayScreen::isThreaded(const SoloGameState& state)
{
    return state.session() && state.session()->mode() == SoloMode::guidedSprint;
}

// Gathers what connectPair needs from the state; without a current card the index falls back to 0.
ThreadView CardPlayScreen::threadView(const SoloGameState& state)
{
    ThreadView view;
    view.answers = state.answers();
    view.cards = state.cards();
    view.currentIndex = state.currentCardIndex().value_or(0);
    return view;
}

// Offered only while exactly one card is answered and its answer is not blank. Either choice in
// pinAnchor sets m_anchorHandled, which ends the offer.
bool CardPlayScreen::offersAnchor(const SoloGameState& state) const
{
    return isThreaded(state) && state.answeredCount() == 1 && !m_anchorHandled &&
           !state.currentAnswer().trimmed().isEmpty();
}

void CardPlayScreen::startFill(ThinkingCard card, QString answer)
{
    // Not awaited here; the anchor offer awaits it before it moves the answer.
    Completer<bool> done;
    m_pendingFill = done;
    // The lambda itself is gone after this statement while its coroutine may still be suspended.
    // It therefore has no captures and takes what it needs as parameters, which are kept in the
    // coroutine's frame.
    [](CardPlayScreen* screen, ThinkingCard card, QString answer, Completer<bool> done) -> QCoro::Task<> {
        const UserAction fill = [screen, card = std::move(card), answer = std::move(answer)] {
            return screen->fillCanvas(card, answer);
        };
        co_await runUserAction(screen, QStringLiteral("canvas fill"), fill, snackBarReport(screen));
        // Completed only after the action has ended, so pinAnchor, waiting on m_pendingFill, then
        // finds m_lastFill as the fill left it.
        done.complete(true);
    }(this, std::move(card), std::move(answer), done);
}

// Writes the answer into the canvas field that fits the card, then notes it in m_lastFill for
// undoFill and pinAnchor. The container and the session id are copied before the first await,
// because the screen may be gone when the coroutine resumes.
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
    // The answer is already in the canvas at this point. Only the note is dropped, when the screen
    // has gone or has moved on to another card.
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
    // Copied before the await, since m_lastFill may change while the field is being cleared.
    const QString key = m_lastFill->key;
    co_await m_container->notifier(canvasControllerProvider(m_sessionId)).setField(key, QString());
    if (!self)
        co_return;
    m_lastFill.reset();
    refresh();
}

// Settles the anchor offer: accepting makes the current answer the problem, declining keeps the
// session's. The text is fixed before anything is awaited, so later typing doesn't alter it. Both
// ways store an anchor line and close the offer.
QCoro::Task<> CardPlayScreen::pinAnchor(bool accept)
{
    const std::optional<SoloGameState> state = gameState();
    if (m_anchorHandled || !state)
        co_return;
    QString problem = state->session() ? state->session()->problem() : QString();
    if (accept)
        problem = state->currentAnswer();
    const UserAction anchor = [this, accept, problem]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        qm::ProviderContainer* container = m_container;
        const QString id = m_sessionId;
        if (accept) {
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
            // The answer moves rather than being copied: the field it was filed under is emptied
            // first. If that field is already "problem", there is nothing to clear.
            if (m_lastFill && m_lastFill->key != QLatin1String("problem")) {
                const QString filed = m_lastFill->key;
                co_await canvas.setField(filed, QString());
            }
            co_await canvas.setField(QStringLiteral("problem"), problem);
            if (!self)
                co_return;
            const qm::AsyncValue<Opportunity> now = container->read(canvasControllerProvider(id));
            if (now.valueOrNull()) {
                m_lastFill = Fill{now.valueOrNull()->filledCount(), QStringLiteral("problem"),
                                  canvasLabel(*now.valueOrNull(), QStringLiteral("problem"))};
                refresh();
            }
        }
        // Declining comes straight here, without touching the problem or the canvas.
        co_await container->notifier(soloGameControllerProvider(id)).saveThreadLine<AnchorLineCodec>(problem);
        co_await container->read(hapticServiceProvider)->submit();
        if (!self)
            co_return;
        // Reached only after the line is stored; if a step above throws, the offer stays open.
        // buildStage reads m_anchorProblem as the starting point of the reframe.
        m_anchorHandled = true;
        m_anchorProblem = problem.trimmed();
        refresh();
    };
    co_await m_anchor.run(accept ? QStringLiteral("anchor the problem") : QStringLiteral("keep the problem"), anchor, snackBarReport(this));
}

// Closes the connect stage and goes on to the next card, whether or not a line was written. A text
// of spaces trims to nothing, so it stores no line and leaves m_connectCount as it was.
QCoro::Task<> CardPlayScreen::finishConnect(bool skipped)
{
    if (!m_showConnect)
        co_return;
    const UserAction saveConnection = [this, skipped]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        const QString text = m_connectText.trimmed();
        if (!skipped && !text.isEmpty()) {
            co_await controller().saveThreadLine<ConnectLineCodec>(text);
            if (self)
                ++m_connectCount;
        }
        if (!self)
            co_return;
        // Set before moveToNextCard, so the code run there already finds the stage closed and the
        // connection done.
        m_showConnect = false;
        m_connectDone = true;
        refresh();
        co_await moveToNextCard();
    };
    co_await m_moves.run(skipped ? QStringLiteral("skip connection") : QStringLiteral("save connection"), saveConnection, snackBarReport(this));
}

// Stores the reframe line, if there is one, and ends the session's last step. An empty text is no
// obstacle: the stage closes and finishAfterNext runs just the same.
QCoro::Task<> CardPlayScreen::finishReframe()
{
    if (!m_showReframe)
        co_return;
    const UserAction saveReframe = [this]() -> QCoro::Task<> {
        QPointer<CardPlayScreen> self(this);
        const QString text = m_reframeText.trimmed();
        if (!text.isEmpty())
            co_await controller().saveThreadLine<ReframeLineCodec>(text);
        if (!self)
            co_return;
        // Cleared only after the save, so if saving throws, the stage stays with its text.
        m_showReframe = false;
        m_ref.renderNow();
        co_await finishAfterNext();
    };
    co_await m_moves.run(QStringLiteral("save reframe"), saveReframe, snackBarReport(this));
}

} // namespace qm
