// The team side of the worked-example fade, on the real preferences store.

#include "support/screen_world.h"

#include "features/multiplayer/widgets/team_worked_example.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

std::optional<WorkedExample> offered(ScreenWorld& world, const TeamExampleKey& key)
{
    // A fresh read each time: the provider is disposed when unwatched.
    world.container().invalidate(teamWorkedExampleProvider(key));
    return await(world.container().readFuture(teamWorkedExampleProvider(key)));
}

TEST(TeamWorkedExample, threeUnnudgedAnswersFadeTheDeckUntilANudgedOne)
{
    ScreenWorld world;
    const TeamExampleKey build{QStringLiteral("build-03"), DeckId::build};
    const TeamExampleKey see{QStringLiteral("see-01"), DeckId::see};
    ASSERT_TRUE(offered(world, build));
    EXPECT_EQ(offered(world, build), workedExampleFor(DeckId::build, QStringLiteral("build-03")));

    for (int i = 0; i < 2; ++i)
        await(AnswerCoach::recordAttempt(world.container(), DeckId::build, false));
    EXPECT_TRUE(offered(world, build)) << "a streak of 2 still shows the example";
    await(AnswerCoach::recordAttempt(world.container(), DeckId::build, false));
    EXPECT_FALSE(offered(world, build));
    // Another deck keeps its own streak.
    EXPECT_TRUE(offered(world, see));
    // The streak is the solo one, kept under the deck's preference.
    EXPECT_EQ(await(world.container().read(workedExampleFadeProvider)->streak(DeckId::build)), 3);

    await(AnswerCoach::recordAttempt(world.container(), DeckId::build, true));
    EXPECT_TRUE(offered(world, build));
}

TEST(TeamWorkedExample, theViewShowsTheExampleOnlyWhileItIsOffered)
{
    ScreenWorld world;
    SessionCard::Fields fields;
    fields.id = QStringLiteral("sc-1");
    fields.cardId = QStringLiteral("build-03");
    fields.deck = DeckId::build;
    auto shown = [&] {
        TeamWorkedExample view(world.container(), SessionCard(fields));
        ScreenWorld::settle();
        return view.showsExample() && view.findChild<QWidget*>(QStringLiteral("deck_worked_example")) != nullptr;
    };
    EXPECT_TRUE(shown());
    for (int i = 0; i < 3; ++i)
        await(AnswerCoach::recordAttempt(world.container(), DeckId::build, false));
    world.container().invalidate(teamWorkedExampleProvider);
    EXPECT_FALSE(shown());
}

} // namespace
} // namespace qm::test
