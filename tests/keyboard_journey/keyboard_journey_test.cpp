// The app as a keyboard user meets it: the root view driven only by Tab,
// Shift+Tab, Return, Space and Escape (and typing into the field the focus
// is in): the first launch's onboarding, a quick flip played to its
// close-out, and a team room created and another one joined by its code on
// the development server. Every control is reached by Tab from wherever the
// focus was left, so a control that Tab cannot reach, or a focus lost to a
// rebuild, fails the journey where it happens.

#include "support/screen_world.h"
#include "support/service_clients.h"
#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/kit_text.h"
#include "data/providers/remote_data_providers.h"
#include "domain/repositories/room_repository.h"
#include "features/cards/answer_input.h"
#include "features/solo/screens/summary_screen.h"

#include "devserver/dev_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <tuple>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class KeyboardJourney : public ::testing::Test {
protected:
    // Runs the fake time on in small steps until the predicate holds.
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

    void activate()
    {
        QWidget* window = world->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    static QString describe(const QWidget* w)
    {
        if (!w)
            return QStringLiteral("nothing");
        QString path;
        for (const QWidget* up = w; up; up = up->parentWidget()) {
            if (!up->objectName().isEmpty()) {
                path = up->objectName() + QStringLiteral(" (") + QLatin1String(w->metaObject()->className()) + u')';
                break;
            }
        }
        return path.isEmpty() ? QLatin1String(w->metaObject()->className()) : path;
    }
    // Whether the focus is on the view of the key or inside it.
    bool focusOn(const QString& key) const
    {
        for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->objectName() == key)
                return true;
        }
        return false;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The offscreen platform can leave no window active once a passing
        // top-level one has gone; a desktop gives the activation back to the
        // app's window.
        if (!QApplication::activeWindow()) {
            world->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(world->window()));
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : world->window();
        QTest::keyClick(target, k, modifiers);
        ScreenWorld::settle();
    }
    // Tab (forward, then back) until the focus is on the view of the key.
    void tabTo(const QString& target)
    {
        ASSERT_TRUE(waitFor(target)) << "not shown: " << target.toStdString() << " at "
                                     << world->location().toStdString();
        QStringList walked;
        for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int i = 0; i < 60 && !focusOn(target); ++i) {
                walked << describe(QApplication::focusWidget());
                key(k);
            }
            if (focusOn(target))
                return;
        }
        FAIL() << "Tab never reaches " << target.toStdString() << " at " << world->location().toStdString()
               << "; it walked " << walked.mid(0, 8).join(QStringLiteral(" > ")).toStdString() << "; active window "
               << describe(QApplication::activeWindow()).toStdString() << " (the app's: "
               << (QApplication::activeWindow() == world->window()) << ")";
    }
    // Whether the focus is on a control of the page, where Tab would have
    // put it, rather than on a container it fell back to or on the tabs.
    // A passing top-level window can leave none active (see key()): the
    // window's own focus is what the keys reach next.
    bool focusOnAControl() const
    {
        const QWidget* focus = world->window()->focusWidget();
        return focus && (focus->focusPolicy() & Qt::TabFocus) && focus->isVisible()
            && !focus->objectName().startsWith(QLatin1String("app_shell_"));
    }
    // Reaches the control by Tab, waits until it takes presses and presses
    // it. Whatever the press does (a new page, a phase, a rebuild), the
    // focus ends on a control of what is shown.
    void press(const QString& target, Qt::Key k = Qt::Key_Return)
    {
        tabTo(target);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(until([] { return QApplication::focusWidget() && QApplication::focusWidget()->isEnabled(); }));
        world->clock().set(world->clock().now() + std::chrono::seconds(1));
        key(k);
        if (target.startsWith(QLatin1String("app_shell_")))
            return; // a tab keeps the focus
        ASSERT_TRUE(until([this] { return focusOnAControl(); })) << "after " << target.toStdString() << " at "
                                            << world->location().toStdString() << " the focus is on "
                                            << describe(world->window()->focusWidget()).toStdString();
    }
    void typeInto(const QString& field, const QString& text)
    {
        tabTo(field);
        if (HasFatalFailure())
            return;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Delete);
        QTest::keyClicks(focus, text);
        ScreenWorld::settle();
    }
    QString fieldText(const QString& key) const
    {
        QWidget* field = world->find(key);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            return plain->toPlainText();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return {};
    }

    QString stepText() const
    {
        auto* text = world->find<KitText>(QStringLiteral("onboarding_step"));
        return text ? text->text() : QString();
    }

    void onboarding()
    {
        ASSERT_TRUE(at(AppRoutes::onboarding));
        activate();
        for (int page = 0; page < 5 && world->location() == AppRoutes::onboarding; ++page) {
            press(QStringLiteral("onboarding_next"), page % 2 ? Qt::Key_Space : Qt::Key_Return);
            if (HasFatalFailure())
                return;
            // The next page settles before its NEXT takes a press.
            const QString next = QStringLiteral("STEP %1 OF 5").arg(page + 2);
            ASSERT_TRUE(until([&] { return world->location() != AppRoutes::onboarding || stepText() == next; }))
                << "still at " << stepText().toStdString() << " after page " << page + 1;
        }
        ASSERT_TRUE(at(AppRoutes::home));
    }

    void playCards()
    {
        for (int step = 0; step < 200; ++step) {
            if (HasFatalFailure())
                return;
            if (world->location().startsWith(QStringLiteral("/summary/")))
                return;
            if (shows(QStringLiteral("play_flip"))) {
                press(QStringLiteral("play_flip"), Qt::Key_Space);
            } else if (shows(QStringLiteral("play_write"))) {
                press(QStringLiteral("play_write"));
                answerShownCard();
            } else if (shows(QStringLiteral("play_next"))) {
                if (fieldText(QStringLiteral("insight_field")).trimmed().isEmpty())
                    typeInto(QStringLiteral("insight_field"), QStringLiteral("The queue nobody sees makes leads wait 3 days"));
                press(QStringLiteral("play_next"));
            } else {
                ASSERT_TRUE(until([&] {
                    return onSummary() || shows(QStringLiteral("play_flip")) || shows(QStringLiteral("play_write"))
                        || shows(QStringLiteral("play_next"));
                })) << "no step of the card play is shown at " << world->location().toStdString();
            }
        }
        FAIL() << "the session did not reach its close-out; at " << world->location().toStdString();
    }
    bool onSummary() const { return world->location().startsWith(QStringLiteral("/summary/")); }

    void answerShownCard()
    {
        auto* input = world->find<AnswerInput>(QStringLiteral("answer_input"));
        ASSERT_NE(input, nullptr);
        switch (input->form()) {
        case AnswerInput::Form::choice:
            press(QStringLiteral("answer_option_0"), Qt::Key_Space);
            break;
        case AnswerInput::Form::sort:
            typeInto(QStringLiteral("sort_add_field"), QStringLiteral("5 quotes"));
            press(QStringLiteral("sort_add_button"));
            press(QStringLiteral("sort_item_0"));
            press(QStringLiteral("sort_menu_0"));
            break;
        default:
            typeInto(QStringLiteral("answer_field"), QStringLiteral("4 sales people answer new leads 3 days late"));
            break;
        }
        if (shows(QStringLiteral("basis_fact")))
            press(QStringLiteral("basis_fact"), Qt::Key_Space);
        press(QStringLiteral("answer_done"));
        const auto taken = [&] { return onSummary() || shows(QStringLiteral("play_next")); };
        const auto nudged = [&] { return shows(QStringLiteral("evidence_nudge")) && shows(QStringLiteral("answer_done")); };
        ASSERT_TRUE(until([&] { return taken() || nudged(); })) << "the answer was neither taken nor nudged";
        // A nudged answer goes as it stands on the second press.
        if (!taken())
            press(QStringLiteral("answer_done"));
        ASSERT_TRUE(until(taken)) << "the answer was not taken";
    }

    // A TEST decision closed from the keyboard: each page of the next action,
    // the plan, the bridge line.
    void closeOut()
    {
        ASSERT_TRUE(waitFor(QStringLiteral("decision_step")));
        press(QStringLiteral("decision_test"), Qt::Key_Space);
        ASSERT_TRUE(waitFor(QStringLiteral("action_stepper")));
        const std::map<QString, QString> texts{
            {QStringLiteral("experiment_field"), QStringLiteral("Score 200 leads by hand and compare")},
            {QStringLiteral("owner_field"), QStringLiteral("Nok")},
            {QStringLiteral("metric_field"), QStringLiteral("80% of leads answered within a day")},
            {QStringLiteral("pre_mortem_field"), QStringLiteral("Sales stop reading the scores after a week")},
            {QStringLiteral("example_io_field"), QStringLiteral("Input: a lead form -> Output: a high score with a reason")},
            {QStringLiteral("ai_role_field"), QStringLiteral("Read new leads -> score -> tell sales")},
            {QStringLiteral("notes_field"), QStringLiteral("Talk to the sales lead first")},
        };
        for (int page = 0; page < 20 && shows(QStringLiteral("action_stepper")); ++page) {
            if (HasFatalFailure())
                return;
            for (const auto& [k, text] : texts) {
                if (shows(k) && fieldText(k) != text)
                    typeInto(k, text);
            }
            if (shows(QStringLiteral("confidence_slider"))) {
                tabTo(QStringLiteral("confidence_slider"));
                key(Qt::Key_Right);
            }
            if (shows(QStringLiteral("basis_assumption")))
                press(QStringLiteral("basis_assumption"), Qt::Key_Space);
            // Each press moves the stepper on (a page, or the save that ends
            // it) or names what is missing.
            auto* screen = qobject_cast<SummaryScreen*>(world->page());
            ASSERT_NE(screen, nullptr);
            const auto where = [screen] {
                const CloseOutState s = screen->state();
                return std::tuple(s.step, s.page, s.actionError.has_value());
            };
            const auto before = where();
            press(QStringLiteral("action_next"));
            ASSERT_TRUE(until([&] { return where() != before; })) << "the stepper did not move on";
            const std::optional<QString> error = screen->state().actionError;
            ASSERT_FALSE(error) << error->toStdString();
        }
        ASSERT_TRUE(until([&] { return shows(QStringLiteral("plan_step")) || shows(QStringLiteral("bridge_step")); }));
        if (shows(QStringLiteral("plan_step"))) {
            // The plan's reveal, when it plays, ends by itself.
            ASSERT_TRUE(until([&] { return !shows(QStringLiteral("plan_reveal")); }));
            press(QStringLiteral("plan_continue"));
        }
        typeInto(QStringLiteral("bridge_field"), QStringLiteral("Use it for the household budget"));
        press(QStringLiteral("bridge_save"));
        ASSERT_TRUE(waitFor(QStringLiteral("summary_step")));
    }

    std::unique_ptr<ScreenWorld> ownWorld;
    ScreenWorld* world = nullptr;
};

TEST_F(KeyboardJourney, onboardingAndAQuickFlipToItsCloseOut)
{
    qm::FakeClock serverClock{qm::Instant::local(2025, 3, 7, 9, 0)};
    devserver::DevServerOptions options;
    options.passwordIterations = 1;
    options.throttles = devserver::Throttles::none();
    devserver::DevServer server(std::move(options), serverClock);
    ASSERT_TRUE(server.listen(0));
    const QString base = server.baseUrl() + u'/';
    std::vector<qm::Override> overrides = serviceClientsOnRealTime();
    overrides.push_back(apiConfigProvider.overrideWith([base](qm::Ref&) { return ApiConfig::resolveFrom(base, QString()); }));
    ownWorld = std::make_unique<ScreenWorld>(std::move(overrides));
    world = ownWorld.get();
    world->startApp(QSize(1280, 820));
    onboarding();
    ASSERT_FALSE(HasFatalFailure());

    // The Play tab, reached by Tab after the page's own controls.
    press(QStringLiteral("app_shell_rail_destination_1"));
    ASSERT_TRUE(at(AppRoutes::playTab));
    press(QStringLiteral("mode_tile_quick_flip"));
    ASSERT_TRUE(atPrefix(QStringLiteral("/play/"))) << world->location().toStdString();
    const QString session = world->location().section(u'/', 2, 2);
    playCards();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(at(AppRoutes::pathSummary(session)));
    closeOut();
    ASSERT_FALSE(HasFatalFailure());

    // Escape leaves the close-out for home.
    key(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return world->location() != AppRoutes::pathSummary(session); }));
    const QList<SoloSession> stored = world->storedSessions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status(), SessionStatus::completed);
}

TEST_F(KeyboardJourney, aTeamRoomCreatedAndAnotherJoinedByItsCode)
{
    TeamWorld team;
    TeamPlayer& hana = team.host(QStringLiteral("Hana"));
    const Room hanas = await(hana.rooms()->createRoom(6, QStringLiteral("New hires quit in week one"), QString()));
    TeamPlayer& me = team.newcomer();
    world = &me.world();
    world->startApp(QSize(1280, 820));
    onboarding();
    ASSERT_FALSE(HasFatalFailure());

    // Home's PLAY WITH TEAM, then an account made on the sign-in screen.
    press(QStringLiteral("home_team_cta"));
    ASSERT_TRUE(waitFor(QStringLiteral("team_home_screen")));
    press(QStringLiteral("team_sign_in"));
    ASSERT_TRUE(waitFor(QStringLiteral("sign_in_screen")));
    press(QStringLiteral("sign_in_switch_mode"));
    typeInto(QStringLiteral("sign_in_name_field"), QStringLiteral("Pim"));
    typeInto(QStringLiteral("sign_in_email_field"), QStringLiteral("pim@example.com"));
    typeInto(QStringLiteral("sign_in_password_field"), QStringLiteral("correct horse"));
    press(QStringLiteral("sign_in_submit"));
    ASSERT_TRUE(team.waitUntil([&] { return shows(QStringLiteral("team_create_card")); }))
        << world->location().toStdString();
    me.arrive();

    // CREATE ROOM: the problem typed, the room made, its lobby shown.
    press(QStringLiteral("team_create_card"));
    ASSERT_TRUE(waitFor(QStringLiteral("create_room_screen")));
    typeInto(QStringLiteral("create_problem_field"), QStringLiteral("Leads wait three days"));
    press(QStringLiteral("create_room_cta"));
    ASSERT_TRUE(team.waitUntil([&] { return world->location().startsWith(QStringLiteral("/team/lobby/")); }))
        << world->location().toStdString();
    ASSERT_TRUE(team.waitUntil([&] { return shows(QStringLiteral("room_code_text")); }));

    // Escape leaves the lobby (once confirmed), back to the team home; then
    // JOIN ROOM with Hana's code.
    key(Qt::Key_Escape);
    press(QStringLiteral("confirm_destructive_confirm"));
    ASSERT_TRUE(team.waitUntil([&] { return shows(QStringLiteral("team_join_card")); }))
        << world->location().toStdString();
    press(QStringLiteral("team_join_card"));
    ASSERT_TRUE(waitFor(QStringLiteral("join_room_screen")));
    typeInto(QStringLiteral("join_code_field"), hanas.code());
    press(QStringLiteral("join_room_cta"));
    ASSERT_TRUE(team.waitUntil([&] { return world->location() == AppRoutes::pathTeamLobby(hanas.id()); }))
        << world->location().toStdString();
    const QList<RoomMember> members = await(hana.rooms()->members(hanas.id()));
    EXPECT_EQ(members.size(), 2);
}

} // namespace
} // namespace qm::test
