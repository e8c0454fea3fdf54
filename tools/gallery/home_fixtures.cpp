#include "home_fixtures.h"

namespace gallery {

namespace {

using qm::Answer;
using qm::Decision;
using qm::Opportunity;
using qm::SessionStatus;
using qm::SoloMode;
using qm::SoloSession;
using namespace std::chrono_literals;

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
    if (status == SessionStatus::completed)
        s.finishedAt = s.startedAt + 10min;
    co_await sessions.save(SoloSession(s));
}

QCoro::Task<> answer(qm::SessionRepository& sessions, const qm::Clock& clock, QString sessionId, QString card,
                     QString text)
{
    Answer::Fields a;
    a.id = Answer::idFor(sessionId, card);
    a.sessionId = sessionId;
    a.cardId = card;
    a.content = std::move(text);
    a.createdAt = clock.now();
    co_await sessions.saveAnswer(Answer(a));
}

} // namespace

QCoro::Task<> seedHomeSessions(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    const QStringList flipCards{QStringLiteral("see_02"), QStringLiteral("build_02"), QStringLiteral("prove_03")};
    const QStringList dailyCards{QStringLiteral("see_03")};
    const QStringList deepCards{QStringLiteral("see_04"), QStringLiteral("imagine_01"), QStringLiteral("think_01"),
                                QStringLiteral("build_03")};
    co_await session(sessions, clock, QStringLiteral("gallery-flip"), SoloMode::quickFlip, SessionStatus::active,
                     QString(), flipCards, 1, 25min);
    co_await answer(sessions, clock, QStringLiteral("gallery-flip"), QStringLiteral("see_02"),
                    QStringLiteral("ใบเสนอราคาใช้เวลาทำ 2 ชั่วโมงต่อใบ"));
    co_await session(sessions, clock, QStringLiteral("gallery-daily"), SoloMode::dailyThinking,
                     SessionStatus::completed, QString(), dailyCards, 0, 26h);
    co_await answer(sessions, clock, QStringLiteral("gallery-daily"), QStringLiteral("see_03"),
                    QStringLiteral("ลูกค้าโทรถามสถานะพัสดุวันละ 40 สาย"));
    co_await session(sessions, clock, QStringLiteral("gallery-deep"), SoloMode::deepSession, SessionStatus::completed,
                     QStringLiteral("รายงานประจำเดือนใช้เวลารวบรวมสามวัน"),
                     deepCards, 3, 3 * 24h);
    co_await answer(sessions, clock, QStringLiteral("gallery-deep"), QStringLiteral("see_04"),
                    QStringLiteral("ทีมบัญชีคัดลอกตัวเลขจาก 6 ระบบ"));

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
    deep.updatedAt = clock.now() - 2 * 24h;
    co_await sessions.saveOpportunity(Opportunity(deep));

    Opportunity::Fields daily;
    daily.id = QStringLiteral("opp-gallery-daily");
    daily.sessionId = QStringLiteral("gallery-daily");
    daily.problem = QStringLiteral("ลูกค้าโทรถามสถานะพัสดุบ่อยเกินไป");
    daily.solution = QStringLiteral("ส่งข้อความแจ้งสถานะเองทุกครั้งที่พัสดุย้ายที่");
    daily.decision = Decision::park;
    daily.createdAt = clock.now() - 26h;
    daily.updatedAt = clock.now() - 26h;
    co_await sessions.saveOpportunity(Opportunity(daily));
}

} // namespace gallery
