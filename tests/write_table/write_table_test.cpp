// Every write a user makes, followed to what home, the ideas list and the
// profile show afterwards. Each case starts the application's route table on
// a store made for it, reads what those three pages read (so that it is held
// as a page that was shown holds it), makes the write through the screens
// with clicks and typing, and then compares what the pages would show now,
// without any refresh, with what a fresh start on the same store shows.

#include "support/fake_share.h"
#include "support/screen_world.h"

#include "app/quillmere_app.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/home/data/home_providers.h"
#include "features/closeout/next_action_store.h"
#include "features/retrieval/daily_decision.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/summary/summary_providers.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <map>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// What home, the ideas list and the profile show, one line per fact.
QStringList shownBy(const qm::ProviderAccess& ref)
{
    // The facts come out as an ordered list of text lines, so two results are compared with a
    // plain list comparison, and the same entries in another order count as a difference. Each
    // section awaits its provider through readFuture on whichever container was passed in. That
    // lets the same function read the running application and a container made a moment ago.
    QStringList lines;
    for (const PendingSprint& sprint : qm::test::await(ref.readFuture(pendingSprintsProvider)))
        lines << QStringLiteral("home pending: ") + sprint.label();
    const std::optional<SoloSession> resume = qm::test::await(ref.readFuture(continueSessionProvider));
    lines << QStringLiteral("home continue: ") + (resume ? resume->id() : QStringLiteral("none"));
    for (const SoloSession& session : qm::test::await(ref.readFuture(recentSessionsProvider)))
        lines << QStringLiteral("home recent: %1 %2").arg(session.id(), valueName(session.status()));
    for (const CheckIn& checkIn : qm::test::await(ref.readFuture(dueCheckInsProvider)))
        lines << QStringLiteral("home check-in: %1 round %2").arg(checkIn.session().id()).arg(checkIn.round());
    const std::optional<PendingDaily> daily = qm::test::await(ref.readFuture(pendingDailyProvider));
    lines << QStringLiteral("home daily: ") + (daily ? daily->label() : QStringLiteral("none"));
    // Only the number of due reopens is recorded, not which ones, so one reopen replaced by
    // another would give the same line.
    lines << QStringLiteral("home reopens: %1").arg(qm::test::await(ref.readFuture(dueDailyReopensProvider)).size());
    // The counts and the problem text go in by chained arg calls, with the user's text last. A
    // percent sign followed by a digit inside the problem therefore cannot be taken for a
    // placeholder by a later call.
    for (const Opportunity& idea : visibleOpportunities(qm::test::await(ref.readFuture(opportunitiesProvider))))
        lines << QStringLiteral("ideas: %1 %2 %3 filled, problem \"%4\"")
                     .arg(idea.sessionId(), idea.decision() ? valueName(*idea.decision()) : QStringLiteral("undecided"))
                     .arg(idea.filledCount())
                     .arg(idea.problem());
    const ThinkingStats stats = qm::test::await(ref.readFuture(thinkingStatsProvider));
    lines << QStringLiteral("profile: %1 completed, see %2/%3, prompts %4, calibration %5/%6, recalls %7/%8/%9")
                 .arg(stats.completedSessions)
                 .arg(stats.seeConcrete)
                 .arg(stats.seeAnswers)
                 .arg(stats.promptsReadyLabel())
                 .arg(stats.calibrationHits)
                 .arg(stats.calibrationCounted)
                 .arg(stats.recallHeld)
                 .arg(stats.recallNotSkipped)
                 .arg(stats.recallSkipped);
    return lines;
}

// The world the cases act in. It adds three things to the screen world: records seeded straight
// into the store, pointer and keyboard input aimed at views by key, and a second reading of the
// same store through a new container. Sharing is faked, the facilitator reports itself unavailable
// and the API configuration points at loopback, so the cases run on the local store.
class WriteWorld : public ScreenWorld {
public:
    static inline const QString kSession = QStringLiteral("s-written");

    WriteWorld()
        : ScreenWorld({shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(std::make_shared<FakeShare>())),
                       facilitatorAvailableProvider.overrideWith([](qm::Ref&) -> QCoro::Task<bool> { co_return false; }),
                       apiConfigProvider.overrideWith([](qm::Ref&) {
                           return ApiConfig::resolveFrom(QStringLiteral("http://127.0.0.1:9/"), QString());
                       })})
    {
    }

    // What a start afresh on the same store shows.
    QStringList shownAfresh()
    {
        // The new container gets the clock and the two repositories of the running one, and
        // nothing else. What the pages show is thus worked out again from the same records at the
        // same moment. With a clock of its own, due check-ins and reopens could differ for reasons
        // that have nothing to do with the write.
        qm::ProviderContainer fresh({
            clockProvider.overrideWithValue(container().read(clockProvider)),
            sessionRepositoryProvider.overrideWithValue(container().read(sessionRepositoryProvider)),
            cardRepositoryProvider.overrideWithValue(container().read(cardRepositoryProvider)),
        });
        return shownBy(fresh);
    }

    void openAt(const QString& location) { open(location, standardScreens(container())); }

    // --- Records --------------------------------------------------------------
    void session(SoloMode mode, SessionStatus status, QStringList cards, int index = 0, QString id = kSession)
    {
        // Seeds two records that belong together: the session and an undecided idea for it. The
        // idea's id is the session's id with a prefix, for example opp-s-written, and the check-in
        // case relies on that to seed a decided idea under the same id.
        SoloSession::Fields s;
        s.id = id;
        s.mode = mode;
        s.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์");
        s.status = status;
        s.cardIds = std::move(cards);
        s.currentIndex = index;
        s.startedAt = clock().now();
        // Only a completed session gets a finish time. It equals the start time, because the clock
        // does not move between the two reads.
        if (status == SessionStatus::completed)
            s.finishedAt = clock().now();
        seed(s);
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-") + id;
        o.sessionId = id;
        o.createdAt = clock().now();
        o.updatedAt = clock().now();
        seed(o);
    }
    void answer(const QString& cardId, const QString& content, const QString& basis = QString(), QString id = kSession)
    {
        // The id is derived from the session and the card, so a card has one answer id per
        // session. The creation time is taken before the clock moves on a minute, so three answers
        // in a row are stamped t, t+1 min and t+2 min, and the clock is left at t+3 min.
        Answer::Fields a;
        a.id = Answer::idFor(id, cardId);
        a.sessionId = id;
        a.cardId = cardId;
        a.content = content;
        a.basis = basis;
        a.createdAt = clock().now();
        clock().set(clock().now() + 1min);
        seed(a);
    }
    // A guided sprint played to its end and not yet closed.
    void finishedSprint()
    {
        session(SoloMode::guidedSprint, SessionStatus::completed,
                {QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01")});
        answer(QStringLiteral("see_01"), QStringLiteral("ทีมขาย 4 คนตอบลีดใหม่ช้า 3 วัน"));
        answer(QStringLiteral("build_01"), QStringLiteral("ลูกค้าจะยอมรอคำตอบหนึ่งวัน"), QStringLiteral("fact"));
        answer(QStringLiteral("prove_01"), QStringLiteral("เซลส์ 3 คนจะเชื่อคะแนนที่ระบบให้"), QStringLiteral("fact"));
    }

    // --- Acting as the user -------------------------------------------------------
    void tap(const QString& key)
    {
        // A failed assertion here returns from this helper only, and the caller carries on. That
        // is why the loops that tap check HasFatalFailure after it, and why the test checks it
        // after each phase.
        ASSERT_TRUE(qm::test::runUntil([&] { return shows(key) && find(key)->isEnabled(); }))
            << "not shown or not enabled: " << key.toStdString() << " at " << location().toStdString();
        QWidget* view = find(key);
        // The walk goes up through every ancestor and does not stop at the first scroll area, so a
        // view inside nested areas is brought into sight in each of them.
        for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(view, 0, 0);
        }
        // Found again: a view may be replaced while the scroll settles.
        settle();
        view = find(key);
        ASSERT_NE(view, nullptr) << "gone: " << key.toStdString();
        // The clock steps one second before each click, so what two taps in a row write does not
        // carry the same time.
        clock().set(clock().now() + 1s);
        // On the topmost view under the middle, as a pointer lands (a card
        // takes its presses on an area of its own).
        QWidget* top = view->window();
        const QPoint point = view->mapTo(top, view->rect().center());
        // childAt gives null where the window has no child at the point, and it may give a view
        // that is unrelated to the wanted one. In both cases the click goes to the wanted view
        // itself. A descendant is accepted, and its own coordinates are then worked out from the
        // window's.
        QWidget* target = top->childAt(point);
        if (!target || (target != view && !view->isAncestorOf(target)))
            target = view;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, point));
        settle();
    }
    void type(const QString& key, const QString& text)
    {
        // Replaces the whole content of the field: select all, delete, then one input-method
        // commit with the text. The commit is what lets Thai text in, since the QTest key helpers
        // map Latin characters only. Because the old content is cleared first, the same field can
        // be typed into again, as the prompt's input loop does.
        ASSERT_TRUE(waitFor(key)) << "not shown: " << key.toStdString();
        QWidget* field = find(key);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        settle();
    }
    QString fieldText(const QString& key) const
    {
        // qobject_cast passes null through, so a field that is not there reads as an empty string,
        // just as a widget of another kind does.
        QWidget* field = find(key);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            return plain->toPlainText();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return QString();
    }
    bool eventually(const std::function<bool()>& done) { return qm::test::runUntil(done); }
};

// --- The writes, as the user makes them -----------------------------------------------

void answerCard(WriteWorld& w)
{
    // Starts on the play page with an unflipped card and ends with the insight field showing. The
    // two insight cases call this while reaching their starting point, so there the answer is
    // already stored when the first reading is taken.
    w.tap(QStringLiteral("play_flip"));
    w.tap(QStringLiteral("play_write"));
    w.type(QStringLiteral("answer_field"), QStringLiteral("ทีมขาย 4 คนตอบลีดใหม่ช้า 3 วันทุกครั้ง"));
    w.tap(QStringLiteral("answer_done"));
    // The nudge can hold the answer back once. When it shows together with the done button, a
    // second tap goes on with the same text; otherwise the first tap was enough.
    if (w.shows(QStringLiteral("evidence_nudge")) && w.shows(QStringLiteral("answer_done")))
        w.tap(QStringLiteral("answer_done"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("insight_field")));
}

void decide(WriteWorld& w)
{
    w.tap(QStringLiteral("decision_test"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("action_stepper")));
}

// Each page of the next action filled, to the plan (or the bridge).
void nextAction(WriteWorld& w)
{
    // Keyed by field, not by page, so the loop below needs no knowledge of which page asks for
    // what. On every page it fills the fields that are showing and passes over the rest.
    const std::map<QString, QString> texts{
        {QStringLiteral("experiment_field"), QStringLiteral("ให้คะแนนลีด 200 รายการด้วยมือแล้วเทียบ")},
        {QStringLiteral("owner_field"), QStringLiteral("นก")},
        {QStringLiteral("metric_field"), QStringLiteral("ตอบลีดภายใน 1 วันได้ 80% ของลีด")},
        {QStringLiteral("pre_mortem_field"), QStringLiteral("ทีมขายเลิกดูคะแนนหลังสัปดาห์แรก")},
        {QStringLiteral("example_io_field"), QStringLiteral("Input: ฟอร์มลีดจาก ACME → Output: คะแนนสูง พร้อมเหตุผล")},
        {QStringLiteral("ai_role_field"), QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์")},
        {QStringLiteral("notes_field"), QStringLiteral("คุยกับหัวหน้าทีมขายก่อน")},
    };
    // Normally ends when the stepper is gone. The limit of 20 pages stops a page that refuses to
    // advance from looping for ever; the assertion after the loop then fails, as neither the plan
    // nor the bridge is showing.
    for (int page = 0; page < 20 && w.shows(QStringLiteral("action_stepper")); ++page) {
        for (const auto& [key, text] : texts) {
            // A field that already holds its text is left alone, so a page seen twice is not typed
            // over again.
            if (w.shows(key) && w.fieldText(key) != text)
                w.type(key, text);
        }
        if (w.shows(QStringLiteral("confidence_slider"))) {
            QWidget* slider = w.find(QStringLiteral("confidence_slider"));
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Right);
            WriteWorld::settle();
        }
        if (w.shows(QStringLiteral("basis_fact")))
            w.tap(QStringLiteral("basis_fact"));
        w.tap(QStringLiteral("action_next"));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(w.eventually([&] { return w.shows(QStringLiteral("plan_step")) || w.shows(QStringLiteral("bridge_step")); }));
}

void plan(WriteWorld& w)
{
    // The next action can lead to the bridge directly. Then there is no plan to pass and nothing
    // is done here; the bridge helper waits for its own field.
    if (!w.shows(QStringLiteral("plan_step")))
        return;
    // The reveal plays over the plan and ends by itself (a tap would race
    // its end); nothing it shows is written.
    ASSERT_TRUE(w.eventually([&] { return !w.shows(QStringLiteral("plan_reveal")); }));
    w.tap(QStringLiteral("plan_continue"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("bridge_field")));
}

void bridge(WriteWorld& w)
{
    // Needs the bridge field, which the plan helper leaves showing, and ends at the summary step,
    // where the prompt helper starts.
    w.type(QStringLiteral("bridge_field"), QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    w.tap(QStringLiteral("bridge_save"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("summary_step")));
}

// The prompt's missing inputs answered, then the draft saved.
void prompt(WriteWorld& w)
{
    // The gate asks for one missing input at a time through the same field, so the loop answers
    // until the gate is gone, at most 12 times. If nothing is missing, the body never runs and the
    // draft is awaited at once.
    for (int asked = 0; asked < 12 && w.shows(QStringLiteral("prompt_input_gate")); ++asked) {
        w.type(QStringLiteral("prompt_input_field"), QStringLiteral("ไฟล์ export จาก CRM ย้อนหลัง 90 วัน"));
        w.tap(QStringLiteral("prompt_input_save"));
    }
    ASSERT_TRUE(w.waitFor(QStringLiteral("prompt_draft")));
    w.tap(QStringLiteral("prompt_save"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("prompt_diff")));
}

void recallHeld(WriteWorld& w)
{
    w.type(QStringLiteral("recall_input"), QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วัน"));
    w.tap(QStringLiteral("recall_reveal"));
    w.tap(QStringLiteral("recall_held"));
    w.tap(QStringLiteral("recall_continue"));
}

// Today's card through its bridge to the decision, each page filled.
void dailyToDecision(WriteWorld& w)
{
    w.tap(QStringLiteral("daily_flip"));
    w.type(QStringLiteral("daily_insight_input"), QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า"));
    w.tap(QStringLiteral("daily_save"));
    // After the save, either the nudge or the bridge input comes up, so the wait is for whichever
    // is first. Only the nudge needs a second save. Asking for the nudge without waiting could
    // miss one that is still on its way.
    if (w.eventually([&] { return w.shows(QStringLiteral("evidence_nudge")) || w.shows(QStringLiteral("daily_bridge_input")); })
        && w.shows(QStringLiteral("evidence_nudge")))
        w.tap(QStringLiteral("daily_save"));
    w.type(QStringLiteral("daily_bridge_input"), QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"));
    w.tap(QStringLiteral("daily_bridge_save"));
    w.tap(QStringLiteral("daily_decision_kill"));
}

void dailyDecision(WriteWorld& w)
{
    // The reason is typed only while its field is empty, so a later pass over the same page does
    // not rewrite it. The limit of 8 pages ends the loop if the done page never comes, and the
    // wait below then reports it.
    for (int page = 0; page < 8 && !w.shows(QStringLiteral("daily_done")); ++page) {
        if (w.shows(QStringLiteral("daily_field_killWhy")) && w.fieldText(QStringLiteral("daily_field_killWhy")).isEmpty())
            w.type(QStringLiteral("daily_field_killWhy"), QStringLiteral("ทีมทำอยู่แล้วทุกวัน"));
        w.tap(QStringLiteral("daily_next"));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(w.waitFor(QStringLiteral("daily_done")));
}

void checkIn(WriteWorld& w)
{
    w.tap(QStringLiteral("check_in_card"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("check_in_flow")));
    for (int page = 0; page < 12 && w.shows(QStringLiteral("check_in_next")); ++page) {
        // These chips may sit on different pages, so all of them are tried on each page and those
        // not showing are skipped. The same loop thus serves check-ins that ask different
        // questions.
        for (const char* chip : {"outcome_worked", "pre_mortem_didNot", "park_counter_held", "park_choice_keepParked"}) {
            if (w.shows(QString::fromLatin1(chip)))
                w.tap(QString::fromLatin1(chip));
        }
        // The middle part of an assumption chip's name varies, so these chips are found by the
        // start and end of the object name. Every assumption showing is answered as held.
        for (QWidget* chip : w.window()->findChildren<QWidget*>()) {
            const QString key = chip->objectName();
            if (key.startsWith(QStringLiteral("assumption_")) && key.endsWith(QStringLiteral("_held")) && w.shows(key))
                w.tap(key);
        }
        w.tap(QStringLiteral("check_in_next"));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    w.tap(QStringLiteral("check_in_save"));
    ASSERT_TRUE(w.waitFor(QStringLiteral("check_in_feedback")));
}

struct WriteCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    // The store, the page opened, and what the user does before the write.
    std::function<void(WriteWorld&)> reach;
    // Runs between the two readings, so only what happens here counts as the write under test.
    // Everything needed to get there belongs in reach, or its effect would be credited to this
    // write.
    std::function<void(WriteWorld&)> write;
    // Whether the write changes anything these pages show.
    bool shows = true;
};

const QStringList kQuickCards{QStringLiteral("see_01"), QStringLiteral("think_01"), QStringLiteral("imagine_01")};

const std::vector<WriteCase>& writeCases()
{
    static const std::vector<WriteCase> cases{
        {"cardAnswered",
         [](WriteWorld& w) {
             w.session(SoloMode::quickFlip, SessionStatus::active, kQuickCards);
             w.openAt(QStringLiteral("/play/") + WriteWorld::kSession);
         },
         answerCard},
        {"insightSaved",
         [](WriteWorld& w) {
             w.session(SoloMode::quickFlip, SessionStatus::active, kQuickCards);
             w.openAt(QStringLiteral("/play/") + WriteWorld::kSession);
             answerCard(w);
             w.type(QStringLiteral("insight_field"), QStringLiteral("คิวที่ไม่มีใครเห็นทำให้รอ 3 วัน"));
         },
         [](WriteWorld& w) { w.tap(QStringLiteral("insight_save")); },
         false},
        {"insightPinned",
         [](WriteWorld& w) {
             w.session(SoloMode::quickFlip, SessionStatus::active, kQuickCards);
             w.openAt(QStringLiteral("/play/") + WriteWorld::kSession);
             answerCard(w);
             w.type(QStringLiteral("insight_field"), QStringLiteral("คิวที่ไม่มีใครเห็นทำให้รอ 3 วัน"));
         },
         [](WriteWorld& w) {
             w.tap(QStringLiteral("insight_pin"));
             ASSERT_TRUE(w.waitFor(QStringLiteral("canvas_screen")));
         },
         false},
        {"decision",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
         },
         decide},
        {"nextAction",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
             decide(w);
         },
         nextAction},
        {"plan",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
             decide(w);
             nextAction(w);
         },
         plan, false},
        {"bridgeLine",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
             decide(w);
             nextAction(w);
             plan(w);
         },
         // Here the canvas already holds every prompt input, so the line
         // closes the draft the pages never listed.
         bridge, false},
        {"prompt",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
             decide(w);
             nextAction(w);
             plan(w);
             bridge(w);
         },
         prompt},
        {"closeOutInOneGo",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/summary/") + WriteWorld::kSession);
         },
         [](WriteWorld& w) {
             // The whole close-out runs between the two readings, with no reading in between.
             // Values held since the summary page opened must therefore survive five writes in a
             // row and still come out right at home.
             decide(w);
             nextAction(w);
             plan(w);
             bridge(w);
             prompt(w);
             w.tap(QStringLiteral("page_close"));
             ASSERT_TRUE(w.wentTo(QStringLiteral("/")));
         }},
        {"canvasField",
         [](WriteWorld& w) {
             w.finishedSprint();
             w.openAt(QStringLiteral("/canvas/") + WriteWorld::kSession);
         },
         [](WriteWorld& w) {
             w.tap(QStringLiteral("canvas_field_problem"));
             w.type(QStringLiteral("canvas_field_input"), QStringLiteral("ลีดใหม่รอคำตอบ 3 วันเพราะไม่มีใครเห็นคิว"));
             w.tap(QStringLiteral("canvas_field_save"));
             ASSERT_TRUE(w.eventually([&] { return !w.shows(QStringLiteral("canvas_field_editor")); }));
         }},
        {"recallReview",
         [](WriteWorld& w) {
             w.finishedSprint();
             // Puts three days between the finished sprint and the next session, so the recall
             // page has an older session to ask about when it opens for s-next.
             w.clock().set(w.clock().now() + 72h);
             w.session(SoloMode::quickFlip, SessionStatus::active, kQuickCards, 0, QStringLiteral("s-next"));
             w.openAt(QStringLiteral("/recall/s-next"));
             ASSERT_TRUE(w.waitFor(QStringLiteral("recall_input")));
         },
         [](WriteWorld& w) {
             recallHeld(w);
             ASSERT_TRUE(w.wentTo(QStringLiteral("/play/s-next")));
         }},
        {"checkIn",
         [](WriteWorld& w) {
             w.finishedSprint();
             NextAction::Fields action;
             action.experiment = QStringLiteral("ให้คะแนนลีด 200 รายการด้วยมือแล้วเทียบ");
             action.owner = QStringLiteral("นก");
             // The due date lies a day in the past, so the check-in is already due when home
             // opens.
             action.dueDate = w.clock().now() - 24h;
             action.metric = QStringLiteral("ตอบลีดภายใน 1 วันได้ 80% ของลีด");
             action.preMortem = QStringLiteral("ทีมขายเลิกดูคะแนนหลังสัปดาห์แรก");
             action.confidence = 70;
             action.basis = QStringLiteral("fact");
             qm::test::await(saveNextAction(w.sessions(), WriteWorld::kSession, NextAction(action), w.clock()));
             Opportunity::Fields decided;
             decided.id = QStringLiteral("opp-") + WriteWorld::kSession;
             decided.sessionId = WriteWorld::kSession;
             // Seeded under the id that the session helper gave its undecided idea, so the store
             // holds a decided idea for this session before home is opened.
             decided.decision = Decision::test;
             decided.createdAt = w.clock().now();
             decided.updatedAt = w.clock().now();
             w.seed(decided);
             w.openAt(QStringLiteral("/"));
         },
         checkIn},
        {"reopenAnswer",
         [](WriteWorld& w) {
             // A daily parked a month ago whose reopen date has come.
             const QString daily = QStringLiteral("s-daily");
             w.session(SoloMode::dailyThinking, SessionStatus::active, {QStringLiteral("see_01")}, 0, daily);
             Insight::Fields note;
             note.id = Insight::noteIdFor(daily, QStringLiteral("see_01"));
             note.sessionId = daily;
             note.cardId = QStringLiteral("see_01");
             note.text = QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า");
             note.createdAt = w.clock().now();
             w.seed(note);
             DailyClosure::Fields park;
             park.reopenReason = QStringLiteral("เมื่อทีมขายมีคนเพิ่ม");
             // The date has to be ahead when the decision is saved and past when home opens. It is
             // set 24 hours ahead and the clock then moves on 48 hours, which leaves the reopen
             // one day overdue.
             park.reopenDate = w.clock().now() + 24h;
             qm::test::await(saveDailyDecision(w.sessions(), QStringLiteral("see_01"), DailyClosure(park),
                                               DailyDecision::park, daily, w.clock()));
             w.clock().set(w.clock().now() + 48h);
             w.openAt(QStringLiteral("/"));
         },
         [](WriteWorld& w) {
             w.tap(QStringLiteral("reopen_card"));
             ASSERT_TRUE(w.waitFor(QStringLiteral("reopen_sheet")));
             w.tap(QStringLiteral("reopen_close"));
             ASSERT_TRUE(w.eventually([&] { return !w.shows(QStringLiteral("reopen_sheet")); }));
         }},
        {"dailyDecision",
         [](WriteWorld& w) {
             w.openAt(QStringLiteral("/daily"));
             dailyToDecision(w);
         },
         dailyDecision},
    };
    return cases;
}

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTable, homeIdeasAndProfileShowTheWriteWithoutARefresh)
{
    const WriteCase& c = GetParam();
    WriteWorld w;
    c.reach(w);
    ASSERT_FALSE(HasFatalFailure());
    // Held as the three pages hold what they showed.
    const QStringList before = shownBy(w.container());
    // The reading above has to come before this. It makes the container hold its values, so a
    // write that fails to renew one of them leaves an old line in the second reading. Without it
    // the second reading would be computed for the first time and would match the fresh start
    // whatever the write did.
    c.write(w);
    ASSERT_FALSE(HasFatalFailure());
    WriteWorld::settle();
    const QStringList after = shownBy(w.container());
    EXPECT_EQ(after, w.shownAfresh()) << "shown before the write:\n" << before.join(u'\n').toStdString();
    // Guards against a case that passes because its clicks wrote nothing. Cases marked as not
    // showing skip only this check; their pages must still agree with a fresh start.
    if (c.shows)
        EXPECT_NE(after, before) << "the write changed nothing the pages show";
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriteTable, ::testing::ValuesIn(writeCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qm::test
