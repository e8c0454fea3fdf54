/*
 * Fills the shared store with the sessions, ideas and waiting work that the home tab shows.
 * seedHomeSessions writes a quick flip, a daily and a deep session, then two ideas tied to the
 * last two by session id, and ends by calling seedWaitingWork on the same repository. main.cpp
 * seeds the close-out, play and canvas sessions into that store too, so the ids used here must not
 * occur there. Dates are set back from the clock passed in, so sections that depend on age look
 * the same on whatever day the gallery runs.
 */
#include "home_fixtures.h"

#include "features/closeout/next_action_record.h"
#include "features/retrieval/daily_decision.h"

namespace gallery {

namespace {

using qm::Answer;
using qm::Decision;
using qm::Opportunity;
using qm::SessionStatus;
using qm::SoloMode;
using qm::SoloSession;
using namespace std::chrono_literals;

// Saves a session of several cards. The index counts from zero into the card list, so it has to
// stay below the list's length. Ages come in minutes, and hours convert without loss: 26h is 1560
// minutes.
QCoro::Task<> session(qm::SessionRepository& sessions, const qm::Clock& clock, QString id, SoloMode mode,
                      SessionStatus status, QString problem, QStringList cards, int current, std::chrono::minutes ago)
{
    SoloSession::Fields s;
    s.id = std::move(id);
    s.mode = mode;
    s.problem = std::move(problem);
    s.status = status;
    s.cardIds = std::move(cards);
    s.currentIndex = current;
    s.startedAt = clock.now() - ago;
    // Only a completed session gets an end, ten minutes after its start.
    if (status == SessionStatus::completed)
        s.finishedAt = s.startedAt + 10min;
    co_await sessions.save(SoloSession(s));
}

// The basis is the tag on what the answer rests on; left out, it stays empty. The answer is dated
// at the moment of seeding whatever the age of its session, so the ages shown by these fixtures
// have to come from the session, idea and plan dates.
QCoro::Task<> answer(qm::SessionRepository& sessions, const qm::Clock& clock, QString sessionId, QString card,
                     QString text, QString basis = QString())
{
    Answer::Fields a;
    a.id = Answer::idFor(sessionId, card);
    a.sessionId = sessionId;
    a.cardId = card;
    a.content = std::move(text);
    a.basis = std::move(basis);
    a.createdAt = clock.now();
    co_await sessions.saveAnswer(Answer(a));
}

// The daily card's answer, kept as the session's note on that card.
QCoro::Task<> dailyNote(qm::SessionRepository& sessions, const qm::Clock& clock, QString sessionId, QString card,
                        QString text)
{
    qm::Insight::Fields i;
    // Built before the next line moves sessionId away, so the order matters: "gallery-daily-open"
    // gives "gallery-daily-open-note". The card is not part of the id, so a session has room for
    // one such note.
    i.id = sessionId + QStringLiteral("-note");
    i.sessionId = std::move(sessionId);
    i.cardId = std::move(card);
    i.text = std::move(text);
    i.createdAt = clock.now();
    co_await sessions.saveInsight(qm::Insight(i));
}

} // namespace

QCoro::Task<> seedHomeSessions(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    // These lists are named for the reason given at testCards in seedWaitingWork: a braced list
    // must not be written inside the co_await.
    const QStringList flipCards{QStringLiteral("see_02"), QStringLiteral("build_02"), QStringLiteral("prove_03")};
    const QStringList dailyCards{QStringLiteral("see_03")};
    const QStringList deepCards{QStringLiteral("see_04"), QStringLiteral("imagine_01"), QStringLiteral("think_01"),
                                QStringLiteral("build_03")};
    // Index 1 of three cards: see_02 is answered below and build_02 is the card to continue with.
    // The problem is left empty.
    co_await session(sessions, clock, QStringLiteral("gallery-flip"), SoloMode::quickFlip, SessionStatus::active,
                     QString(), flipCards, 1, 25min);
    co_await answer(sessions, clock, QStringLiteral("gallery-flip"), QStringLiteral("see_02"),
                    QStringLiteral("ใบเสนอราคาใช้เวลาทำ 2 ชั่วโมงต่อใบ"));
    // More than a full day back, so this finished daily never falls on the date of the capture.
    co_await session(sessions, clock, QStringLiteral("gallery-daily"), SoloMode::dailyThinking,
                     SessionStatus::completed, QString(), dailyCards, 0, 26h);
    co_await answer(sessions, clock, QStringLiteral("gallery-daily"), QStringLiteral("see_03"),
                    QStringLiteral("ลูกค้าโทรถามสถานะพัสดุวันละ 40 สาย"));
    // Index 3 is the last of the four cards, as fits a finished session, though only the first has
    // a stored answer.
    co_await session(sessions, clock, QStringLiteral("gallery-deep"), SoloMode::deepSession, SessionStatus::completed,
                     QStringLiteral("รายงานประจำเดือนใช้เวลารวบรวมสามวัน"),
                     deepCards, 3, 3 * 24h);
    co_await answer(sessions, clock, QStringLiteral("gallery-deep"), QStringLiteral("see_04"),
                    QStringLiteral("ทีมบัญชีคัดลอกตัวเลขจาก 6 ระบบ"));

    // The longer of the two canvases. Its session id ties it to the deep session, whose problem it
    // repeats word for word. The id is also part of the gallery's default location
    // "/ideas/opp-gallery-deep", so renaming it here means changing that location.
    Opportunity::Fields deep;
    deep.id = QStringLiteral("opp-gallery-deep");
    deep.sessionId = QStringLiteral("gallery-deep");
    deep.problem = QStringLiteral("รายงานประจำเดือนใช้เวลารวบรวมสามวัน");
    deep.user = QStringLiteral("ทีมบัญชี 4 คน");
    deep.currentWorkflow = QStringLiteral("คัดลอกตัวเลขจาก 6 ระบบลงสเปรดชีตทุกสิ้นเดือน");
    deep.aiOpportunity = QStringLiteral("ดึงตัวเลขอัตโนมัติแล้วร่างรายงานให้ตรวจ");
    deep.solution = QStringLiteral("สคริปต์รวมข้อมูลและแม่แบบรายงาน");
    deep.aiRole = QStringLiteral("ร่างบทสรุปและชี้ตัวเลขที่ผิดปกติ");
    deep.humanRole = QStringLiteral("ตรวจและอนุมัติ");
    deep.successMetric = QStringLiteral("ปิดรายงานภายในหนึ่งวัน");
    deep.decision = Decision::build;
    deep.createdAt = clock.now() - 3 * 24h;
    // A day after its creation, so this idea has been edited since, while the daily one below has
    // equal dates.
    deep.updatedAt = clock.now() - 2 * 24h;
    co_await sessions.saveOpportunity(Opportunity(deep));

    // Only the problem and the solution are filled, to show a short canvas beside the long one.
    Opportunity::Fields daily;
    daily.id = QStringLiteral("opp-gallery-daily");
    daily.sessionId = QStringLiteral("gallery-daily");
    daily.problem = QStringLiteral("ลูกค้าโทรถามสถานะพัสดุบ่อยเกินไป");
    daily.solution = QStringLiteral("ส่งข้อความแจ้งสถานะเองทุกครั้งที่พัสดุย้ายที่");
    daily.decision = Decision::park;
    daily.createdAt = clock.now() - 26h;
    daily.updatedAt = clock.now() - 26h;
    co_await sessions.saveOpportunity(Opportunity(daily));

    co_await seedWaitingWork(sessions, clock);
}

// Writes three independent cases, each with its own session. The dates within a case have to keep
// their order, since they tell its story: session, then plan or decision, then a due or reopen
// date that has already passed.
QCoro::Task<> seedWaitingWork(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    // A TEST whose check-in came due two days ago, with a pre-mortem, a
    // stated confidence and one answer tagged as an assumption.
    const QString test = QStringLiteral("gallery-checkin");
    // Named, not braced inside the co_await: this compiler destroys such temporaries twice.
    const QStringList testCards{QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01")};
    co_await session(sessions, clock, test, SoloMode::guidedSprint, SessionStatus::completed,
                     QStringLiteral("ลูกค้ารอใบเสนอราคานานเกินไป"), testCards, 2, 20 * 24h);
    co_await answer(sessions, clock, test, QStringLiteral("build_01"),
                    QStringLiteral("ลูกค้าจะยอมรับราคาที่ระบบร่างให้ถ้าเห็นที่มาของตัวเลข"), QStringLiteral("assumption"));
    qm::NextAction::Fields plan;
    plan.experiment = QStringLiteral("ส่งใบเสนอราคาแบบร่างอัตโนมัติให้ลูกค้า 5 ราย");
    plan.owner = QStringLiteral("คุณ");
    // The plan is recorded 19 days ago and due 2 days ago, so it had 17 days to run. Moved past
    // the present, this date would leave no check-in due.
    plan.dueDate = clock.now() - 2 * 24h;
    plan.metric = QStringLiteral("ลูกค้าตอบรับ 3 ใน 5 ภายในหนึ่งสัปดาห์");
    plan.preMortem = QStringLiteral("ลูกค้าไม่เชื่อราคาที่ระบบร่างให้");
    plan.confidence = 70;
    plan.basis = QStringLiteral("assumption");
    // Turns the plan into an insight of the test's session, dated by the last argument and not by
    // the moment of seeding.
    const qm::Insight planRecord = qm::nextActionInsight(test, qm::NextAction(plan), clock.now() - 19 * 24h);
    co_await sessions.saveInsight(planRecord);
    Opportunity::Fields canvas;
    canvas.id = QStringLiteral("opp-gallery-checkin");
    canvas.sessionId = test;
    canvas.problem = QStringLiteral("ลูกค้ารอใบเสนอราคานานเกินไป");
    canvas.aiOpportunity = QStringLiteral("ร่างใบเสนอราคาจากประวัติงานที่คล้ายกัน");
    canvas.decision = Decision::test;
    // Both dates match the plan's record, one day after the session began.
    canvas.createdAt = clock.now() - 19 * 24h;
    canvas.updatedAt = clock.now() - 19 * 24h;
    co_await sessions.saveOpportunity(Opportunity(canvas));

    // A daily card answered this morning and not decided yet.
    const QString open = QStringLiteral("gallery-daily-open");
    const QStringList openCards{QStringLiteral("think_02")};
    // Left active and given a note but no decision, which is what keeps it among the undecided; 90
    // minutes is its age.
    co_await session(sessions, clock, open, SoloMode::dailyThinking, SessionStatus::active, QString(), openCards, 0,
                     90min);
    co_await dailyNote(sessions, clock, open, QStringLiteral("think_02"),
                       QStringLiteral("ให้ระบบจัดคิวงานซ่อมตามความเร่งด่วนแทนการโทรถาม"));

    // A daily idea parked a fortnight ago whose reopen date came yesterday.
    const QString parked = QStringLiteral("gallery-daily-parked");
    const QStringList parkedCards{QStringLiteral("imagine_02")};
    co_await session(sessions, clock, parked, SoloMode::dailyThinking, SessionStatus::completed, QString(),
                     parkedCards, 0, 15 * 24h);
    co_await dailyNote(sessions, clock, parked, QStringLiteral("imagine_02"),
                       QStringLiteral("แชตบอตตอบคำถามเรื่องวันลาของพนักงาน"));
    qm::DailyClosure::Fields closure;
    closure.reopenReason = QStringLiteral("เมื่อฝ่ายบุคคลมีคู่มือวันลาฉบับใหม่");
    closure.parkCounter = QStringLiteral("พนักงานอยากคุยกับคนมากกว่าบอต");
    // One day back, which is 14 days after the session of 15 days ago began.
    closure.reopenDate = clock.now() - 24h;
    const qm::DailyClosure parkedClosure(closure);
    // Records the PARK with its reason, counter-argument and reopen date for the session saved
    // above. The card passed here has to be the one in that session's list and note.
    co_await qm::saveDailyDecision(sessions, QStringLiteral("imagine_02"), parkedClosure, qm::DailyDecision::park,
                                   parked, clock);
}

} // namespace gallery
