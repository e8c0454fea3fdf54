#pragma once
// The screen on which one solo session is played, card by card, against the
// session's SoloGameController. It keeps view state only (the per-card view
// state below, reset whenever another card is shown); every record goes
// through the controller. What it shows follows the controller's phase:
// card intro (the back, FLIP THE CARD), thinking (the face with its running
// timer, SKIP and WRITE), answering and insight (their stages), next (the
// face, no buttons, while the move is stored), finished and error. Windows
// narrower than 700 logical pixels get the compact column, wider ones the
// wide layout with the card beside the stage.
//
// One move at a time: while a flip, a move to another card, the finish or
// the exit runs, further presses and swipes do nothing, so a double press
// never skips two cards or navigates twice. A failed write is reported (a
// debug line and the snack bar) and the user stays where they were.
//
// Its files: this one's .cpp (watching, the body, view state),
// card_play_screen_page.cpp (the playing page), card_play_screen_moves.cpp
// (the moves, the answer and the insight) and card_play_screen_thread.cpp
// (the thread of a guided sprint).

#include "core/widgets/completer.h"
#include "core/widgets/user_action.h"
#include "features/closeout/answer_evidence.h"
#include "features/coach/answer_coach.h"
#include "features/coach/worked_examples.h"
#include "features/solo/controller/session_thread.h"
#include "features/solo/controller/solo_game_state.h"
#include "features/solo/play/answering_stage.h"
#include "features/solo/play/insight_stage.h"
#include "features/solo/play/playing_card.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class FlickListener;
class PlaySlot;
class SoloGameController;

class CardPlayScreen : public QWidget {
    Q_OBJECT
public:
    CardPlayScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~CardPlayScreen() override;

    const QString& sessionId() const { return m_sessionId; }
    qm::ProviderContainer& container() const { return *m_container; }

    // --- What the screen shows ------------------------------------------------
    // The controller's state when it holds one.
    std::optional<SoloGameState> gameState() const;
    bool isWide() const { return m_wide; }
    // A flip, a move between cards, the finish or the exit is running.
    bool isMoving() const { return m_moves.isBusy(); }

    // --- Per-card view state ---------------------------------------------------
    bool answerFocused() const { return m_answerFocused; }
    // The evidence nudge on show for the current card.
    std::optional<EvidenceGap> nudge() const { return m_syncedCardId ? m_coach.nudgeFor(*m_syncedCardId) : std::nullopt; }
    const QString& basis() const { return m_basis; }
    const std::optional<WorkedExample>& workedExample() const { return m_workedExample; }
    // The text of the insight field.
    const QString& insightText() const { return m_insightText; }

    // --- The thread of a guided sprint ----------------------------------------
    // The block the last answer filled: its filled count after the fill, key and label.
    struct Fill {
        int filledCount = 0;
        QString key;
        QString label;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    static bool isThreaded(const SoloGameState& state);
    const std::optional<Fill>& lastFill() const { return m_lastFill; }
    bool showsConnect() const { return m_showConnect; }
    bool showsReframe() const { return m_showReframe; }
    int connectCount() const { return m_connectCount; }
    // Whether the insight stage offers the first answer as the problem.
    bool offersAnchor(const SoloGameState& state) const;
    // What connectPair reads of the state.
    static ThreadView threadView(const SoloGameState& state);
    QCoro::Task<> undoFill();
    QCoro::Task<> pinAnchor(bool accept);
    QCoro::Task<> finishConnect(bool skipped);
    QCoro::Task<> finishReframe();
    void setConnectText(const QString& text) { m_connectText = text; }
    void setReframeText(const QString& text) { m_reframeText = text; }

    // Why DONE is disabled, or none.
    std::optional<QString> doneBlocker(const SoloGameState& state) const;
    // Whether the card asks for a basis (build and prove cards).
    static bool asksBasis(const ThinkingCard& card);

    // --- Operations of the stages ----------------------------------------------
    void setBasis(const QString& basis);
    void draftAnswer(const QString& text);
    // The insight field changed (typed, or filled from a facilitator reply).
    void setInsightText(const QString& text);
    void setAnswerFocused(bool focused);
    // Asks the answering stage to focus its field (the nudge's revise).
    void focusAnswer();
    void startAnswering();
    void cancelAnswering();
    // A facilitator reply, trimmed: it goes into an empty insight field.
    void takeFacilitatorReply(const QString& reply);

    QCoro::Task<> flip();
    QCoro::Task<> next();
    QCoro::Task<> previousCard();
    QCoro::Task<> longPressSave();
    QCoro::Task<> submitAnswer();
    QCoro::Task<> saveInsight(bool pin);
    QCoro::Task<> exit();
    QCoro::Task<> editProblem();
    // A left (below -250 px/s) or right (above 250 px/s) swipe on the card.
    void swipe(qreal velocity);

    // Starts an action on the screen: its failure is reported (a debug line
    // and the snack bar "Could not save. Try again.") while the screen is shown.
    void run(const char* what, std::function<QCoro::Task<>(CardPlayScreen&)> task);
    // A control's press that runs the action while the screen exists.
    std::function<void()> action(const char* what, std::function<QCoro::Task<>(CardPlayScreen&)> task);

    // The card in play and the stages as shown now (tests, gallery); null when absent.
    PlayingCard* playingCard() const { return m_card; }
    AnsweringStage* answeringStage() const { return m_answering; }
    InsightStage* insightStage() const { return m_insight; }

signals:
    // After every change of what the screen shows.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class BodyKind { none, loading, failed, error, finished, playing };
    enum class StageKind { none, card, answering, insight, empty, connect, reframe };

    void render(qm::WidgetRef& ref);
    void refresh();
    void syncControllers(const SoloGameState& state);
    void maybeFireWildHaptic(const SoloGameState& state);
    bool flickEnabled() const;
    void refreshFlick();

    QWidget* buildPlaying(const SoloGameState& state);
    void refreshPlaying(const SoloGameState& state);
    StageKind stageKindFor(const SoloGameState& state) const;
    QWidget* buildStage(StageKind kind, const SoloGameState& state);
    QWidget* buildWidePanel(StageKind kind, const SoloGameState& state);
    // The card drawn on the playing page (see PlayingCard::drawOn).
    PlayingCard* makeCard(const SoloGameState& state, const ThinkingCard& card, bool wide, QWidget* page);
    void refreshCard(const SoloGameState& state);
    QWidget* buildBottomActions(const SoloGameState& state);
    QString bottomKey(const SoloGameState& state) const;
    void refreshEntrance(const SoloGameState& state);

    QCoro::Task<> finishAfterNext();
    // nextCard; a failed move reloads the stored card before the failure goes on.
    QCoro::Task<> moveToNextCard();
    // Files the answer into the canvas (kept in m_pendingFill while it runs).
    void startFill(ThinkingCard card, QString answer);
    QCoro::Task<> fillCanvas(ThinkingCard card, QString answer);
    QWidget* buildLensLine(const SoloGameState& state) const;
    QCoro::Task<> showWorkedExample(ThinkingCard card);
    SoloGameController& controller() const;
    bool cardTakesGestures(const SoloGameState& state) const;

    qm::ProviderContainer* m_container;
    QString m_sessionId;

    // Per card (cleared by syncControllers).
    std::optional<QString> m_syncedCardId;
    bool m_synced = false;
    QString m_basis;
    std::optional<WorkedExample> m_workedExample;
    QString m_insightText;
    std::optional<Completer<bool>> m_pendingFill;
    std::optional<Fill> m_lastFill;
    // For the screen's life.
    bool m_answerFocused = false;
    // The nudge and the worked-example attempts, by card id.
    AnswerCoach m_coach;
    std::optional<QString> m_wildHapticCardId;
    // One at a time each: the moves (flip, another card, the thread's
    // stages, finish, exit), the answer's submit, the insight's save and
    // the anchor offer.
    OneAtATime m_moves{this};
    OneAtATime m_submit{this};
    OneAtATime m_insightSave{this};
    OneAtATime m_anchor{this};
    // The thread, for the screen's life.
    bool m_anchorHandled = false;
    std::optional<QString> m_anchorProblem;
    bool m_showConnect = false;
    bool m_connectDone = false;
    int m_connectCount = 0;
    bool m_showReframe = false;
    QString m_connectText;
    QString m_reframeText;

    // What the last render watched.
    qm::AsyncValue<SoloGameState> m_game;
    std::optional<int> m_reframeFilled;
    bool m_flickSetting = true;
    bool m_reducedSetting = false;

    // The views.
    bool m_wide = false;
    BodyKind m_bodyKind = BodyKind::none;
    QString m_playingKey;
    QString m_stageKey;
    QString m_bottomKey;
    QString m_topKey;
    FlickListener* m_flick = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_body = nullptr;
    PlaySlot* m_topSlot = nullptr;
    PlaySlot* m_stageSlot = nullptr;
    PlaySlot* m_bottomSlot = nullptr;
    QWidget* m_entranceBlock = nullptr;
    bool m_entranceShown = false;
    QPointer<PlayingCard> m_card;
    QPointer<AnsweringStage> m_answering;
    QPointer<InsightStage> m_insight;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
