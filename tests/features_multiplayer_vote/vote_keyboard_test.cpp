// The insight vote's result from the keyboard alone, with two members on the
// development server: the member, who has nothing to press there, is put on
// the results and can walk them; the host starts at the pin.

#include "vote_team.h"

#include "core/routing/app_routes.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_support.h"
#include "features/multiplayer/engine/team_norms.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace qm::test {
namespace vote_keyboard_test {

struct KeyboardVoter {
    const char* name;
    bool host;
};

class VoteKeyboard : public ::testing::TestWithParam<KeyboardVoter> {
protected:
    VoteKeyboard()
    {
        KeyboardSupport::install();
        FocusRing::setKeyboardInUse(true);
    }
    ~VoteKeyboard() override { FocusRing::setKeyboardInUse(false); }

    static QString focusKey()
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nothing");
        // Unnamed views read as their class inside the nearest named one.
        if (!focus->objectName().isEmpty())
            return focus->objectName();
        QString inside;
        for (const QWidget* up = focus->parentWidget(); up && inside.isEmpty(); up = up->parentWidget())
            inside = up->objectName();
        return QLatin1String(focus->metaObject()->className()) + QStringLiteral(" in ") + inside;
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
        ScreenWorld::settle();
    }
};

class VoteKeyboardWait : public VoteKeyboard {};

TEST_P(VoteKeyboard, theResultTakesTheFocusOfWhoeverVotedLast)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    TeamPlayer& me = GetParam().host ? hana : pim;
    TeamPlayer& other = GetParam().host ? pim : hana;
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    // The devil's advocate's card shows on the ballot and under the results,
    // a Tab stop that reads it: the focus still starts where the page does.
    const QString dissenterId = *hana.view(team.session)->dissenterId;
    TeamPlayer& dissenter = dissenterId == hana.user.id() ? hana : pim;
    await(team.actions(dissenter)->postDissent(QStringLiteral("Buddies burn out by week three")));
    ASSERT_TRUE(team.world.waitForAll(team.session, [](const TeamGameView& v) { return v.dissent.has_value(); }));
    await(team.actions(hana)->advancePhase(SessionPhase::voting));
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::voting));
    team.openAll(AppRoutes::pathTeamVote(team.cardId));
    // As in the app's window, the router's frame around the pages is no Tab stop.
    for (TeamPlayer* player : team.members)
        player->world().router().view()->setFocusPolicy(Qt::NoFocus);
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_choice")));
    // The other member's ballot is in: this one closes the round.
    await(team.actions(other)->voteInsight(team.answerOf(other).id()));

    QWidget* window = me.world().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QString mine = QStringLiteral("vote_option_") + team.answerOf(me).id();
    QWidget* option = me.world().find(mine);
    ASSERT_NE(option, nullptr);
    option->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(team.world.waitUntil([&] { return isEnabled(me.world().find(QStringLiteral("vote_submit"))); }));
    me.world().find(QStringLiteral("vote_submit"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(team.shows(me, QStringLiteral("vote_results")));

    // Both answers drew a vote: the rows in reveal order, each a list item
    // that reads its whole line.
    QStringList rows;
    for (const TeamAnswer& answer : revealOrder(hana.view(team.session)->revealedAnswers, team.cardId))
        rows << QStringLiteral("vote_result_") + answer.id();
    ASSERT_EQ(rows.size(), 2);
    for (const QString& row : rows) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(me.world().find(row));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::ListItem);
        EXPECT_TRUE(node->text(QAccessible::Name).endsWith(QStringLiteral(" 1 vote. Team pick.")))
            << node->text(QAccessible::Name).toStdString();
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(me.world().find(QStringLiteral("vote_result_rows")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("It's a tie"));

    const QString start = GetParam().host ? QStringLiteral("vote_pin_insight") : rows[0];
    ASSERT_TRUE(team.world.waitUntil([&] { return focusKey() == start; })) << "the focus is on " << focusKey().toStdString();
    if (GetParam().host) {
        // The results are a Shift+Tab away, the last row first.
        key(Qt::Key_Backtab);
        EXPECT_EQ(focusKey(), rows[1]);
        me.world().find(QStringLiteral("vote_pin_insight"))->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(team.everyoneAt(AppRoutes::pathTeamCanvas(team.session)));
        return;
    }
    // Tab and Shift+Tab walk the rows.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusKey(), rows[1]);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusKey(), rows[0]);
    // Escape and alt+Left go nowhere (the session moves the team on) and
    // keep the focus on the results.
    for (const auto& [k, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        key(k, modifiers);
        EXPECT_EQ(me.world().location(), AppRoutes::pathTeamVote(team.cardId));
        EXPECT_EQ(focusKey(), rows[0]);
    }
    // The host's pin moves the member on.
    ASSERT_TRUE(team.shows(hana, QStringLiteral("vote_pin_insight")));
    team.click(hana, QStringLiteral("vote_pin_insight"));
    ASSERT_TRUE(team.everyoneAt(AppRoutes::pathTeamCanvas(team.session)));
}

// A member who has voted while the others have not: the "Vote cast" view
// has nothing to press, so its headline is where the focus is, read out,
// and Tab keeps to it.
TEST_F(VoteKeyboardWait, aMemberWhoHasVotedIsOnTheWaitingHeadline)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    await(team.actions(hana)->forceOpenVoting());
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::voting));
    team.openAll(AppRoutes::pathTeamVote(team.cardId));
    for (TeamPlayer* player : team.members)
        player->world().router().view()->setFocusPolicy(Qt::NoFocus);
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_choice")));

    QWidget* window = pim.world().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* option = pim.world().find(QStringLiteral("vote_option_") + team.answerOf(hana).id());
    ASSERT_NE(option, nullptr);
    option->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(team.world.waitUntil([&] { return isEnabled(pim.world().find(QStringLiteral("vote_submit"))); }));
    pim.world().find(QStringLiteral("vote_submit"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(team.shows(pim, QStringLiteral("vote_waiting")));

    const auto focusReads = [] {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return node && node->role() == QAccessible::Heading && node->text(QAccessible::Name) == QStringLiteral("Vote cast");
    };
    ASSERT_TRUE(team.world.waitUntil(focusReads)) << "the focus is on " << focusKey().toStdString();
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab}) {
        key(k);
        EXPECT_TRUE(focusReads()) << k << ": the focus is on " << focusKey().toStdString();
    }
    // The last ballot in: the member's focus moves on to the results.
    await(team.actions(hana)->voteInsight(team.answerOf(pim).id()));
    ASSERT_TRUE(team.shows(pim, QStringLiteral("vote_results")));
    EXPECT_TRUE(team.world.waitUntil([&] { return focusKey().startsWith(QStringLiteral("vote_result_")); }))
        << "the focus is on " << focusKey().toStdString();
}

// What a screen reader reads of a member's reveal and vote, by the keyboard
// alone: each answer is a Tab stop that reads whose it is and what it says,
// its reactions inside it; the ballot's options are radios of one group,
// the pick read as selected.
TEST_F(VoteKeyboardWait, aMemberHearsEveryAnswerOnTheRevealAndThePickOnTheVote)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    team.openAll(AppRoutes::pathTeamReveal(team.cardId));
    for (TeamPlayer* player : team.members)
        player->world().router().view()->setFocusPolicy(Qt::NoFocus);
    QWidget* window = pim.world().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const QList<TeamAnswer> order = revealOrder(hana.view(team.session)->revealedAnswers, team.cardId);
    ASSERT_EQ(order.size(), 2);
    const auto spoken = [&](const TeamAnswer& answer) {
        return answer.userId() == pim.user.id() ? QStringLiteral("Pim (you): ") + answer.content()
                                                : QStringLiteral("Hana: ") + answer.content();
    };
    const auto reads = [](const QWidget* view) {
        QAccessibleInterface* node = view ? QAccessible::queryAccessibleInterface(const_cast<QWidget*>(view)) : nullptr;
        return node ? node->text(QAccessible::Name) : QStringLiteral("<nothing>");
    };
    const QString first = QStringLiteral("reveal_answer_") + order[0].id();
    const QString second = QStringLiteral("reveal_answer_") + order[1].id();
    ASSERT_TRUE(team.world.waitUntil([&] {
        QWidget* card = pim.world().find(first);
        return card && card->findChild<QWidget*>(QStringLiteral("reaction_bar"));
    }));
    // The page starts on the first answer, its header a Shift+Tab above.
    KeyboardSupport::focusFirstControl(pim.world().page());
    ASSERT_EQ(focusKey(), first);
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    EXPECT_EQ(card->role(), QAccessible::Grouping);
    EXPECT_EQ(card->text(QAccessible::Name), spoken(order[0]));

    // Tab: the first answer's reactions, inside its card; then the second
    // answer; past its reactions, the line that says what comes next.
    key(Qt::Key_Tab);
    EXPECT_TRUE(pim.world().find(first)->isAncestorOf(QApplication::focusWidget())) << focusKey().toStdString();
    EXPECT_TRUE(focusKey().startsWith(QStringLiteral("reaction_"))) << focusKey().toStdString();
    for (int i = 0; i < 8 && focusKey() != second; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focusKey(), second);
    EXPECT_EQ(reads(QApplication::focusWidget()), spoken(order[1]));
    for (int i = 0; i < 8 && reads(QApplication::focusWidget()) != QStringLiteral("Waiting for the host to open the vote."); ++i)
        key(Qt::Key_Tab);
    EXPECT_EQ(reads(QApplication::focusWidget()), QStringLiteral("Waiting for the host to open the vote."));
    // Above the first answer, a Shift+Tab away: the headline, the count and
    // the note on the order.
    pim.world().find(first)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab);
    EXPECT_TRUE(reads(QApplication::focusWidget())
                    .startsWith(QStringLiteral("Everyone thinks differently. Let's see how. 2 answers. ")))
        << reads(QApplication::focusWidget()).toStdString();

    await(team.actions(hana)->forceOpenVoting());
    ASSERT_TRUE(team.everyoneShows(QStringLiteral("vote_choice")));
    for (TeamPlayer* player : team.members)
        player->world().router().view()->setFocusPolicy(Qt::NoFocus);
    QStringList options;
    for (const TeamAnswer& answer : order)
        options << QStringLiteral("vote_option_") + answer.id();
    ASSERT_TRUE(team.world.waitUntil([&] { return pim.world().find(options[1]) != nullptr; }));
    const auto node = [&](int i) { return QAccessible::queryAccessibleInterface(pim.world().find(options[i])); };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(node(i)->role(), QAccessible::RadioButton);
        EXPECT_TRUE(node(i)->state().checkable);
        EXPECT_FALSE(node(i)->state().checked);
        EXPECT_EQ(node(i)->text(QAccessible::Name),
                  spoken(order[i]));
        QAccessibleInterface* group = node(i)->parent();
        while (group && group->role() != QAccessible::Grouping)
            group = group->parent();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Which insight matters most?"));
    }
    // Space picks the focused option; Tab and Space on the next one move the pick.
    for (int pick = 0; pick < 2; ++pick) {
        pim.world().find(options[pick])->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        ASSERT_TRUE(team.world.waitUntil([&] { return node(pick)->state().checked; })) << pick;
        EXPECT_FALSE(node(1 - pick)->state().checked) << pick;
        EXPECT_EQ(focusKey(), options[pick]);
    }
}

INSTANTIATE_TEST_SUITE_P(Voters, VoteKeyboard,
                         ::testing::Values(KeyboardVoter{"member", false}, KeyboardVoter{"host", true}),
                         [](const ::testing::TestParamInfo<KeyboardVoter>& info) { return std::string(info.param.name); });

} // namespace vote_keyboard_test
} // namespace qm::test
