// The host menu's entries as the session stands, and the failure rule the
// team screens read the engine's errors by.

#include "features/multiplayer/widgets/host_controls.h"

#include "data/remote/api_error.h"

#include <QRawFont>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using HostAction = HostControlsMenu::HostAction;

// A two-player session seen by its host: the viewer's id is the first player's, whose first flag
// marks the host and second a connected channel. It leaves the expected count, the card and the
// lock untouched, so a test sets only what it is about.
TeamGameView hostView(SessionPhase phase)
{
    TeamGameView view;
    view.phase = phase;
    view.myUserId = QStringLiteral("u-host");
    view.players = {{QStringLiteral("u-host"), QStringLiteral("Hana"), true, true},
                    {QStringLiteral("u-ana"), QStringLiteral("Ana"), false, true}};
    return view;
}

// Searches the menu built for this view and copies the entry out, as the list is gone once the
// function returns. An action without an entry gives an empty optional; the callers below
// dereference without a check, so they may ask only for actions the menu has.
std::optional<HostControlsMenu::Item> itemOf(const TeamGameView& view, HostAction action)
{
    for (const HostControlsMenu::Item& item : HostControlsMenu::itemsFor(view)) {
        if (item.value == action)
            return item;
    }
    return std::nullopt;
}

TEST(HostControlsMenuItems, followTheSession)
{
    // Both cards carry the same id, so the revealed flag alone sets them apart.
    SessionCard::Fields revealedCard;
    revealedCard.id = QStringLiteral("sc-1");
    revealedCard.isRevealed = true;
    SessionCard::Fields openCard;
    openCard.id = QStringLiteral("sc-1");

    struct Case {
        const char* name;
        SessionPhase phase;
        bool locked;
        std::optional<SessionCard> card;
        bool muted;
        bool lockEnabled;
        bool revealEnabled;
        bool redrawEnabled;
        QString muteText;
    };
    // Force reveal and redraw part ways only in the second row, where answers are locked on an
    // unrevealed card: reveal stays on, redraw goes off. A revealed card turns off both, and no
    // card at all gives the same entries as an open one.
    const std::vector<Case> cases = {
        {"thinking, open card", SessionPhase::thinking, false, SessionCard(openCard), false, true, true, true,
         QStringLiteral("Mute reactions")},
        {"locked answers keep force reveal", SessionPhase::waiting, true, SessionCard(openCard), false, false, true,
         false, QStringLiteral("Mute reactions")},
        {"no session card counts as not revealed", SessionPhase::cardIntro, false, std::nullopt, false, true, true,
         true, QStringLiteral("Mute reactions")},
        {"revealed card, muted reactions", SessionPhase::reveal, true, SessionCard(revealedCard), true, false, false,
         false, QStringLiteral("Unmute reactions")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamGameView view = hostView(c.phase);
        view.isLocked = c.locked;
        view.sessionCard = c.card;
        view.reactionsMuted = c.muted;
        EXPECT_EQ(itemOf(view, HostAction::lock)->enabled, c.lockEnabled);
        EXPECT_EQ(itemOf(view, HostAction::forceReveal)->enabled, c.revealEnabled);
        EXPECT_EQ(itemOf(view, HostAction::redraw)->enabled, c.redrawEnabled);
        EXPECT_EQ(itemOf(view, HostAction::muteReactions)->text, c.muteText);
        // With the four entries checked above, these six make up the whole menu of ten: they stay
        // enabled in each row, whatever the phase, lock or card.
        for (HostAction always : {HostAction::addTime, HostAction::pause, HostAction::skip, HostAction::jumpToCanvas,
                                  HostAction::removePlayer, HostAction::endSession})
            EXPECT_TRUE(itemOf(view, always)->enabled) << HostControlsMenu::keyOf(always).toStdString();
    }
}

TEST(HostControlsMenuItems, tenEntriesInOrderWithTheirDividersAndOnlyTheEndInRed)
{
    // A divider is noted by the text of the entry below it, so the expected list names the first
    // entry of each group after the first.
    const std::vector<HostControlsMenu::Item> items = HostControlsMenu::itemsFor(hostView(SessionPhase::thinking));
    QStringList texts;
    QStringList dividersBefore;
    QStringList red;
    for (const HostControlsMenu::Item& item : items) {
        texts << item.text;
        if (item.dividerBefore)
            dividersBefore << item.text;
        if (item.destructive)
            red << item.text;
    }
    // List equality is strict about order and length, so an added, dropped or moved entry fails
    // here. The dividers then split the ten into groups of 2, 2, 4 and 2.
    EXPECT_EQ(texts, QStringList({"Add 30 seconds", "Pause", "Lock answers", "Force reveal", "Redraw card", "Skip card",
                                  "Go to canvas", "Mute reactions", "Remove a player", "End session"}));
    EXPECT_EQ(dividersBefore, QStringList({"Lock answers", "Redraw card", "Remove a player"}));
    EXPECT_EQ(red, QStringList({"End session"}));
}

// Every entry's glyph is in the shipped icon font: a missing one shows as an
// empty box.
TEST(HostControlsMenuItems, everyGlyphIsInTheShippedIconFont)
{
    // A raw font reads this one file and knows no fallback fonts, so a glyph that some system font
    // happens to have cannot hide a gap. The path is joined from adjacent literals, which needs
    // the macro to be a string literal.
    const QRawFont icons(QStringLiteral(QM_SHIPPED_ASSETS "/fonts/MaterialIcons-Regular.ttf"), 18);
    ASSERT_TRUE(icons.isValid());
    for (const HostControlsMenu::Item& item : HostControlsMenu::itemsFor(hostView(SessionPhase::thinking)))
        EXPECT_TRUE(icons.supportsCharacter(uint(item.icon.codepoint))) << item.text.toStdString();
}

TEST(TeamCounts, expectedTotalFallsBackToThePlayers)
{
    // Without a count from the server the two players are the total. A count of 4 is then taken as
    // it is, though only two players are listed; the viewer is connected, so nobody is added.
    TeamGameView view = hostView(SessionPhase::waiting);
    EXPECT_EQ(expectedTotal(view), 2);
    view.expectedCount = 4;
    EXPECT_EQ(expectedTotal(view), 4);
}

// The server counts the members whose realtime channel follows the session;
// the viewer's first read of a session comes before its own channel does.
TEST(TeamCounts, theViewerWhomTheServerHasNotCountedYetIsCountedIn)
{
    // The name given to each player below is the id without its first two characters, so the ids
    // need their "u-" prefix.
    const QString me = QStringLiteral("u-kai");
    const QString hana = QStringLiteral("u-hana");
    const QString ben = QStringLiteral("u-ben");
    struct Case {
        const char* name;
        int expectedCount;
        std::vector<QString> connected;  // players whose channel follows the session
        // No value means no list was reported, which is not the same as an empty list: that one
        // says nobody is present.
        std::optional<QSet<QString>> present;  // the session's presence list, when reported
        bool viewerPlays;
        int total;
    };
    // In the first row the server counts 1 and the viewer is a player not yet connected, so 1 + 1
    // = 2. In the fourth the list already holds the viewer, which outweighs the unset channel
    // flag: the total stays 1. With an empty list and a count of 3, adding the viewer would give 4
    // for three players, so the total stays 3.
    const std::vector<Case> cases = {
        // Ben, the third player, is away throughout.
        {"at the deal: the host counted, not yet the viewer", 1, {hana}, std::nullopt, true, 2},
        {"the same told by the presence list", 1, {hana}, QSet<QString>{hana}, true, 2},
        {"the viewer's presence is in", 2, {hana, me}, QSet<QString>{hana, me}, true, 2},
        {"the presence list has the viewer before the count does", 1, {hana}, QSet<QString>{hana, me}, true, 1},
        {"nobody present: every player counts, once", 3, {}, QSet<QString>{}, true, 3},
        {"a viewer who is no player is not counted", 1, {hana}, std::nullopt, false, 1},
        {"no count from the server: the players", 0, {}, std::nullopt, true, 3},
    };
    for (const Case& c : cases) {
        TeamGameView view;
        view.myUserId = me;
        view.expectedCount = c.expectedCount;
        view.presentUserIds = c.present;
        // A viewer who does not play is left out of the players but keeps the view's user id, so
        // the total has to look the viewer up among the players before adding one.
        for (const QString& id : {hana, ben, me}) {
            if (id == me && !c.viewerPlays)
                continue;
            // The channel flag comes from the row's own list, apart from the presence list, so
            // that the two can disagree as they do in the fourth row.
            const bool connected = std::find(c.connected.begin(), c.connected.end(), id) != c.connected.end();
            view.players.push_back({id, id.mid(2), id == hana, connected});
        }
        EXPECT_EQ(expectedTotal(view), c.total) << c.name;
    }
}

} // namespace
} // namespace qm::test
