#pragma once
// Entering a session on a real store: the shipped decks, a session store in
// a temporary folder (behind the flaky wrapper), a fake clock, a fake
// scheduler, numbered UUIDs and recorded haptics; the play hub and the
// problem setup on a router in a window of its own, with labelled pages
// standing in for the daily card, the recall step and the card play.

#include "../features_solo/solo_world.h"

#include "core/motion/motion.h"
#include "core/services/haptic_service.h"
#include "data/providers/preferences_provider.h"
#include "core/services/settings_providers.h"
#include "core/widgets/view_finder.h"
#include "features/solo/screens/mode_select_screen.h"

#include "qm/prefs.h"
#include "qm/router.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace qm::test {

class EntryHaptics final : public HapticPlatform {
public:
    QCoro::Task<> perform(HapticFeedback kind) override
    {
        played.push_back(kind);
        co_return;
    }
    std::vector<HapticFeedback> played;
};

class EntryWorld {
public:
    using Build = std::function<QWidget*(qm::ProviderContainer&, const qm::RouteState&)>;

    explicit EntryWorld(std::vector<qm::Override> extra = {})
        : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0)))
    {
        Motion::reducedOverride = false;
        QDir(m_dir.path()).mkpath(QStringLiteral("prefs"));
        QDir(m_dir.path()).mkpath(QStringLiteral("boxes"));
        m_sessions = std::make_shared<FlakySessionRepository>(std::make_shared<SessionRepositoryImpl>(
            QDir(m_dir.path()).filePath(QStringLiteral("boxes")), m_clock));
        m_cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        qm::test::await(m_sessions->init());
        qm::test::await(m_cards->init());
        const QString prefs = QDir(m_dir.path()).filePath(QStringLiteral("prefs"));
        const qm::FakeClock* clock = m_clock.get();
        std::vector<qm::Override> overrides{
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
            sessionRepositoryProvider.overrideWithValue(m_sessions),
            cardRepositoryProvider.overrideWithValue(m_cards),
            uuidSourceProvider.overrideWithValue(std::shared_ptr<UuidSource>(m_uuids)),
            preferencesProvider.overrideWith(
                [prefs, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *clock); }),
            hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return true; }, m_haptics)),
        };
        for (auto& o : extra)
            overrides.push_back(std::move(o));
        m_container = std::make_unique<qm::ProviderContainer>(std::move(overrides), &m_scheduler);
    }

    ~EntryWorld()
    {
        QApplication::processEvents();
        m_window.reset();
        m_router.reset();
        m_container.reset();
        SoloWorld::drain();
        Motion::reducedOverride = false;
    }

    static QWidget* standIn(const QString& key, const QString& location)
    {
        auto* page = new QLabel(location);
        page->setObjectName(key);
        return page;
    }

    // Opens the location on a router holding the entry routes; the problem
    // setup page is given (a stand-in without one).
    void open(const QString& location, QSize size = QSize(420, 900), Build problemSetup = {})
    {
        qm::RouterConfig config;
        config.initialLocation = location;
        config.transition = std::chrono::milliseconds(0);
        auto add = [&config](const char* path, const char* name, qm::PageBuilder build) {
            config.routes.emplace_back(
                qm::Route{QString::fromLatin1(path), QString::fromLatin1(name), std::move(build), {}});
        };
        add("/modes", "modes", [this](const qm::RouteState&) -> QWidget* { return new ModeSelectScreen(*m_container); });
        add("/problem", "problem", [this, problemSetup](const qm::RouteState& state) -> QWidget* {
            if (problemSetup)
                return problemSetup(*m_container, state);
            return standIn(QStringLiteral("problem_page"), state.location);
        });
        add("/daily", "daily", [](const qm::RouteState& state) { return standIn(QStringLiteral("daily_page"), state.location); });
        add("/play/:sessionId", "play",
            [](const qm::RouteState& state) { return standIn(QStringLiteral("play_page"), state.location); });
        add("/recall/:sessionId", "recall",
            [](const qm::RouteState& state) { return standIn(QStringLiteral("recall_page"), state.location); });
        m_router = std::make_unique<qm::Router>(std::move(config));
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_router->view());
        m_window->show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    // Lets the entrances run to their end.
    void finishEntrances()
    {
        m_scheduler.advance(std::chrono::seconds(2));
        settle();
    }

    QString location() const { return m_router->location(); }
    bool wentTo(const QString& location)
    {
        return qm::test::runUntil([&] { return m_router->location() == location; });
    }
    QWidget* page() const { return m_router->currentPage(); }

    QWidget* find(const QString& key) const { return ViewFinder::find(m_window.get(), key); }
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    bool shows(const QString& key) const { return ViewFinder::exists(m_window.get(), key); }

    // A real click in the middle of the view.
    static void click(QWidget* view)
    {
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    }

    // A stored session, its answers written days before the clock's now.
    void seedSession(const QString& id, SoloMode mode, const QString& problem, SessionStatus status, int index,
                     QStringList cards, std::chrono::hours age = std::chrono::hours(2))
    {
        SoloSession::Fields s;
        s.id = id;
        s.mode = mode;
        s.problem = problem;
        s.status = status;
        s.cardIds = cards;
        s.currentIndex = index;
        s.startedAt = m_clock->now() - age;
        qm::test::await(m_sessions->save(SoloSession(s)));
    }
    void seedAnswer(const QString& sessionId, const QString& cardId, const QString& content, std::chrono::hours age)
    {
        Answer::Fields a;
        a.id = Answer::idFor(sessionId, cardId);
        a.sessionId = sessionId;
        a.cardId = cardId;
        a.content = content;
        a.createdAt = m_clock->now() - age;
        qm::test::await(m_sessions->saveAnswer(Answer(a)));
    }
    // An answer four days old: a recall is due.
    void seedDueRecall()
    {
        seedSession(QStringLiteral("old"), SoloMode::quickFlip, QStringLiteral("Old problem"), SessionStatus::completed, 0,
                    {QStringLiteral("see_01")}, std::chrono::hours(24 * 4));
        seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน"),
                   std::chrono::hours(24 * 4));
    }

    QList<SoloSession> storedSessions() { return qm::test::await(m_sessions->all()); }

    QWidget* window() const { return m_window.get(); }
    qm::ProviderContainer& container() { return *m_container; }
    FlakySessionRepository& sessions() { return *m_sessions; }
    qm::FakeClock& clock() { return *m_clock; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }
    EntryHaptics& haptics() { return *m_haptics; }
    SequenceUuidSource& uuids() { return *m_uuids; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock;
    std::shared_ptr<EntryHaptics> m_haptics = std::make_shared<EntryHaptics>();
    std::shared_ptr<SequenceUuidSource> m_uuids = std::make_shared<SequenceUuidSource>();
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<FlakySessionRepository> m_sessions;
    std::shared_ptr<CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<qm::Router> m_router;
    std::unique_ptr<QWidget> m_window;
};

} // namespace qm::test
