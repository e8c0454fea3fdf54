#pragma once
// The daily card's flow, apart from its screen: an optional due recall, then
// the card face down; flipped, one line written and saved (which creates the
// day's daily-thinking session with that line as its answer and insight),
// the bridge line carrying the card's principle to another topic, then keep,
// park or kill one question at a time, and done. The user may leave after
// the first save and finish later: resumePending picks up the unfinished
// daily, its own card in place of today's.
//
// DailyFlow is a notifier of one DailyState: the screen watches it and
// renders from it, and every intent replaces it once (an asynchronous one
// also when its write starts and ends). It does every write through the
// session store and ends a failure on the error line with a debug line;
// none navigates or opens a dialog: the screen does that from what the
// intents give back. One flow per daily screen, keyed by the screen's
// number: a screen still on its way out never shares its flow with the next
// one, the flow is disposed once its screen is gone, and a write still
// running then stops.

#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "features/coach/answer_coach.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/recall_types.h"

#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qm {

enum class DailyStep { card, bridge, decision, done };

QString valueName(DailyStep step);

// Everything the daily screen shows, and the drafts it holds.
struct DailyState {
    DailyStep step = DailyStep::card;
    bool flipped = false;
    // A write runs: every control of the step is disabled.
    bool busy = false;
    // The daily-thinking session, once the answer is saved or a pending
    // daily is resumed.
    std::optional<QString> sessionId;
    std::optional<QString> error;
    QString answer;
    // "fact", "assumption" or "" (build and prove cards only).
    QString basis;
    // The answer's nudge (once on this screen) and its worked-example attempt.
    AnswerCoach coach;
    std::optional<WorkedExample> workedExample;
    QString bridge;
    // The recall shown before the card: the first one offered, kept.
    bool recallDone = false;
    std::optional<DueRecall> recall;
    // The unfinished daily being resumed, and its card, shown in place of today's.
    std::optional<PendingDaily> pending;
    std::optional<ThinkingCard> pendingCard;
    // Today's card once turned, and its day: kept past midnight, so that the
    // card being answered never changes under the user.
    std::optional<ThinkingCard> turnedCard;
    std::optional<qm::Instant> turnedDay;

    // The decision pages.
    std::optional<DailyDecision> decision;
    QList<DailyField> pages;
    int page = 0;
    QSet<DailyField> prefilled;
    std::optional<DailyField> editing;
    // The seven typed fields of the form (counter, nextStep, metric,
    // reopenReason, killWhy, parkCounter, aiRole), untrimmed.
    QHash<DailyField, QString> texts;
    std::optional<qm::Instant> dueDate;
    std::optional<qm::Instant> reopenDate;
    std::optional<int> confidence;

    // The evidence nudge on show for the card.
    std::optional<EvidenceGap> nudgeFor(const ThinkingCard& card) const { return coach.nudgeFor(card.id()); }
    // A recall is still looked for: none kept yet, the card not turned.
    bool wantsRecall() const { return !recallDone && !flipped && !recall; }
    // The kept recall is on show in place of the card.
    bool showsRecall() const { return step == DailyStep::card && !recallDone && !flipped && recall; }
    // The user may leave without being asked: done, or nothing written yet.
    bool mayLeaveFreely() const;

    QString text(DailyField field) const { return texts.value(field); }
    // The form as it stands, texts untrimmed.
    DailyClosure closure() const;
    bool onReview() const;
    // The field whose page is on show; none on the review or without pages.
    std::optional<DailyField> shownField() const;
    int totalSteps() const;
    int currentStep() const;
    bool isLastStep() const;

    friend bool operator==(const DailyState&, const DailyState&) = default;
};

class DailyFlow : public qm::Notifier<DailyState> {
public:
    using Step = DailyStep;

    // screen: the number of the daily screen the flow belongs to.
    explicit DailyFlow(int screen);

    DailyState build(qm::Ref& ref) override;

    const qm::Clock& clock() const;
    // The card on show: the resumed daily's, else the one turned, else
    // today's once it has loaded.
    std::optional<ThinkingCard> card() const;
    // The day of today's card on show: the day it was turned, else the local day.
    qm::Instant day() const;
    // True when the recall is done or skipped, or none is due (also while it
    // loads or after it failed).
    bool recallDoneOrNone() const;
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
    // A recall due before the card: the first one offered before the card
    // is turned is kept, so that a recomputation cannot swap it.
    void offerRecall(const DueRecall& due);
    QCoro::Task<> resumePending();
    void finishRecall();
    QCoro::Task<> flip();
    void setAnswerText(const QString& text);
    void setBasis(const QString& basis);
    QCoro::Task<> save();
    void setBridgeText(const QString& text);
    QCoro::Task<> saveBridge();
    // Stores the unfinished daily as it stands; true once it is stored (the
    // screen then goes home, and the flow stays busy).
    QCoro::Task<bool> later();
    void clearError();

    void choose(DailyDecision decision);
    // The next page, or the save of the decision from its last page.
    QCoro::Task<> next();
    void previous();
    // Opens the page of the field; false for the due date, which the screen
    // asks for with a date picker (then setDate).
    bool edit(DailyField field);
    void setText(DailyField field, const QString& text);
    void setReopen(const qm::Instant& date);
    void setDate(bool reopen, const QDate& day);
    void setConfidence(int value);
    QCoro::Task<> saveDecision();

    // An action failed past its own report: not busy, "Could not save. Try
    // again." on the error line.
    void showFailure();

private:
    // The state now, changed by change and published once.
    template <typename F>
    void update(F change);
    // A write starts: no error shown, busy until it ends.
    void beginWrite();
    // A failed write: its debug line, then showFailure.
    void fail(const char* what, std::exception_ptr error);
    QCoro::Task<> showWorkedExample(ThinkingCard card);

    // A first save that created the session but failed on a later write:
    // the retry goes on with this session and redoes only what is missing.
    std::optional<SoloSession> m_created;
    std::optional<QString> m_storedAnswer;
};

// The flow of each daily screen, by the screen's number.
extern const qm::NotifierProviderFamily<DailyFlow, int> dailyFlowProvider;

} // namespace qm
