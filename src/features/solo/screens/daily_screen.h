#pragma once

#include "domain/models/thinking_card.h"
#include "features/closeout/answer_evidence.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/recall_types.h"
#include "features/solo/evidence/worked_examples.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class FlickListener;
class PageScaffold;
class RecallStep;

// "/daily": one card a day. An optional due recall first, then today's card
// face down; flip it, write one line and save it (which creates the day's
// daily-thinking session with that line as its answer and insight), carry
// the card's principle over to another topic in one line (the bridge), then
// keep, park or kill the idea one question at a time, and a done view. The
// user may leave after the first save and finish later: the unfinished daily
// waits on the home dashboard, and this screen resumes it after its first
// frame, its own card in place of today's.
//
// The state lives here; the step views read it and change it through the
// operations below and keep none of their own. Keys: daily_screen,
// daily_close, daily_loading, daily_card_error, daily_pending_banner,
// daily_header, daily_card, daily_flip, daily_wide_split, daily_insight_input,
// daily_error, daily_save, and those of the step views.
class DailyCardScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { card, bridge, decision, done };

    static inline const QString kSaveFailed = QStringLiteral("Could not save. Try again.");

    explicit DailyCardScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~DailyCardScreen() override;

    qm::ProviderContainer& container() const { return *m_container; }
    const qm::Clock& clock() const;

    // --- State ---------------------------------------------------------------
    Step step() const { return m_step; }
    bool isFlipped() const { return m_flipped; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    const std::optional<DailyDecision>& decision() const { return m_decision; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& basis() const { return m_basis; }
    const std::optional<EvidenceGap>& nudge() const { return m_nudge; }
    bool recallDone() const { return m_recallDone; }
    const std::optional<PendingDaily>& pending() const { return m_pending; }
    const std::optional<WorkedExample>& workedExample() const { return m_workedExample; }
    // The card on screen: the resumed daily's, else today's; none while
    // today's card loads or failed.
    std::optional<ThinkingCard> card() const;

    const QString& answerText() const { return m_answer; }
    void setAnswerText(const QString& text);
    const QString& bridgeText() const { return m_bridge; }
    void setBridgeText(const QString& text);

    // --- The decision pages ------------------------------------------------------
    const QList<DailyField>& pages() const { return m_pages; }
    int page() const { return m_page; }
    const std::optional<DailyField>& editing() const { return m_editing; }
    const QSet<DailyField>& prefilled() const { return m_prefilled; }
    const std::optional<qm::Instant>& dueDate() const { return m_dueDate; }
    const std::optional<qm::Instant>& reopenDate() const { return m_reopenDate; }
    const std::optional<int>& confidence() const { return m_confidence; }
    // The seven typed fields of the form (counter, nextStep, metric,
    // reopenReason, killWhy, parkCounter, aiRole).
    QString text(DailyField field) const;
    void setText(DailyField field, const QString& text);
    // The form as it stands, texts untrimmed.
    DailyClosure closure() const;

    bool onReview() const;
    // The field whose page is on show; none on the review or without pages.
    std::optional<DailyField> shownField() const;
    int totalSteps() const;
    int currentStep() const;
    bool isLastStep() const;
    // The days ahead the reopen date lies, rounded up (what the reopen chips
    // compare with); none without a date.
    std::optional<int> reopenChipDays() const;

    // True when the recall is done or skipped, or none is due (also while it
    // loads or after it failed).
    bool recallDoneOrNone() const;
    // The recall shown before the card: the first one seen, kept.
    const std::optional<DueRecall>& recall() const { return m_recall; }

    // --- Operations (each user action; failures end on the error line) --------------
    QCoro::Task<> flip();
    void setBasis(const QString& basis);
    QCoro::Task<> save();
    QCoro::Task<> saveBridge();
    QCoro::Task<> later();
    // The close button and every refused back navigation.
    QCoro::Task<> close();
    void clearError();

    void choose(DailyDecision decision);
    void next();
    void previous();
    void edit(DailyField field);
    void setReopen(const qm::Instant& date);
    void setConfidence(int value);
    // The date picker for the reopen date (true) or the due date (false).
    QCoro::Task<> pickDate(bool reopen);
    QCoro::Task<> saveDecision();

    // The picker's days: yesterday to a year ahead, opening on the stored
    // date or a week ahead, moved into those days.
    struct DateRange {
        QDate first;
        QDate initial;
        QDate last;
    };
    DateRange dateRange(bool reopen) const;

    // Runs an action started by a view; a failure that escapes it is a debug
    // line and the error line.
    void run(const char* what, std::function<QCoro::Task<>(DailyCardScreen&)> action);

    PageScaffold* scaffold() const { return m_scaffold; }
    QWidget* stepView() const { return m_stepView; }
    FlickListener* flickListener() const { return m_flick; }

    // "FRIDAY · 7 MAR".
    static QString dailyDateLabel(const qm::Instant& date);

signals:
    // After every change of the state; step views refresh from it.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    QCoro::Task<> resumePending();
    void enterPages(DailyDecision decision, bool resume = false);
    void applyClosure(const DailyClosure& closure);
    QCoro::Task<> showWorkedExample(ThinkingCard card, bool nudged);
    void stateChanged();
    void refreshBody();
    void refreshFlick();
    QWidget* buildStepView(const ThinkingCard& card);
    QWidget* buildCardStep(const ThinkingCard& card);
    bool popAllowed() const;

    qm::ProviderContainer* m_container;

    QString m_answer;
    QString m_bridge;
    QHash<DailyField, QString> m_texts;
    bool m_flipped = false;
    bool m_busy = false;
    Step m_step = Step::card;
    std::optional<QString> m_sessionId;
    std::optional<DailyDecision> m_decision;
    std::optional<QString> m_error;
    QString m_basis;
    std::optional<EvidenceGap> m_nudge;
    bool m_nudged = false;
    QList<DailyField> m_pages;
    int m_page = 0;
    QSet<DailyField> m_prefilled;
    std::optional<DailyField> m_editing;
    std::optional<qm::Instant> m_dueDate;
    std::optional<qm::Instant> m_reopenDate;
    std::optional<int> m_confidence;
    bool m_recallDone = false;
    std::optional<DueRecall> m_recall;
    std::optional<WorkedExample> m_workedExample;
    std::optional<PendingDaily> m_pending;
    std::optional<ThinkingCard> m_pendingCard;
    bool m_closing = false;

    // A first save that created the session but failed on a later write:
    // the retry goes on with this session and redoes only what is missing.
    std::optional<SoloSession> m_created;
    std::optional<QString> m_storedAnswer;

    // What the last render watched.
    qm::AsyncValue<ThinkingCard> m_today;
    qm::AsyncValue<std::optional<DueRecall>> m_due;

    // What the body shows now.
    struct BodyKey {
        int kind = -1;  // 0 loading, 1 error, 2 recall, 3 card step, 4 bridge, 5 decision, 6 done
        bool wide = false;
        bool flipped = false;
        QString cardId;
        bool operator==(const BodyKey&) const = default;
    };
    BodyKey m_bodyKey;
    PageScaffold* m_scaffold = nullptr;
    FlickListener* m_flick = nullptr;
    QWidget* m_stepView = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

QString valueName(DailyCardScreen::Step step);

} // namespace qm
