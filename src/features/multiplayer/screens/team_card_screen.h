#pragma once

#include "domain/models/thinking_card.h"
#include "features/coach/answer_coach.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class AnswerInput;
class BusyButton;
class HostControlsMenu;
class KitText;
class PageScaffold;

// Where every member answers the current card of a team session, at
// "/team/play/:sessionId": the card face up, the answer input that suits it,
// the team's progress, the shared timer and roles, and SUBMIT. The first
// press on a card checks the answer once for missing evidence; a gap shows a
// nudge and the answer goes only with a second press. Once sent, a waiting
// view shows the team's progress and the member's answer, and the host
// reveals from there. The host has the host controls in the app bar.
class TeamCardScreen : public QWidget {
    Q_OBJECT
public:
    TeamCardScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~TeamCardScreen() override;

    // The text handed to the evidence check as the card's question: the Thai
    // question, a line break and the English one.
    static QString teamCardQuestion(const ThinkingCard& card);
    // "CARD 3 / 9", or "CARD 3" without a known count; "TEAM" without a view.
    static QString titleFor(const TeamGameView* view);

    const QString& sessionId() const { return m_sessionId; }
    QString answerText() const { return m_answerText; }
    bool isSubmitting() const { return m_submitting; }
    HostControlsMenu* hostMenu() const { return m_hostMenu; }

    QCoro::Task<> submit();
    QCoro::Task<> reveal();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { none, loading, error, dealing, answering, waiting };

    void render(qm::WidgetRef& ref);
    void buildGame(const TeamGameView& view);
    void show(Mode mode, const QString& cardKey, const std::function<QWidget*()>& build);
    QWidget* answeringView(const TeamGameView& view, const ThinkingCard& card);
    QWidget* waitingView(const ThinkingCard& card);
    QWidget* roomStatus(const TeamGameView& view) const;
    QWidget* timerAndRoles(const TeamGameView& view) const;
    QWidget* waitingStatus(const TeamGameView& view);
    void refreshAnswering(const TeamGameView& view);
    void refreshSubmit();
    void answerEdited(const QString& text);
    void placeCard();
    std::shared_ptr<TeamGameActions> actions() const;
    std::optional<QString> currentCardId() const;

    qm::ProviderContainer* m_container;
    QString m_sessionId;

    // What the answer field holds: kept across rebuilds within a card.
    QString m_answerText;
    std::optional<QString> m_syncedCard;
    std::optional<QString> m_wildHapticCard;
    bool m_submitting = false;
    // The nudge and the worked-example attempts, by session card id.
    AnswerCoach m_coach;
    bool m_answerFocused = false;
    std::optional<TeamGameView> m_view;

    PageScaffold* m_scaffold;
    QWidget* m_content = nullptr;
    Mode m_mode = Mode::none;
    QString m_cardKey;
    HostControlsMenu* m_hostMenu = nullptr;
    // The parts of the shown view that follow the session.
    QWidget* m_cardBox = nullptr;
    QWidget* m_statusSlot = nullptr;
    AnswerInput* m_input = nullptr;
    QWidget* m_nudgeSlot = nullptr;
    std::optional<QString> m_nudgeShown;
    QWidget* m_actionSlot = nullptr;
    BusyButton* m_submitButton = nullptr;
    KitText* m_emptyHint = nullptr;
    KitText* m_lockedLine = nullptr;
    QWidget* m_waitingSlot = nullptr;
    std::unique_ptr<qm::WidgetRef> m_ref;  // last: its subscriptions end first
};

} // namespace qm
