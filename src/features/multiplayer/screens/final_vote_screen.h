#pragma once
// The final vote at "/team/final/:sessionId": each member's secret choice of
// what happens to the idea, the wait for the others, and the tally with its
// tie, re-vote and forced PARK, where members who voted against the result
// can leave a one-line reason. Members stay on the tally, also once the
// session has moved to its summary, until they choose SEE THE SUMMARY.

#include "domain/models/decision.h"
#include "features/multiplayer/screens/ballot.h"
#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/screens/minority_reason_box.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace qm {

class BusyButton;
class KeyedSlot;
class KitText;
class TeamScreenFrame;

// The user voted, there is a winner, and the user's decision is not one.
bool isMinority(const TeamGameView& view);
// All final votes cast so far (while the round is open, only their number is known).
int finalVoteTotal(const TeamGameView& view);

class FinalVoteScreen : public QWidget {
    Q_OBJECT
public:
    FinalVoteScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~FinalVoteScreen() override;

    const std::optional<Decision>& chosen() const { return m_ballot.chosen(); }
    bool isSending() const { return m_ballot.isSending(); }

    void choose(Decision decision);
    QCoro::Task<> submit();
    // The host ends the round: before every vote is in (a member who never
    // votes would hold the team there), or after a tie to start the re-vote.
    QCoro::Task<> endRound();

private:
    class ChoiceView;
    class TallyView;

    void render(qm::WidgetRef& ref);

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    Ballot<Decision> m_ballot;
    // The member's vote of this round is in; when it goes again the server
    // cleared the round for a re-vote, and the pick starts over.
    bool m_voteCounted = false;
    bool m_hapticPlayed = false;
    TeamScreenFrame* m_frame = nullptr;
    KeyedSlot* m_body = nullptr;
    QPointer<ChoiceView> m_choice;
    QPointer<TallyView> m_tally;
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm
