#pragma once
// The insight vote at "/team/vote/:sessionCardId": one secret vote per
// member for the revealed answer that matters most, the count of votes while
// the others finish, then the result, where the host pins the leaders and
// moves the team to the canvas. Like the reveal, the route names only the
// card: the session comes from the card registry, the answers from the
// session's view.

#include "domain/models/team_answer.h"
#include "features/multiplayer/screens/ballot.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qm {

class KeyedSlot;
class TeamScreenFrame;

class VoteScreen : public QWidget {
    Q_OBJECT
public:
    VoteScreen(qm::ProviderContainer& container, QString sessionCardId, QWidget* parent = nullptr);
    ~VoteScreen() override;

    const std::optional<QString>& sessionId() const { return m_sessionId; }
    const std::optional<QString>& chosenAnswerId() const { return m_ballot.chosen(); }
    bool isSending() const { return m_ballot.isSending(); }

    void choose(const QString& answerId);
    QCoro::Task<> submit();
    // Pins each leader in turn, then moves the team to the canvas.
    QCoro::Task<> pin(QStringList leaders);
    QCoro::Task<> toCanvas();
    // The host ends the round without the votes still out (a member who
    // never votes would hold the team there).
    QCoro::Task<> endVote();

private:
    class ChoiceView;
    class ResultsView;

    void render(qm::WidgetRef& ref);
    std::shared_ptr<TeamGameActions> actions() const;
    // Finds the card's session again, or loads the session again.
    void retry();

    qm::ProviderContainer* m_container;
    QString m_cardId;
    std::optional<QString> m_sessionId;
    Ballot<QString> m_ballot;
    TeamScreenFrame* m_frame = nullptr;
    KeyedSlot* m_body = nullptr;
    QPointer<ChoiceView> m_choice;
    QPointer<ResultsView> m_results;
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm
