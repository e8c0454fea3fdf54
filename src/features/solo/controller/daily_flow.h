#pragma once
// The daily card's flow, apart from its screen: an optional due recall, then
// the card face down; flipped, one line written and saved (which creates the
// day's daily-thinking session with that line as its answer and insight),
// the bridge line carrying the card's principle to another topic, then keep,
// park or kill one question at a time, and done. The user may leave after
// the first save and finish later: resumePending picks up the unfinished
// daily, its own card in place of today's.
//
// It holds the step, the answer and bridge drafts, the decision form, the
// busy flag and the retry state, does every write through the session store
// and reports each change with changed(). Every operation ends a failure on
// the error line with a debug line; none navigates or opens a dialog: the
// screen does that from what the operations give back.

#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "features/cards/answer_coach.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/recall_types.h"

#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class DailyFlow : public QObject {
    Q_OBJECT
public:
    enum class Step { card, bridge, decision, done };

    explicit DailyFlow(qm::ProviderContainer& container, QObject* parent = nullptr);

    const qm::Clock& clock() const;

    // --- What the screen watches ---------------------------------------------------
    // Today's card as last watched; none while it loads or after it failed.
    void setToday(std::optional<ThinkingCard> card);
    // A recall due before the card: the first one offered before the card
    // is turned is kept, so that a recomputation cannot swap it.
    void offerRecall(const DueRecall& due);
    bool wantsRecall() const { return !m_recallDone && !m_flipped && !m_recall; }

    // --- State ---------------------------------------------------------------------
    Step step() const { return m_step; }
    bool isFlipped() const { return m_flipped; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    const std::optional<DailyDecision>& decision() const { return m_decision; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& basis() const { return m_basis; }
    // The evidence nudge on show for the card.
    std::optional<EvidenceGap> nudge() const;
    bool recallDone() const { return m_recallDone; }
    const std::optional<PendingDaily>& pending() const { return m_pending; }
    const std::optional<WorkedExample>& workedExample() const { return m_workedExample; }
    // The card on show: the resumed daily's, else today's.
    std::optional<ThinkingCard> card() const;
    // The recall shown before the card: the first one offered, kept.
    const std::optional<DueRecall>& recall() const { return m_recall; }
    // True when the recall is done or skipped, or none is due (also while it
    // loads or after it failed).
    bool recallDoneOrNone() const;
    // The user may leave without being asked: done, or nothing written yet.
    bool mayLeaveFreely() const;

    const QString& answerText() const { return m_answer; }
    void setAnswerText(const QString& text);
    const QString& bridgeText() const { return m_bridge; }
    void setBridgeText(const QString& text);

    // --- The decision pages ------------------------------------------------------------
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

    // The picker's days: yesterday to a year ahead, opening on the stored
    // date or a week ahead, moved into those days.
    struct DateRange {
        QDate first;
        QDate initial;
        QDate last;
        friend bool operator==(const DateRange&, const DateRange&) = default;
    };
    DateRange dateRange(bool reopen) const;
    QDate today() const;

    // --- Intents -----------------------------------------------------------------------
    QCoro::Task<> resumePending();
    void finishRecall();
    QCoro::Task<> flip();
    void setBasis(const QString& basis);
    QCoro::Task<> save();
    QCoro::Task<> saveBridge();
    // Stores the unfinished daily as it stands; true once it is stored (the
    // screen then goes home, and the flow stays busy).
    QCoro::Task<bool> later();
    void clearError();

    void choose(DailyDecision decision);
    void next();
    void previous();
    // Opens the page of the field; false for the due date, which the screen
    // asks for with a date picker (then setDate).
    bool edit(DailyField field);
    void setReopen(const qm::Instant& date);
    void setDate(bool reopen, const QDate& day);
    void setConfidence(int value);
    QCoro::Task<> saveDecision();

    // Runs an action; a failure that escapes it is a debug line and the
    // error line.
    void run(const char* what, std::function<QCoro::Task<>(DailyFlow&)> action);

signals:
    // After every change of the state.
    void changed();

private:
    // A write starts: no error shown, busy until it ends.
    void beginWrite();
    void enterPages(DailyDecision decision, bool resume = false);
    void applyClosure(const DailyClosure& closure);
    // A failed write: its debug line, then showFailure.
    void fail(const char* what, std::exception_ptr error);
    // Not busy, "Could not save. Try again." on the error line.
    void showFailure();
    QCoro::Task<> showWorkedExample(ThinkingCard card);

    qm::ProviderContainer* m_container;

    std::optional<ThinkingCard> m_today;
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
    // The answer's nudge (once on this screen) and its worked-example attempt.
    AnswerCoach m_coach;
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

    // A first save that created the session but failed on a later write:
    // the retry goes on with this session and redoes only what is missing.
    std::optional<SoloSession> m_created;
    std::optional<QString> m_storedAnswer;
};

QString valueName(DailyFlow::Step step);

} // namespace qm
