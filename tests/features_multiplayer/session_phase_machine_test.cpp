/*
 * Checks the rules for moving between session phases: which targets a phase allows, which of them
 * comes first, and which phases have a card. allowedFrom lists the targets with the regular
 * successor in front, and canAdvanceTo answers for a single pair; one table is held against both,
 * so the two can't drift apart. The calls take the phase and the more-cards flag as arguments and
 * no machine object is made, so no test depends on another. Loops over allValues bring a newly
 * added phase into the checks by themselves.
 */
#include "features/multiplayer/engine/session_phase_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace qm;
using P = SessionPhase;

namespace {

// Comparing as sets leaves the order out, but it also swallows repeats, which is why the table
// test compares the sizes as well.
std::set<SessionPhase> asSet(const std::vector<SessionPhase>& phases)
{
    return {phases.begin(), phases.end()};
}

std::string names(const std::vector<SessionPhase>& phases)
{
    std::string text;
    for (SessionPhase phase : phases)
        text += wireName(phase).toStdString() + " ";
    return text;
}

} // namespace

TEST(SessionPhaseMachine, allowedTargets_fromEveryPhase)
{
    struct Case {
        SessionPhase from;
        SessionPhase successor;  // with more cards
        std::set<SessionPhase> allowed;
    };
    // Each row's set holds with and without more cards. completed is in every row, while reveal
    // can be reached only from thinking, answering and waiting, so cardIntro has no direct way to
    // it.
    const std::vector<Case> cases{
        {P::idle, P::lobby, {P::lobby, P::completed}},
        {P::lobby, P::problemSetup, {P::problemSetup, P::completed}},
        {P::problemSetup, P::cardIntro, {P::cardIntro, P::completed, P::lobby}},
        {P::cardIntro, P::thinking, {P::thinking, P::completed, P::canvasUpdate, P::nextCard, P::finalVote}},
        {P::thinking, P::answering,
         {P::answering, P::completed, P::canvasUpdate, P::nextCard, P::reveal, P::finalVote}},
        {P::answering, P::waiting,
         {P::waiting, P::completed, P::canvasUpdate, P::nextCard, P::reveal, P::finalVote}},
        {P::waiting, P::reveal, {P::reveal, P::completed, P::canvasUpdate, P::nextCard, P::finalVote}},
        {P::reveal, P::voting, {P::voting, P::completed, P::canvasUpdate, P::nextCard, P::finalVote}},
        {P::voting, P::voteResult, {P::voteResult, P::completed, P::canvasUpdate, P::nextCard, P::finalVote}},
        {P::voteResult, P::canvasUpdate, {P::canvasUpdate, P::completed, P::nextCard, P::finalVote}},
        {P::canvasUpdate, P::nextCard, {P::nextCard, P::completed, P::finalVote}},
        {P::nextCard, P::cardIntro, {P::cardIntro, P::finalVote, P::completed}},
        {P::finalVote, P::summary, {P::summary, P::completed}},
        {P::summary, P::completed, {P::completed}},
    };
    // The 14 rows plus completed, which allows nothing, make up all the phases. A phase added
    // without a row fails here instead of going untested.
    ASSERT_EQ(cases.size() + 1, allValues<SessionPhase>().size()) << "every phase but completed";
    for (const Case& c : cases) {
        for (const bool moreCards : {true, false}) {
            const std::vector<SessionPhase> allowed = SessionPhaseMachine::allowedFrom(c.from, moreCards);
            EXPECT_EQ(asSet(allowed), c.allowed) << wireName(c.from).toStdString() << ": " << names(allowed);
            EXPECT_EQ(allowed.size(), c.allowed.size()) << "no repeats from " << wireName(c.from).toStdString();
            // Trying every target, not just the allowed ones, also proves the refusals, including
            // the move from a phase to itself.
            for (SessionPhase target : allValues<SessionPhase>())
                EXPECT_EQ(SessionPhaseMachine::canAdvanceTo(c.from, target, moreCards), c.allowed.contains(target))
                    << wireName(c.from).toStdString() << " -> " << wireName(target).toStdString();
            // The front entry for nextCard depends on the flag, so its row's successor would be
            // wrong without more cards; the next test covers it. The check for an empty list must
            // come first, as front() on an empty vector is undefined.
            if (c.from != P::nextCard) {
                ASSERT_FALSE(allowed.empty());
                EXPECT_EQ(allowed.front(), c.successor) << wireName(c.from).toStdString();
            }
        }
    }
}

TEST(SessionPhaseMachine, nextCard_successorFollowsTheMoreCardsFlag)
{
    EXPECT_EQ(SessionPhaseMachine::allowedFrom(P::nextCard, true).front(), P::cardIntro);
    EXPECT_EQ(SessionPhaseMachine::allowedFrom(P::nextCard, false).front(), P::finalVote);
}

TEST(SessionPhaseMachine, noMoveFromCompleted_norToTheSamePhase)
{
    for (const bool moreCards : {true, false}) {
        EXPECT_TRUE(SessionPhaseMachine::allowedFrom(P::completed, moreCards).empty());
        for (SessionPhase phase : allValues<SessionPhase>()) {
            EXPECT_FALSE(SessionPhaseMachine::canAdvanceTo(P::completed, phase, moreCards));
            EXPECT_FALSE(SessionPhaseMachine::canAdvanceTo(phase, phase, moreCards)) << wireName(phase).toStdString();
        }
    }
}

TEST(SessionPhaseMachine, noWayBack_andNoDealFromTheLobby)
{
    struct Case {
        SessionPhase from, target;
        bool allowed;
    };
    // Skipping ahead is allowed in places, as from thinking straight to reveal, but going back is
    // not, except from problemSetup to lobby. A lobby has to pass through problemSetup before a
    // card can be introduced.
    const std::vector<Case> cases{
        {P::waiting, P::answering, false},
        {P::reveal, P::thinking, false},
        {P::canvasUpdate, P::cardIntro, false},
        {P::thinking, P::reveal, true},
        {P::waiting, P::reveal, true},
        {P::lobby, P::cardIntro, false},
        {P::problemSetup, P::lobby, true},
        {P::summary, P::finalVote, false},
        {P::idle, P::completed, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionPhaseMachine::canAdvanceTo(c.from, c.target, true), c.allowed)
            << wireName(c.from).toStdString() << " -> " << wireName(c.target).toStdString();
}

TEST(SessionPhaseMachine, hasCard_onlyTheEightCardPhases)
{
    // nextCard is not among them although it lies between two cards: the last card phase is
    // canvasUpdate.
    const std::set<SessionPhase> cardPhases{P::cardIntro, P::thinking, P::answering, P::waiting,
                                            P::reveal, P::voting, P::voteResult, P::canvasUpdate};
    for (SessionPhase phase : allValues<SessionPhase>())
        EXPECT_EQ(SessionPhaseMachine::hasCard(phase), cardPhases.contains(phase)) << wireName(phase).toStdString();
}
