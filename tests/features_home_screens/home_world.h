#pragma once
// The home tab's screens on a real store: the shipped decks, a session store
// in a temporary folder, preferences beside it, a fake clock, a fake
// scheduler and recorded haptics; the screen under test at its route on a
// router whose other routes are labelled stand-ins, in a window of its own.

#include "../features_solo/solo_world.h"

#include "core/motion/motion.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/view_finder.h"
#include "data/providers/preferences_provider.h"

#include "qm/prefs.h"
#include "qm/router.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace qm::test {

class RecordingHaptics final : public HapticPlatform {
public:
    QCoro::Task<> perform(HapticFeedback kind) override
    {
        played.push_back(kind);
        co_return;
    }
    std::vector<HapticFeedback> played;
};

class HomeWorld {
public:
    using Screen = std::function<QWidget*(qm::ProviderContainer&, const qm::RouteState&)>;

    explicit HomeWorld(std::vector<qm::Override> extra = {})
        : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0)))
    {
        Motion::reducedOverride = true;
        QDir(m_dir.path()).mkpath(QStringLiteral("prefs"));
        QDir(m_dir.path()).mkpath(QStringLiteral("boxes"));
        m_sessions = std::make_shared<SessionRepositoryImpl>(QDir(m_dir.path()).filePath(QStringLiteral("boxes")), m_clock);
        m_cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        qm::test::await(m_sessions->init());
        qm::test::await(m_cards->init());
        const QString prefs = QDir(m_dir.path()).filePath(QStringLiteral("prefs"));
        const qm::FakeClock* clock = m_clock.get();
        std::vector<qm::Override> overrides{
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
            sessionRepositoryProvider.overrideWithValue(std::shared_ptr<SessionRepository>(m_sessions)),
            cardRepositoryProvider.overrideWithValue(m_cards),
            preferencesProvider.overrideWith([prefs, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *clock); }),
            hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return true; }, m_haptics)),
        };
        for (auto& o : extra)
            overrides.push_back(std::move(o));
        m_container = std::make_unique<qm::ProviderContainer>(std::move(overrides), &m_scheduler);
    }

    ~HomeWorld()
    {
        QApplication::processEvents();
        m_window.reset();
        m_router.reset();
        m_container.reset();
        SoloWorld::drain();
        Motion::reducedOverride = false;
    }

    // --- Records -------------------------------------------------------------
    SoloSession session(const QString& id, SoloMode mode, SessionStatus status, const QString& problem, int cards,
                        int current, std::chrono::minutes ago)
    {
        SoloSession::Fields s;
        s.id = id;
        s.mode = mode;
        s.problem = problem;
        s.status = status;
        for (int i = 0; i < cards; ++i)
            s.cardIds << QStringLiteral("see_%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        s.currentIndex = current;
        s.startedAt = m_clock->now() - ago;
        if (status == SessionStatus::completed)
            s.finishedAt = m_clock->now() - ago + std::chrono::minutes(5);
        SoloSession made(s);
        qm::test::await(m_sessions->save(made));
        return made;
    }

    void answer(const QString& sessionId, const QString& cardId, const QString& content)
    {
        Answer::Fields a;
        a.id = Answer::idFor(sessionId, cardId);
        a.sessionId = sessionId;
        a.cardId = cardId;
        a.content = content;
        a.createdAt = m_clock->now();
        qm::test::await(m_sessions->saveAnswer(Answer(a)));
    }

    void opportunity(Opportunity::Fields o)
    {
        o.createdAt = m_clock->now();
        o.updatedAt = m_clock->now();
        qm::test::await(m_sessions->saveOpportunity(Opportunity(o)));
    }

    // --- Screen --------------------------------------------------------------
    // Opens the location with the screen at path; every other route of the
    // tabbed shell is a stand-in keyed "page_<name>".
    void open(const QString& path, Screen screen, const QString& location, int width = 420)
    {
        qm::RouterConfig config;
        config.initialLocation = location;
        config.transition = std::chrono::milliseconds(0);
        config.routes.emplace_back(qm::Route{path, QStringLiteral("under_test"),
                                             [this, screen](const qm::RouteState& state) -> QWidget* {
                                                 return screen(*m_container, state);
                                             },
                                             {}});
        for (const char* other : {"/", "/modes", "/team", "/daily", "/ideas", "/ideas/:id", "/play/:sessionId",
                                  "/summary/:sessionId", "/canvas/:sessionId", "/opportunity-canvas/:sessionId",
                                  "/auth/sign-in", "/onboarding"}) {
            const QString p = QString::fromLatin1(other);
            if (p == path)
                continue;
            config.routes.emplace_back(qm::Route{p, QString(),
                                                 [](const qm::RouteState& state) -> QWidget* {
                                                     auto* page = new QLabel(state.location);
                                                     page->setObjectName(QStringLiteral("stand_in"));
                                                     return page;
                                                 },
                                                 {}});
        }
        m_router = std::make_unique<qm::Router>(std::move(config));
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_router->view());
        m_window->show();
        settle();
    }

    // Lets the posted notifications, queued calls and store reads run.
    static void settle()
    {
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
    }
    bool waitFor(const QString& key)
    {
        return qm::test::runUntil([this, key] { return shows(key); });
    }

    QString location() const { return m_router->location(); }
    bool wentTo(const QString& location)
    {
        return qm::test::runUntil([this, location] { return m_router->location() == location; });
    }
    QWidget* page() const { return m_router->currentPage(); }

    QWidget* find(const QString& key) const { return ViewFinder::find(m_window.get(), key); }
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    bool shows(const QString& key) const { return ViewFinder::exists(m_window.get(), key); }

    QWidget* window() const { return m_window.get(); }
    qm::ProviderContainer& container() { return *m_container; }
    SessionRepositoryImpl& sessions() { return *m_sessions; }
    qm::FakeClock& clock() { return *m_clock; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }
    RecordingHaptics& haptics() { return *m_haptics; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock;
    std::shared_ptr<RecordingHaptics> m_haptics = std::make_shared<RecordingHaptics>();
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<SessionRepositoryImpl> m_sessions;
    std::shared_ptr<CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<qm::Router> m_router;
    std::unique_ptr<QWidget> m_window;
};

} // namespace qm::test
