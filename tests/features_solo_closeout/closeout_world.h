#pragma once
// The close-out of a finished session on a real store: the shipped decks, a
// session store in a temporary folder (behind the flaky wrapper, so a write
// can be made to fail), preferences in the same folder, a fake clock, a fake
// scheduler and recorded haptics; the summary route and a home page on a
// router in a window of its own.

#include "../features_solo/solo_world.h"

#include "core/motion/motion.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/view_finder.h"
#include "data/providers/preferences_provider.h"
#include "features/solo/screens/summary_screen.h"

#include "qm/prefs.h"
#include "qm/router.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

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

// Views standing in for the steps after the next action, so that the step
// machine can be followed past them; each counts how often it was prepared.
struct StandInSteps {
    int summaryPrepared = 0;
    int readyAsked = 0;

    CloseOutStepViews views()
    {
        const auto standIn = [](const char* key) {
            return [key](SummaryScreen&) -> QWidget* {
                auto* view = new QLabel(QString::fromLatin1(key));
                view->setObjectName(QString::fromLatin1(key));
                return view;
            };
        };
        CloseOutStepViews v;
        v.plan = standIn("stand_in_plan");
        v.bridge = standIn("stand_in_bridge");
        v.summary = standIn("stand_in_summary");
        v.prepareSummary = [this](SummaryScreen&) { ++summaryPrepared; };
        v.summaryReadyToLeave = [this](SummaryScreen&) -> QCoro::Task<bool> {
            ++readyAsked;
            co_return true;
        };
        return v;
    }
};

class CloseOutWorld {
public:
    static inline const QString kSession = QStringLiteral("s-closeout");

    CloseOutWorld() : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0)))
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
        m_container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
                sessionRepositoryProvider.overrideWithValue(m_sessions),
                cardRepositoryProvider.overrideWithValue(m_cards),
                preferencesProvider.overrideWith(
                    [prefs, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *clock); }),
                hapticServiceProvider.overrideWithValue(
                    std::make_shared<HapticService>([] { return true; }, m_haptics)),
            },
            &m_scheduler);
    }

    ~CloseOutWorld()
    {
        QApplication::processEvents();
        m_window.reset();
        m_router.reset();
        m_container.reset();
        SoloWorld::drain();
        Motion::reducedOverride = false;
    }

    // A finished guided sprint of four cards: answers on see, build and prove
    // cards, the two last tagged as assumptions, and its blank canvas (the
    // problem too, so that the prompt asks for it).
    void seedSession(std::optional<Decision> decision = std::nullopt, const QString& problem = QString())
    {
        SoloSession::Fields s;
        s.id = kSession;
        s.mode = SoloMode::guidedSprint;
        s.problem = problem;
        s.status = SessionStatus::completed;
        s.cardIds = {QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01"),
                     QStringLiteral("prove_02")};
        s.startedAt = m_clock->now();
        s.finishedAt = m_clock->now();
        qm::test::await(m_sessions->save(SoloSession(s)));
        answer(QStringLiteral("see_01"), QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วัน"), QString());
        answer(QStringLiteral("build_01"), QStringLiteral("  ลูกค้าจะยอมรอคำตอบหนึ่งวัน  "), QStringLiteral("assumption"));
        answer(QStringLiteral("prove_01"), QStringLiteral("เซลส์จะเชื่อคะแนนที่ระบบให้"), QStringLiteral("assumption"));
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-1");
        o.sessionId = kSession;
        o.decision = decision;
        o.createdAt = m_clock->now();
        o.updatedAt = m_clock->now();
        qm::test::await(m_sessions->saveOpportunity(Opportunity(o)));
    }

    void answer(const QString& cardId, const QString& content, const QString& basis)
    {
        Answer::Fields a;
        a.id = Answer::idFor(kSession, cardId);
        a.sessionId = kSession;
        a.cardId = cardId;
        a.content = content;
        a.basis = basis;
        a.createdAt = m_clock->now();
        m_clock->set(m_clock->now() + std::chrono::minutes(1));
        qm::test::await(m_sessions->saveAnswer(Answer(a)));
    }

    // Opens "/summary/<id>" and waits until the screen shows a step.
    void open(CloseOutStepViews views = CloseOutStepViews::standard())
    {
        qm::RouterConfig config;
        config.initialLocation = QStringLiteral("/summary/") + kSession;
        config.transition = std::chrono::milliseconds(0);
        config.routes.emplace_back(qm::Route{QStringLiteral("/summary/:sessionId"), QStringLiteral("summary"),
                                             [this, views](const qm::RouteState& state) -> QWidget* {
                                                 return new SummaryScreen(*m_container,
                                                                          state.pathParameter(QStringLiteral("sessionId")),
                                                                          views);
                                             },
                                             {}});
        config.routes.emplace_back(qm::Route{QStringLiteral("/"), QStringLiteral("home"),
                                             [](const qm::RouteState&) -> QWidget* {
                                                 auto* home = new QLabel(QStringLiteral("home"));
                                                 home->setObjectName(QStringLiteral("home_page"));
                                                 return home;
                                             },
                                             {}});
        m_router = std::make_unique<qm::Router>(std::move(config));
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_router->view());
        m_window->show();
        EXPECT_TRUE(qm::test::runUntil([this] { return screen() && screen()->stepView(); }));
        settle();
    }

    // Lets the posted notifications and queued calls run.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    SummaryScreen* screen() const
    {
        return m_router ? qobject_cast<SummaryScreen*>(m_router->currentPage()) : nullptr;
    }
    QString location() const { return m_router->location(); }
    bool wentHome()
    {
        return qm::test::runUntil([this] { return m_router->location() == QStringLiteral("/"); });
    }

    QWidget* find(const QString& key) const { return ViewFinder::find(m_window.get(), key); }
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    bool shows(const QString& key) const { return ViewFinder::exists(m_window.get(), key); }

    QWidget* window() const { return m_window.get(); }
    qm::ProviderContainer& container() { return *m_container; }
    FlakySessionRepository& sessions() { return *m_sessions; }
    qm::FakeClock& clock() { return *m_clock; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }
    RecordingHaptics& haptics() { return *m_haptics; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock;
    std::shared_ptr<RecordingHaptics> m_haptics = std::make_shared<RecordingHaptics>();
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<FlakySessionRepository> m_sessions;
    std::shared_ptr<CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<qm::Router> m_router;
    std::unique_ptr<QWidget> m_window;
};

} // namespace qm::test
