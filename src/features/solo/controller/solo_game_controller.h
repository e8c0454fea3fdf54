#pragma once
// Runs the card loop of one stored solo session. Every change is written to
// the local store when it is made; only drafts and the saved-card marks live
// in memory, so a session left at any point resumes at its stored card.
//
// Actions act only while a loaded state is held (not loading, not failed) and
// never in phase error. The asynchronous ones await their writes in order and
// then publish; only nextCard publishes first (phase next). A failed write
// ends the action with its failure; the stored records are then unchanged and
// reload returns to the stored position. The play screen awaits each action
// before it starts the next. Drafts typed while an action's write is pending
// are kept: the action's changes are applied to the state current when it
// publishes.

#include "features/solo/controller/solo_game_state.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class SoloGameController : public qm::AsyncNotifier<SoloGameState> {
public:
    explicit SoloGameController(QString sessionId);

    const QString& sessionId() const { return m_sessionId; }

    QCoro::Task<SoloGameState> build(qm::Ref& ref) override;

    // Loading, then the result of a fresh load (or its failure).
    QCoro::Task<> reload();

    // cardIntro -> thinking; a session not active is first stored active.
    QCoro::Task<> flipCard();
    void startAnswering();
    void cancelAnswering();
    void draftAnswer(const QString& text);
    // thinking or answering -> insight. A blank answer stores nothing.
    // basis: "fact", "assumption" or "".
    QCoro::Task<> submitAnswer(QString text, QString basis);
    void draftInsight(const QString& text);
    // Without pinned, a pinned insight stays pinned. Blank text does nothing.
    QCoro::Task<> saveInsight(QString text, std::optional<bool> pinned = std::nullopt);
    void toggleSaveCard();
    // next at once, then cardIntro on the next known card; finishes on the last.
    QCoro::Task<> nextCard();
    // Back to the known card before the current one, phase thinking.
    QCoro::Task<> previousCard();
    QCoro::Task<> setProblem(QString problem);
    QCoro::Task<> finishSession();
    // Stores the session active at its index; the state stays as it is.
    QCoro::Task<> pauseSession();
    // Stores the session's one line of the thread's kind (AnchorLineCodec,
    // ConnectLineCodec, ReframeLineCodec), replacing an earlier one; the
    // state stays as it is.
    template <typename Codec>
    QCoro::Task<> saveThreadLine(QString text);

private:
    QCoro::Task<SoloGameState> load(qm::Ref ref);
    // The loaded state, or none while loading, failed or in phase error.
    std::optional<SoloGameState> playable() const;
    // Applies the change to the state current now, if it is still loaded.
    void publish(const std::function<SoloGameState(const SoloGameState&)>& change);
    QCoro::Task<SoloSession> store(SoloSession session);
    QCoro::Task<> finish(SoloSession session);

    QString m_sessionId;
};

// One controller per session id, kept for the whole run unless invalidated.
extern const qm::AsyncNotifierProviderFamily<SoloGameController, QString> soloGameControllerProvider;

} // namespace qm
