/*
 * Stores four sample sessions, each in another state: half filled, complete, decided with a plan,
 * and nearly blank. For each one the session is saved first, then what hangs on it by session id:
 * answers, the canvas, the next action, the growth plan. Every save is awaited before the next
 * begins, and all times come from the clock passed in.
 */
#include "canvas_fixtures.h"

#include "features/closeout/next_action_store.h"
#include "features/summary/growth_paths.h"
#include "features/summary/summary_store.h"

#include <utility>
#include <vector>

namespace gallery {

namespace {

using qm::Answer;
using qm::NextAction;
using qm::Opportunity;
using qm::SoloSession;

// The id and the cards are taken by value, so the coroutine keeps its own copies while suspended.
// The repository and the clock are references and must outlive the task.
QCoro::Task<> seedSession(qm::SessionRepository& sessions, const qm::Clock& clock, QString id,
                          qm::SessionStatus status, QStringList cards)
{
    SoloSession::Fields s;
    s.id = id;
    s.mode = qm::SoloMode::guidedSprint;
    s.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง");
    s.status = status;
    s.cardIds = cards;
    s.currentIndex = 1;
    s.startedAt = clock.now();
    // Only a completed session gets an end time; an active one leaves it unset.
    if (status == qm::SessionStatus::completed)
        s.finishedAt = clock.now();
    co_await sessions.save(SoloSession(s));
}

// Returns the fields and not a finished Opportunity, so callers can add theirs before building it.
// The id comes from the session's: "gallery-opp" gives "opp-gallery-opp".
Opportunity::Fields canvasOf(const QString& id, const qm::Clock& clock)
{
    Opportunity::Fields o;
    o.id = QStringLiteral("opp-") + id;
    o.sessionId = id;
    o.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง");
    o.createdAt = clock.now();
    o.updatedAt = clock.now();
    return o;
}

} // namespace

QCoro::Task<> seedCanvasSessions(qm::SessionRepository& sessions, const qm::Clock& clock)
{
    // Half way: five fields, and answers the editor offers as snippets.
    const QString half = QStringLiteral("gallery-canvas");
    // Named before each await: a braced list inside a co_await expression
    // does not compile with this compiler.
    const QStringList three = {QStringLiteral("see_01"), QStringLiteral("see_02"), QStringLiteral("build_01")};
    const QStringList one = {QStringLiteral("see_01")};
    co_await seedSession(sessions, clock, half, qm::SessionStatus::active, three);
    const std::vector<std::pair<QString, QString>> answers = {
        {QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน เพราะเซลส์ต้องคัดลอกข้อมูลเข้า CRM เอง")},
        {QStringLiteral("see_02"), QStringLiteral("เซลส์ 6 คนในทีมภาคเหนือ รับลีดวันละ 40 ราย")},
    };
    for (const auto& [card, text] : answers) {
        Answer::Fields a;
        a.id = Answer::idFor(half, card);
        a.sessionId = half;
        a.cardId = card;
        a.content = text;
        a.createdAt = clock.now();
        co_await sessions.saveAnswer(Answer(a));
    }
    // The problem set by canvasOf and the four below make the five filled fields.
    Opportunity::Fields o = canvasOf(half, clock);
    o.user = QStringLiteral("เซลส์ภาคเหนือ 6 คน");
    o.currentWorkflow = QStringLiteral("อ่านอีเมล → คัดลอกเข้า CRM → ให้คะแนนด้วยความรู้สึก");
    o.aiRole = QStringLiteral("Read → Score → Recommend");
    o.successMetric = QStringLiteral("ตอบลีด 80% ภายใน 1 วัน");
    co_await sessions.saveOpportunity(Opportunity(o));

    // Every field filled on a finished session: complete, with its summary.
    const QString full = QStringLiteral("gallery-canvas-full");
    co_await seedSession(sessions, clock, full, qm::SessionStatus::completed, one);
    Opportunity canvas(canvasOf(full, clock));
    for (const qm::CanvasField& field : canvas.canvasFields()) {
        // Keeps what is filled already, such as the problem. withField hands back a changed
        // canvas, so its result has to be assigned.
        if (field.value.isEmpty())
            canvas = canvas.withField(field.key, QStringLiteral("ข้อความของช่อง ") + field.label.toLower());
    }
    co_await sessions.saveOpportunity(canvas);

    // A TEST decision with its next action and a growth plan already listed.
    const QString opp = QStringLiteral("gallery-opp");
    co_await seedSession(sessions, clock, opp, qm::SessionStatus::completed, one);
    Opportunity::Fields t = canvasOf(opp, clock);
    t.user = QStringLiteral("เซลส์ภาคเหนือ 6 คน");
    t.currentWorkflow = QStringLiteral("คัดลอกลีดเข้า CRM เอง ใช้เวลาคนละ 2 ชั่วโมงต่อวัน");
    t.solution = QStringLiteral("ให้คะแนนลีดทันทีที่เข้ามา พร้อมเหตุผลหนึ่งบรรทัด");
    t.data = QStringLiteral("ฟอร์มลีด และประวัติการปิดการขาย 12 เดือน");
    t.value = QStringLiteral("ตอบเร็วขึ้น 2 วัน ปิดการขายเพิ่ม 10%");
    t.risk = QStringLiteral("เซลส์ไม่เชื่อคะแนน");
    t.decision = qm::Decision::test;
    co_await sessions.saveOpportunity(Opportunity(t));
    NextAction::Fields f;
    f.experiment = QStringLiteral("ให้คะแนนลีด 50 รายด้วยมือ แล้วเทียบกับเซลส์");
    f.owner = QStringLiteral("นก");
    const qm::Instant now = clock.now();
    // Takes only the year, month and day, so the time of day drops out, then adds 168 hours: any
    // time on the 3rd gives a date counted from the start of the 3rd.
    f.dueDate = qm::Instant::local(now.year(), now.month(), now.day()) + std::chrono::hours(24 * 7);
    f.metric = QStringLiteral("ตอบลีด 80% ภายใน 1 วัน");
    f.preMortem = QStringLiteral("หัวหน้าทีมไม่ใช้คะแนนในการประชุมเช้า");
    f.confidence = 60;
    f.aiRole = QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์");
    const NextAction action(f);
    co_await qm::saveNextAction(sessions, opp, action, clock);
    // Worked out from the same canvas and action that are saved, so the listed paths fit what the
    // page shows.
    const QList<qm::GrowthSuggestion> paths = qm::fallbackGrowthPaths(Opportunity(t), action);
    // Pins the third path, or the first when there are fewer than three. front() is evaluated in
    // either case, so the list must not be empty.
    const QList<qm::GrowthSuggestion> pinned = {paths.value(2, paths.front())};
    const qm::GrowthPlan plan(QStringLiteral("ให้ทีมภาคใต้ลองใช้กับลีดของเขา"), paths, pinned);
    co_await qm::saveGrowthPlan(sessions, opp, plan, clock);

    // Nothing yet: empty blocks, dashes in the strip, the line asked for.
    const QString blank = QStringLiteral("gallery-opp-blank");
    co_await seedSession(sessions, clock, blank, qm::SessionStatus::completed, one);
    // Only the decision is added to the problem from canvasOf, and no action or plan is saved
    // afterwards.
    Opportunity::Fields b = canvasOf(blank, clock);
    b.decision = qm::Decision::build;
    co_await sessions.saveOpportunity(Opportunity(b));
}

} // namespace gallery
