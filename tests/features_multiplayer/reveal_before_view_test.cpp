// The reveal screen opened on a card no engine of this client has loaded
// yet (the app started again on the reveal): finding the card's session
// reads its answers, which show at once, named "You" and "Player n" until
// the session's view comes with the players' names.

#include "engine_fakes.h"
#include "fake_realtime.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/screens/reveal_screen.h"
#include "features/multiplayer/screens/revealed_answer_card.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {
namespace reveal_before_view_test {

using namespace std::chrono_literals;

const QString kSession = QStringLiteral("s1");
const QString kCard = QStringLiteral("sc0");
const QString kMe = QStringLiteral("me");

TeamAnswer revealedBy(const QString& userId)
{
    return TeamAnswer({.id = QStringLiteral("answer_") + userId, .sessionId = kSession, .sessionCardId = kCard,
                       .userId = userId, .content = QStringLiteral("Idea of ") + userId, .isRevealed = true});
}

RoomMember memberNamed(const QString& userId, const QString& name, int minute)
{
    return RoomMember({.roomId = QStringLiteral("r1"), .userId = userId, .displayName = name,
                       .joinedAt = qm::Instant::utc(2026, 3, 1, 9, minute)});
}

class RevealBeforeView : public ::testing::Test {
protected:
    RevealBeforeView()
    {
        prefs = std::make_shared<qm::Prefs>(folder.path(), *clock);
        auth = std::make_shared<FakeAuth>(AuthUser({.id = kMe, .displayName = QStringLiteral("Mali")}));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                teamSessionRepositoryProvider.overrideWithValue(sessions),
                realtimeRepositoryProvider.overrideWithValue(realtime),
                authRepositoryProvider.overrideWithValue(auth),
                clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock)),
                preferencesProvider.overrideWithValue(prefs),
            },
            &scheduler);
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            drain();
            scheduler.advance(0ms);
        }
        drain();
    }

    // The name lines of the cards shown, in reveal order.
    static QStringList nameLines(const QWidget& screen)
    {
        QStringList lines;
        for (const TeamAnswer& answer : revealOrder(answers(), kCard)) {
            const auto* card = screen.findChild<RevealedAnswerCard*>(QStringLiteral("reveal_answer_") + answer.id());
            lines.append(card ? card->nameLine() : QStringLiteral("<no card>"));
        }
        return lines;
    }

    // The server's order; one author, "gone", has left the session since.
    static QList<TeamAnswer> answers()
    {
        return {revealedBy(QStringLiteral("ola")), revealedBy(kMe), revealedBy(QStringLiteral("gone")),
                revealedBy(QStringLiteral("pim"))};
    }

    // The session in its reveal, on the card, with three of the four authors.
    void serve()
    {
        TeamSessionState served;
        served.session = GameSession({.id = kSession, .roomId = QStringLiteral("r1"), .hostId = QStringLiteral("ola"),
                                      .phase = SessionPhase::reveal, .currentSessionCardId = kCard,
                                      .cardIds = {QStringLiteral("card0")}});
        served.sessionCards = {SessionCard({.id = kCard, .sessionId = kSession, .cardId = QStringLiteral("see_01"),
                                            .isRevealed = true})};
        served.members = {memberNamed(QStringLiteral("ola"), QStringLiteral("Ola"), 0), memberNamed(kMe, QStringLiteral("Mali"), 1),
                          memberNamed(QStringLiteral("pim"), QStringLiteral("Pim"), 2)};
        served.answers = answers();
        sessions->state = served;
    }

    std::shared_ptr<qm::FakeClock> clock = std::make_shared<qm::FakeClock>(qm::Instant::utc(2026, 3, 1, 9, 0));
    qm::FakeScheduler scheduler{clock.get()};
    QTemporaryDir folder;
    std::shared_ptr<qm::Prefs> prefs;
    std::shared_ptr<FakeTeamSessions> sessions = std::make_shared<FakeTeamSessions>();
    std::shared_ptr<FakeRealtime> realtime = std::make_shared<FakeRealtime>();
    std::shared_ptr<FakeAuth> auth;
    std::unique_ptr<qm::ProviderContainer> container;
};

TEST_F(RevealBeforeView, theAnswersReadYouAndPlayerNUntilTheViewNamesThem)
{
    realtime->cardAnswers[kCard] = answers();
    serve();
    sessions->holdState = true;

    RevealScreen screen(*container, kCard);
    screen.resize(900, 1200);
    screen.show();
    settle();
    // The engine waits for the session's state: no view yet.
    ASSERT_EQ(sessions->waitingStates(), 1);
    ASSERT_FALSE(container->read(teamGameStateProvider(kSession)).hasData());

    QStringList before;
    const QList<TeamAnswer> ordered = revealOrder(answers(), kCard);
    for (int i = 0; i < ordered.size(); ++i)
        before.append(ordered[i].userId() == kMe ? QStringLiteral("YOU") : QStringLiteral("PLAYER %1").arg(i + 1));
    EXPECT_EQ(nameLines(screen), before);
    const auto* own = screen.findChild<RevealedAnswerCard*>(QStringLiteral("reveal_answer_answer_me"));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwn());

    sessions->holdState = false;
    sessions->releaseState();
    settle();
    ASSERT_TRUE(container->read(teamGameStateProvider(kSession)).hasData());
    const QHash<QString, QString> names{{QStringLiteral("ola"), QStringLiteral("OLA")},
                                        {kMe, QStringLiteral("MALI")},
                                        {QStringLiteral("gone"), QStringLiteral("PLAYER")},
                                        {QStringLiteral("pim"), QStringLiteral("PIM")}};
    QStringList after;
    for (const TeamAnswer& answer : ordered)
        after.append(names.value(answer.userId()));
    EXPECT_EQ(nameLines(screen), after);
}

// The registry knew the card (an engine of this client loaded its session):
// nothing was read to find it, and the screen waits for the view.
TEST_F(RevealBeforeView, aRegisteredCardWaitsForTheView)
{
    realtime->registered[kCard] = kSession;
    serve();
    sessions->holdState = true;
    RevealScreen screen(*container, kCard);
    screen.show();
    settle();
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("reveal_loading")), nullptr);
    EXPECT_EQ(screen.findChildren<RevealedAnswerCard*>().size(), 0);
    sessions->holdState = false;
    sessions->releaseState();
    settle();
    // The view has come: the cards, named.
    ASSERT_EQ(screen.findChildren<RevealedAnswerCard*>().size(), 4);
    EXPECT_FALSE(nameLines(screen).contains(QStringLiteral("YOU")));
}

} // namespace reveal_before_view_test
} // namespace qm::test
