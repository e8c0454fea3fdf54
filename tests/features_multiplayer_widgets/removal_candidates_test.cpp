// Whom the host's player sheet offers to remove, and how it tells them apart.

#include "features/multiplayer/widgets/host_controls.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace removal_candidates_test {

// One room seen by its host. Ben is the one player whose connected flag is false, and the two Anas
// differ in id, case and a trailing blank. A null set means presence is not known yet, which
// differs from a set that leaves somebody out.
TeamGameView teamOf(std::optional<QSet<QString>> present)
{
    TeamGameView view;
    view.myUserId = QStringLiteral("u-host-0001");
    view.players = {{QStringLiteral("u-host-0001"), QStringLiteral("Hana"), true, true},
                    {QStringLiteral("u-ana-7a1f"), QStringLiteral("Ana"), false, true},
                    {QStringLiteral("u-ben-0c2d"), QStringLiteral("Ben"), false, false},
                    {QStringLiteral("u-ana-93be"), QStringLiteral("ana "), false, true}};
    view.presentUserIds = std::move(present);
    return view;
}

TEST(RemovalCandidates, everyoneButTheViewerTheirPresenceAndTagsForOneName)
{
    struct Case {
        const char* why;
        std::optional<QSet<QString>> present;
        QStringList statuses;
    };
    const std::vector<Case> cases{
        // The room's connected flag is no evidence: the presence list decides.
        {"presence known", QSet<QString>{QStringLiteral("u-host-0001"), QStringLiteral("u-ana-93be")},
         {QStringLiteral("Disconnected"), QStringLiteral("Disconnected"), QStringLiteral("Connected")}},
        {"presence not known yet: the connected flags", std::nullopt,
         {QStringLiteral("Connected"), QStringLiteral("Disconnected"), QStringLiteral("Connected")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // In the first case u-ana-7a1f has a true connected flag but is not in the presence set,
        // so she must read Disconnected. With a null set the same flag makes her Connected.
        const QList<RemovalCandidate> candidates = removalCandidates(teamOf(c.present));
        ASSERT_EQ(candidates.size(), 3);
        QStringList ids, shown, statuses;
        for (const RemovalCandidate& candidate : candidates) {
            ids << candidate.userId;
            shown << candidate.shownName();
            statuses << candidate.statusText();
        }
        // The order is that of the players, with the viewer left out. A tag is the last four
        // characters of the id in upper case, so u-ana-7a1f gives #7A1F.
        EXPECT_EQ(ids, QStringList({QStringLiteral("u-ana-7a1f"), QStringLiteral("u-ben-0c2d"), QStringLiteral("u-ana-93be")}));
        // Two of one name (case and blanks aside) carry their tags; Ben needs none.
        EXPECT_EQ(shown, QStringList({QStringLiteral("Ana · #7A1F"), QStringLiteral("Ben"), QStringLiteral("ana  · #93BE")}));
        EXPECT_EQ(statuses, c.statuses);
    }
}

TEST(RemovalCandidates, aHostAloneHasNobodyToRemove)
{
    TeamGameView view = teamOf(std::nullopt);
    // The front player is the viewer, so the list has to come out empty instead of offering the
    // host.
    view.players = {view.players.front()};
    EXPECT_TRUE(removalCandidates(view).isEmpty());
}

} // namespace removal_candidates_test
} // namespace qm::test
