#pragma once
// A screen under test in the application's own route table, on a real store:
// the shipped decks, a session store in a temporary folder behind the flaky
// wrapper (so a write can be made to fail or wait), preferences beside it, a
// fake clock, a fake scheduler, numbered UUIDs and recorded haptics. Every
// screen a test leaves out is a labelled stand-in page.

#include "support/fake_haptics.h"
#include "support/store_fakes.h"

#include "core/routing/app_router.h"
#include "core/services/haptic_service.h"
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"

#include "qm/router.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QSize>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm {
class CardRepositoryImpl;
class QuillmereApp;
}

namespace qm::test {

class ScreenWorld {
public:
    // The clock starts in the morning of 7 March 2025, local time. Motion is
    // reduced, so entrances and transitions end at once; a test of motion
    // turns it back on with Motion::reducedOverride.
    explicit ScreenWorld(std::vector<qm::Override> extra = {});
    ~ScreenWorld();
    ScreenWorld(const ScreenWorld&) = delete;
    ScreenWorld& operator=(const ScreenWorld&) = delete;

    // --- Records, written through the flaky wrapper ----------------------
    void seed(const SoloSession::Fields& session);
    void seed(const Answer::Fields& answer);
    void seed(const Insight::Fields& insight);
    void seed(const Opportunity::Fields& opportunity);
    // The records of support/records.h.
    void seed(const SoloSession& session) { seed(session.fields()); }
    void seed(const Answer& answer) { seed(answer.fields()); }
    QList<SoloSession> storedSessions();

    // --- The window --------------------------------------------------------
    // Opens the location in a window of the given size, on the application's
    // route table with these screens. Each screen left empty is a label keyed
    // "<screen>_page" in snake case ("card_play_page", "home_page", ...)
    // showing its location.
    void open(const QString& location, AppScreens screens, QSize size = QSize(420, 900));
    void resize(QSize size);

    // --- The application's root view ---------------------------------------
    // Starts the root view on this world's store, preferences and fakes, as
    // the running app starts: at the splash, with a container of its own
    // made from the same overrides. From then on the window, the router, the
    // finders and container() are the root view's.
    QuillmereApp& startApp(QSize size = QSize(420, 900));
    // Closes the root view and starts it again on the same folder, with the
    // store and the decks opened afresh by its start-up, as a second launch.
    QuillmereApp& restartApp();
    QuillmereApp* app() const { return m_app.get(); }

    // Lets the posted notifications, queued calls and store reads run.
    static void settle();
    // Runs the fake scheduler on, then settles.
    void advance(std::chrono::milliseconds by);

    bool waitFor(const QString& key);
    bool wentTo(const QString& location);
    QString location() const;
    QWidget* page() const;
    qm::Router& router() const;

    QWidget* find(const QString& key) const;
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    bool shows(const QString& key) const;
    // A real click in the middle of the view (found by key), once the view
    // has been laid out.
    static void click(QWidget* view);
    void click(const QString& key) { click(find(key)); }

    QWidget* window() const;
    qm::ProviderContainer& container();
    FlakySessionRepository& sessions() { return *m_sessions; }
    qm::FakeClock& clock() { return *m_clock; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }
    FakeHaptics& haptics() { return *m_haptics; }
    SequenceUuidSource& uuids() { return *m_uuids; }
    QString folder() const { return m_dir.path(); }

private:
    std::vector<qm::Override> overrides() const;
    void openStore();

    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock;
    std::shared_ptr<FakeHaptics> m_haptics;
    std::shared_ptr<SequenceUuidSource> m_uuids;
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<FlakySessionRepository> m_sessions;
    std::shared_ptr<qm::CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<qm::Router> m_router;
    std::unique_ptr<QWidget> m_window;
    std::vector<qm::Override> m_extra;
    std::unique_ptr<QuillmereApp> m_app;
};

} // namespace qm::test
