#pragma once
// The reveal at "/team/reveal/:sessionCardId": every revealed answer of the
// card at once, in the order every member's device computes alike, with
// reactions, the devil's advocate, and the host's way to the insight vote.
// The route names only the card; the session comes from the card registry
// (which asks the card's answers when no engine registered it), the answers
// from the session's view, and the screen follows the session's phase from
// the moment it is known.

#include "domain/models/reaction.h"
#include "domain/models/team_answer.h"
#include "features/multiplayer/engine/team_game_error.h"
#include "features/multiplayer/model/reveal_reaction.h"
#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/screens/revealed_answer_card.h"

#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm {

class KeyedSlot;
class KitText;
class ReactionBar;
class TeamScreenFrame;

class RevealScreen : public QWidget {
    Q_OBJECT
public:
    RevealScreen(qm::ProviderContainer& container, QString sessionCardId, QWidget* parent = nullptr);
    ~RevealScreen() override;

    const QString& sessionCardId() const { return m_cardId; }
    // None until the card registry names the session.
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    bool hapticPlayed() const { return m_hapticPlayed; }

    QCoro::Task<> react(QString answerId, RevealReaction reaction);
    QCoro::Task<> openVoting();
    // Asks first; opens the vote without the devil's advocate's note.
    QCoro::Task<> forceVoting();
    // The host's way on from a card that has nothing to vote on.
    QCoro::Task<> skipToCanvas();

private:
    class AnswerList;

    void render(qm::WidgetRef& ref);
    void learnSession(const QString& sessionId);
    void onSessionChange(const qm::AsyncValue<TeamGameView>& next);
    void renderFooter(const TeamGameView* view, bool hasAnswers);
    // Finds the card's session again, or loads the session again.
    void retry();
    std::shared_ptr<TeamGameActions> actions() const;

    qm::ProviderContainer* m_container;
    QString m_cardId;
    std::optional<QString> m_sessionId;
    bool m_hapticPlayed = false;
    QList<Reaction> m_reactions;  // as last delivered
    std::optional<TeamGameError> m_previousError;
    TeamScreenFrame* m_frame = nullptr;
    KeyedSlot* m_area = nullptr;
    KeyedSlot* m_footer = nullptr;
    QPointer<AnswerList> m_list;
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm
