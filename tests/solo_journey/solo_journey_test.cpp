// The solo side as a user meets it: the application's root view started on
// an empty folder and driven only by clicks, keys and typing, from the first
// launch's onboarding through every solo mode, the close-out, the canvases,
// home, a due recall and check-in three days on, the daily card and the
// profile; then a session left unfinished and the root view started again on
// the same folder. Each screen's time from the action that opened it to its
// first paint is printed.

#include "support/fake_share.h"
#include "support/screen_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "data/providers/remote_data_providers.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/widgets/answer_input.h"

#include "devserver/dev_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <cstdio>
#include <map>
#include <set>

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
        world = std::make_unique<ScreenWorld>(std::vector<qm::Override>{
            shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share)),
            apiConfigProvider.overrideWith([base](qm::Ref&) { return ApiConfig::resolveFrom(base, QString()); }),
        });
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
    bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s)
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
        ASSERT_TRUE(waitFor(key)) << "not shown: " << key.toStdString() << " at " << world->location().toStdString();
        QWidget* view = world->find(key);
        ASSERT_TRUE(until([&] { return view->isEnabled(); }, 3s)) << "disabled: " << key.toStdString();
        // Scrolled to first, as a user would, when a list holds it.
        for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(view, 0, 0);
                ScreenWorld::settle();
            }
        }
        // The click lands where a pointer would: on the topmost view under
        // the middle of the key's view, and goes up from there. What covers
        // it for a while (a snack bar) is waited out.
        QWidget* top = view->window();
        const QPoint point = view->mapTo(top, view->rect().center());
        QWidget* target = nullptr;
        const auto uncovered = [&] {
            target = top->childAt(point);
            if (!target)
                target = top;
            return target == view || view->isAncestorOf(target);
        };
        ASSERT_TRUE(until(uncovered, 3s)) << key.toStdString() << " is covered by "
                                          << target->metaObject()->className() << " "
                                          << target->objectName().toStdString();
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
    QString textOf(const QString& key) const
    {
        auto* text = world->find<KitText>(key);
        return text ? text->text() : QString();
    }
    QString sessionOf(const QString& location) const { return location.section(u'/', 2, 2); }

    // --- Card play -------------------------------------------------------------
    // Plays every card of the session on screen until its close-out opens;
    // the first insight is pinned to the canvas on the way when asked.
    void playToSummary(bool pinFirstInsight)
    {
        const QString id = sessionOf(world->location());
        bool pinned = !pinFirstInsight;
        for (int step = 0; step < 400; ++step) {
            if (HasFatalFailure())
                return;
            if (world->location().startsWith(QStringLiteral("/summary/")))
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
            } else {
                until([] { return false; }, 20ms);
            }
        }
        FAIL() << "the session did not reach its close-out; at " << world->location().toStdString();
    }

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
            type(QStringLiteral("answer_field"), QStringLiteral("ทีมขาย 4 คนตอบลีดใหม่ช้า 3 วันทุกครั้ง"));
            break;
        }
        if (shows(QStringLiteral("basis_fact")))
            tap(QStringLiteral("basis_fact"));
        tap(QStringLiteral("answer_done"));
        // A nudged answer goes as it stands on the second press.
        if (shows(QStringLiteral("evidence_nudge")) && shows(QStringLiteral("answer_done")))
            tap(QStringLiteral("answer_done"));
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("play_next")) || shows(QStringLiteral("anchor_offer"))
                                       || shows(QStringLiteral("connect_stage")) || shows(QStringLiteral("reframe_stage"))
                                       || world->location().startsWith(QStringLiteral("/summary/")); }))
            << "the answer was not taken";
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
        for (int page = 0; page < 20 && shows(QStringLiteral("action_stepper")); ++page) {
            if (HasFatalFailure())
                return;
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
            }
            if (shows(QStringLiteral("confidence_slider"))) {
                for (int i = 0; i < 2; ++i)
                    press(QStringLiteral("confidence_slider"), Qt::Key_Right);
            }
            if (shows(QStringLiteral("basis_assumption")))
                tap(QStringLiteral("basis_assumption"));
            tap(QStringLiteral("action_next"));
            ASSERT_FALSE(shows(QStringLiteral("action_error")) && !textOf(QStringLiteral("action_error")).isEmpty())
                << textOf(QStringLiteral("action_error")).toStdString();
        }
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("plan_step")) || shows(QStringLiteral("bridge_step")); }));
        if (shows(QStringLiteral("plan_step"))) {
            // The plan's reveal plays over it; a tap ends it.
            if (until([&] { return shows(QStringLiteral("plan_reveal")); }, 500ms))
                tap(QStringLiteral("plan_reveal"));
            ASSERT_TRUE(until([&] { return !shows(QStringLiteral("plan_reveal")); }));
            tap(QStringLiteral("plan_continue"));
        }
        retype(QStringLiteral("bridge_field"), QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
        tap(QStringLiteral("bridge_save"));
        ASSERT_TRUE(waitFor(QStringLiteral("summary_step")));
        for (int asked = 0; asked < 12 && shows(QStringLiteral("prompt_input_gate")); ++asked) {
            const QString question = textOf(QStringLiteral("prompt_input_question"));
            if (fieldText(QStringLiteral("prompt_input_field")).trimmed().size() < 12)
                retype(QStringLiteral("prompt_input_field"), QStringLiteral("ไฟล์ export จาก CRM ย้อนหลัง 90 วัน"));
            tap(QStringLiteral("prompt_input_save"));
            ASSERT_TRUE(until([&] { return !shows(QStringLiteral("prompt_input_gate"))
                                           || textOf(QStringLiteral("prompt_input_question")) != question; }))
                << "the prompt input was not taken: " << question.toStdString();
        }
    }

    qm::FakeClock serverClock{qm::Instant::local(2025, 3, 7, 9, 0)};
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    std::unique_ptr<ScreenWorld> world;
    PaintTimes paints{[this] { return world && world->app() ? world->page() : nullptr; }};
    std::set<AnswerInput::Form> forms;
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

    // --- Its close-out: a TEST due in three days, its first prompt saved
    // (and so copied), then the Markdown copied.
    ASSERT_TRUE(waitFor(QStringLiteral("decision_step")));
    closeOut(QStringLiteral("test"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor(QStringLiteral("prompt_draft")));
    const QString prompt = fieldText(QStringLiteral("prompt_draft"));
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
    ASSERT_TRUE(at(AppRoutes::home));
    ASSERT_TRUE(waitFor(QStringLiteral("home_recent_") + quick));
    ASSERT_TRUE(waitFor(QStringLiteral("home_stats")));
}

} // namespace
} // namespace qm::test
