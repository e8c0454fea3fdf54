/*
 * Stores completed sample sessions that stand at different points of the close-out, from undecided
 * to one with its action and bridge line saved. The shared part of each is written by seed: the
 * session, three answers, the opportunity and, if given, a draft. Callers then add what comes
 * later in the flow, first the next action and then the bridge line. Because all calls are awaited
 * in turn, a session exists before anything is attached to it.
 */
#include "closeout_fixtures.h"

#include "features/closeout/bridge_line_store.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_store.h"
#include "features/summary/summary_store.h"

namespace gallery {

namespace {

using qm::Answer;
using qm::CloseDraft;
using qm::Decision;
using qm::NextAction;
using qm::Opportunity;
using qm::SoloSession;

// Canvas fields beyond the problem, by key.
using CanvasValues = std::vector<std::pair<QString, QString>>;

// An empty decision means undecided. An empty draft means none is saved, which is not the same as
// passing NextAction(): that saves a draft with nothing filled in. The values are copied into the
// coroutine, while the repository and the clock must outlive it.
QCoro::Task<> seed(qm::SessionRepository& sessions, const qm::Clock& clock, QString id,
                   std::optional<Decision> decision, std::optional<NextAction> draft, CanvasValues canvas = {})
{
    SoloSession::Fields s;
    s.id = id;
    s.mode = qm::SoloMode::guidedSprint;
    s.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง");
    s.status = qm::SessionStatus::completed;
    s.cardIds = {QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01")};
    s.startedAt = clock.now();
    s.finishedAt = clock.now();
    co_await sessions.save(SoloSession(s));
    const std::pair<QString, QString> answers[] = {
        {QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน")},
        {QStringLiteral("build_01"), QStringLiteral("ลูกค้ายอมรอคำตอบได้หนึ่งวัน")},
        {QStringLiteral("prove_01"), QStringLiteral("เซลส์จะเชื่อคะแนนที่ระบบให้ ถ้าเห็นเหตุผลประกอบทุกครั้ง และหัวหน้าทีมขายใช้คะแนนนี้ในการประชุมเช้าวันจันทร์ด้วย")},
    };
    for (const auto& [card, text] : answers) {
        Answer::Fields a;
        a.id = Answer::idFor(id, card);
        a.sessionId = id;
        a.cardId = card;
        a.content = text;
        // Only the first answer is a fact; the other two are assumptions, so every seeded session
        // has both kinds.
        a.basis = card == QLatin1String("see_01") ? QStringLiteral("fact") : QStringLiteral("assumption");
        a.createdAt = clock.now();
        co_await sessions.saveAnswer(Answer(a));
    }
    Opportunity::Fields o;
    o.id = QStringLiteral("opp-") + id;
    o.sessionId = id;
    o.problem = s.problem;
    o.decision = decision;
    o.createdAt = clock.now();
    o.updatedAt = clock.now();
    // The extra canvas values are applied by key on top of the problem and the decision. Each
    // withField result replaces the opportunity, and only the last state is saved.
    Opportunity opportunity(o);
    for (const auto& [key, value] : canvas)
        opportunity = opportunity.withField(key, value);
    co_await sessions.saveOpportunity(opportunity);
    // Tests whether a draft was given, not whether it has content.
    if (draft)
        co_await qm::saveCloseDraft(sessions, id, CloseDraft(*draft, QString(), true), clock);
}

// Returns plain fields, so a caller can clear or change one before building the action. The due
// date is seven times 24 hours after the start of the current local day.
NextAction::Fields filledTest(const qm::Clock& clock)
{
    const qm::Instant now = clock.now();
    NextAction::Fields f;
    f.experiment = QStringLiteral("Score 200 leads by hand and compare with the sales team");
    f.owner = QStringLiteral("Nok");
    f.dueDate = qm::Instant::local(now.year(), now.month(), now.day()) + std::chrono::hours(24 * 7);
    f.metric = QStringLiteral("Reply time under 1 day for 80% of new leads");
    f.preMortem = QStringLiteral("The sales team ignores the score after the first week");
    f.exampleIo = QStringLiteral("Input: lead form from ACME → Output: score High with one reason");
    f.confidence = 60;
    f.basis = QStringLiteral("fact");
    f.aiRole = QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์");
    return f;
}

} // namespace

QCoro::Task<> seedCloseOutSessions(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    co_await seed(sessions, clock, QStringLiteral("gallery-fresh"), std::nullopt, std::nullopt);
    // Decided earlier, with no draft: the decision step shows TEST selected.
    co_await seed(sessions, clock, QStringLiteral("gallery-decided"), Decision::test, std::nullopt);
    // The action is saved directly, since seed got no draft to store for this session.
    co_await qm::saveNextAction(sessions, QStringLiteral("gallery-decided"), NextAction(filledTest(clock)), clock);
    // An empty draft with TEST already decided, unlike the nullopt above.
    co_await seed(sessions, clock, QStringLiteral("gallery-test"), Decision::test, NextAction());
    NextAction::Fields confidence = filledTest(clock);
    // Everything but the confidence stays filled, so that is the one answer still open in this
    // draft.
    confidence.confidence.reset();
    co_await seed(sessions, clock, QStringLiteral("gallery-confidence"), Decision::test, NextAction(confidence));
    // The draft is complete, but no saveNextAction follows: the action exists only as a draft.
    co_await seed(sessions, clock, QStringLiteral("gallery-review"), Decision::test, NextAction(filledTest(clock)));
    NextAction::Fields park;
    park.reason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูลลูกค้าเต็มเวลา");
    co_await seed(sessions, clock, QStringLiteral("gallery-park"), Decision::park, NextAction(park));
    // The same fields go on, so this session has the reason from the one above and the counter as
    // well.
    park.parkCounter = QStringLiteral("ทีมขายแก้ปัญหานี้ด้วยสเปรดชีตได้แล้ว และไม่มีใครบ่นอีก");
    co_await seed(sessions, clock, QStringLiteral("gallery-reopen"), Decision::park, NextAction(park));
    // Starts from fresh fields, so nothing from the parked sessions carries over.
    NextAction::Fields kill;
    kill.reason = QStringLiteral("ปัญหาเกิดเดือนละครั้ง ไม่คุ้มสร้าง");
    co_await seed(sessions, clock, QStringLiteral("gallery-kill"), Decision::kill, NextAction(kill));

    // Past the next action: the bridge line, then the summary.
    kill.killedBy = QStringLiteral("__none__");
    // By now the fields hold both the reason and killedBy, which the draft of "gallery-kill" did
    // not have.
    co_await seed(sessions, clock, QStringLiteral("gallery-bridge"), Decision::kill, NextAction(kill));
    // The action is saved but no bridge line, so that is the next thing this session lacks.
    co_await qm::saveNextAction(sessions, QStringLiteral("gallery-bridge"), NextAction(kill), clock);
    const QString bridge = QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน: ดูยอดจริงก่อนตั้งงบเดือนหน้า");
    // Named first: GCC 12 miscompiles braced temporaries inside co_await.
    const CanvasValues killCanvas{{QStringLiteral("user"), QStringLiteral("เซลส์ทีมเล็ก 5 คน")},
                                  {QStringLiteral("currentWorkflow"), QStringLiteral("ไล่โทรลีดจากสเปรดชีตทุกเช้า")}};
    co_await seed(sessions, clock, QStringLiteral("gallery-summary-kill"), Decision::kill, NextAction(kill), killCanvas);
    co_await qm::saveNextAction(sessions, QStringLiteral("gallery-summary-kill"), NextAction(kill), clock);
    // The line is stored under the prove deck together with the session id. Leaving this call out
    // would put the session back in the state of "gallery-bridge", apart from its canvas.
    co_await qm::saveSessionBridge(sessions, qm::DeckId::prove, QStringLiteral("gallery-summary-kill"), bridge, clock);
    const CanvasValues promptReady{
        {QStringLiteral("user"), QStringLiteral("เซลส์ทีมเล็ก 5 คน")},
        {QStringLiteral("aiRole"), QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์")},
        {QStringLiteral("data"), QStringLiteral("ไฟล์ export จาก CRM ย้อนหลัง 90 วัน")},
        {QStringLiteral("risk"), QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ")},
        {QStringLiteral("successMetric"), QStringLiteral("Reply time under 1 day for 80% of new leads")},
    };
    // A copy, so the full list is still there for the last session below.
    CanvasValues gate = promptReady;
    // Goes by position: 0 user, 1 aiRole, 2 data, 3 risk, 4 successMetric. Erasing from 2 up to
    // but not including 4 leaves user, aiRole and successMetric. Reordering the list above would
    // remove other fields.
    gate.erase(gate.begin() + 2, gate.begin() + 4); // no data, no risk
    // Used for the draft and the saved action of both sessions that follow, so the two differ only
    // in their canvas.
    const NextAction test(filledTest(clock));
    co_await seed(sessions, clock, QStringLiteral("gallery-summary-gate"), Decision::test, test, gate);
    co_await qm::saveNextAction(sessions, QStringLiteral("gallery-summary-gate"), test, clock);
    co_await qm::saveSessionBridge(sessions, qm::DeckId::prove, QStringLiteral("gallery-summary-gate"), bridge, clock);
    // The same as the session before, but with data and risk filled in.
    co_await seed(sessions, clock, QStringLiteral("gallery-summary-prompt"), Decision::test, test, promptReady);
    co_await qm::saveNextAction(sessions, QStringLiteral("gallery-summary-prompt"), test, clock);
    co_await qm::saveSessionBridge(sessions, qm::DeckId::prove, QStringLiteral("gallery-summary-prompt"), bridge, clock);
}

// Seeds one session apart from the others, so a caller that needs just the plan does not have to
// store them all.
QCoro::Task<> seedPlanSession(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    const QString plan = QStringLiteral("gallery-plan");
    // A BUILD decision with the fields of a filled TEST, stored only as a draft. This has to run
    // before the answers below, which refer to the session by its id.
    co_await seed(sessions, clock, plan, Decision::build, NextAction(filledTest(clock)));
    // With the three answers from seed this makes five, one each from see, build, prove, think and
    // imagine.
    const std::pair<QString, QString> more[] = {
        {QStringLiteral("think_01"), QStringLiteral("ให้คะแนนลีดจากข้อมูลในฟอร์มและประวัติการซื้อ")},
        {QStringLiteral("imagine_01"), QStringLiteral("ถ้าไม่มีเซลส์เลย ลีดจะถูกตอบด้วยข้อความที่ระบบร่างให้")},
    };
    // Unlike in seed, no basis is set here, so these two are marked neither as fact nor as
    // assumption.
    for (const auto& [card, text] : more) {
        Answer::Fields a;
        a.id = Answer::idFor(plan, card);
        a.sessionId = plan;
        a.cardId = card;
        a.content = text;
        a.createdAt = clock.now();
        co_await sessions.saveAnswer(Answer(a));
    }
}

} // namespace gallery
