// The solo side as a user meets it: the application's root view started on
// an empty folder and driven only by clicks, keys and typing, from the first
// launch's onboarding through every solo mode, the close-out, the canvases,
// home, a due recall and check-in three days on, the daily card and the
// profile; then a session left unfinished and the root view started again on
// the same folder. Each screen's time from the action that opened it to its
// first paint is printed.

#include "support/fake_share.h"
#include "support/screen_world.h"
#include "support/service_clients.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"
#include "core/widgets/share.h"
#include "data/providers/remote_data_providers.h"
#include "features/closeout/prompt_input.h"
#include "features/home/widgets/stat_tile.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/screens/daily_screen.h"
#include "features/solo/screens/summary_screen.h"
#include "features/cards/answer_input.h"

#include "devserver/dev_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// From each user action to the first paint of the page it opened.
class PaintTimes : public QObject {
public:
    explicit PaintTimes(std::function<QWidget*()> page) : m_page(std::move(page)) { m_clock.start(); }

    void follow(qm::Router& router)
    {
        connect(&router, &qm::Router::locationChanged, this, [this](const QString& location) {
            m_pending = location;
            m_navigatedAt = m_actedAt;
        });
    }
    // The moment of the user's action that may open a page.
    void acted() { m_actedAt = m_clock.nsecsElapsed(); }

    void print() const
    {
        std::printf("solo journey: time from navigation to first paint\n");
        for (const auto& [location, ms] : m_times)
            std::printf("  %8.2f ms  %s\n", ms, location.toUtf8().constData());
    }
    int painted() const { return int(m_times.size()); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_pending.isEmpty()) {
            QWidget* page = m_page();
            auto* widget = qobject_cast<QWidget*>(object);
            if (page && widget && (widget == page || page->isAncestorOf(widget))) {
                m_times.emplace_back(m_pending, double(m_clock.nsecsElapsed() - m_navigatedAt) / 1e6);
                m_pending.clear();
            }
        }
        return false;
    }

private:
    std::function<QWidget*()> m_page;
    QElapsedTimer m_clock;
    qint64 m_actedAt = 0;
    qint64 m_navigatedAt = 0;
    QString m_pending;
    std::vector<std::pair<QString, double>> m_times;
};

class SoloJourney : public ::testing::Test {
protected:
    SoloJourney()
    {
        devserver::DevServerOptions options;
        options.passwordIterations = 1;
        options.throttles = devserver::Throttles::none();
        server = std::make_unique<devserver::DevServer>(std::move(options), serverClock);
        EXPECT_TRUE(server->listen(0));
        const QString base = server->baseUrl() + u'/';
        std::vector<qm::Override> overrides{
            shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share)),
            apiConfigProvider.overrideWith([base](qm::Ref&) { return ApiConfig::resolveFrom(base, QString()); }),
        };
        for (qm::Override& o : serviceClientsOnRealTime())
            overrides.push_back(std::move(o));
        world = std::make_unique<ScreenWorld>(std::move(overrides));
        qApp->installEventFilter(&paints);
    }
    ~SoloJourney() override
    {
        qApp->removeEventFilter(&paints);
        paints.print();
    }

    void start()
    {
        paints.acted();
        world->startApp(QSize(420, 900));
        paints.follow(world->router());
    }
    void restart()
    {
        paints.acted();
        world->restartApp();
        paints.follow(world->router());
    }

    // Runs the fake time on in small steps, letting the event loop (and the
    // development server's sockets) answer, until the predicate holds.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = qm::kHangBound)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > bound.count())
                return false;
            world->scheduler().advance(20ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        }
        return true;
    }
    bool shows(const QString& key) const { return world->shows(key); }
    bool waitFor(const QString& key) { return until([&] { return shows(key); }); }
    bool at(const QString& location) { return until([&] { return world->location() == location; }); }
    bool atPrefix(const QString& prefix) { return until([&] { return world->location().startsWith(prefix); }); }

    // A real click in the middle of the shown view.
    void tap(const QString& key)
    {
        ASSERT_TRUE(waitFor(key)) << "not shown: " << key.toStdString() << " at " << world->location().toStdString()
                                  << shownKeys().toStdString();
        QWidget* view = world->find(key);
        ASSERT_TRUE(until([&] { return view->isEnabled(); })) << "disabled: " << key.toStdString();
        // The click lands where a pointer would: on the topmost view under
        // the middle of the key's view, and goes up from there. What covers
        // it for a while (a snack bar) is waited out.
        QPointer<QWidget> shown(view);
        QWidget* top = view->window();
        QPoint point;
        QWidget* target = nullptr;
        // Found afresh each time: a layout that settles moves the view.
        const auto uncovered = [&] {
            if (!shown)
                return false;
            // Scrolled to first, as a user would, when a list holds it.
            for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up))
                    area->ensureWidgetVisible(view, 0, 0);
            }
            point = view->mapTo(top, view->rect().center());
            target = top->childAt(point);
            if (!target)
                target = top;
            return target == view || view->isAncestorOf(target);
        };
        ASSERT_TRUE(until(uncovered)) << key.toStdString() << " is covered by "
                                          << target->metaObject()->className() << " "
                                          << target->objectName().toStdString() << " at " << point.x() << ","
                                          << point.y() << " in " << top->width() << "x" << top->height();
        // Each action takes the user a second of the clock's time.
        world->clock().set(world->clock().now() + std::chrono::seconds(1));
        paints.acted();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, point));
        ScreenWorld::settle();
    }
    // Types into the field as an input method commits text (Thai too).
    void type(const QString& key, const QString& text)
    {
        ASSERT_TRUE(waitFor(key)) << "not shown: " << key.toStdString();
        QWidget* field = world->find(key);
        field->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        ScreenWorld::settle();
    }
    void press(const QString& key, Qt::Key k)
    {
        QWidget* view = world->find(key);
        ASSERT_NE(view, nullptr) << key.toStdString();
        view->setFocus();
        QTest::keyClick(view, k);
        ScreenWorld::settle();
    }

    // Types over whatever the field holds: select all, delete, then type.
    void retype(const QString& key, const QString& text)
    {
        ASSERT_TRUE(waitFor(key)) << "not shown: " << key.toStdString();
        QWidget* field = world->find(key);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        type(key, text);
    }
    QString fieldText(const QString& key) const
    {
        QWidget* field = world->find(key);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            return plain->toPlainText();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return QString();
    }
    // The keys of the views on screen, for a failure's message.
    QString shownKeys() const
    {
        QStringList keys;
        for (QWidget* view : world->window()->findChildren<QWidget*>()) {
            if (!view->objectName().isEmpty() && !view->objectName().startsWith(u'q') && view->isVisibleTo(world->window()))
                keys << view->objectName();
        }
        return QStringLiteral("; shown: ") + keys.join(u' ');
    }
    QString textOf(const QString& key) const
    {
        auto* text = world->find<KitText>(key);
        return text ? text->text() : QString();
    }
    QString sessionOf(const QString& location) const { return location.section(u'/', 2, 2); }

    // --- Card play -------------------------------------------------------------
    // Plays the cards of the session on screen until its close-out opens, or
    // until that many cards are done; the first insight is pinned to the
    // canvas on the way when asked.
    void playToSummary(bool pinFirstInsight) { play(pinFirstInsight, -1); }
    void play(bool pinFirstInsight, int cards)
    {
        const QString id = sessionOf(world->location());
        bool pinned = !pinFirstInsight;
        int done = 0;
        for (int step = 0; step < 600; ++step) {
            if (HasFatalFailure())
                return;
            if (world->location().startsWith(QStringLiteral("/summary/")) || done == cards)
                return;
            if (shows(QStringLiteral("anchor_offer"))) {
                tap(QStringLiteral("anchor_accept"));
            } else if (shows(QStringLiteral("connect_stage"))) {
                type(QStringLiteral("connect_field"), QStringLiteral("ทั้งสองอย่างเกิดเพราะรออนุมัติ 2 วัน"));
                tap(QStringLiteral("connect_done"));
            } else if (shows(QStringLiteral("reframe_stage"))) {
                type(QStringLiteral("reframe_field"), QStringLiteral("ลีดรอ 3 วันเพราะไม่มีใครเห็นคิว"));
                tap(QStringLiteral("reframe_done"));
            } else if (shows(QStringLiteral("play_flip"))) {
                tap(QStringLiteral("play_flip"));
            } else if (shows(QStringLiteral("play_write"))) {
                tap(QStringLiteral("play_write"));
                answerShownCard();
            } else if (shows(QStringLiteral("play_next"))) {
                // The development server's facilitator follows up the vague
                // answer; it is answered once, and its reply becomes the insight.
                if (awaitingFollowUp) {
                    ASSERT_TRUE(until([&] { return shows(QStringLiteral("facilitator_option_0")) || shows(QStringLiteral("facilitator_input")); }))
                        << "the facilitator asked nothing after the vague answer";
                    awaitingFollowUp = false;
                    followedFacilitator = true;
                    if (shows(QStringLiteral("facilitator_option_0"))) {
                        tap(QStringLiteral("facilitator_option_0"));
                    } else {
                        type(QStringLiteral("facilitator_input"), QStringLiteral("นับจากคิวเมื่อวาน 12 ราย"));
                        tap(QStringLiteral("facilitator_send"));
                    }
                }
                if (fieldText(QStringLiteral("insight_field")).trimmed().isEmpty())
                    type(QStringLiteral("insight_field"), QStringLiteral("คิวที่ไม่มีใครเห็นทำให้รอ 3 วัน"));
                if (!pinned) {
                    pinned = true;
                    tap(QStringLiteral("insight_pin"));
                    ASSERT_TRUE(at(AppRoutes::pathCanvas(id)));
                    ASSERT_TRUE(waitFor(QStringLiteral("canvas_screen")));
                    // Pushed over the card: its leading button goes back to it.
                    tap(QStringLiteral("page_close"));
                    ASSERT_TRUE(at(AppRoutes::pathPlay(id)));
                    continue;
                }
                tap(QStringLiteral("play_next"));
                ++done;
            } else {
                ASSERT_TRUE(until([&] { return onSummary() || showsAny(kPlaySteps); }))
                    << "no step of the card play is shown at " << world->location().toStdString()
                    << shownKeys().toStdString();
            }
        }
        FAIL() << "the session did not reach its close-out; at " << world->location().toStdString();
    }

    // What the card play loop acts on, one at a time.
    inline static const QStringList kPlaySteps{
        QStringLiteral("anchor_offer"), QStringLiteral("connect_stage"), QStringLiteral("reframe_stage"),
        QStringLiteral("play_flip"),    QStringLiteral("play_write"),    QStringLiteral("play_next"),
    };
    bool showsAny(const QStringList& keys) const
    {
        return std::any_of(keys.begin(), keys.end(), [this](const QString& key) { return shows(key); });
    }
    bool onSummary() const { return world->location().startsWith(QStringLiteral("/summary/")); }

    void answerShownCard()
    {
        auto* input = world->find<AnswerInput>(QStringLiteral("answer_input"));
        ASSERT_NE(input, nullptr);
        forms.insert(input->form());
        switch (input->form()) {
        case AnswerInput::Form::choice:
            tap(QStringLiteral("answer_option_0"));
            break;
        case AnswerInput::Form::sort:
            type(QStringLiteral("sort_add_field"), QStringLiteral("ใบเสนอราคา 5 ใบ"));
            tap(QStringLiteral("sort_add_button"));
            tap(QStringLiteral("sort_item_0"));
            tap(QStringLiteral("sort_menu_0"));
            break;
        default:
            // The first answer is vague, with nothing counted, so that the
            // facilitator asks a follow-up; the rest name their numbers.
            type(QStringLiteral("answer_field"), forms.size() == 1 && !answeredVaguely
                                                     ? QStringLiteral("ลูกค้ารอนาน")
                                                     : QStringLiteral("ทีมขาย 4 คนตอบลีดใหม่ช้า 3 วันทุกครั้ง"));
            awaitingFollowUp = !answeredVaguely;
            answeredVaguely = true;
            break;
        }
        if (shows(QStringLiteral("basis_fact")))
            tap(QStringLiteral("basis_fact"));
        tap(QStringLiteral("answer_done"));
        const auto taken = [&] {
            return onSummary() || showsAny({QStringLiteral("play_next"), QStringLiteral("anchor_offer"),
                                            QStringLiteral("connect_stage"), QStringLiteral("reframe_stage")});
        };
        const auto nudged = [&] { return shows(QStringLiteral("evidence_nudge")) && shows(QStringLiteral("answer_done")); };
        ASSERT_TRUE(until([&] { return taken() || nudged(); })) << "the answer was neither taken nor nudged";
        // A nudged answer goes as it stands on the second press.
        if (!taken())
            tap(QStringLiteral("answer_done"));
        ASSERT_TRUE(until(taken)) << "the answer was not taken";
    }

    // --- The close-out ---------------------------------------------------------
    // From the decision step to the summary: the decision's card, each page
    // of the next action (a due day picked three days on), the plan, the
    // bridge line and every prompt input the canvas still lacks.
    void closeOut(const QString& decision)
    {
        tap(QStringLiteral("decision_") + decision);
        ASSERT_TRUE(waitFor(QStringLiteral("action_stepper")));
        const std::map<QString, QString> texts{
            {QStringLiteral("experiment_field"), QStringLiteral("ให้คะแนนลีด 200 รายการด้วยมือแล้วเทียบ")},
            {QStringLiteral("owner_field"), QStringLiteral("นก")},
            {QStringLiteral("metric_field"), QStringLiteral("ตอบลีดภายใน 1 วันได้ 80% ของลีด")},
            {QStringLiteral("pre_mortem_field"), QStringLiteral("ทีมขายเลิกดูคะแนนหลังสัปดาห์แรก")},
            {QStringLiteral("example_io_field"), QStringLiteral("Input: ฟอร์มลีดจาก ACME → Output: คะแนนสูง พร้อมเหตุผล")},
            {QStringLiteral("ai_role_field"), QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์")},
            {QStringLiteral("reason_field"), QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในตอนนี้")},
            {QStringLiteral("park_counter_field"), QStringLiteral("ทีมขายแก้ด้วยสเปรดชีตได้แล้ว ไม่มีใครบ่น")},
            {QStringLiteral("notes_field"), QStringLiteral("คุยกับหัวหน้าทีมขายก่อน")},
        };
        bool duePicked = false;
        for (int page = 0; page < 20 && shows(QStringLiteral("action_stepper")); ++page) {
            if (HasFatalFailure())
                return;
            // The due day the stepper proposed is changed from its review row.
            if (!duePicked && shows(QStringLiteral("review_edit_dueDate"))) {
                tap(QStringLiteral("review_edit_dueDate"));
                ASSERT_TRUE(waitFor(QStringLiteral("due_field")));
            }
            for (const auto& [key, text] : texts) {
                if (shows(key) && fieldText(key) != text)
                    retype(key, text);
            }
            if (shows(QStringLiteral("due_field"))) {
                tap(QStringLiteral("due_field"));
                const QString day = QStringLiteral("date_picker_day_") + QDate(2025, 3, 10).toString(Qt::ISODate);
                tap(day);
                tap(QStringLiteral("date_picker_ok"));
                ASSERT_TRUE(until([&] { return !shows(QStringLiteral("date_picker")); }));
                duePicked = true;
            }
            if (shows(QStringLiteral("confidence_slider"))) {
                for (int i = 0; i < 2; ++i)
                    press(QStringLiteral("confidence_slider"), Qt::Key_Right);
            }
            if (shows(QStringLiteral("basis_assumption")))
                tap(QStringLiteral("basis_assumption"));
            if (shows(QStringLiteral("killed_by_none")))
                tap(QStringLiteral("killed_by_none"));
            // Each press moves the stepper on (a page, the end of an edit, the
            // save that ends it) or names what is missing.
            auto* screen = qobject_cast<SummaryScreen*>(world->page());
            ASSERT_NE(screen, nullptr);
            const auto where = [screen] {
                const CloseOutState s = screen->state();
                return std::tuple(s.step, s.page, s.editing, s.actionError.has_value());
            };
            const auto before = where();
            tap(QStringLiteral("action_next"));
            ASSERT_TRUE(until([&] { return where() != before; })) << "the stepper did not move on";
            const std::optional<QString> error = screen->state().actionError;
            ASSERT_FALSE(error) << error->toStdString();
        }
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("plan_step")) || shows(QStringLiteral("bridge_step")); }));
        if (shows(QStringLiteral("plan_step"))) {
            // The plan's reveal, when it plays, is there with the step; a tap ends it.
            if (shows(QStringLiteral("plan_reveal")))
                tap(QStringLiteral("plan_reveal"));
            ASSERT_TRUE(until([&] { return !shows(QStringLiteral("plan_reveal")); }));
            tap(QStringLiteral("plan_continue"));
        }
        retype(QStringLiteral("bridge_field"), QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
        tap(QStringLiteral("bridge_save"));
        ASSERT_TRUE(waitFor(QStringLiteral("summary_step")));
        for (int asked = 0; asked < 12 && shows(QStringLiteral("prompt_input_gate")); ++asked) {
            const QString question = textOf(QStringLiteral("prompt_input_question"));
            auto* screen = qobject_cast<SummaryScreen*>(world->page());
            ASSERT_TRUE(screen && screen->state().prompt.focusedInput);
            const std::map<PromptInput, QString> answers{
                {PromptInput::problem, QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์")},
                {PromptInput::aiRole, QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์")},
                {PromptInput::data, QStringLiteral("ไฟล์ export จาก CRM ย้อนหลัง 90 วัน")},
                {PromptInput::risk, QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ")},
                {PromptInput::successMetric, QStringLiteral("ตอบลีดภายใน 1 วันได้ 80% ของลีด")},
            };
            retype(QStringLiteral("prompt_input_field"), answers.at(*screen->state().prompt.focusedInput));
            tap(QStringLiteral("prompt_input_save"));
            ASSERT_TRUE(until([&] { return !shows(QStringLiteral("prompt_input_gate"))
                                           || textOf(QStringLiteral("prompt_input_question")) != question; }))
                << "the prompt input was not taken: " << question.toStdString();
        }
    }

    // The mode select from the Play tab, or from home's FLIP SOLO on its own
    // route; a problem stated on the problem setup screen and the cards dealt.
    void setUpProblem(const QString& mode, const QString& problem, bool fromHome = false)
    {
        if (fromHome) {
            tap(QStringLiteral("home_solo_cta"));
            ASSERT_TRUE(at(AppRoutes::modes));
        } else {
            tap(QStringLiteral("app_shell_tab_1"));
            ASSERT_TRUE(at(AppRoutes::playTab));
        }
        tap(QStringLiteral("mode_tile_") + mode);
        ASSERT_TRUE(atPrefix(AppRoutes::problem));
        type(QStringLiteral("problem_field"), problem);
        tap(QStringLiteral("deal_button"));
        ASSERT_TRUE(atPrefix(QStringLiteral("/play/"))) << world->location().toStdString();
    }

    // A due recall: what was answered then, typed from memory, revealed and
    // judged as held.
    void recall()
    {
        type(QStringLiteral("recall_input"), QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วัน"));
        tap(QStringLiteral("recall_reveal"));
        tap(QStringLiteral("recall_held"));
        tap(QStringLiteral("recall_continue"));
    }

    // The daily card from its flip through the bridge line to the decision
    // chosen, each of its pages filled, to the done view and home.
    void playDaily(const QString& decision)
    {
        ASSERT_TRUE(at(AppRoutes::daily));
        // A recall that has come due is answered first.
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("daily_flip")) || shows(QStringLiteral("recall_step")); }));
        if (shows(QStringLiteral("recall_step")))
            recall();
        tap(QStringLiteral("daily_flip"));
        type(QStringLiteral("daily_insight_input"), QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า"));
        tap(QStringLiteral("daily_save"));
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("evidence_nudge")) || shows(QStringLiteral("daily_bridge_input")); }));
        if (shows(QStringLiteral("evidence_nudge")))
            tap(QStringLiteral("daily_save"));
        type(QStringLiteral("daily_bridge_input"), QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"));
        tap(QStringLiteral("daily_bridge_save"));
        tap(QStringLiteral("daily_decision_") + decision);
        const std::map<QString, QString> texts{
            {QStringLiteral("daily_field_counter"), QStringLiteral("ลูกค้าอาจรอเพราะเอกสารไม่ครบ")},
            {QStringLiteral("daily_field_nextStep"), QStringLiteral("ถามทีมขาย 3 คน")},
            {QStringLiteral("daily_field_killWhy"), QStringLiteral("ทีมทำอยู่แล้วทุกวัน")},
            {QStringLiteral("daily_field_reopenReason"), QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล")},
            {QStringLiteral("daily_field_parkCounter"), QStringLiteral("ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึก")},
        };
        for (int page = 0; page < 8 && !shows(QStringLiteral("daily_done")); ++page) {
            if (HasFatalFailure())
                return;
            for (const auto& [key, text] : texts) {
                if (shows(key) && fieldText(key).trimmed().isEmpty())
                    type(key, text);
            }
            if (shows(QStringLiteral("daily_confidence_slider")))
                press(QStringLiteral("daily_confidence_slider"), Qt::Key_Right);
            // Each press moves the form on (a page, or the save that ends
            // it) or names what is missing.
            auto* screen = qobject_cast<DailyCardScreen*>(world->page());
            ASSERT_NE(screen, nullptr);
            const QPointer<DailyCardScreen> shown(screen);
            const auto where = [shown] {
                const DailyState& s = shown->state();
                return std::tuple(s.step, s.page, s.error.has_value());
            };
            const auto before = where();
            tap(QStringLiteral("daily_next"));
            ASSERT_TRUE(until([&] { return shown && !shown->state().busy && where() != before; }))
                << "the form did not move on";
            ASSERT_FALSE(shown->state().error) << shown->state().error->toStdString();
        }
        ASSERT_TRUE(waitFor(QStringLiteral("daily_done")));
        tap(QStringLiteral("daily_done_button"));
        ASSERT_TRUE(at(AppRoutes::home));
    }

    // Home right after a close-out, without any refresh: the session is
    // among the recent ones and no longer waits to be closed.
    void expectHomeCurrentAfterClosing(const QString& id)
    {
        ASSERT_TRUE(at(AppRoutes::home));
        ASSERT_TRUE(waitFor(QStringLiteral("home_recent_") + id)) << shownKeys().toStdString();
        ASSERT_TRUE(waitFor(QStringLiteral("home_stats")));
        EXPECT_FALSE(shows(QStringLiteral("pending_sprint_card")))
            << "home still lists a session as unfinished after its close-out";
    }

    QStringList recentOnHome() const
    {
        // The cards of the list, in their order; the section's other views
        // (its frame, skeleton, empty and error views) carry no session id.
        QStringList ids;
        for (QWidget* card : world->window()->findChildren<QWidget*>()) {
            const QString key = card->objectName();
            if (key.startsWith(QStringLiteral("home_recent_")) && key.count(u'-') == 4 && card->isVisibleTo(world->window()))
                ids << key.mid(int(qstrlen("home_recent_")));
        }
        return ids;
    }

    qm::FakeClock serverClock{qm::Instant::local(2025, 3, 7, 9, 0)};
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    std::unique_ptr<ScreenWorld> world;
    PaintTimes paints{[this] { return world && world->app() ? world->page() : nullptr; }};
    std::set<AnswerInput::Form> forms;
    bool followedFacilitator = false;
    bool answeredVaguely = false;
    bool awaitingFollowUp = false;
};

TEST_F(SoloJourney, everySoloRouteFromTheFirstLaunchOn)
{
    start();
    // --- First launch: the splash, then onboarding's five pages.
    ASSERT_TRUE(at(AppRoutes::onboarding));
    for (int page = 1; page < 5; ++page) {
        tap(QStringLiteral("onboarding_next"));
        ASSERT_TRUE(until([&] { return textOf(QStringLiteral("onboarding_step")) == QStringLiteral("STEP %1 OF 5").arg(page + 1); }))
            << textOf(QStringLiteral("onboarding_step")).toStdString();
    }
    tap(QStringLiteral("onboarding_next"));
    ASSERT_TRUE(at(AppRoutes::home));

    // --- The Play tab holds the mode select; a quick flip deals at once.
    tap(QStringLiteral("app_shell_tab_1"));
    ASSERT_TRUE(at(AppRoutes::playTab));
    tap(QStringLiteral("mode_tile_quick_flip"));
    ASSERT_TRUE(atPrefix(QStringLiteral("/play/"))) << world->location().toStdString() << " dealing " << shows("mode_dealing") << " error " << shows("mode_error");
    const QString quick = sessionOf(world->location());
    playToSummary(true);
    ASSERT_TRUE(at(AppRoutes::pathSummary(quick)));
    EXPECT_TRUE(followedFacilitator);

    // --- Its close-out: a TEST due in three days, its first prompt saved
    // (and so copied), then the Markdown copied.
    ASSERT_TRUE(waitFor(QStringLiteral("decision_step")));
    closeOut(QStringLiteral("test"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor(QStringLiteral("prompt_draft")));
    // What the canvas could not tell is left in brackets; each is written in.
    QString prompt = fieldText(QStringLiteral("prompt_draft"));
    ASSERT_TRUE(prompt.contains(u'['));
    prompt.replace(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")), QStringLiteral("หัวหน้าทีมขาย ทุกเช้า 9 โมง"));
    retype(QStringLiteral("prompt_draft"), prompt);
    tap(QStringLiteral("prompt_save"));
    ASSERT_TRUE(waitFor(QStringLiteral("prompt_diff")));
    EXPECT_EQ(Clipboard::text(), prompt);
    tap(QStringLiteral("summary_copy"));
    const QString markdown = Clipboard::text();
    EXPECT_TRUE(markdown.contains(QStringLiteral("## DECISION"))) << markdown.toStdString();
    EXPECT_TRUE(markdown.contains(QStringLiteral("ให้คะแนนลีด 200 รายการด้วยมือแล้วเทียบ"))) << markdown.toStdString();

    // --- The opportunity canvas over the summary, and back.
    tap(QStringLiteral("open_opportunity_canvas"));
    ASSERT_TRUE(at(AppRoutes::pathOpportunityCanvas(quick)));
    ASSERT_TRUE(waitFor(QStringLiteral("opportunity_canvas")));
    tap(QStringLiteral("page_back"));
    ASSERT_TRUE(at(AppRoutes::pathSummary(quick)));

    // --- Home lists it and counts it.
    tap(QStringLiteral("page_close"));
    expectHomeCurrentAfterClosing(quick);
    ASSERT_FALSE(HasFatalFailure());

    // --- A guided sprint and a deep session through problem setup, closed
    // as BUILD and KILL.
    setUpProblem(QStringLiteral("guided_sprint"), QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์"));
    const QString sprint = sessionOf(world->location());
    playToSummary(false);
    ASSERT_TRUE(at(AppRoutes::pathSummary(sprint)));
    closeOut(QStringLiteral("build"));
    ASSERT_FALSE(HasFatalFailure());
    tap(QStringLiteral("page_close"));
    expectHomeCurrentAfterClosing(sprint);
    ASSERT_FALSE(HasFatalFailure());

    setUpProblem(QStringLiteral("deep_session"), QStringLiteral("ใบเสนอราคาออกช้าเพราะรออนุมัติ 2 ชั้น"), true);
    const QString deep = sessionOf(world->location());
    playToSummary(false);
    ASSERT_TRUE(at(AppRoutes::pathSummary(deep)));
    closeOut(QStringLiteral("kill"));
    ASSERT_FALSE(HasFatalFailure());
    tap(QStringLiteral("page_close"));
    expectHomeCurrentAfterClosing(deep);
    ASSERT_FALSE(HasFatalFailure());

    // --- Daily thinking from the mode select, to a KILL.
    tap(QStringLiteral("app_shell_tab_1"));
    tap(QStringLiteral("mode_tile_daily_thinking"));
    playDaily(QStringLiteral("kill"));
    ASSERT_FALSE(HasFatalFailure());
    const QList<SoloSession> firstDay = world->storedSessions();
    ASSERT_EQ(firstDay.size(), 4);
    for (const SoloSession& session : firstDay) {
        EXPECT_EQ(session.status(), SessionStatus::completed) << session.id().toStdString();
        // Every dealt card was answered, whatever its input.
        const QList<Answer> answers = qm::test::await(world->sessions().answersFor(session.id()));
        EXPECT_EQ(answers.size(), session.cardCount()) << session.id().toStdString();
        for (const Answer& answer : answers)
            EXPECT_FALSE(answer.content().trimmed().isEmpty()) << answer.cardId().toStdString();
    }
    std::printf("solo journey: answered through the input kinds");
    for (AnswerInput::Form form : forms)
        std::printf(" %d", int(form));
    std::printf("\n");
    EXPECT_TRUE(forms.count(AnswerInput::Form::text));
    QString daily;
    for (const SoloSession& session : firstDay) {
        if (session.mode() == SoloMode::dailyThinking)
            daily = session.id();
    }
    const QStringList firstRecent{daily, deep, sprint, quick};
    ASSERT_TRUE(until([&] { return recentOnHome() == firstRecent; })) << recentOnHome().join(u',').toStdString();
    // Seven SEE answers, all but the first with a number; no check-in or
    // recall yet.
    const std::vector<std::pair<const char*, QString>> stats{
        {"stat_see_concrete", QStringLiteral("86%")}, {"stat_calibration", QStringLiteral("—")}, {"stat_retests", QStringLiteral("—")}};
    for (const auto& [key, value] : stats) {
        auto* tile = world->find<StatTile>(QString::fromLatin1(key));
        ASSERT_NE(tile, nullptr) << key;
        EXPECT_EQ(tile->valueText()->text(), value) << key;
    }

    // --- Three days on: the next session starts through its due recall.
    world->clock().set(world->clock().now() + std::chrono::hours(72));
    tap(QStringLiteral("app_shell_tab_1"));
    tap(QStringLiteral("mode_tile_quick_flip"));
    ASSERT_TRUE(atPrefix(QStringLiteral("/recall/"))) << world->location().toStdString();
    const QString unfinished = sessionOf(world->location());
    recall();
    ASSERT_TRUE(at(AppRoutes::pathPlay(unfinished)));
    // Two cards played, then left for later.
    play(false, 2);
    ASSERT_FALSE(HasFatalFailure());
    tap(QStringLiteral("play_exit"));
    ASSERT_TRUE(at(AppRoutes::home));

    // --- The check-in that fell due, recorded from home.
    tap(QStringLiteral("check_in_card"));
    ASSERT_TRUE(waitFor(QStringLiteral("check_in_flow")));
    for (int page = 0; page < 12 && shows(QStringLiteral("check_in_next")); ++page) {
        for (const char* chip : {"outcome_worked", "pre_mortem_didNot", "park_counter_held", "park_choice_keepParked"}) {
            if (shows(QString::fromLatin1(chip)))
                tap(QString::fromLatin1(chip));
        }
        for (QWidget* chip : world->window()->findChildren<QWidget*>()) {
            const QString key = chip->objectName();
            if (key.startsWith(QStringLiteral("assumption_")) && key.endsWith(QStringLiteral("_held")) && shows(key))
                tap(key);
        }
        tap(QStringLiteral("check_in_next"));
    }
    tap(QStringLiteral("check_in_save"));
    ASSERT_TRUE(waitFor(QStringLiteral("check_in_feedback")));
    tap(QStringLiteral("check_in_done"));
    ASSERT_TRUE(until([&] { return !shows(QStringLiteral("check_in_flow")); }));

    // --- Today's daily card from home, kept.
    tap(QStringLiteral("home_daily_hero"));
    playDaily(QStringLiteral("keep"));
    ASSERT_FALSE(HasFatalFailure());

    // --- The profile's figures.
    tap(QStringLiteral("app_shell_tab_3"));
    ASSERT_TRUE(at(AppRoutes::profile));
    ASSERT_TRUE(waitFor(QStringLiteral("profile_list")));
    // Eight SEE answers, seven with a number (the daily card of this later
    // day is no SEE card); one of the two prompts written
    // out in full; the one check-in's 70% matched by "it worked"; both
    // recalls held.
    struct Figure {
        const char* row;
        QString value;
        QString detail;
    };
    const std::vector<Figure> figures{
        {"quality_see", QStringLiteral("88%"), QStringLiteral("7 จาก 8 คำตอบ")},
        {"quality_prompts", QStringLiteral("1 / 2"), QStringLiteral("พร้อมลองใช้จริงวันนี้")},
        {"quality_calibration", QStringLiteral("100%"), QStringLiteral("1 จาก 1 check-in")},
        {"quality_retests", QStringLiteral("100%"), QStringLiteral("2 จาก 2 ครั้งที่เขียนใหม่")},
    };
    for (const Figure& figure : figures) {
        QWidget* found = world->find(QString::fromLatin1(figure.row));
        ASSERT_NE(found, nullptr) << figure.row;
        EXPECT_EQ(found->findChild<KitText*>(QStringLiteral("quality_value"))->text(), figure.value) << figure.row;
        EXPECT_EQ(found->findChild<KitText*>(QStringLiteral("quality_detail"))->text(), figure.detail) << figure.row;
    }

    // --- Started again on the same folder: home, everything still there,
    // and the unfinished session resumes at its third card.
    const auto records = [this] {
        QStringList all;
        for (const Insight& insight : qm::test::await(world->sessions().allInsights()))
            all << insight.id() + u'=' + insight.text();
        for (const SoloSession& session : world->storedSessions()) {
            for (const Answer& answer : qm::test::await(world->sessions().answersFor(session.id())))
                all << answer.id() + u'=' + answer.content();
        }
        all.sort();
        return all;
    };
    const QStringList before = records();
    restart();
    ASSERT_TRUE(at(AppRoutes::home));
    // Every answer and record read back from the files as it was written.
    EXPECT_EQ(records(), before);
    const QList<SoloSession> stored = world->storedSessions();
    ASSERT_EQ(stored.size(), 6);
    QString keptDaily;
    for (const SoloSession& session : stored) {
        if (session.mode() == SoloMode::dailyThinking && session.id() != daily)
            keptDaily = session.id();
        EXPECT_EQ(session.status(), session.id() == unfinished ? SessionStatus::active : SessionStatus::completed)
            << session.id().toStdString();
    }
    // The five started last, newest first.
    const QStringList recent{keptDaily, unfinished, daily, deep, sprint};
    ASSERT_TRUE(until([&] { return recentOnHome() == recent; })) << recentOnHome().join(u',').toStdString();
    tap(QStringLiteral("home_continue"));
    ASSERT_TRUE(at(AppRoutes::pathPlay(unfinished)));
    ASSERT_TRUE(until([&] {
        auto* screen = qobject_cast<CardPlayScreen*>(world->page());
        return screen && screen->gameState().has_value();
    }));
    const SoloGameState resumed = *qobject_cast<CardPlayScreen*>(world->page())->gameState();
    ASSERT_TRUE(resumed.session().has_value());
    EXPECT_EQ(resumed.session()->currentIndex(), 2);
    EXPECT_EQ(resumed.phase(), SoloPhase::cardIntro);
}

} // namespace
} // namespace qm::test
