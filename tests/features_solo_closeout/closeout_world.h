#pragma once
// The close-out of a finished session on a real store (see ScreenWorld), with
// motion on: the summary route in the application's route table.

#include "support/records.h"
#include "support/screen_world.h"

#include "support/fake_share.h"

#include "core/motion/motion.h"
#include "data/providers/remote_data_providers.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/screens/summary_screen.h"

#include <QLabel>

namespace qm::test {

// Views standing in for the steps after the next action, so that the step
// machine can be followed past them.
struct StandInSteps {
    CloseOutStepViews views()
    {
        const auto standIn = [](const char* key) {
            return [key](qm::ProviderContainer&, CloseOutFlow&, const CloseOutState&) -> QWidget* {
                auto* view = new QLabel(QString::fromLatin1(key));
                view->setObjectName(QString::fromLatin1(key));
                return view;
            };
        };
        CloseOutStepViews v;
        v.plan = standIn("stand_in_plan");
        v.bridge = standIn("stand_in_bridge");
        v.summary = standIn("stand_in_summary");
        return v;
    }
};

class CloseOutWorld : public ScreenWorld {
public:
    static inline const QString kSession = QStringLiteral("s-closeout");

    // The share sheet is faked; the facilitator service is unavailable
    // unless a base address is given (the development server's).
    explicit CloseOutWorld(std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>(),
                           std::optional<QString> facilitator = std::nullopt)
        : ScreenWorld({shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share)),
                       facilitatorAvailableProvider.overrideWith(
                           [online = facilitator.has_value()](qm::Ref&) -> QCoro::Task<bool> { co_return online; }),
                       apiConfigProvider.overrideWith([facilitator](qm::Ref&) {
                           return ApiConfig::resolveFrom(facilitator.value_or(QStringLiteral("http://127.0.0.1:9")) + u'/',
                                                         QString());
                       })})
        , share(std::move(share))
    {
        Motion::reducedOverride = false;
    }

    std::shared_ptr<FakeShare> share;

    // A finished guided sprint of four cards: answers on see, build and prove
    // cards, the two last tagged as assumptions, and its blank canvas (the
    // problem too, so that the prompt asks for it).
    void seedSession(std::optional<Decision> decision = std::nullopt, const QString& problem = QString())
    {
        seed(qm::test::session(kSession, clock().now(), SoloMode::guidedSprint, SessionStatus::completed,
                               {QStringLiteral("see_01"), QStringLiteral("build_01"), QStringLiteral("prove_01"),
                                QStringLiteral("prove_02")},
                               problem, clock().now()));
        answer(QStringLiteral("see_01"), QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วัน"), QString());
        answer(QStringLiteral("build_01"), QStringLiteral("  ลูกค้าจะยอมรอคำตอบหนึ่งวัน  "), QStringLiteral("assumption"));
        answer(QStringLiteral("prove_01"), QStringLiteral("เซลส์จะเชื่อคะแนนที่ระบบให้"), QStringLiteral("assumption"));
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-1");
        o.sessionId = kSession;
        o.decision = decision;
        o.createdAt = clock().now();
        o.updatedAt = clock().now();
        seed(o);
    }

    void answer(const QString& cardId, const QString& content, const QString& basis)
    {
        const Answer written = qm::test::answer(kSession, cardId, content, clock().now(), basis);
        clock().set(clock().now() + std::chrono::minutes(1));
        seed(written);
    }

    // Opens "/summary/<id>" and waits until the screen shows a step.
    void open(CloseOutStepViews views = CloseOutStepViews::standard())
    {
        AppScreens screens;
        screens.summary = [this, views](const QString& sessionId) {
            return new SummaryScreen(container(), sessionId, views);
        };
        ScreenWorld::open(QStringLiteral("/summary/") + kSession, screens);
        EXPECT_TRUE(qm::test::runUntil([this] { return screen() && screen()->stepView(); }));
        settle();
    }

    SummaryScreen* screen() const { return qobject_cast<SummaryScreen*>(page()); }
    bool wentHome() { return wentTo(QStringLiteral("/")); }
};

} // namespace qm::test
