/*
 * Starts a team session in the constructor, so a test begins in the thinking phase with a card
 * dealt, and drives it from there through the members' own actions and windows. A usual run is
 * answer, reveal, openAll, then waits and clicks on keys. The bool helpers hand back the result of
 * a wait, so the test has to assert on it.
 */
#pragma once
// Members on the development server, each with the reveal, vote and final
// vote screens in their own window; every other in-session route is the
// world's labelled stand-in page.

#include "support/team_world.h"

#include "core/routing/app_router.h"
#include "features/multiplayer/screens/final_vote_screen.h"
#include "features/multiplayer/screens/reveal_screen.h"
#include "features/multiplayer/screens/vote_screen.h"

#include "qm/testsupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace qm::test {

// The factories keep a reference to the container and run later, when a route is opened, so the
// container must outlive the screens.
inline AppScreens voteScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.reveal = [&container](const QString& id) { return new RevealScreen(container, id); };
    screens.vote = [&container](const QString& id) { return new VoteScreen(container, id); };
    screens.finalVote = [&container](const QString& id) { return new FinalVoteScreen(container, id); };
    return screens;
}

struct VoteTeam {
    explicit VoteTeam(const QStringList& guests)
    {
        // The host goes in first: host() reads the front, and guests follow from index 1 in the
        // order given.
        members.push_back(&world.host(QStringLiteral("Hana")));
        for (const QString& name : guests)
            members.push_back(&world.guest(name));
        world.gather();
        session = world.start();
        // The phase alone is not enough, because cardId below is read through the optional
        // sessionCard.
        EXPECT_TRUE(world.waitForAll(session, [](const TeamGameView& v) {
            return v.phase == SessionPhase::thinking && v.sessionCard;
        }));
        cardId = host().view(session)->sessionCard->id();
    }

    TeamPlayer& host() { return *members.front(); }
    TeamPlayer& member(int i) { return *members.at(std::size_t(i)); }

    // Read from the player's own container, so the call is made as that member.
    std::shared_ptr<TeamGameActions> actions(TeamPlayer& player)
    {
        return player.container().read(teamGameActionsProvider(session));
    }
    void answer(TeamPlayer& player, const QString& text) { await(actions(player)->submitAnswer(text)); }
    void reveal()
    {
        await(actions(host())->revealAnswers());
        EXPECT_TRUE(world.waitForPhase(session, SessionPhase::reveal));
    }
    void openAll(const QString& location)
    {
        for (TeamPlayer* player : members)
            player->world().open(location, voteScreens(player->container()), QSize(900, 1000));
    }
    // One window without the key fails the whole pass, and the wait tries again.
    bool everyoneShows(const QString& key)
    {
        return world.waitUntil([&] {
            for (TeamPlayer* player : members) {
                if (!player->world().shows(key))
                    return false;
            }
            return true;
        });
    }
    bool everyoneAt(const QString& location)
    {
        return world.waitUntil([&] {
            for (TeamPlayer* player : members) {
                if (player->world().location() != location)
                    return false;
            }
            return true;
        });
    }
    bool shows(TeamPlayer& player, const QString& key)
    {
        return world.waitUntil([&] { return player.world().shows(key); });
    }
    // Does not wait for the key; call shows() first when it appears late. A missing widget ends
    // this helper, not the calling test.
    void click(TeamPlayer& player, const QString& key)
    {
        QWidget* view = player.world().find(key);
        ASSERT_NE(view, nullptr) << key.toStdString();
        ScreenWorld::click(view);
        ScreenWorld::settle();
    }
    // The revealed answer the player wrote.
    TeamAnswer answerOf(TeamPlayer& player)
    {
        // A named copy: a loop over a member of the temporary would run on a
        // destroyed list.
        const std::optional<TeamGameView> view = host().view(session);
        for (const TeamAnswer& answer : view->revealedAnswers) {
            if (answer.userId() == player.user.id())
                return answer;
        }
        // A non-fatal failure: the caller goes on with an empty answer.
        ADD_FAILURE() << "no revealed answer of " << player.user.displayName().toStdString();
        return {};
    }

    TeamWorld world;
    // Not owned: these point at players held by the world.
    std::vector<TeamPlayer*> members;
    QString session;
    QString cardId;
};

inline bool isEnabled(QWidget* view)
{
    return view && view->isEnabled();
}

} // namespace qm::test
