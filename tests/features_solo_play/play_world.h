#pragma once
// The card play screen on the application's route table over a real store
// (the shared screen world), with the facilitator switched off unless a test
// hands it a client; helpers to seed sessions, read the store back and feed
// the playing card pointer samples with chosen times.

#include "support/records.h"
#include "support/screen_world.h"

#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/snack_bar.h"
#include "domain/models/solo_session.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/screens/card_play_screen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <chrono>
#include <memory>

namespace qm::test {

inline std::vector<qm::Override> facilitatorOff()
{
    std::vector<qm::Override> overrides;
    overrides.push_back(facilitatorAvailableProvider.overrideWith([](qm::Ref&) -> QCoro::Task<bool> { co_return false; }));
    return overrides;
}

class PlayWorld : public ScreenWorld {
public:
    static inline const QString kSession = QStringLiteral("s-play");

    explicit PlayWorld(std::vector<qm::Override> extra = facilitatorOff()) : ScreenWorld(std::move(extra)) {}

    void seedSession(SoloMode mode, const QStringList& cardIds, int index = 0,
                     SessionStatus status = SessionStatus::active, const QString& problem = QString(),
                     const QString& id = kSession)
    {
        const qm::Instant now = clock().now();
        seed(qm::test::session(id, now, mode, status, cardIds, problem,
                               status == SessionStatus::completed ? std::optional(now) : std::nullopt, index));
    }

    void seedAnswer(const QString& cardId, const QString& content, const QString& basis = QString(),
                    const QString& id = kSession)
    {
        seed(qm::test::answer(id, cardId, content, clock().now(), basis));
    }

    // Opens "/play/<id>" with the card play screen and waits for its first
    // playable (or final) view.
    void openPlay(QSize size = QSize(420, 900), const QString& id = kSession)
    {
        AppScreens screens;
        screens.cardPlay = [this](const QString& sessionId) { return new CardPlayScreen(container(), sessionId); };
        open(QStringLiteral("/play/") + id, std::move(screens), size);
        qm::test::runUntil([this] {
            CardPlayScreen* s = screen();
            return s && s->gameState().has_value();
        });
        settle();
    }

    CardPlayScreen* screen() const { return qobject_cast<CardPlayScreen*>(page()); }
    // Goes to "/daily" while whatever the screen started still runs; true
    // once the screen is deleted.
    bool leavePlay()
    {
        QPointer<CardPlayScreen> left(screen());
        router().go(QStringLiteral("/daily"));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return left.isNull();
    }
    SoloGameState state() const
    {
        std::optional<SoloGameState> s = screen()->gameState();
        EXPECT_TRUE(s.has_value());
        return s ? *s : SoloGameState({});
    }
    SoloPhase phase() const { return state().phase(); }

    std::optional<SoloSession> stored(const QString& id = kSession)
    {
        return qm::test::await(sessions().byId(id));
    }
    QList<Answer> storedAnswers(const QString& id = kSession) { return qm::test::await(sessions().answersFor(id)); }
    QList<Insight> storedInsights(const QString& id = kSession)
    {
        return qm::test::await(sessions().insightsFor(id));
    }

    // Clicks the view of the key and lets what it started run.
    void press(const QString& key)
    {
        click(key);
        settle();
    }
    void typeAnswer(const QString& text)
    {
        auto* field = find<GrowingTextField>(QStringLiteral("answer_field"));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        settle();
    }
    void typeInsight(const QString& text)
    {
        auto* field = find<GrowingTextField>(QStringLiteral("insight_field"));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        settle();
    }
    QString snackText() const
    {
        SnackBar* bar = SnackBarHost::of(window())->current();
        return bar && !bar->isClosing() ? bar->text() : QString();
    }
    QString buttonLabel(const QString& key) const
    {
        auto* button = find<KitButton>(key);
        return button ? button->label() : QString();
    }

    // --- Pointer samples on the playing card's box ------------------------
    void pointer(QEvent::Type type, QPointF at, std::chrono::milliseconds time)
    {
        QWidget* box = screen()->playingCard()->box();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, box->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        event.setTimestamp(quint64(time.count()));
        QApplication::sendEvent(box, &event);
    }
    // A horizontal drag of dx pixels over the span, in five steps.
    void swipeCard(qreal dx, std::chrono::milliseconds span)
    {
        QWidget* box = screen()->playingCard()->box();
        const QPointF start = QRectF(box->rect()).center();
        m_time += std::chrono::milliseconds(1000);
        pointer(QEvent::MouseButtonPress, start, m_time);
        for (int i = 1; i <= 5; ++i)
            pointer(QEvent::MouseMove, start + QPointF(dx * i / 5, 0), m_time + span * i / 5);
        pointer(QEvent::MouseButtonRelease, start + QPointF(dx, 0), m_time + span);
        m_time += span;
        settle();
    }
    void tapCard()
    {
        QWidget* box = screen()->playingCard()->box();
        const QPointF at = QRectF(box->rect()).center();
        m_time += std::chrono::milliseconds(1000);
        pointer(QEvent::MouseButtonPress, at, m_time);
        pointer(QEvent::MouseButtonRelease, at, m_time + std::chrono::milliseconds(80));
        settle();
    }
    // Held still until the long-press timer of the fake scheduler fires.
    void longPressCard()
    {
        QWidget* box = screen()->playingCard()->box();
        const QPointF at = QRectF(box->rect()).center();
        m_time += std::chrono::milliseconds(1000);
        pointer(QEvent::MouseButtonPress, at, m_time);
        advance(std::chrono::milliseconds(500));
        pointer(QEvent::MouseButtonRelease, at, m_time + std::chrono::milliseconds(700));
        settle();
    }

private:
    std::chrono::milliseconds m_time{0};
};

} // namespace qm::test
