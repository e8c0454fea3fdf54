// The final vote with members on the development server: a tie, its
// re-vote that ties into a forced PARK, and a minority reason written and
// listed, each member on their own final vote screen.

#include "vote_team.h"

#include "core/routing/app_routes.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/screens/tap_frame.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

QString textOf(TeamPlayer& player, const QString& key)
{
    auto* text = player.world().find<KitText>(key);
    return text ? text->text() : QString();
}

struct FinalTeam : VoteTeam {
    using VoteTeam::VoteTeam;

    void toFinalVote()
    {
        await(actions(host())->advancePhase(SessionPhase::finalVote));
        EXPECT_TRUE(world.waitForPhase(session, SessionPhase::finalVote));
        openAll(AppRoutes::pathTeamFinal(session));
        EXPECT_TRUE(everyoneShows(QStringLiteral("final_vote_choice")));
    }
    void vote(TeamPlayer& player, Decision decision)
    {
        click(player, QStringLiteral("final_decision_") + wireName(decision));
        click(player, QStringLiteral("final_vote_submit"));
    }
};

TEST(FinalVote, aTiedRevoteParksTheIdeaAndMembersStayOnTheTally)
{
    FinalTeam team({QStringLiteral("Pim"), QStringLiteral("Kai"), QStringLiteral("Lek")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.toFinalVote();
    // No runoff yet: all four decisions, in order.
    for (Decision decision : {Decision::build, Decision::test, Decision::park, Decision::kill})
        EXPECT_TRUE(pim.world().shows(QStringLiteral("final_decision_") + wireName(decision)));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_vote_runoff")));
    EXPECT_FALSE(isEnabled(pim.world().find(QStringLiteral("final_vote_submit"))));

    team.vote(hana, Decision::test);
    ASSERT_TRUE(team.shows(hana, QStringLiteral("final_vote_waiting")));
    EXPECT_EQ(textOf(hana, QStringLiteral("final_vote_you_voted")), QStringLiteral("You voted TEST"));
    team.vote(pim, Decision::test);
    team.vote(team.member(2), Decision::park);
    team.vote(team.member(3), Decision::park);

    // The first round ties: the host starts the re-vote, nobody leaves.
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_vote_tie_notice")));
    EXPECT_EQ(textOf(pim, QStringLiteral("final_vote_headline")), QStringLiteral("It's a tie"));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("minority_reason_box")));  // a tied vote has no minority
    EXPECT_TRUE(pim.world().shows(QStringLiteral("final_vote_revote_waiting")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_vote_continue")));
    team.click(hana, QStringLiteral("final_vote_start_revote"));

    // The re-vote offers only the tied two.
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_vote_runoff")));
    EXPECT_EQ(textOf(pim, QStringLiteral("final_vote_runoff_title")), QStringLiteral("โหวตรอบสอง: TEST / PARK"));
    EXPECT_TRUE(textOf(pim, QStringLiteral("final_vote_runoff_line")).startsWith(QStringLiteral("รอบแรกเสมอ (TEST 2 · PARK 2)")));
    EXPECT_TRUE(pim.world().shows(QStringLiteral("final_decision_test")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_decision_build")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_decision_kill")));

    team.vote(hana, Decision::test);
    team.vote(pim, Decision::test);
    team.vote(team.member(2), Decision::park);
    team.vote(team.member(3), Decision::park);

    // Tied again: PARK is forced and the session is in its summary, yet
    // every member is still on the tally until they move on.
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::summary));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_vote_forced_park")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_vote_tie_notice")));
    team.click(pim, QStringLiteral("final_vote_continue"));
    EXPECT_TRUE(pim.world().wentTo(AppRoutes::pathTeamSummary(team.session)));
    // Pim moved on well after the summary reached everyone: the others stay.
    for (TeamPlayer* other : {&hana, &team.member(2), &team.member(3)})
        EXPECT_EQ(other->world().location(), AppRoutes::pathTeamFinal(team.session));
}

TEST(FinalVote, theHostEndsAVoteThatAMemberNeverCasts)
{
    FinalTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.toFinalVote();
    team.vote(hana, Decision::test);
    team.vote(pim, Decision::test);
    ASSERT_TRUE(team.shows(pim, QStringLiteral("final_vote_waiting")));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("final_vote_end")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("final_vote_end")));

    // Kai never votes: the host ends the round on the two ballots.
    team.click(hana, QStringLiteral("final_vote_end"));
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::summary));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_tally")));
    EXPECT_EQ(hana.view(team.session)->winningDecisions(), QList<Decision>{Decision::test});
    EXPECT_TRUE(team.shows(team.member(2), QStringLiteral("final_vote_continue")));
}

TEST(FinalVote, theMinorityWritesAReasonThatEveryMemberSees)
{
    FinalTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    TeamPlayer& kai = team.member(2);
    team.toFinalVote();
    team.vote(hana, Decision::build);
    team.vote(pim, Decision::build);
    ASSERT_TRUE(team.shows(pim, QStringLiteral("final_vote_waiting")));
    team.vote(kai, Decision::kill);

    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_tally")));
    EXPECT_EQ(textOf(pim, QStringLiteral("final_vote_headline")), QStringLiteral("BUILD"));
    EXPECT_EQ(textOf(pim, QStringLiteral("final_vote_winner_count")), QStringLiteral("2 / 3"));
    EXPECT_EQ(pim.world().find(QStringLiteral("final_tally_build"))->accessibleName(),
              QStringLiteral("BUILD. 2 of 3 votes. Your vote. Winner."));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("minority_reason_box")));
    ASSERT_TRUE(team.shows(kai, QStringLiteral("minority_reason_box")));

    // The save waits for text that is not blank.
    auto* field = kai.world().find<QLineEdit>(QStringLiteral("minority_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(isEnabled(kai.world().find(QStringLiteral("minority_save"))));
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(isEnabled(kai.world().find(QStringLiteral("minority_save"))));
    field->clear();
    // 200 characters as seen: the counter counts them so, and the cut says so.
    field->setText(QStringLiteral("👍🏽").repeated(201));
    EXPECT_EQ(field->text(), QStringLiteral("👍🏽").repeated(200));
    EXPECT_EQ(textOf(kai, QStringLiteral("minority_counter")), QStringLiteral("200/200"));
    EXPECT_TRUE(kai.world().shows(QStringLiteral("minority_cut")));
    field->clear();
    EXPECT_FALSE(kai.world().shows(QStringLiteral("minority_cut")));
    QTest::keyClicks(field, QStringLiteral("Nobody asked the new hires"));
    ASSERT_TRUE(isEnabled(kai.world().find(QStringLiteral("minority_save"))));
    team.click(kai, QStringLiteral("minority_save"));

    ASSERT_TRUE(team.shows(kai, QStringLiteral("minority_saved")));
    EXPECT_EQ(textOf(kai, QStringLiteral("minority_saved")), QStringLiteral("บันทึกแล้ว: \"Nobody asked the new hires\""));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("minority_notes")));
    const TeamNote note = hana.view(team.session)->minority.first();
    EXPECT_EQ(textOf(hana, QStringLiteral("minority_note_") + note.id()), QStringLiteral("Kai: \"Nobody asked the new hires\""));
    EXPECT_EQ(kai.world().haptics().played.size(), 2u);  // the vote sent, then the tally
}

TEST(FinalVote, aThreeWayTieReadsAsAListAndItsRevoteStartsWithNothingPicked)
{
    FinalTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.toFinalVote();
    // The ballot keeps to its narrower width; its bar and its scrolling run
    // to the window's edges like every other team screen's.
    QWidget* page = pim.world().page();
    QWidget* bar = pim.world().find(QStringLiteral("team_bottom_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), page->width());
    EXPECT_EQ(bar->mapTo(page, QPoint(0, 0)).x(), 0);
    EXPECT_LE(pim.world().find(QStringLiteral("final_vote_submit"))->width(), 720);
    auto* list = pim.world().find(QStringLiteral("final_vote_choice"))->findChild<StepColumn*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mapTo(page, QPoint(list->width(), 0)).x(), page->width());

    team.vote(hana, Decision::build);
    team.vote(pim, Decision::test);
    team.vote(team.member(2), Decision::park);

    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_vote_tie_notice")));
    auto* notice = pim.world().find(QStringLiteral("final_vote_tie_notice"));
    EXPECT_TRUE(Accessibility::isLiveRegion(notice));
    EXPECT_TRUE(notice->accessibleName().startsWith(QStringLiteral("BUILD, TEST and PARK tied. A tie is not a decision:")))
        << notice->accessibleName().toStdString();
    // Tied decisions are not each the winner.
    EXPECT_EQ(pim.world().find(QStringLiteral("final_tally_test"))->accessibleName(),
              QStringLiteral("TEST. 1 of 3 votes. Your vote. Tied."));
    EXPECT_EQ(pim.world().find(QStringLiteral("final_tally_kill"))->accessibleName(), QStringLiteral("KILL. 0 of 3 votes."));

    team.click(hana, QStringLiteral("final_vote_start_revote"));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("final_vote_runoff")));
    EXPECT_EQ(textOf(pim, QStringLiteral("final_vote_runoff_title")), QStringLiteral("โหวตรอบสอง: BUILD / TEST / PARK"));
    EXPECT_TRUE(textOf(pim, QStringLiteral("final_vote_runoff_line")).contains(QStringLiteral("เลือกใหม่จากสามทางนี้เท่านั้น")))
        << textOf(pim, QStringLiteral("final_vote_runoff_line")).toStdString();
    // The first round's votes were cleared, and so is every member's pick.
    for (TeamPlayer* player : team.members) {
        EXPECT_FALSE(isEnabled(player->world().find(QStringLiteral("final_vote_submit"))));
        for (Decision decision : {Decision::build, Decision::test, Decision::park}) {
            auto* card = player->world().find<TapFrame>(QStringLiteral("final_decision_") + wireName(decision));
            ASSERT_NE(card, nullptr);
            EXPECT_FALSE(card->isChosen()) << wireName(decision).toStdString();
        }
    }
    // A pick of the re-vote is sent as before.
    team.vote(pim, Decision::test);
    EXPECT_TRUE(team.shows(pim, QStringLiteral("final_vote_waiting")));
}

} // namespace
} // namespace qm::test

