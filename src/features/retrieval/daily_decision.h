#pragma once
// The close of the daily card: keep (and plan a small next step), park (and
// say when and why to look again) or kill (and say why). The form's values,
// the fields each decision asks for and the checks that block them (the solo
// close-out's thresholds, through a next action holding the one value), the
// prefill, the draft of an unfinished close, the stored decision, and the
// reading side: dailies still waiting for a decision and parked ideas due to
// be looked at again.

#include "data/local/reserved_records.h"
#include "data/providers/derived_memo.h"
#include "domain/models/enum_names.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/solo_session.h"
#include "domain/repositories/session_repository.h"
#include "features/closeout/next_action.h"
#include "qm/json.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace qm {

enum class DailyDecision { keep, park, kill };
enum class DailyField { counter, nextStep, dueDate, metric, confidence, reopenReason, reopenDate, killWhy, parkCounter, aiRole };

template <>
struct EnumNames<DailyDecision> {
    static constexpr std::string_view typeName = "DailyDecision";
    static constexpr std::array<EnumEntry<DailyDecision>, 3> entries{{
        {DailyDecision::keep, "keep"},
        {DailyDecision::park, "park"},
        {DailyDecision::kill, "kill"},
    }};
};

template <>
struct EnumNames<DailyField> {
    static constexpr std::string_view typeName = "DailyField";
    static constexpr std::array<EnumEntry<DailyField>, 10> entries{{
        {DailyField::counter, "counter"},
        {DailyField::nextStep, "nextStep"},
        {DailyField::dueDate, "dueDate"},
        {DailyField::metric, "metric"},
        {DailyField::confidence, "confidence"},
        {DailyField::reopenReason, "reopenReason"},
        {DailyField::reopenDate, "reopenDate"},
        {DailyField::killWhy, "killWhy"},
        {DailyField::parkCounter, "parkCounter"},
        {DailyField::aiRole, "aiRole"},
    }};
};

// The values of the close form.
class DailyClosure {
public:
    struct Fields {
        QString counter;       // keep: if this idea is wrong, why
        QString nextStep;      // keep
        std::optional<qm::Instant> dueDate;  // keep
        QString metric;        // keep
        std::optional<int> confidence;       // keep, percent
        QString reopenReason;  // park
        std::optional<qm::Instant> reopenDate;  // park
        QString killWhy;       // kill
        QString parkCounter;   // park: the strongest reason not to come back
        QString aiRole;        // keep
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Only these can be replaced; the other six are always carried over.
    struct Changes {
        std::optional<QString> aiRole;
        std::optional<qm::Instant> dueDate;
        std::optional<QString> metric;
        std::optional<qm::Instant> reopenDate;
    };

    DailyClosure() = default;
    explicit DailyClosure(Fields fields) : m_fields(std::move(fields)) {}

    const Fields& fields() const { return m_fields; }
    const QString& counter() const { return m_fields.counter; }
    const QString& nextStep() const { return m_fields.nextStep; }
    const std::optional<qm::Instant>& dueDate() const { return m_fields.dueDate; }
    const QString& metric() const { return m_fields.metric; }
    std::optional<int> confidence() const { return m_fields.confidence; }
    const QString& reopenReason() const { return m_fields.reopenReason; }
    const std::optional<qm::Instant>& reopenDate() const { return m_fields.reopenDate; }
    const QString& killWhy() const { return m_fields.killWhy; }
    const QString& parkCounter() const { return m_fields.parkCounter; }
    const QString& aiRole() const { return m_fields.aiRole; }

    DailyClosure copyWith(const Changes& changes) const;

    // All ten keys; dates as ISO-8601 or "", confidence an integer or null,
    // texts as they are.
    qm::Json toJson() const;
    // Lenient: a value of the wrong kind reads as empty. Never fails.
    static DailyClosure fromJson(const qm::Json& json);

    friend bool operator==(const DailyClosure&, const DailyClosure&) = default;

private:
    Fields m_fields;
};

// An unfinished close.
struct DailyDraft {
    std::optional<DailyDecision> decision;
    DailyClosure closure;
    QString bridge;  // the bridge line typed so far

    QString encode() const;
    // None for blank text, text that is not JSON, and JSON that is not an object.
    static std::optional<DailyDraft> tryDecode(const QString& text);

    friend bool operator==(const DailyDraft&, const DailyDraft&) = default;
};

// What the reading side keeps of a stored decision.
struct StoredDailyDecision {
    QString parkCounter;
    QString cardId;
    DailyDecision decision = DailyDecision::keep;
    QString reopenReason;
    std::optional<qm::Instant> reopenDate;
    std::optional<qm::Instant> reopenedAt;

    static std::optional<StoredDailyDecision> tryDecode(const Insight& insight);

    friend bool operator==(const StoredDailyDecision&, const StoredDailyDecision&) = default;
};

// The "__daily_draft__" records, for ReservedRecords.
struct DailyDraftCodec {
    using Value = DailyDraft;
    using Written = DailyDraft;
    static constexpr QLatin1String marker = ReservedInsight::dailyDraftMarker;
    static std::optional<DailyDraft> decode(const Insight& insight) { return DailyDraft::tryDecode(insight.text()); }
    static QString encode(const DailyDraft& draft) { return draft.encode(); }
    static bool pinned(const DailyDraft&) { return false; }
};

// The "__daily_decision__" records, for ReservedRecords; a close and the
// answer to a reopen each write the whole decision object.
struct StoredDailyDecisionCodec : JsonObjectRecord {
    using Value = StoredDailyDecision;
    static constexpr QLatin1String marker = ReservedInsight::dailyDecisionMarker;
    static std::optional<StoredDailyDecision> decode(const Insight& insight)
    {
        return StoredDailyDecision::tryDecode(insight);
    }
};

// An open daily session still without a decision.
struct PendingDaily {
    QString sessionId;
    QString cardId;  // the session's first card
    std::optional<DailyDraft> draft;
    QString title;
    QString answer;
    QString bridge;

    // "ยังไม่ได้ตัดสินใจ: " and the title.
    QString label() const;

    friend bool operator==(const PendingDaily&, const PendingDaily&) = default;
};

// A parked daily decision whose reopen date has come.
struct DueReopen {
    QString sessionId;
    QString cardId;
    QString parkCounter;
    QString answer;
    QString reopenReason;
    qm::Instant reopenDate;

    friend bool operator==(const DueReopen&, const DueReopen&) = default;
};

// The message blocking the field for these values, or none.
std::optional<QString> dailyFieldBlocker(DailyField field, const DailyClosure& closure);
// The first blocked field among those the decision asks for, or none.
std::optional<DailyField> firstBlockedDailyField(DailyDecision decision, const DailyClosure& closure);
// The pages of the close form: every park and kill field; the keep fields
// (confidence aside) that are blocked right now.
QList<DailyField> dailyClosePages(DailyDecision decision, const DailyClosure& closure);
// A kill needs a why of more than 5 visible characters.
std::optional<QString> dailyDecisionError(const QString& why);
// The values filled in advance for a chosen decision, and which fields were
// filled; values already there are never overwritten.
std::pair<DailyClosure, QSet<DailyField>> prefillDailyClosure(DailyDecision decision, const DailyClosure& closure,
                                                               const QString& answer, const qm::Instant& now);
QString dailyFieldPrinciple(DailyField field);
// The next action of a keep; none for park and kill.
std::optional<NextAction> dailyNextAction(DailyDecision decision, const DailyClosure& closure);

// Stores the decision. A keep writes its next action first and its decision
// record last, so a failure leaves the daily still pending and the user can
// save again.
QCoro::Task<> saveDailyDecision(SessionRepository& sessions, QString cardId, DailyClosure closure,
                                DailyDecision decision, QString sessionId, const qm::Clock& clock);
QCoro::Task<> saveDailyDraft(SessionRepository& sessions, QString sessionId, DailyDraft draft, const qm::Clock& clock);
QString dailyDraftId(const QString& sessionId);

// "prefix · text" with the text on one line and cut to 60 characters ("…").
QString dailySessionTitle(const QString& prefix, const QString& text);

// Both figures read the insights as SessionRepository::insightsBySession
// gives them and keep each session's part in the memos until its list
// changes, so that after a save only the session it touched is derived again.

// Open daily sessions with an answer and no decision record, newest first.
QList<PendingDaily> pendingDailies(DerivedMemos& memos, const QList<SoloSession>& sessions,
                                   const QList<QList<Insight>>& insightsBySession);
// Parked decisions due at now and not yet reopened, earliest reopen date
// first; equal dates in the order of their records in allInsights.
QList<DueReopen> dueDailyReopens(DerivedMemos& memos, const QList<QList<Insight>>& insightsBySession,
                                 const ReservedRecords& records, const qm::Instant& now);

// Answers a due reopen: without a new date it is closed for good (reopened
// now); with one it is snoozed to that date.
QCoro::Task<> answerReopen(SessionRepository& sessions, DueReopen reopen, std::optional<QString> parkCounterVerdict,
                           std::optional<qm::Instant> newDate, const qm::Clock& clock);

// The first pending daily, or none.
extern const qm::FutureProvider<std::optional<PendingDaily>> pendingDailyProvider;
// The due reopens at the moment of computing.
extern const qm::FutureProvider<QList<DueReopen>> dueDailyReopensProvider;

} // namespace qm
