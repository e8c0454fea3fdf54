#include "daily_fixtures.h"

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/solo_session.h"
#include "features/closeout/bridge_line.h"

#include <chrono>

namespace gallery {

namespace {

using namespace std::chrono_literals;
using qm::Answer;
using qm::Insight;
using qm::SessionStatus;
using qm::SoloMode;
using qm::SoloSession;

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
    if (status == SessionStatus::completed)
        s.finishedAt = s.startedAt + 10min;
    co_await sessions.save(SoloSession(s));
}

QCoro::Task<> answer(qm::SessionRepository& sessions, const qm::Clock& clock, QString sessionId, QString card,
                     QString text, std::chrono::microseconds ago)
{
    Answer::Fields a;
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

QCoro::Task<> seedRecallBridge(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    const QString id = QStringLiteral("gallery-daily-old");
    co_await session(sessions, clock, id, SoloMode::dailyThinking, SessionStatus::completed, QString(),
                     QStringLiteral("see_03"), 8 * 24h);
    Insight::Fields line;
    line.id = qm::ReservedInsight::cardBridgeId(id, QStringLiteral("see_03"));
    line.sessionId = id;
    line.cardId = QString(qm::ReservedInsight::bridgeMarker);
    line.text = qm::BridgeLine::encode(qm::DeckId::see, qm::deckPrinciple(qm::DeckId::see),
                                       QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"),
                                       QStringLiteral("see_03"));
    line.createdAt = clock.now() - 8 * 24h;
    co_await sessions.saveInsight(Insight(line));
}

} // namespace

const std::map<QString, StoreSeed>& namedStores()
{
    static const std::map<QString, StoreSeed> stores{
        {QStringLiteral("recall"), seedRecall},
        {QStringLiteral("recall-bridge"), seedRecallBridge},
    };
    return stores;
}

} // namespace gallery
