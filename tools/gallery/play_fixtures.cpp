/*
 * Writes a fixed set of sample solo sessions into a repository, covering deep, quick flip and
 * guided sprint modes at different points of progress. A shared coroutine stores one session, then
 * its answers, then its opportunity canvas, awaiting each save before the next starts. The public
 * coroutine calls it once per scenario, varying the card list, position, status and answers, and
 * adds one pinned insight to the first session. Ids are literals or derived from them, and times
 * come from the supplied clock, so scenarios can be looked up by a known session id.
 */
#include "play_fixtures.h"

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"

#include <utility>
#include <vector>

namespace gallery {

namespace {

using qm::Answer;
using qm::Insight;
using qm::Opportunity;
using qm::SoloSession;

// Used for both the session and its canvas, so the two texts agree whenever the canvas is not
// blank.
const QString kProblem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง");

// The canvas holds the problem and the user unless it is blank; a blank
// canvas goes with a session without a problem.
QCoro::Task<> seed(qm::SessionRepository& sessions, const qm::Clock& clock, QString id, qm::SoloMode mode,
                   QStringList cards, int index, qm::SessionStatus status,
                   std::vector<std::pair<QString, QString>> answers, bool blank = false)
{
    // The id, lists and answers are parameters taken by value, so the coroutine frame keeps them
    // alive across each suspension. The repository and clock are references and must outlive the
    // task.
    SoloSession::Fields s;
    s.id = id;
    s.mode = mode;
    s.problem = blank ? QString() : kProblem;
    s.status = status;
    s.cardIds = cards;
    s.currentIndex = index;
    s.startedAt = clock.now();
    // An active session keeps the default finishedAt; only a completed one gets an end time.
    if (status == qm::SessionStatus::completed)
        s.finishedAt = clock.now();
    co_await sessions.save(SoloSession(s));
    for (const auto& [card, text] : answers) {
        Answer::Fields a;
        // The id is built from session and card, so the same card answered in two sessions is
        // still told apart by session.
        a.id = Answer::idFor(id, card);
        a.sessionId = id;
        a.cardId = card;
        a.content = text;
        a.createdAt = clock.now();
        co_await sessions.saveAnswer(Answer(a));
    }
    // A canvas is saved even when blank, with problem and user left unset. Its id follows from the
    // session: "gallery-play" gives "opp-gallery-play".
    Opportunity::Fields o;
    o.id = QStringLiteral("opp-") + id;
    o.sessionId = id;
    if (!blank) {
        o.problem = kProblem;
        o.user = QStringLiteral("ทีมขาย 4 คน");
    }
    o.createdAt = clock.now();
    o.updatedAt = clock.now();
    co_await sessions.saveOpportunity(Opportunity(o));
}

} // namespace

// Scenarios are written strictly in sequence, so an exception from one save leaves the earlier
// ones stored and skips the rest.
QCoro::Task<> seedPlaySessions(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    using Answers = std::vector<std::pair<QString, QString>>;
    // Named first: braced temporaries inside co_await expressions are miscompiled.
    const QStringList deep{QStringLiteral("see_01"),  QStringLiteral("see_02"),     QStringLiteral("think_01"),
                           QStringLiteral("think_02"), QStringLiteral("imagine_01"), QStringLiteral("build_01"),
                           QStringLiteral("prove_01")};
    const Answers deepAnswers{
        {QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน")},
        {QStringLiteral("see_02"), QStringLiteral("เซลส์ 4 คนที่ดูแลลีดจากเว็บ")},
        {QStringLiteral("think_01"), QStringLiteral("อ่านอีเมลลีดใหม่ → จัดอันดับ → แจ้งเซลส์ภายใน 1 ชั่วโมง")}};
    // Index 2 counts from zero, so the current card is think_01, the last of the three answered;
    // the four after it have no answers.
    co_await seed(sessions, clock, QStringLiteral("gallery-play"), qm::SoloMode::deepSession, deep, 2,
                  qm::SessionStatus::active, deepAnswers);
    // Saved after the seed call so its session is already stored. The session and card ids must
    // match the ones used above for the note to belong to that card.
    Insight::Fields pinned;
    pinned.id = Insight::noteIdFor(QStringLiteral("gallery-play"), QStringLiteral("see_02"));
    pinned.sessionId = QStringLiteral("gallery-play");
    pinned.cardId = QStringLiteral("see_02");
    pinned.text = QStringLiteral("คนที่เจอจริงคือเซลส์ ไม่ใช่ผู้จัดการ");
    pinned.pinned = true;
    pinned.createdAt = clock.now();
    co_await sessions.saveInsight(Insight(pinned));

    const QStringList wild{QStringLiteral("see_01"), QStringLiteral("imagine_01"), QStringLiteral("imagine_02"),
                           QStringLiteral("prove_01")};
    // Stops at imagine_02 with no answers at all, not even for the two cards before it.
    co_await seed(sessions, clock, QStringLiteral("gallery-wild"), qm::SoloMode::quickFlip, wild, 2,
                  qm::SessionStatus::active, Answers());

    const QStringList build{QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01")};
    const Answers buildAnswers{{QStringLiteral("build_01"), QStringLiteral("หัวหน้าทีมขายตรวจคะแนน 20 ลีดแรกทุกเช้า")}};
    // The only answer belongs to the current card, build_01; see_01 before it stays unanswered.
    co_await seed(sessions, clock, QStringLiteral("gallery-build"), qm::SoloMode::deepSession, build, 1,
                  qm::SessionStatus::active, buildAnswers);

    // A card whose answer is checked against its verbs.
    const QStringList verbs{QStringLiteral("see_01"), QStringLiteral("think_12"), QStringLiteral("build_01")};
    // Index 1 puts think_12 in front, with its answer still empty.
    co_await seed(sessions, clock, QStringLiteral("gallery-verbs"), qm::SoloMode::deepSession, verbs, 1,
                  qm::SessionStatus::active, Answers());

    const QStringList quick{QStringLiteral("see_01"), QStringLiteral("think_01"), QStringLiteral("build_01")};
    const Answers nudgeAnswers{{QStringLiteral("think_01"), QStringLiteral("ใช้ ChatGPT ช่วย")}};
    // The current card, think_01, already holds a short answer that names a tool but no steps.
    co_await seed(sessions, clock, QStringLiteral("gallery-nudge"), qm::SoloMode::quickFlip, quick, 1,
                  qm::SessionStatus::active, nudgeAnswers);

    const Answers finishedAnswers{{QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน")},
                                  {QStringLiteral("think_01"), QStringLiteral("อ่านอีเมลลีดใหม่ → จัดอันดับ → แจ้ง")}};
    // Reuses the quick list with the index on its last card, build_01. That card has no answer, so
    // completed status here does not imply that every card was answered.
    co_await seed(sessions, clock, QStringLiteral("gallery-finished"), qm::SoloMode::quickFlip, quick, 2,
                  qm::SessionStatus::completed, finishedAnswers);

    // The guided sprints of the thread.
    const QStringList sprint{QStringLiteral("see_01"),     QStringLiteral("see_02"),   QStringLiteral("think_01"),
                             QStringLiteral("imagine_01"), QStringLiteral("build_01"), QStringLiteral("prove_01")};
    const Answers first{{QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน")}};
    // The final argument leaves both the session problem and the canvas empty, although see_01
    // already has an answer.
    co_await seed(sessions, clock, QStringLiteral("gallery-sprint"), qm::SoloMode::guidedSprint, sprint, 0,
                  qm::SessionStatus::active, first, true);
    // Differs from the previous sprint only in its id and in having the problem and user filled
    // in.
    co_await seed(sessions, clock, QStringLiteral("gallery-sprint-anchor"), qm::SoloMode::guidedSprint, sprint, 0,
                  qm::SessionStatus::active, first);
    // Moves on to think_01 with just see_01 answered, so see_02 counts as passed without an
    // answer.
    co_await seed(sessions, clock, QStringLiteral("gallery-sprint-lens"), qm::SoloMode::guidedSprint, sprint, 2,
                  qm::SessionStatus::active, first);
    const Answers two{{QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน")},
                      {QStringLiteral("think_01"), QStringLiteral("อ่านอีเมลลีดใหม่ → จัดอันดับ → แจ้งเซลส์")}};
    // Index 3 is imagine_01, reached with answers on see_01 and think_01.
    co_await seed(sessions, clock, QStringLiteral("gallery-sprint-connect"), qm::SoloMode::guidedSprint, sprint, 3,
                  qm::SessionStatus::active, two);
    // Index 5 is prove_01, the last valid position in the six-card list; shortening that list
    // would require lowering this index.
    co_await seed(sessions, clock, QStringLiteral("gallery-sprint-reframe"), qm::SoloMode::guidedSprint, sprint, 5,
                  qm::SessionStatus::active, two);
}

} // namespace gallery
