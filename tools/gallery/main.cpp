// gallery OUTPUT_FOLDER [LOCATION...]
//
// Renders screens of the app as a person would see them: each location at
// the three window-size classes (compact, medium, expanded) in the light and
// the dark theme, on the offscreen platform, with a fixture store (the
// shipped card decks, empty boxes and fresh preferences in a temporary
// folder). Without locations it renders the default set below. The special
// locations "splash@<ms>" render the splash at that moment of its animation
// and "splash-failure" the splash of a failed bootstrap. A location may end
// in "#key": the view with that key is pressed before the capture (a dialog
// it opens is captured); several "#key" are pressed in turn, and "#key=text"
// types the text into the field with that key instead ("#plan_reveal=<ms>" holds the
// plan reveal at that moment of its run; "#~key" scrolls that view into sight;
// "#@key" gives that view the keyboard's focus, as Tab does, to show its ring). Before each capture the page's scheduler is
// advanced and its entrances run to their end. The store holds the close-out sessions of
// closeout_fixtures.h, the home sessions of home_fixtures.h, the sessions in
// play of play_fixtures.h and the canvas sessions of canvas_fixtures.h; a
// location starting with "empty:" renders on a store without any session, one
// starting with a prefix of daily_fixtures.h on that prefix's own store.
//
// Files are named <location>-<size>-<theme>.png, e.g. team-vote-compact-dark.png.
//
// gallery --audit OUTPUT_FOLDER [LOCATION...] reads each location (compact
// and expanded, light) as assistive technology does instead and fails on a
// control without a name, a Tab stop that is no control or one that cannot
// be read (accessibility_audit.h). Every capture, audited (compact dark too)
// or written, fails on a text below its contrast, on a field or switch whose
// shape stands out less than 3:1 and on a row of buttons where some have
// icons and others none (look_audit.h).
//
// --part K/N (after --audit, if any) takes every N-th location from the K-th
// (counting from 0), so N processes share the locations between them.

#include "accessibility_audit.h"
#include "look_audit.h"
#include "canvas_fixtures.h"
#include "closeout_fixtures.h"
#include "daily_fixtures.h"
#include "home_fixtures.h"
#include "play_fixtures.h"
#include "team_fixtures.h"

#include "app/bootstrap.h"
#include "app/quillmere_app.h"
#include "data/local/asset_locator.h"
#include "core/motion/reveal_in.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/progress.h"
#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/solo/closeout/plan_reveal.h"

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QMouseEvent>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

namespace {

using namespace std::chrono_literals;

// What a gallery run shows when given no locations. Screens add their
// routes here as they land.
const QStringList kDefaultLocations = {
    QStringLiteral("splash@0450"),
    QStringLiteral("splash@1099"),
    QStringLiteral("splash-failure"),
    QStringLiteral("/team/vote"),
    QStringLiteral("/"),
    QStringLiteral("empty:/"),
    QStringLiteral("/ideas/opp-gallery-deep"),
    QStringLiteral("/ideas/opp-gallery-fresh"),
    QStringLiteral("empty:/ideas/opp-gallery-deep"),
    QStringLiteral("/summary/gallery-fresh"),
    QStringLiteral("/summary/gallery-fresh#page_close"),
    QStringLiteral("/summary/gallery-decided"),
    QStringLiteral("/summary/gallery-test"),
    QStringLiteral("/summary/gallery-confidence"),
    QStringLiteral("/summary/gallery-review"),
    QStringLiteral("/summary/gallery-park"),
    QStringLiteral("/summary/gallery-reopen"),
    QStringLiteral("/summary/gallery-reopen#due_field"),
    QStringLiteral("/summary/gallery-kill"),
    QStringLiteral("/summary/gallery-bridge"),
    QStringLiteral("/summary/gallery-bridge#bridge_save"),
    QStringLiteral("/summary/gallery-summary-kill"),
    QStringLiteral("/summary/gallery-summary-gate"),
    QStringLiteral("/summary/gallery-summary-prompt"),
    QStringLiteral("/summary/gallery-summary-prompt#prompt_draft=Read each new lead and score it [how]#prompt_save#~prompt_diff"),
    QStringLiteral("/canvas/gallery-canvas"),
    QStringLiteral("/canvas/gallery-canvas#canvas_field_problem"),
    QStringLiteral("/canvas/gallery-canvas-full"),
    QStringLiteral("/opportunity-canvas/gallery-opp"),
    QStringLiteral("/opportunity-canvas/gallery-opp#canvas_block_aiRole"),
    QStringLiteral("/opportunity-canvas/gallery-opp-blank"),
    QStringLiteral("/modes"),
    QStringLiteral("/play"),
    QStringLiteral("empty:/modes"),
    QStringLiteral("/problem?mode=guided_sprint"),
    QStringLiteral("/problem?mode=deep_session#area_finance"),
    QStringLiteral("recall:/recall/gallery-new"),
    QStringLiteral("recall:/recall/gallery-new#recall_reveal"),
    QStringLiteral("recall:/recall/gallery-new#recall_input=ลีดรอ 3 วัน รอผู้จัดการ#recall_reveal#recall_changed"),
    QStringLiteral("recall-bridge:/recall/gallery-new#recall_input=ตอนคุยกับลูกค้า 2 ครั้ง#recall_reveal#recall_held"),
    QStringLiteral("/play/gallery-play"),
    QStringLiteral("/play/gallery-play#play_flip"),
    QStringLiteral("/play/gallery-play#play_flip#play_write"),
    QStringLiteral("/play/gallery-play#play_flip#play_write#answer_done"),
    QStringLiteral("/play/gallery-wild#play_flip"),
    QStringLiteral("/play/gallery-build#play_flip#play_write"),
    QStringLiteral("/play/gallery-build#play_flip#play_write#basis_assumption#answer_done"),
    QStringLiteral("/play/gallery-nudge#play_flip#play_write#answer_done"),
    QStringLiteral("/play/gallery-verbs#play_flip#play_write#answer_field=read each lead, rank it, check the top one"),
    QStringLiteral("/play/gallery-finished"),
    QStringLiteral("/play/gallery-missing"),
    QStringLiteral("daily:/daily"),
    QStringLiteral("daily:/daily#daily_flip"),
    QStringLiteral("daily:/daily#daily_flip#daily_insight_input=ลูกค้าโทรถามบ่อย#daily_save"),
    QStringLiteral("recall:/daily"),
    QStringLiteral("daily-bridge:/daily"),
    QStringLiteral("daily-bridge:/daily#daily_close"),
    QStringLiteral("daily-decision:/daily"),
    QStringLiteral("daily-keep:/daily"),
    QStringLiteral("daily-keep:/daily#daily_next"),
    QStringLiteral("daily-review:/daily"),
    QStringLiteral("daily-park:/daily"),
    QStringLiteral("daily-park-done:/daily#daily_next"),
    QStringLiteral("daily-kill:/daily"),
    QStringLiteral("/play/gallery-sprint#play_flip#play_write#answer_done"),
    QStringLiteral("/play/gallery-sprint-anchor#play_flip#play_write#answer_done"),
    QStringLiteral("/play/gallery-sprint-lens#play_flip"),
    QStringLiteral("/play/gallery-sprint-connect#play_flip#play_skip#connect_field=ทั้งสองอย่างเกิดเพราะไม่มีใครเห็นคิว"),
    QStringLiteral("/play/gallery-sprint-reframe#play_flip#play_skip"),
    QStringLiteral("/ideas"),
    QStringLiteral("empty:/ideas"),
    QStringLiteral("/profile"),
    QStringLiteral("empty:/profile"),
    QStringLiteral("/#check_in_card"),
    QStringLiteral("/#reopen_card"),
    QStringLiteral("team-lobby@host:/team"),
    QStringLiteral("team-lobby@member:/team"),
    QStringLiteral("team-lobby@host:/team/lobby/{room}"),
    QStringLiteral("team-lobby@member:/team/lobby/{room}"),
    QStringLiteral("team-lobby@host:/team/lobby/{room}#~lobby_players"),
    QStringLiteral("team-lobby@member:/team/lobby/{room}#~lobby_players"),
    QStringLiteral("team-lobby@host:/team/lobby/{room}#lobby_lock_button"),
    QStringLiteral("team-thinking@member:/team/play/{session}"),
    QStringLiteral("team-thinking@host:/team/play/{session}"),
    QStringLiteral("team-waiting@member:/team/play/{session}"),
    QStringLiteral("team-waiting@host:/team/play/{session}"),
    QStringLiteral("team-answered@host:/team/play/{session}"),
    QStringLiteral("team-answered@member:/team/play/{session}"),
    QStringLiteral("team-thinking@host:/team/play/{session}#host_controls_menu"),
    QStringLiteral("plan:/summary/gallery-plan#action_next#plan_reveal=0300"),
    QStringLiteral("plan:/summary/gallery-plan#action_next#plan_reveal=1250"),
    QStringLiteral("plan:/summary/gallery-plan#action_next#plan_reveal=1500"),
    QStringLiteral("plan:/summary/gallery-plan#action_next#plan_reveal=2000"),
    QStringLiteral("plan:/summary/gallery-plan#action_next#plan_reveal"),
    QStringLiteral("team-canvas@host:/team/canvas/{session}"),
    QStringLiteral("team-canvas@member:/team/canvas/{session}"),
    QStringLiteral("team-canvas@member:/team/canvas/{session}#canvas_field_risk"),
    QStringLiteral("team-reveal@host:/team/reveal/{card}"),
    QStringLiteral("team-reveal@member:/team/reveal/{card}"),
    QStringLiteral("team-vote@host:/team/vote/{card}"),
    QStringLiteral("team-vote@member:/team/vote/{card}"),
    QStringLiteral("team-results@host:/team/vote/{card}"),
    QStringLiteral("team-results@member:/team/vote/{card}"),
    QStringLiteral("team-final@host:/team/final/{session}"),
    QStringLiteral("team-final@member:/team/final/{session}"),
    QStringLiteral("team-tally@host:/team/final/{session}"),
    QStringLiteral("team-tally@member:/team/final/{session}"),
    QStringLiteral("team-summary@host:/team/summary/{session}"),
    QStringLiteral("team-closing@host:/team/summary/{session}"),
    QStringLiteral("team-closing@member:/team/summary/{session}"),
    QStringLiteral("team-closing@member:/team/summary/{session}#team_close_view_summary"),
    QStringLiteral("team-ready@host:/team/summary/{session}#team_summary_next"),
    QStringLiteral("team-saved@member:/team/summary/{session}"),
    QStringLiteral("team-saved@member:/team/summary/{session}#team_close_view_summary"),
    QStringLiteral("team-saved@member:/team/summary/{session}#team_close_view_summary#~team_outcomes"),
    QStringLiteral("team-saved@host:/team/summary/{session}"),
    QStringLiteral("team-thinking@member:/team/play/{session}#answer_option_1#~team_submit_answer"),
    QStringLiteral("team-tie@host:/team/vote/{card}"),
    QStringLiteral("team-tie@member:/team/vote/{card}"),
    QStringLiteral("team-final-tie@host:/team/final/{session}"),
    QStringLiteral("team-final-tie@member:/team/final/{session}"),
    QStringLiteral("team-revote@host:/team/final/{session}"),
    QStringLiteral("team-revote@member:/team/final/{session}"),
    QStringLiteral("team-due@member:/"),
    QStringLiteral("team-due@member:/#team_check_in_open_{experiment}"),
    QStringLiteral("team-thinking@host:/team/play/{session}#host_controls_menu#host_action_removePlayer"),
    QStringLiteral("team-lobby@offline:/team"),
    QStringLiteral("team-thinking@offline:/team/play/{session}"),
    QStringLiteral("team-lobby@host:/team/create"),
    QStringLiteral("team-lobby@host:/team/join"),
    QStringLiteral("/team"),
    QStringLiteral("/auth/sign-in"),
    QStringLiteral("/auth/sign-in#sign_in_mode_register"),
    QStringLiteral("/auth/sign-in#sign_in_mode_guest"),
    QStringLiteral("/onboarding"),
    QStringLiteral("/onboarding#onboarding_next"),
    QStringLiteral("/onboarding#onboarding_next#onboarding_next"),
    QStringLiteral("/onboarding#onboarding_next#onboarding_next#onboarding_next"),
    QStringLiteral("/onboarding#onboarding_next#onboarding_next#onboarding_next#onboarding_next"),
    QStringLiteral("/summary/no-such-session"),
    QStringLiteral("/canvas/no-such-session"),
    QStringLiteral("/opportunity-canvas/no-such-session"),
};

// How long the bootstrap of a "splash@" capture takes: longer than any
// moment of the animation shown.
constexpr std::chrono::hours kSplashBootstrap{1};

// Set by --audit: each capture is read for accessibility problems.
bool g_audit = false;

// Locations rendered on a store without any session.
const QString kEmptyPrefix = QStringLiteral("empty:");

struct SizeClass {
    const char* name;
    QSize size;
};
const SizeClass kSizes[] = {
    {"compact", QSize(400, 820)},
    {"medium", QSize(900, 820)},
    {"expanded", QSize(1280, 820)},
};

// The audit reads the compact and the expanded layout in the light theme,
// and the compact one in the dark theme for its text contrast.
bool audited(const SizeClass& size, bool dark)
{
    const std::string_view name = size.name;
    return dark ? name == "compact" : name != "medium";
}

QString fileStem(const QString& location)
{
    QString stem = location;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9@_]+")), QStringLiteral("-"));
    stem.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    return stem.isEmpty() ? QStringLiteral("home") : stem;
}

void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Handles events as they come for a span of real time, sleeping between
// them (processEvents with a time limit returns at once when none is
// pending, so looping on it would keep a core busy).
void runEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

class Fixture {
public:
    using Seed = std::function<QCoro::Task<>(qm::SessionRepository&, const qm::Clock&)>;

    explicit Fixture(bool seeded, Seed seed = {})
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("prefs"));
        QDir(m_dir.path()).mkpath(QStringLiteral("boxes"));
        // Not a first launch: the splash goes home and the tabs show.
        qm::Prefs prefs(prefsFolder(), m_clock);
        prefs.setBool(QStringLiteral("quillmere.first_launch_done"), true);
        if (seeded || seed)
            seedStore(std::move(seed));
    }

    QString prefsFolder() const { return QDir(m_dir.path()).filePath(QStringLiteral("prefs")); }
    QString boxFolder() const { return QDir(m_dir.path()).filePath(QStringLiteral("boxes")); }

    std::vector<qm::Override> overrides() const
    {
        const QString prefs = prefsFolder();
        const QString boxes = boxFolder();
        const qm::FakeClock* clock = &m_clock;
        auto sharedClock = std::make_shared<qm::FakeClock>();
        return {
            qm::preferencesProvider.overrideWith(
                [prefs, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *clock); }),
            qm::cardRepositoryProvider.overrideWith([](qm::Ref&) -> std::shared_ptr<qm::CardRepository> {
                return std::make_shared<qm::CardRepositoryImpl>(
                    std::make_shared<qm::LocalCardDatasource>(QStringLiteral(QM_SOURCE_ASSETS)));
            }),
            // The boxes under the app's own announcing store, as in the running app.
            qm::sessionStoreProvider.overrideWith(
                [boxes, sharedClock](qm::Ref&) -> std::shared_ptr<qm::SessionRepository> {
                    return std::make_shared<qm::SessionRepositoryImpl>(boxes, sharedClock);
                }),
        };
    }

private:
    void seedStore(Seed seed)
    {
        // Dated by the clock the screens read, so that their defaults agree.
        auto clock = std::make_shared<qm::SystemClock>();
        qm::SessionRepositoryImpl sessions(boxFolder(), clock);
        try {
            gallery::finish(sessions.init());
            if (seed) {
                gallery::finish(seed(sessions, *clock));
            } else {
                gallery::finish(gallery::seedCloseOutSessions(sessions, *clock));
                gallery::finish(gallery::seedHomeSessions(sessions, *clock));
                gallery::finish(gallery::seedPlaySessions(sessions, *clock));
                gallery::finish(gallery::seedCanvasSessions(sessions, *clock));
            }
        } catch (...) {
            std::fprintf(stderr, "gallery: seeding the store failed: %s\n",
                         qPrintable(qm::errorText(std::current_exception())));
        }
    }

    QTemporaryDir m_dir;
    qm::FakeClock m_clock;
};

bool render(const Fixture& fixture, const QString& location, const SizeClass& size, bool dark, const QDir& out,
            const gallery::TeamStage* team = nullptr)
{
    qm::FakeScheduler scheduler;
    std::vector<qm::Override> overrides = fixture.overrides();
    if (team) {
        for (auto& o : team->clientOf(gallery::teamLocation(location)->who))
            overrides.push_back(std::move(o));
    }
    std::optional<int> splashAt;
    bool startedUp = true;
    if (location.startsWith(QStringLiteral("splash@"))) {
        splashAt = location.mid(7).toInt();
        // A bootstrap that outlasts the animation keeps the splash in place.
        overrides.push_back(qm::bootstrapProvider.overrideWith([](qm::Ref& ref) -> QCoro::Task<> {
            co_await qm::sleepFor(ref.scheduler(), kSplashBootstrap);
        }));
    } else if (location == QStringLiteral("splash-failure")) {
        splashAt = 1099;
        overrides.push_back(qm::bootstrapProvider.overrideWith([](qm::Ref&) -> QCoro::Task<> {
            throw qm::ContentError(QStringLiteral("the gallery's failing bootstrap"));
            co_return;
        }));
    }

    // Each capture shows the app to someone who has not used the keyboard
    // (focus rings are hidden), whatever an earlier capture did.
    qm::FocusRing::setKeyboardInUse(false);
    // The pointer outside the window: no control shows a hover shade.
    QCursor::setPos(-100, -100);
    qm::QuillmereApp app(std::move(overrides), &scheduler);
    app.router().setTransitionDuration(0ms);
    app.appearance().setState({dark, 1.0, false});
    app.resize(size.size);
    app.show();
    settle();
    if (splashAt) {
        for (int t = 0; t < *splashAt; ++t) {
            scheduler.advance(1ms);
            settle();
        }
    } else {
        const QString filled = team ? team->fill(location) : location;
        QString path = filled.section(QLatin1Char('#'), 0, 0);
        if (!path.startsWith(QLatin1Char('/')))
            path = path.section(QLatin1Char(':'), 1);
        const QStringList presses = filled.section(QLatin1Char('#'), 1).split(QLatin1Char('#'), Qt::SkipEmptyParts);
        // The splash ends first, as it does for a person, so that its own
        // move home cannot land on the route shown.
        for (int step = 0; step < 60 && app.router().location() == QStringLiteral("/splash"); ++step) {
            scheduler.advance(50ms);
            settle();
        }
        // A splash still shown means the start-up never finished: the route
        // would show a store nobody opened.
        if (app.router().location() == QStringLiteral("/splash")) {
            QTextStream(stderr) << "gallery: the splash did not end before " << location << "\n";
            startedUp = false;
        }
        app.router().go(path);
        settle();
        if (team) {
            // The sign-in, the socket and the session's first load run on real time.
            QElapsedTimer loading;
            loading.start();
            // On a busy machine the first load may take longer: a page still
            // showing its spinner is given up to five seconds more.
            const auto spinning = [&app] {
                const QList<qm::Spinner*> spinners = app.findChildren<qm::Spinner*>();
                return std::any_of(spinners.begin(), spinners.end(), [](const qm::Spinner* s) { return s->isVisible(); });
            };
            while (loading.elapsed() < 600 || (spinning() && loading.elapsed() < 5600)) {
                runEventsFor(10ms);
                scheduler.advance(10ms);
            }
        }
        for (const QString& step : presses) {
            // "#~key" scrolls the view with that key into sight instead of pressing it.
            const bool scrollTo = step.startsWith(QLatin1Char('~'));
            const bool focus = step.startsWith(QLatin1Char('@'));
            const QString press = step.section(QLatin1Char('='), 0, 0).mid(scrollTo || focus ? 1 : 0);
            // A page that reads the store first shows the view a moment later.
            QElapsedTimer waiting;
            waiting.start();
            QWidget* target = qm::ViewFinder::find(&app, press);
            while (!target && waiting.elapsed() < 2000) {
                runEventsFor(10ms);
                target = qm::ViewFinder::find(&app, press);
            }
            // A composite view takes a press on the part under its centre.
            while (!scrollTo && !focus && !step.contains(QLatin1Char('=')) && target && !qobject_cast<QAbstractButton*>(target)) {
                QWidget* inner = target->childAt(target->rect().center());
                if (!inner)
                    break;
                target = inner;
            }
            if (focus && target) {
                app.activateWindow();
                qm::FocusRing::setKeyboardInUse(true);
                target->setFocus(Qt::TabFocusReason);
            } else if (scrollTo && target) {
                for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
                    if (auto* area = qobject_cast<QScrollArea*>(up)) {
                        area->ensureWidgetVisible(target, 0, 16);
                        break;
                    }
                }
            } else if (step.contains(QLatin1Char('='))) {
                if (auto* reveal = qobject_cast<qm::PlanReveal*>(target)) {
                    reveal->holdAt(step.section(QLatin1Char('='), 1).toDouble() / reveal->duration().count());
                } else if (auto* field = qobject_cast<QPlainTextEdit*>(target)) {
                    field->setFocus();
                    field->insertPlainText(step.section(QLatin1Char('='), 1));
                } else {
                    QTextStream(stderr) << "gallery: no text field at " << press << "\n";
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
                button->click();
            } else if (target) {
                const QPointF at = QRectF(target->rect()).center();
                QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &down);
                QCoreApplication::sendEvent(target, &up);
            } else {
                QTextStream(stderr) << "gallery: nothing to press at " << press << " (" << qm::ViewFinder::findAll(&app, press).size() << " found)\n";
            }
            settle();
            // What the press opened comes fully in (its animation runs in real time).
            scheduler.advance(1000ms);
            runEventsFor(400ms);
        }
        // Entrances wait on the page's scheduler and then run on real time:
        // let the delays pass, then the animations, so the route shows as a
        // person sees it once its entrances end.
        for (int step = 0; step < 40; ++step) {
            scheduler.advance(50ms);
            settle();
        }
        QElapsedTimer entering;
        entering.start();
        // Guarded: a screen that renders again meanwhile deletes its entrances.
        QList<QPointer<qm::RevealIn>> entrances;
        for (qm::RevealIn* entrance : app.findChildren<qm::RevealIn*>())
            entrances.append(entrance);
        auto allShown = [&entrances] {
            return std::all_of(entrances.begin(), entrances.end(), [](const QPointer<qm::RevealIn>& e) {
                return !e || e->phase() == qm::RevealIn::Phase::shown || !e->isVisible();
            });
        };
        while (!allShown() && entering.elapsed() < 2000)
            runEventsFor(10ms);
        if (!allShown())
            QTextStream(stderr) << "gallery: entrances still running at " << location << "\n";
    }
    settle();
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QImage shot = app.grab().toImage();
    // Unreadable text and mismatched buttons are faults in either mode.
    QStringList looks = gallery::auditTextContrast(&app, shot);
    looks += gallery::auditControlContrast(&app, shot);
    looks += gallery::auditButtonRows(&app);
    for (const QString& problem : looks)
        QTextStream(stdout) << "look " << location << " " << size.name << " " << theme << ": " << problem << "\n";
    bool ok = looks.isEmpty() && startedUp;
    if (g_audit) {
        const QStringList problems = dark ? QStringList() : gallery::auditAccessibility(&app);
        for (const QString& problem : problems)
            QTextStream(stdout) << "a11y " << location << " " << size.name << ": " << problem << "\n";
        ok = ok && problems.isEmpty();
        QTextStream(stdout) << (ok ? "read " : "PROBLEMS ") << location << " " << size.name << " " << theme << "\n";
    } else {
        const QString file =
            out.filePath(QStringLiteral("%1-%2-%3.png").arg(fileStem(location), QLatin1String(size.name), theme));
        const bool saved = shot.save(file);
        QTextStream(stdout) << (saved ? "wrote " : "FAILED ") << file << "\n";
        ok = ok && saved;
    }
    if (splashAt) {
        // The hour-long bootstrap ends now, so that nothing is left waiting
        // on the scheduler when the app goes.
        scheduler.advance(kSplashBootstrap);
        settle();
    }
    return ok;
}

// Whether a location presses or types (and so may write), rather than only
// scrolling a view into sight or focusing it.
bool hasPress(const QString& location)
{
    const QStringList steps = location.section(QLatin1Char('#'), 1).split(QLatin1Char('#'), Qt::SkipEmptyParts);
    return std::any_of(steps.begin(), steps.end(), [](const QString& step) {
        return !step.startsWith(QLatin1Char('~')) && !step.startsWith(QLatin1Char('@'));
    });
}

// One of N shares of the locations, for processes that render side by side.
struct Part {
    qsizetype index = 0;
    qsizetype count = 1;

    QStringList of(const QStringList& locations) const
    {
        QStringList mine;
        for (qsizetype i = index; i < locations.size(); i += count)
            mine.append(locations.at(i));
        return mine;
    }
};

std::optional<Part> parsePart(const QString& text)
{
    const QStringList numbers = text.split(QLatin1Char('/'));
    if (numbers.size() != 2)
        return std::nullopt;
    bool indexOk = false;
    bool countOk = false;
    const Part part{numbers.at(0).toLongLong(&indexOk), numbers.at(1).toLongLong(&countOk)};
    if (!indexOk || !countOk || part.count < 1 || part.index < 0 || part.index >= part.count)
        return std::nullopt;
    return part;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--audit")) {
        g_audit = true;
        arguments.removeFirst();
    }
    std::optional<Part> part;
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--part")) {
        part = arguments.size() > 1 ? parsePart(arguments.at(1)) : std::nullopt;
        if (!part) {
            std::fprintf(stderr, "gallery: --part wants K/N with 0 <= K < N\n");
            return 2;
        }
        arguments.remove(0, 2);
    }
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: gallery [--audit] [--part K/N] OUTPUT_FOLDER [LOCATION...]\n");
        return 2;
    }
    QDir out(arguments.first());
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(arguments.first()));
        return 1;
    }
    QStringList locations = arguments.size() > 1 ? arguments.mid(1) : kDefaultLocations;
    if (part)
        locations = part->of(locations);
    const int fonts = qm::AppFonts::load(QDir(QStringLiteral(QM_SOURCE_ASSETS)).filePath(QStringLiteral("fonts")));
    if (fonts == 0) {
        std::fprintf(stderr, "gallery: no fonts loaded\n");
        return 1;
    }
    // The screens read their animations through the locator, which would look
    // beside this program, where no assets are copied.
    qm::AssetLocator::setRoot(QStringLiteral(QM_SOURCE_ASSETS));

    Fixture fixture(true);
    std::optional<Fixture> empty;
    bool ok = true;
    for (const QString& location : locations) {
        const bool blank = location.startsWith(kEmptyPrefix);
        if (blank && !empty)
            empty.emplace(false);
        const QString prefix = location.section(QLatin1Char(':'), 0, 0);
        if (const std::optional<gallery::TeamLocation> at = gallery::teamLocation(location)) {
            // One session per location, played once, while the captures only
            // read it; a press may change it on the server (a lock), so a
            // location that presses plays its session afresh for each capture.
            const bool presses = hasPress(location);
            std::unique_ptr<gallery::TeamStage> team;
            if (!presses && !(team = gallery::TeamStage::play(at->stage))) {
                ok = false;
                continue;
            }
            if (!empty)
                empty.emplace(false);
            for (const SizeClass& size : kSizes) {
                for (bool dark : {false, true}) {
                    if (g_audit && !audited(size, dark))
                        continue;
                    std::unique_ptr<gallery::TeamStage> own;
                    if (presses && !(own = gallery::TeamStage::play(at->stage))) {
                        ok = false;
                        continue;
                    }
                    ok = render(*empty, location, size, dark, out, presses ? own.get() : team.get()) && ok;
                }
            }
            continue;
        }
        Fixture::Seed seed;
        if (!blank && !location.startsWith(QLatin1Char('/')) && location.contains(QStringLiteral(":/"))) {
            const auto named = gallery::namedStores().find(prefix);
            if (named == gallery::namedStores().end()) {
                std::fprintf(stderr, "gallery: no fixture store named %s\n", qPrintable(prefix));
                ok = false;
                continue;
            }
            seed = named->second;
        }
        for (const SizeClass& size : kSizes) {
            for (bool dark : {false, true}) {
                if (g_audit && !audited(size, dark))
                    continue;
                // A named store, and the shared one under presses, is seeded
                // afresh for each capture: presses may write, and a later
                // capture must not show what an earlier one wrote.
                std::optional<Fixture> own;
                if (seed)
                    own.emplace(false, seed);
                else if (!blank && location.contains(QLatin1Char('#')))
                    own.emplace(true);
                ok = render(own ? *own : blank ? *empty : fixture, location, size, dark, out) && ok;
            }
        }
    }
    return ok ? 0 : 1;
}
