/*
 * Drives the follow-up panel by turning service frames into FacilitatorState changes. ask waits
 * for the availability check, moves to thinking and listens to the client's stream; from then on
 * applyFrame, the error callback and finishStream move the state on. A turn ends in asking or in
 * silence, and each raises its own counter, from which the logged rate is worked out. The card id
 * ties callbacks to the card they were started for, and m_exchange holds the one current
 * subscription.
 */
#include "features/solo/facilitator/facilitator_controller.h"

#include "data/providers/remote_data_providers.h"

#include <QDebug>

#include <cmath>

namespace qm {

namespace {

void logRate(const FacilitatorState& state)
{
    if (const auto line = facilitatorRateLine(state.askedCount(), state.silentCount()))
        qDebug().noquote() << *line;
}

} // namespace

const qm::Provider<std::shared_ptr<FacilitatorClient>> facilitatorClientProvider(
    [](qm::Ref& ref) -> std::shared_ptr<FacilitatorClient> {
        auto client = std::make_shared<FacilitatorClient>(ref.watch(apiConfigProvider).baseUrl(), ref.scheduler());
        // The hook holds its own shared pointer, so the client still exists when it is closed.
        ref.onDispose([client] { client->close(); });
        return client;
    },
    {.name = "facilitatorClientProvider"});

const qm::FutureProvider<bool> facilitatorAvailableProvider(
    [](qm::Ref& ref) -> QCoro::Task<bool> {
        const std::shared_ptr<FacilitatorClient> client = ref.watch(facilitatorClientProvider);
        co_return co_await client->isAvailable();
    },
    {.name = "facilitatorAvailableProvider"});

const qm::NotifierProvider<FacilitatorController> facilitatorControllerProvider({.name = "facilitatorControllerProvider"});

std::optional<QString> facilitatorRateLine(int askedCount, int silentCount)
{
    const int total = askedCount + silentCount;
    if (total == 0)
        return std::nullopt;
    // Halves away from zero.
    const long percent = std::lround(100.0 * askedCount / total);
    return QStringLiteral("facilitator: followed up %1/%2 turns (%3%)").arg(askedCount).arg(total).arg(percent);
}

FacilitatorState FacilitatorController::build(qm::Ref& ref)
{
    ref.onDispose([this] { m_exchange.cancel(); });
    return FacilitatorState();
}

QCoro::Task<> FacilitatorController::ask(QString answer, ThinkingCard card, FacilitatorAskContext context)
{
    if (answer.trimmed().isEmpty())
        co_return;
    const auto self = keepAlive(this);
    const QString cardId = card.id();

    // Stays false when the check throws, so a failed check takes the same path as an unavailable
    // service.
    bool available = false;
    try {
        available = co_await ref().readFuture(facilitatorAvailableProvider);
    } catch (...) {
        qDebug().noquote() << "facilitator failed:" << qm::errorText(std::current_exception());
    }
    // The controller may have been disposed during the wait, so this comes before the state is
    // touched.
    if (!mounted())
        co_return;
    if (!available) {
        goSilent(cardId);
        co_return;
    }

    // Cancelled before the new state is set. The card id alone would not keep out late frames of
    // an earlier exchange about the same card.
    m_exchange.cancel();
    setState(state().copyWith(FacilitatorPhase::thinking, {.cardId = cardId,
                                                           .question = QString(),
                                                           .answer = QString(),
                                                           .clearOptions = true}));

    std::shared_ptr<FacilitatorClient> client;
    try {
        client = ref().read(facilitatorClientProvider);
    } catch (...) {
        qDebug().noquote() << "facilitator failed:" << qm::errorText(std::current_exception());
        goSilent(cardId);
        co_return;
    }
    const qm::Stream<FacilitatorFrame> frames = client->stream({
        .answer = answer,
        .cardQuestion = card.questionTh(),
        .deck = wireName(card.deck()),
        .priorAnswers = context.priorAnswers,
        .problem = context.problem,
        .sessionId = context.sessionId,
    });
    // Every callback runs from the event loop while the subscription lives;
    // the subscription dies with this controller.
    m_exchange = frames.listen([this, cardId](const FacilitatorFrame& frame) { applyFrame(cardId, frame); },
                               [this, cardId](std::exception_ptr error) {
                                   qDebug().noquote() << "facilitator failed:" << qm::errorText(error);
                                   goSilent(cardId);
                               },
                               [this, cardId] { finishStream(cardId); });
}

// Frames for a card that is no longer current are ignored. A partial frame replaces the question
// and is not appended, since it carries the whole text so far: "What" is followed by "What if",
// not by " if".
void FacilitatorController::applyFrame(const QString& cardId, const FacilitatorFrame& frame)
{
    const FacilitatorState current = state();
    if (current.cardId() != cardId)
        return;
    if (frame.isPartial()) {
        setState(current.copyWith(FacilitatorPhase::thinking, {.question = frame.text()}));
        return;
    }
    // A frame that is not partial has a reply, so the optional holds a value here.
    const FacilitatorReply& reply = *frame.reply();
    if (!reply.shouldFollowUp()) {
        goSilent(cardId);
        return;
    }
    FacilitatorState::Changes changes{.question = reply.question().value_or(QString()),
                                      .askedCount = current.askedCount() + 1};
    // Leaving options unset would keep the old ones, so a reply without options has to clear them
    // explicitly.
    if (reply.options())
        changes.options = reply.options();
    else
        changes.clearOptions = true;
    const FacilitatorState next = current.copyWith(FacilitatorPhase::asking, changes);
    setState(next);
    logRate(next);
}

// Covers a stream that ends without a final frame. After a final frame or an error the phase is no
// longer thinking, so the turn is not counted twice.
void FacilitatorController::finishStream(const QString& cardId)
{
    const FacilitatorState current = state();
    if (current.phase() == FacilitatorPhase::thinking && current.cardId() == cardId)
        goSilent(cardId);
}

// Ends the turn without a question and counts it. The card id is set here too, because an
// unavailable service leads here before the thinking state has stored it.
void FacilitatorController::goSilent(const QString& cardId)
{
    const FacilitatorState current = state();
    const FacilitatorState next = current.copyWith(FacilitatorPhase::silent, {.cardId = cardId,
                                                                             .question = QString(),
                                                                             .silentCount = current.silentCount() + 1,
                                                                             .clearOptions = true});
    setState(next);
    logRate(next);
}

void FacilitatorController::answerFollowUp(const QString& reply)
{
    const FacilitatorState current = state();
    const QString trimmed = reply.trimmed();
    // Once a reply is recorded the phase is answered, so a second reply is ignored.
    if (current.phase() != FacilitatorPhase::asking || trimmed.isEmpty())
        return;
    setState(current.copyWith(FacilitatorPhase::answered, {.answer = trimmed}));
}

void FacilitatorController::dismiss()
{
    m_exchange.cancel();
    // The counters stay as they are: a dismissal is not counted as a silent turn.
    setState(state().copyWith(FacilitatorPhase::silent, {.question = QString(), .clearOptions = true}));
}

void FacilitatorController::reset()
{
    m_exchange.cancel();
    // The counters and the card id are kept, so the rate goes on across cards.
    setState(state().copyWith(FacilitatorPhase::idle,
                              {.question = QString(), .answer = QString(), .clearOptions = true}));
}

} // namespace qm
