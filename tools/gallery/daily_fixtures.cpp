/*
 * Builds the small stores behind the recall, daily and plan locations, one coroutine for each.
 * main.cpp takes the text before a location's first colon, looks it up in namedStores() and runs
 * the seed it finds on a new repository for each capture. The two recall seeds write one finished
 * session from days ago. The daily seeds, apart from the one that stores nothing, share
 * pendingDaily and differ in whether a bridge line is saved and how far a draft is filled. Every
 * age is counted back from the clock passed in.
 */
#include "daily_fixtures.h"

#include "closeout_fixtures.h"

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/solo_session.h"
#include "features/closeout/bridge_line.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/spaced_recall.h"
#include "qm/date_utils.h"

#include <chrono>

namespace gallery {

namespace {

using namespace std::chrono_literals;
using qm::Answer;
using qm::Insight;
using qm::SessionStatus;
using qm::SoloMode;
using qm::SoloSession;

// Saves a session of a single card. The strings are taken by value so that the coroutine's frame
// owns them while it is suspended; the repository and the clock are references and have to outlive
// the returned task.
QCoro::Task<> session(qm::SessionRepository& sessions, const qm::Clock& clock, QString id, SoloMode mode,
                      SessionStatus status, QString problem, QString card, std::chrono::microseconds ago)
{
    SoloSession::Fields s;
    s.id = std::move(id);
    s.mode = mode;
    s.problem = std::move(problem);
    s.status = status;
    s.cardIds = {std::move(card)};
    s.startedAt = clock.now() - ago;
    // Only a completed session gets an end: one begun 4 * 24h ago ends 95 hours and 50 minutes
    // ago. An active one keeps finishedAt as Fields leaves it.
    if (status == SessionStatus::completed)
        s.finishedAt = s.startedAt + 10min;
    co_await sessions.save(SoloSession(s));
}

QCoro::Task<> answer(qm::SessionRepository& sessions, const qm::Clock& clock, QString sessionId, QString card,
                     QString text, std::chrono::microseconds ago)
{
    Answer::Fields a;
    // The id comes from the session and the card, and both are stored as well, so they are copied
    // here and only the text is moved.
    a.id = Answer::idFor(sessionId, card);
    a.sessionId = sessionId;
    a.cardId = card;
    a.content = std::move(text);
    a.createdAt = clock.now() - ago;
    co_await sessions.saveAnswer(Answer(a));
}

QCoro::Task<> seedRecall(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await session(sessions, clock, QStringLiteral("gallery-old"), SoloMode::quickFlip, SessionStatus::completed,
                     QStringLiteral("Sales ตาม Lead ไม่ทัน"), QStringLiteral("see_01"), 4 * 24h);
    co_await answer(sessions, clock, QStringLiteral("gallery-old"), QStringLiteral("see_01"),
                    QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน เพราะต้องรอผู้จัดการอนุมัติราคา"), 4 * 24h);
}

// Saves no answer: the bridge line, kept as an insight, is all that stands beside the session.
QCoro::Task<> seedRecallBridge(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    const QString id = QStringLiteral("gallery-daily-old");
    co_await session(sessions, clock, id, SoloMode::dailyThinking, SessionStatus::completed, QString(),
                     QStringLiteral("see_03"), 8 * 24h);
    Insight::Fields line;
    line.id = qm::ReservedInsight::cardBridgeId(id, QStringLiteral("see_03"));
    line.sessionId = id;
    // A bridge line holds the marker here instead of a card's id. The card, see_03, is named in
    // the record's id and in its encoded text, so the three have to be changed together.
    line.cardId = QString(qm::ReservedInsight::bridgeMarker);
    line.text = qm::BridgeLine::encode(qm::DeckId::see, qm::deckPrinciple(qm::DeckId::see),
                                       QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"),
                                       QStringLiteral("see_03"));
    // Same age as the session above. pendingDaily can leave its bridge line to qm::saveBridge,
    // which it gives a clock but no age; this one needs a date eight days back, so its fields are
    // filled by hand.
    line.createdAt = clock.now() - 8 * 24h;
    co_await sessions.saveInsight(Insight(line));
}

// An unfinished daily from this morning: its answer and insight on the
// card, the bridge line when given, and the draft when given.
QCoro::Task<> pendingDaily(qm::SessionRepository& sessions, const qm::Clock& clock, bool withBridge,
                           std::optional<qm::DailyDraft> draft)
{
    const QString id = QStringLiteral("gallery-pending");
    const QString card = QStringLiteral("see_03");
    // One text serves as the answer, as the note and as the source of the session's title, so the
    // three agree.
    const QString text = QStringLiteral("ลูกค้าโทรถามสถานะพัสดุวันละ 40 สาย ส่วนใหญ่ช่วงบ่าย");
    co_await session(sessions, clock, id, SoloMode::dailyThinking, SessionStatus::active,
                     qm::dailySessionTitle(QStringLiteral("Where time goes"), text), card, 2h);
    co_await answer(sessions, clock, id, card, text, 2h);
    Insight::Fields note;
    note.id = Insight::noteIdFor(id, card);
    note.sessionId = id;
    note.cardId = card;
    note.text = text;
    note.createdAt = clock.now() - 2h;
    co_await sessions.saveInsight(Insight(note));
    if (withBridge) {
        // Only the id and the deck are set, so no card repository is needed to save the line. The
        // deck has to be the one see_03 belongs to.
        qm::ThinkingCard::Fields f;
        f.id = card;
        f.deck = qm::DeckId::see;
        co_await qm::saveBridge(sessions, qm::ThinkingCard(f), id,
                                QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"), clock);
    }
    // Without a value no draft is stored at all, which differs from a draft whose closure is
    // empty: seedDailyKeep and seedDailyKill store the latter, with only the decision made.
    if (draft)
        co_await qm::saveDailyDraft(sessions, id, *draft, clock);
}

// Lets the seeds fill the fields by name and still build the draft in one expression. They pass
// their fields as a copy, which is moved on from here.
qm::DailyClosure closure(qm::DailyClosure::Fields fields)
{
    return qm::DailyClosure(std::move(fields));
}

QCoro::Task<> seedDailyBridge(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await pendingDaily(sessions, clock, false, std::nullopt);
}

QCoro::Task<> seedDailyDecision(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await pendingDaily(sessions, clock, true, std::nullopt);
}

QCoro::Task<> seedDailyKeep(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await pendingDaily(sessions, clock, true,
                          qm::DailyDraft{.decision = qm::DailyDecision::keep, .closure = {}, .bridge = {}});
}

QCoro::Task<> seedDailyReview(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    qm::DailyClosure::Fields f;
    f.counter = QStringLiteral("ลูกค้าอาจไม่ได้อยากรู้สถานะ แต่อยากรู้เวลาส่งที่แน่นอน");
    f.nextStep = QStringLiteral("ถามทีมบริการ 3 คนว่าสายไหนถามเวลาส่ง");
    f.aiRole = QStringLiteral("อ่านสาย → จัดกลุ่มคำถาม → แจ้งเตือนทีม");
    f.confidence = 70;
    co_await pendingDaily(sessions, clock, true,
                          qm::DailyDraft{.decision = qm::DailyDecision::keep, .closure = closure(f), .bridge = {}});
}

QCoro::Task<> seedDailyPark(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    qm::DailyClosure::Fields f;
    f.reopenReason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูลพัสดุ");
    co_await pendingDaily(sessions, clock, true,
                          qm::DailyDraft{.decision = qm::DailyDecision::park, .closure = closure(f), .bridge = {}});
}

QCoro::Task<> seedDailyParkDone(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    qm::DailyClosure::Fields f;
    f.reopenReason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูลพัสดุ");
    f.parkCounter = QStringLiteral("ลูกค้าไม่ได้โทรเพราะสถานะ แต่เพราะของมาช้าจริง");
    // Thirty days ahead of the seeding, cut to the date: seeded on 1 June, the idea reopens on 1
    // July.
    f.reopenDate = qm::dateOnly(clock.now() + 30 * 24h);
    co_await pendingDaily(sessions, clock, true,
                          qm::DailyDraft{.decision = qm::DailyDecision::park, .closure = closure(f), .bridge = {}});
}

QCoro::Task<> seedDailyKill(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await pendingDaily(sessions, clock, true,
                          qm::DailyDraft{.decision = qm::DailyDecision::kill, .closure = {}, .bridge = {}});
}

// A store with no sessions still needs a real seed. main.cpp tests whether the function is set,
// and an unset one would put the location on the shared store full of sessions. The co_return is
// what makes this body a coroutine.
QCoro::Task<> seedNothing(qm::SessionRepository&, const qm::Clock&)
{
    co_return;
}

} // namespace

// The map is built on the first call and the same one is returned after that; main.cpp relies on
// this when it compares find() from one call with end() from another. Keys match whole, so
// "daily-keep:/daily#daily_next" finds "daily-keep" and not "daily". A prefix that is absent here
// is reported and makes the run fail.
const std::map<QString, StoreSeed>& namedStores()
{
    static const std::map<QString, StoreSeed> stores{
        {QStringLiteral("recall"), seedRecall},
        {QStringLiteral("recall-bridge"), seedRecallBridge},
        {QStringLiteral("daily"), seedNothing},
        {QStringLiteral("daily-bridge"), seedDailyBridge},
        {QStringLiteral("daily-decision"), seedDailyDecision},
        {QStringLiteral("daily-keep"), seedDailyKeep},
        {QStringLiteral("daily-review"), seedDailyReview},
        {QStringLiteral("daily-park"), seedDailyPark},
        {QStringLiteral("daily-park-done"), seedDailyParkDone},
        {QStringLiteral("daily-kill"), seedDailyKill},
        {QStringLiteral("plan"), seedPlanSession},
    };
    return stores;
}

} // namespace gallery
