// The reveal and the insight vote with three members on the development
// server: every member's own screens, the other members moved on through
// their screens or their engines.

#include "vote_team.h"

#include "core/routing/app_routes.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "features/coach/answer_coach.h"
#include "features/multiplayer/widgets/reaction_bar.h"
#include "features/multiplayer/widgets/submitted_progress.h"
#include "features/multiplayer/widgets/team_worked_example.h"

#include "devserver/http_message.h"

#include <QPointer>

#include <QAccessible>

#include <gtest/gtest.h>

namespace qm::test {
namespace reveal_vote_test {

// Lists the answer ids on the page the player has open, in the order findChildren walks the widget
// tree; positions on screen are not compared. Members without an answer count too, as ids that
// start with none_, so the size is the number of cards and not of real answers. A screen must be
// open before the call, since the page is used unchecked.
QStringList cardOrder(TeamPlayer& player)
{
    QStringList ids;
    const QList<RevealedAnswerCard*> cards = player.world().page()->findChildren<RevealedAnswerCard*>();
    for (RevealedAnswerCard* card : cards)
        ids << card->answer().id();
    return ids;
}

// Finds the chip by going from the answer's id to its card and from there to the reaction. A null
// result means either that the card is not on the screen or that no chip for the reaction is
// visible, which is what the mute test waits for.
ReactionChip* chipOn(TeamPlayer& player, const TeamAnswer& answer, RevealReaction reaction)
{
    QWidget* card = player.world().find(QStringLiteral("reveal_answer_") + answer.id());
    if (!card)
        return nullptr;
    for (ReactionChip* chip : card->findChildren<ReactionChip*>()) {
        // A chip that still exists but is hidden, itself or through a parent, counts as absent.
        // Without isVisible() a bar that is hidden rather than deleted would still be found.
        if (chip->reaction() == reaction && chip->isVisible())
            return chip;
    }
    return nullptr;
}

// The host mutes reactions on the server itself, without running the event
// loop: every member's screen still shows what it drew before.
void muteOnTheServer(VoteTeam& team)
{
    // Content-Length below is taken from this same array, 14 bytes as it stands, so the body can
    // be edited without touching the header.
    const QByteArray body = R"({"muted":true})";
    const QByteArray raw = "POST /sessions/" + team.session.toUtf8() + "/mute-reactions HTTP/1.1\r\nHost: x\r\n"
        + "Authorization: Bearer " + team.host().tokens().token().value_or(QString()).toUtf8() + "\r\n"
        + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // The parser must find the whole request, headers and body, or there is nothing to hand on. A
    // failed ASSERT leaves only this helper; the test that called it runs on.
    const devserver::ParseResult parsed = devserver::parseRequest(raw);
    ASSERT_EQ(parsed.state, devserver::ParseResult::State::Complete);
    const devserver::HttpResponse reply = team.world.live.server->handle(parsed.request);
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
}

// A missing label gives an empty string, so a comparison with real text fails with a readable
// message instead of a crash. It also means that an empty result does not tell a missing label
// from a blank one.
QString textOf(TeamPlayer& player, const QString& key)
{
    auto* text = player.world().find<KitText>(key);
    return text ? text->text() : QString();
}

// Hana has two ways to the vote: the ordinary button, which stays disabled in this test because no
// dissent is posted, and the forced one behind a dialog. The test follows the forced one from
// absent to offered, then cancelled, then confirmed.
TEST(RevealAndVote, theHostMayForceTheVoteOnlyOnceTheDevilsAdvocateIsGone)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    // A card whose devil's advocate is Pim: the role walks through the
    // members one card after the other.
    if (hana.view(team.session)->dissenterId != pim.user.id()) {
        // With two members, one step to the next card is enough to pass the role to Pim. The wait
        // asks for a card id other than the old one because the thinking phase alone could still
        // be the card just left.
        await(team.actions(hana)->nextCard());
        ASSERT_TRUE(team.world.waitForAll(team.session, [&](const TeamGameView& v) {
            return v.phase == SessionPhase::thinking && v.sessionCard && v.sessionCard->id() != team.cardId;
        }));
        // The answers, the reveal and the routes below go by team.cardId, so it has to follow the
        // session to the new card.
        team.cardId = hana.view(team.session)->sessionCard->id();
    }
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    // Guards the setup: if the role did not land on Pim, the test stops here, before the checks on
    // the host's buttons lose their meaning.
    ASSERT_EQ(hana.view(team.session)->dissenterId, pim.user.id());
    // The same order on both devices.
    ASSERT_TRUE(team.world.waitUntil([&] { return cardOrder(pim).size() == 2 && cardOrder(hana).size() == 2; }));
    // Compared only after both lists have reached two cards, since each device draws its cards in
    // its own time and a half-filled list would differ for no good reason.
    EXPECT_EQ(cardOrder(hana), cardOrder(pim));
    EXPECT_EQ(textOf(pim, QStringLiteral("reveal_count")), QStringLiteral("2 answers"));

    // While Pim is here and writing, the host waits: no way round him.
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_waiting_dissent")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("reveal_force_vote")));
    // Both ways are closed at this point: the forced button is not shown and the ordinary one is
    // there but disabled.
    EXPECT_FALSE(isEnabled(hana.world().find(QStringLiteral("reveal_to_vote"))));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("reveal_force_vote")));

    // Pim's app goes, signed out: he is no longer in the session.
    pim.restart(false);
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_dissenter_gone")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("reveal_waiting_dissent")));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_force_vote")));
    // Pim's leaving does not stand in for a dissent: the ordinary button stays disabled, and only
    // the forced way opens.
    EXPECT_FALSE(isEnabled(hana.world().find(QStringLiteral("reveal_to_vote"))));

    // Waiting on closes the dialog and changes nothing.
    team.click(hana, QStringLiteral("reveal_force_vote"));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_force_vote_cancel")));
    team.click(hana, QStringLiteral("reveal_force_vote_cancel"));
    // The dialog counts as closed once its cancel button is gone, so the next tap on the force
    // button cannot land while it is still up.
    ASSERT_TRUE(team.world.waitUntil([&] { return !hana.world().shows(QStringLiteral("reveal_force_vote_cancel")); }));
    // The server, asked after the cancel, is still in the reveal.
    await(hana.engine(team.session).refresh());
    EXPECT_EQ(hana.view(team.session)->phase, SessionPhase::reveal);

    // The same button is used a second time, which also shows that cancelling does not use up the
    // offer.
    team.click(hana, QStringLiteral("reveal_force_vote"));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_force_vote_confirm")));
    team.click(hana, QStringLiteral("reveal_force_vote_confirm"));
    // Only Hana's location is awaited. Pim's app has been restarted signed out, so he cannot be
    // expected to follow to the vote.
    ASSERT_TRUE(team.world.waitUntil([&] { return hana.world().location() == AppRoutes::pathTeamVote(team.cardId); }));
    EXPECT_TRUE(team.shows(hana, QStringLiteral("vote_choice")));
}

// Takes two members through the whole round: reveal, dissent, vote, tie, pin and canvas. Each
// stage is awaited on the screens before the next action, because the members learn of a change
// separately.
TEST(RevealAndVote, membersGoFromTheRevealThroughATiedVoteToTheCanvas)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    // Widget keys are built from the answer's id, which is the same on every device, so one key
    // finds Hana's card on both screens.
    const TeamAnswer hanas = team.answerOf(hana);
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("reveal_answer_") + hanas.id()));

    // The same order everywhere, the count, the names once the view is in.
    ASSERT_TRUE(team.world.waitUntil([&] { return cardOrder(pim).size() == 2; }));
    EXPECT_EQ(cardOrder(hana), cardOrder(pim));
    EXPECT_EQ(textOf(pim, QStringLiteral("reveal_count")), QStringLiteral("2 answers"));
    // This pointer is kept through the waits below, so the test relies on the card staying the
    // same widget while its reaction bar comes in.
    auto* hanaOnPim = pim.world().find<RevealedAnswerCard>(QStringLiteral("reveal_answer_") + hanas.id());
    ASSERT_NE(hanaOnPim, nullptr);
    // The name line is in capitals, while the group name checked below keeps the name as written:
    // HANA here, Hana there.
    EXPECT_EQ(hanaOnPim->nameLine(), QStringLiteral("HANA"));
    EXPECT_TRUE(hana.world().find<RevealedAnswerCard>(QStringLiteral("reveal_answer_") + hanas.id())->isOwn());
    // The chips read only their reaction and count; the group they are in
    // says whose answer they react to: a chip's way up reaches it.
    const auto groupOfChips = [](RevealedAnswerCard* card) -> QString {
        auto* bar = card ? card->findChild<QWidget*>(QStringLiteral("reaction_bar")) : nullptr;
        // The two texts in angle brackets are markers for a failed comparison: they tell whether
        // the bar itself or the group around the chip was missing.
        if (!bar)
            return QStringLiteral("<no reaction bar>");
        QAccessibleInterface* chip =
            QAccessible::queryAccessibleInterface(bar->findChild<QWidget*>(QStringLiteral("reaction_fire")));
        // Climbs from the fire chip to the nearest ancestor with the Grouping role, as a screen
        // reader would. If the chip has no accessible interface the loop does not run and the
        // marker below is returned.
        for (QAccessibleInterface* up = chip ? chip->parent() : nullptr; up; up = up->parent()) {
            if (up->role() == QAccessible::Grouping)
                return up->text(QAccessible::Name);
        }
        return QStringLiteral("<no group>");
    };
    // The bar can come later than its card, so it is awaited before its group is asked for a name.
    ASSERT_TRUE(team.world.waitUntil([&] { return hanaOnPim->findChild<QWidget*>(QStringLiteral("reaction_bar")); }));
    EXPECT_EQ(groupOfChips(hanaOnPim), QStringLiteral("Reactions to Hana"));
    EXPECT_EQ(groupOfChips(hana.world().find<RevealedAnswerCard>(QStringLiteral("reveal_answer_") + hanas.id())),
              QStringLiteral("Reactions to your answer"));
    EXPECT_EQ(hana.world().haptics().played.size(), 1u);  // the reveal's one haptic

    // The vote waits for this round's devil's advocate.
    EXPECT_TRUE(team.shows(hana, QStringLiteral("reveal_waiting_dissent")));
    EXPECT_FALSE(isEnabled(hana.world().find(QStringLiteral("reveal_to_vote"))));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("reveal_to_vote")));
    // Which member holds the role depends on the card, so the test looks the member up by id
    // instead of assuming one. The optional is read directly and must hold a value here.
    const QString dissenterId = *hana.view(team.session)->dissenterId;
    TeamPlayer* dissenter = nullptr;
    for (TeamPlayer* player : team.members) {
        if (player->user.id() == dissenterId)
            dissenter = player;
    }
    // The pointer stays null when the id matches no member, and the test must stop before it is
    // dereferenced.
    ASSERT_NE(dissenter, nullptr);
    EXPECT_TRUE(team.shows(*dissenter, QStringLiteral("dissent_composer")));
    // The dissent goes through the member's actions rather than through the composer on screen;
    // what matters here is that its arrival enables the host's button.
    await(team.actions(*dissenter)->postDissent(QStringLiteral("Buddies burn out by week three")));
    ASSERT_TRUE(team.world.waitUntil([&] { return isEnabled(hana.world().find(QStringLiteral("reveal_to_vote"))); }));
    // Once the dissent is in, the ordinary way is open and the forced one is not offered.
    EXPECT_FALSE(hana.world().shows(QStringLiteral("reveal_force_vote")));
    team.click(hana, QStringLiteral("reveal_to_vote"));
    ASSERT_TRUE(team.everyoneAt(AppRoutes::pathTeamVote(team.cardId)));

    // Each votes for their own answer: a tie.
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_choice")));
    for (TeamPlayer* player : team.members) {
        EXPECT_FALSE(isEnabled(player->world().find(QStringLiteral("vote_submit"))));
        // One vote for each of the two answers gives 1 to 1, the smallest tie. Submit is disabled
        // before the pick and enabled after it.
        team.click(*player, QStringLiteral("vote_option_") + team.answerOf(*player).id());
        ASSERT_TRUE(isEnabled(player->world().find(QStringLiteral("vote_submit"))));
        team.click(*player, QStringLiteral("vote_submit"));
        // The last ballot completes the round and leads to the results, so only the earlier voter
        // is expected on the waiting view. With two members, that is the first one in the loop.
        if (player != team.members.back())
            ASSERT_TRUE(team.shows(*player, QStringLiteral("vote_waiting")));
    }
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_results")));
    EXPECT_EQ(textOf(pim, QStringLiteral("vote_results_title")), QStringLiteral("It's a tie"));
    EXPECT_TRUE(pim.world().shows(QStringLiteral("vote_tie_notice")));
    // The tie is heard, not only seen.
    EXPECT_TRUE(Accessibility::isLiveRegion(pim.world().find(QStringLiteral("vote_tie_notice"))));
    // Looks for the sentence within the announcement, so other text spoken with it does not break
    // the test. The 2 is the number of leading answers, not of votes.
    EXPECT_TRUE(Accessibility::lastAnnouncement(pim.world().find(QStringLiteral("vote_tie_notice")))
                    .contains(QStringLiteral("2 insights tied. The team keeps all of them.")));
    EXPECT_TRUE(pim.world().shows(QStringLiteral("dissent_card")));
    // The label follows the number of leaders: two tied insights are pinned together by one
    // button, which only the host gets.
    auto* pin = hana.world().find<KitButton>(QStringLiteral("vote_pin_insight"));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->label(), QStringLiteral("PIN BOTH INSIGHTS"));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("vote_pin_insight")));

    // Pinning pins every leader, then the team moves to the canvas.
    team.click(hana, QStringLiteral("vote_pin_insight"));
    ASSERT_TRUE(team.everyoneAt(AppRoutes::pathTeamCanvas(team.session)));
    // Both leaders must be pinned, so a pin that kept just the first of the tied answers would
    // give 1 here.
    EXPECT_EQ(hana.state(team.session)->pinnedAnswerIds().size(), 2);
}


// Covers a round that cannot complete by itself: two ballots of three are in, and the third member
// stays in the session without voting.
TEST(RevealAndVote, theHostEndsAVoteThatAMemberNeverCasts)
{
    VoteTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    TeamPlayer& kai = team.member(2);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    // Opens the voting without a posted dissent, so this test needs neither the reveal screen nor
    // the force dialog.
    await(team.actions(hana)->forceOpenVoting());
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::voting));
    team.openAll(AppRoutes::pathTeamVote(team.cardId));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_choice")));

    // Two of three vote; Kai, still in the session, never does.
    const QString pims = QStringLiteral("vote_option_") + team.answerOf(pim).id();
    // Both ballots go to Pim's answer, his own included, so the result is 2 to 0 and cannot be a
    // tie.
    for (TeamPlayer* player : {&hana, &pim}) {
        team.click(*player, pims);
        team.click(*player, QStringLiteral("vote_submit"));
        ASSERT_TRUE(team.shows(*player, QStringLiteral("vote_waiting")));
    }
    // The waiting view counts the ballots cast in the open round.
    const auto counted = [](TeamPlayer& player) {
        // Gives an empty string while the waiting view or its progress is missing, so the waits
        // below keep polling instead of failing on a null pointer.
        QWidget* waiting = player.world().find(QStringLiteral("vote_waiting"));
        auto* progress = waiting ? waiting->findChild<SubmittedProgress*>() : nullptr;
        return progress ? progress->label() : QString();
    };
    // Hana votes first, when hers is the only ballot, and her label must move on to 2 / 3 when
    // Pim's arrives. That is why the count is awaited rather than checked once.
    ASSERT_TRUE(team.world.waitUntil([&] { return counted(hana) == QStringLiteral("2 / 3"); }));
    ASSERT_TRUE(team.world.waitUntil([&] { return counted(pim) == QStringLiteral("2 / 3"); }));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("vote_end")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("vote_end")));
    // Kai is still choosing just before the end, so the results he sees next come from the host's
    // action and not from a ballot of his own.
    EXPECT_TRUE(kai.world().shows(QStringLiteral("vote_choice")));

    // The host ends the round: everyone, Kai too, sees the two votes' result.
    team.click(hana, QStringLiteral("vote_end"));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_results")));
    EXPECT_EQ(textOf(kai, QStringLiteral("vote_results_title")), QStringLiteral("The team picked"));
    // With 2 votes to 0 there is exactly one leader. The title above differs from the one of a tie
    // for the same reason.
    EXPECT_EQ(hana.view(team.session)->insightLeaders, QStringList{team.answerOf(pim).id()});
}

// With no answers there is nothing to vote on: the button to the vote is disabled, and the host
// alone gets a button that leads straight to the canvas.
TEST(RevealAndVote, aCardRevealedWithNoAnswersStillFollowsTheSession)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("reveal_empty")));
    EXPECT_FALSE(isEnabled(hana.world().find(QStringLiteral("reveal_to_vote"))));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("reveal_skip_to_canvas")));

    // The session came from the card registry, so both follow the host on.
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_skip_to_canvas")));
    team.click(hana, QStringLiteral("reveal_skip_to_canvas"));
    ASSERT_TRUE(team.everyoneAt(AppRoutes::pathTeamCanvas(team.session)));
}

// One answer among three members gives three cards on every screen: one real and two that stand
// for the silent members.
TEST(RevealAndVote, aRevealBeforeEveryoneAnsweredShowsTheOthersAsNoAnswer)
{
    VoteTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    TeamPlayer& kai = team.member(2);
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    const TeamAnswer pims = team.answerOf(pim);

    // Every member sees Pim's answer, then Hana and Kai with no answer, by name.
    for (TeamPlayer* player : team.members) {
        ASSERT_TRUE(team.world.waitUntil([&] { return cardOrder(*player).size() == 3; }))
            << player->user.displayName().toStdString();
        // Real answers come first, then the silent members, Hana before Kai. A silent member's
        // card has no answer id, so its id is none_ followed by the user's id.
        EXPECT_EQ(cardOrder(*player), QStringList({pims.id(), QStringLiteral("none_") + hana.user.id(),
                                                   QStringLiteral("none_") + kai.user.id()}));
        for (TeamPlayer* silent : {&hana, &kai}) {
            auto* card = player->world().find<RevealedAnswerCard>(QStringLiteral("reveal_answer_none_") + silent->user.id());
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->nameLine(), silent->user.displayName().toUpper());
            // A card without an answer still belongs to someone: Hana's is her own on her screen,
            // Kai's on his, and on Pim's screen neither is. Of the six pairs checked, two are own.
            EXPECT_EQ(card->isOwn(), silent == player);
            EXPECT_EQ(card->findChild<KitText*>(QStringLiteral("reveal_answer_body"))->text(), QStringLiteral("No answer"));
            // There is no answer to react to, so the bar must not exist at all, not even hidden.
            EXPECT_EQ(card->findChild<ReactionBar*>(), nullptr);
        }
    }
    // The count takes in real answers only: three cards are on the screen, and it says 1.
    EXPECT_EQ(textOf(pim, QStringLiteral("reveal_count")), QStringLiteral("1 answers"));
}

// Follows one reaction from a tap to both screens, then mutes and taps a chip that is out of date.
// The second tap must end with the bar gone and a message that says why.
TEST(RevealAndVote, mutedReactionsHideTheBarsAndALateTapSaysSo)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    const TeamAnswer hanas = team.answerOf(hana);
    ASSERT_TRUE(team.world.waitUntil([&] { return chipOn(pim, hanas, RevealReaction::idea) != nullptr; }));
    EXPECT_EQ(textOf(pim, QStringLiteral("reveal_count")), QStringLiteral("1 answers"));

    // A reaction reaches every member, drawn as Pim's own on Pim's screen.
    ReactionChip* fire = chipOn(pim, hanas, RevealReaction::fire);
    ASSERT_NE(fire, nullptr);
    ScreenWorld::click(fire);
    ASSERT_TRUE(team.world.waitUntil([&] {
        // The chips are looked up again on every poll and checked for null first, since a card may
        // be drawn anew while the reaction travels. Hana must see a count of 1 that is not hers,
        // and Pim the same reaction as his.
        ReactionChip* seen = chipOn(hana, hanas, RevealReaction::fire);
        ReactionChip* mine = chipOn(pim, hanas, RevealReaction::fire);
        return seen && seen->count() == 1 && !seen->isMine() && mine && mine->isMine();
    }));
    EXPECT_EQ(chipOn(pim, hanas, RevealReaction::fire)->label(), QStringLiteral("Strong. 1. You reacted"));

    // The host mutes while Pim's screen still shows the bars: Pim taps a
    // chip drawn before the mute reached him.
    QPointer<ReactionChip> idea = chipOn(pim, hanas, RevealReaction::idea);
    ASSERT_FALSE(idea.isNull());
    muteOnTheServer(team);
    // The QPointer turns null if the chip is deleted. Checking it again after the mute shows that
    // the tap below still goes to the chip drawn before it.
    ASSERT_FALSE(idea.isNull());
    ScreenWorld::click(idea);
    ASSERT_TRUE(team.world.waitUntil([&] { return chipOn(pim, hanas, RevealReaction::idea) == nullptr; }));
    ASSERT_TRUE(team.shows(pim, QStringLiteral("snack_bar")));
    EXPECT_EQ(textOf(pim, QStringLiteral("snack_bar_text")), QStringLiteral("The host has muted reactions for this session."));
}

// The worked example sits under the answers of a member who answered the
// session's current card, while the deck's streak still offers it.
TEST(RevealAndVote, theWorkedExampleShowsToMembersWhoAnsweredWhileTheDeckOffersIt)
{
    // The three members are the three cases: Hana answered and is offered the example, Pim
    // answered but has a streak that faded it, and Kai did not answer.
    VoteTeam team({QStringLiteral("Pim"), QStringLiteral("Kai")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    TeamPlayer& kai = team.member(2);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    const SessionCard card = *hana.view(team.session)->sessionCard;
    // Three answers on the deck in a row without a nudge: Pim's example has
    // faded.
    for (int i = 0; i < 3; ++i)
        await(AnswerCoach::recordAttempt(pim.container(), card.deck(), false));
    // The attempts are recorded before any screen opens, so Pim's reveal reads the finished streak
    // and the example has no chance to show first.
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("dissent_section")));

    ASSERT_TRUE(team.shows(hana, QStringLiteral("deck_worked_example")));
    auto* example = hana.world().find<TeamWorkedExample>(QStringLiteral("team_worked_example"));
    ASSERT_NE(example, nullptr);
    EXPECT_TRUE(example->showsExample());
    // Under the answers, above the devil's advocate.
    QWidget* list = hana.world().find(QStringLiteral("reveal_list"));
    // Maps the top of each view into the list's coordinates, so that views nested at different
    // depths can be compared. A smaller y is higher up.
    const auto top = [&](const QString& key) { return hana.world().find(key)->mapTo(list, QPoint()).y(); };
    EXPECT_GT(top(QStringLiteral("team_worked_example")),
              top(QStringLiteral("reveal_answer_") + team.answerOf(pim).id()));
    EXPECT_LT(top(QStringLiteral("team_worked_example")), top(QStringLiteral("dissent_section")));

    // Pim's streak has faded his example: once it is read, nothing shows.
    const TeamExampleKey pimsExample{team.cardId, card.deck()};
    ASSERT_TRUE(team.world.waitUntil([&] {
        const qm::AsyncValue<std::optional<WorkedExample>> example =
            pim.container().read(teamWorkedExampleProvider(pimsExample));
        // Waits for a finished read. While it is still loading, a missing example would prove
        // nothing about the streak.
        return example.hasData() && !example.isLoading();
    }));
    // The read succeeded and its value is empty: nullopt here means that no example is offered,
    // not that the read failed.
    EXPECT_EQ(pim.container().read(teamWorkedExampleProvider(pimsExample)).value(), std::nullopt);
    // Gives Pim's screen the chance to redraw with the value just read before its absence is
    // checked.
    ScreenWorld::settle();
    EXPECT_FALSE(pim.world().shows(QStringLiteral("deck_worked_example")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_worked_example")));
    // Kai did not answer: nothing to compare with.
    EXPECT_FALSE(kai.world().shows(QStringLiteral("deck_worked_example")));
    // For Kai the check is stricter than for Pim: the widget must not be found at all, rather than
    // just not be shown.
    EXPECT_EQ(kai.world().find(QStringLiteral("team_worked_example")), nullptr);
}

// Works on plain lists, without a team or a server. Pim has two reactions to the same answer, one
// stored as an emoji and one as a word, to show that counting and choosing the user's own reaction
// treat the emoji differently.
TEST(ReactionCounts, countRawTextsAndTakeTheUsersFirstReaction)
{
    const auto reaction = [](const QString& id, const QString& answer, const QString& user, const QString& text) {
        return Reaction(Reaction::Fields{.id = id, .answerId = answer, .userId = user, .reaction = text});
    };
    const QList<Reaction> reactions{
        reaction(QStringLiteral("r1"), QStringLiteral("a"), QStringLiteral("pim"), QStringLiteral("\U0001F4A1")),
        reaction(QStringLiteral("r2"), QStringLiteral("a"), QStringLiteral("pim"), QStringLiteral("fire")),
        reaction(QStringLiteral("r3"), QStringLiteral("a"), QStringLiteral("kai"), QStringLiteral("fire")),
        reaction(QStringLiteral("r4"), QStringLiteral("b"), QStringLiteral("kai"), QStringLiteral("idea")),
    };
    // For answer a the map holds the emoji once and fire twice, from r2 and r3. r4 belongs to
    // answer b and is left out, though its text is idea.
    const std::map<QString, int> counts = RevealedAnswerCard::countsOf(reactions, QStringLiteral("a"));
    EXPECT_EQ(ReactionBar::countOf(counts, RevealReaction::fire), 2);
    // The emoji is counted under its own text, which no chip shows...
    EXPECT_EQ(ReactionBar::countOf(counts, RevealReaction::idea), 0);
    // at() throws when the key is missing, so this also checks that the emoji has an entry of its
    // own.
    EXPECT_EQ(counts.at(QStringLiteral("\U0001F4A1")), 1);
    // ...yet, first in the list, it is the user's reaction.
    EXPECT_EQ(RevealedAnswerCard::mineOf(reactions, QStringLiteral("a"), QStringLiteral("pim")), RevealReaction::idea);
    EXPECT_EQ(RevealedAnswerCard::mineOf(reactions, QStringLiteral("a"), QString()), std::nullopt);
    // Only Kai reacted to answer b, so Pim has no reaction there: another user's must not be taken
    // for his.
    EXPECT_EQ(RevealedAnswerCard::mineOf(reactions, QStringLiteral("b"), QStringLiteral("pim")), std::nullopt);
}


// Checks layout, not flow: at a fixed window size, the host's dissent field and its submit button
// must both be wholly visible and end above the footer.
TEST(RevealAndVote, theHostWhoIsTheDevilsAdvocate_hasHisWholeFieldInSightAboveTheFooter)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    // A card whose devil's advocate is the host: one of the first two.
    if (hana.view(team.session)->dissenterId != hana.user.id()) {
        // The same step as for Pim in the first test, in the other direction: with two members,
        // one further card hands the role to the host.
        await(team.actions(hana)->nextCard());
        ASSERT_TRUE(team.world.waitForAll(team.session, [&](const TeamGameView& v) {
            return v.phase == SessionPhase::thinking && v.sessionCard && v.sessionCard->id() != team.cardId;
        }));
        team.cardId = hana.view(team.session)->sessionCard->id();
    }
    ASSERT_EQ(hana.view(team.session)->dissenterId, hana.user.id());
    for (TeamPlayer* player : team.members)
        team.answer(*player, QStringLiteral("Pair every hire with a buddy who has been here a year"));
    team.reveal();
    // Only the host's screen is opened, at a set size, because the result depends on how much
    // height the answers leave for the field.
    hana.world().open(AppRoutes::pathTeamReveal(team.cardId), voteScreens(hana.container()), QSize(1280, 820));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("dissent_field")));
    ASSERT_TRUE(team.shows(hana, QStringLiteral("reveal_waiting_dissent")));
    // Positions are read below, so pending layout and scrolling have to finish first.
    ScreenWorld::settle();
    QWidget* window = hana.world().window();
    QWidget* footer = hana.world().find(QStringLiteral("team_bottom_bar"));
    ASSERT_NE(footer, nullptr);
    // The footer's top and the views' lower edges are both taken in window coordinates, so they
    // can be compared although their parents differ.
    const int footerTop = footer->mapTo(window, QPoint()).y();
    for (const char* key : {"dissent_field", "dissent_submit"}) {
        SCOPED_TRACE(key);
        QWidget* view = hana.world().find(QString::fromLatin1(key));
        ASSERT_NE(view, nullptr);
        // visibleRegion() leaves out what a parent clips, so a field scrolled partly out of the
        // list gives a smaller rectangle than its own and fails.
        EXPECT_EQ(view->visibleRegion().boundingRect(), view->rect()) << "wholly in sight";
        // Maps the lower left corner. A view at y 500 that is 120 high ends at 620, which passes
        // with a footer at 740 and fails with one at 600.
        EXPECT_LE(view->mapTo(window, QPoint(0, view->height())).y(), footerTop);
    }
}

} // namespace reveal_vote_test
} // namespace qm::test
