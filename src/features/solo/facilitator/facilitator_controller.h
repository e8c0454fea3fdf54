#pragma once
// The facilitator of the card play screen: after a stored answer it asks the
// facilitator service whether to put one follow-up question, shows the
// question as it streams in, and records the player's reply. One instance for
// the whole run; nothing of the exchange is stored.

#include "domain/models/thinking_card.h"
#include "features/solo/facilitator/facilitator_client.h"
#include "features/solo/facilitator/facilitator_state.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace qm {

// The client of the service at the API base address; its HTTP client is
// closed when the provider is disposed.
extern const qm::Provider<std::shared_ptr<FacilitatorClient>> facilitatorClientProvider;
// Whether the service answered its health check. Checked once, at the first
// read of the run; nothing invalidates it, so the answer holds for the whole
// run (and gates the growth and recap calls too).
extern const qm::FutureProvider<bool> facilitatorAvailableProvider;

// The rest of ask's arguments.
struct FacilitatorAskContext {
    QStringList priorAnswers;
    QString problem;
    QString sessionId;
};

class FacilitatorController : public qm::Notifier<FacilitatorState> {
public:
    FacilitatorState build(qm::Ref& ref) override;

    // Starts an exchange about a stored answer, or records silence when the
    // service is unavailable. A blank answer does nothing. Never fails.
    QCoro::Task<> ask(QString answer, ThinkingCard card, FacilitatorAskContext context);
    // The player's reply, while a question is shown; a blank reply changes nothing.
    void answerFollowUp(const QString& reply);
    // Stops the exchange and hides it.
    void dismiss();
    // Stops the exchange and gets ready for the next card.
    void reset();

private:
    void applyFrame(const QString& cardId, const FacilitatorFrame& frame);
    void goSilent(const QString& cardId);
    void finishStream(const QString& cardId);

    qm::Subscription m_exchange;
};

extern const qm::NotifierProvider<FacilitatorController> facilitatorControllerProvider;

// "facilitator: followed up 1/4 turns (25%)"; none before the first turn.
std::optional<QString> facilitatorRateLine(int askedCount, int silentCount);

} // namespace qm
