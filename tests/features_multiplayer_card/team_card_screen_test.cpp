// The team card screen and its host menu against the development server: a
// team of three answers a card, the host reveals, skips and locks; a failed
// answer keeps its text; the evidence check runs once per card.

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/cards/answer_input.h"
#include "features/multiplayer/screens/team_card_screen.h"
#include "features/multiplayer/widgets/host_controls.h"

#include "qm/testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using HostAction = HostControlsMenu::HostAction;

// An answer of the see deck that names a number: no evidence gap.
const QString kConcrete = QStringLiteral("3 of our 10 hires left in week 1, each after a day without a buddy.");

AppScreens cardScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.teamCard = standardScreens(container).teamCard;
    return screens;
}

struct CardTeam {
    explicit CardTeam(int guests, TeamWorld::Route route = TeamWorld::Route::direct) : team(devserver::Throttles::none(), route)
    {
        host = &team.host();
        const QStringList names{QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Chai")};
        for (int i = 0; i < guests; ++i)
            members.push_back(&team.guest(names[i]));
        team.gather();
        sessionId = team.start();
        const bool dealt = team.waitForAll(sessionId, [](const TeamGameView& view) {
            return view.phase == SessionPhase::thinking && view.sessionCard && view.card;
        });
        EXPECT_TRUE(dealt) << "the first card never reached thinking";
        for (TeamPlayer* player : all())
            player->world().open(AppRoutes::pathTeamPlay(sessionId), cardScreens(player->container()));
        EXPECT_TRUE(team.waitUntil([&] {
            for (TeamPlayer* player : all()) {
                if (!player->world().shows(QStringLiteral("answer_field")))
                    return false;
            }
            return true;
        })) << "a member's card screen never showed the answer field";
    }

    std::vector<TeamPlayer*> all() const
    {
        std::vector<TeamPlayer*> players{host};
        players.insert(players.end(), members.begin(), members.end());
        return players;
    }

    void settleAll() { team.waitUntil([] { return false; }, 100ms); }
    // Once the dialog has closed, the member's engine reads the session
    // again: anything the screen sent before is in what comes back.
    void refreshFromTheServer(TeamPlayer& player)
    {
        EXPECT_TRUE(team.waitUntil([&] { return player.world().find(ConfirmDestructiveKeys::cancel) == nullptr; }));
        await(player.engine(sessionId).refresh());
    }

    bool until(const std::function<bool()>& holds) { return team.waitUntil(holds); }

    TeamGameView view(TeamPlayer& player) { return *player.view(sessionId); }

    TeamWorld team;
    TeamPlayer* host = nullptr;
    std::vector<TeamPlayer*> members;
    QString sessionId;
};

TeamCardScreen* screenOf(TeamPlayer& player)
{
    return player.world().find<TeamCardScreen>(QStringLiteral("team_card_screen"));
}

void typeAnswer(TeamPlayer& player, const QString& text)
{
    auto* field = player.world().find<GrowingTextField>(QStringLiteral("answer_field"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setPlainText(text);
    ScreenWorld::settle();
}

QString fieldText(TeamPlayer& player)
{
    auto* field = player.world().find<GrowingTextField>(QStringLiteral("answer_field"));
    return field ? field->text() : QStringLiteral("<no field>");
}

QString snackText(TeamPlayer& player)
{
    auto* text = player.world().find<KitText>(QStringLiteral("snack_bar_text"));
    return text ? text->text() : QString();
}

// What the first frame painted with the snack bar in it showed: the views
// a member sees beside the snack bar's message.
class FirstSnackFrame final : public QObject {
public:
    explicit FirstSnackFrame(TeamPlayer& player) : m_player(player) { qApp->installEventFilter(this); }
    ~FirstSnackFrame() override { qApp->removeEventFilter(this); }

    bool painted = false;
    bool answering = false;
    bool waiting = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("snack_bar_text")) {
            painted = true;
            answering = visible(QStringLiteral("team_answering"));
            waiting = visible(QStringLiteral("team_waiting"));
        }
        return false;
    }

private:
    bool visible(const QString& key) const
    {
        const QWidget* view = m_player.world().find(key);
        return view && view->isVisible();
    }

    TeamPlayer& m_player;
};

QString buttonLabel(TeamPlayer& player, const QString& key)
{
    auto* button = player.world().find<KitButton>(key);
    return button ? button->label() : QString();
}

// Opens the host menu and picks the entry.
void pick(TeamPlayer& host, HostAction action)
{
    host.world().click(QStringLiteral("host_controls_menu"));
    ScreenWorld::settle();
    QWidget* entry = host.world().find(HostControlsMenu::keyOf(action));
    ASSERT_NE(entry, nullptr) << HostControlsMenu::keyOf(action).toStdString();
    ScreenWorld::click(entry);
    ScreenWorld::settle();
}

TEST(TeamCardScreen, threeMembersAnswerAndTheHostRevealsWhenEveryoneIsIn)
{
    CardTeam team(2);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];
    TeamPlayer& ben = *team.members[1];
    EXPECT_TRUE(host.world().shows(QStringLiteral("host_controls_menu")));
    EXPECT_FALSE(ana.world().shows(QStringLiteral("host_controls_menu")));
    EXPECT_TRUE(ana.world().shows(QStringLiteral("team_secrecy_note")));
    auto* title = host.world().find<KitText>(QStringLiteral("page_title"));
    if (title)
        EXPECT_TRUE(title->text().startsWith(QStringLiteral("CARD 1")));

    // A blank answer cannot be sent.
    typeAnswer(ana, QStringLiteral("   "));
    EXPECT_FALSE(ana.world().find(QStringLiteral("team_submit_answer"))->isEnabled());
    EXPECT_TRUE(ana.world().shows(QStringLiteral("team_submit_hint")));

    typeAnswer(ana, kConcrete);
    EXPECT_FALSE(ana.world().shows(QStringLiteral("team_submit_hint")));
    ana.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return team.view(host).submittedCount == 1; }));
    EXPECT_TRUE(ana.world().shows(QStringLiteral("team_waiting")));
    EXPECT_TRUE(ana.world().shows(QStringLiteral("team_your_answer")));
    auto* line = ana.world().find<KitText>(QStringLiteral("team_waiting_line"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Waiting for the rest of the team."));

    typeAnswer(ben, QStringLiteral("Week 1: 2 people quit on day 4."));
    ben.world().click(QStringLiteral("team_submit_answer"));
    typeAnswer(host, QStringLiteral("We hire 5 a month and lose 2 before day 7."));
    host.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] {
        return team.view(host).everyoneSubmitted() &&
               buttonLabel(host, QStringLiteral("team_host_reveal")) == QStringLiteral("REVEAL ANSWERS");
    }));
    ASSERT_TRUE(team.until([&] {
        auto* waiting = ana.world().find<KitText>(QStringLiteral("team_waiting_line"));
        return waiting && waiting->text() == QStringLiteral("Everyone has answered. Waiting for the host to reveal.");
    }));
    // Every answer reached the server once, as typed.
    EXPECT_EQ(team.view(host).submittedCount, 3);
    EXPECT_FALSE(ana.world().haptics().played.empty());

    const QString cardId = team.view(host).sessionCard->id();
    host.world().click(QStringLiteral("team_host_reveal"));
    ASSERT_TRUE(team.team.waitForPhase(team.sessionId, SessionPhase::reveal));
    // Everyone follows the phase to the reveal of this card.
    for (TeamPlayer* player : team.all())
        EXPECT_TRUE(team.until([&] { return player->world().location() == AppRoutes::pathTeamReveal(cardId); }));
}

// In a room of two, the host has answered before the member's app reads the
// session: from its first read on, the member's count is of two, although
// the server counts the member only once its channel follows the session.
TEST(TeamCardScreen, aMemberWhoseFirstReadComesBeforeItsPresenceCountsTwoPlayers)
{
    TeamWorld team;
    TeamPlayer& host = team.host();
    TeamPlayer& kai = team.guest(QStringLiteral("Kai"));
    team.gather();
    const QString sessionId =
        await(host.sessions()->startSession(team.room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 1}})).id();
    host.engine(sessionId);
    ASSERT_TRUE(team.waitUntil([&] {
        const std::optional<TeamGameView> view = host.view(sessionId);
        return view && view->phase == SessionPhase::thinking && view->sessionCard;
    }));
    await(host.container().read(teamGameActionsProvider(sessionId))->submitAnswer(kConcrete));
    ASSERT_TRUE(team.waitUntil([&] { return host.view(sessionId)->submittedCount == 1; }));

    // Every view the member's engine publishes, from its first load on.
    struct Seen {
        int serverCount;
        bool present;
        int submitted;
        int total;
    };
    std::vector<Seen> seen;
    auto watch = kai.container().listen(teamGameStateProvider(sessionId), [&](const qm::AsyncValue<TeamGameView>& value) {
        if (const TeamGameView* view = value.valueOrNull())
            seen.push_back({view->expectedCount, view->isPresent(view->myUserId), view->submittedCount, expectedTotal(*view)});
    });
    ASSERT_TRUE(team.waitUntil([&] { return !seen.empty() && seen.back().present && seen.back().serverCount == 2; }))
        << "the member's presence never reached its view";
    // The first read left the member out of the server's count.
    EXPECT_EQ(seen.front().serverCount, 1);
    EXPECT_FALSE(seen.front().present);
    for (const Seen& view : seen) {
        EXPECT_EQ(view.submitted, 1);
        EXPECT_EQ(view.total, 2) << "the server counted " << view.serverCount << ", the member present: " << view.present;
    }
}

TEST(TeamCardScreen, revealAnywayAsksFirstAndWaitKeepsTheCardOpen)
{
    CardTeam team(2);
    TeamPlayer& host = *team.host;
    typeAnswer(host, kConcrete);
    host.world().click(QStringLiteral("team_submit_answer"));
    // The waiting view shows before the server's count has the answer in it.
    ASSERT_TRUE(team.until([&] {
        return host.world().shows(QStringLiteral("team_host_reveal"))
            && buttonLabel(host, QStringLiteral("team_host_reveal")) == QStringLiteral("REVEAL ANYWAY (1/3)");
    }));

    host.world().click(QStringLiteral("team_host_reveal"));
    ScreenWorld::settle();
    auto* message = host.world().find<KitText>(QStringLiteral("dialog_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("1 of 3 have answered. The rest will show as no answer."));
    host.world().click(ConfirmDestructiveKeys::cancel);
    team.refreshFromTheServer(host);
    EXPECT_EQ(team.view(host).phase, SessionPhase::thinking);

    host.world().click(QStringLiteral("team_host_reveal"));
    ScreenWorld::settle();
    host.world().click(ConfirmDestructiveKeys::confirm);
    EXPECT_TRUE(team.team.waitForPhase(team.sessionId, SessionPhase::reveal));
}

TEST(TeamCardScreen, aRefusedAnswerSaysSoAndKeepsTheText)
{
    CardTeam team(1);
    TeamPlayer& ana = *team.members[0];
    // The server takes at most 4000 characters; the client does not count.
    const QString tooLong = kConcrete + QString(4000, QLatin1Char('x'));
    typeAnswer(ana, tooLong);
    FirstSnackFrame frame(ana);
    ana.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return !snackText(ana).isEmpty(); }));
    EXPECT_EQ(snackText(ana), QStringLiteral("Your answer did not send. It is still here — try again."));
    // What the member sees with the refusal is the answer to fix, never the
    // answer as sent.
    ASSERT_TRUE(team.until([&] { return frame.painted; }));
    EXPECT_TRUE(frame.answering);
    EXPECT_FALSE(frame.waiting);
    // The refusal can reach the screen before the engine's state without the
    // pending answer does: the answering view is back once that state is in.
    ASSERT_TRUE(team.until([&] { return ana.world().shows(QStringLiteral("team_answering")); }));
    EXPECT_EQ(fieldText(ana), tooLong.trimmed());
    EXPECT_FALSE(screenOf(ana)->isSubmitting());
    EXPECT_TRUE(ana.world().find(QStringLiteral("team_submit_answer"))->isEnabled());
    EXPECT_EQ(team.view(*team.host).submittedCount, 0);

    // Shortened, the same card takes it: no second evidence check.
    typeAnswer(ana, kConcrete);
    ana.world().click(QStringLiteral("team_submit_answer"));
    EXPECT_TRUE(team.until([&] { return team.view(*team.host).submittedCount == 1; }));
    EXPECT_TRUE(ana.world().shows(QStringLiteral("team_waiting")));
}

TEST(TeamCardScreen, theEvidenceNudgeStopsTheFirstPressOnlyOncePerCard)
{
    CardTeam team(1);
    TeamPlayer& ana = *team.members[0];
    typeAnswer(ana, QStringLiteral("People leave because onboarding is confusing."));
    ana.world().click(QStringLiteral("team_submit_answer"));
    EXPECT_TRUE(team.until([&] { return ana.world().shows(QStringLiteral("evidence_nudge")); }));
    EXPECT_EQ(team.view(*team.host).submittedCount, 0);

    // Revising keeps the nudge until the next press, which sends without a check.
    typeAnswer(ana, QStringLiteral("People leave because onboarding is confusing, I think."));
    EXPECT_TRUE(ana.world().shows(QStringLiteral("evidence_nudge")));
    ana.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return team.view(*team.host).submittedCount == 1; }));
    EXPECT_FALSE(ana.world().shows(QStringLiteral("evidence_nudge")));
    EXPECT_EQ(team.view(ana).myAnswerText, QStringLiteral("People leave because onboarding is confusing, I think."));
}

TEST(TeamCardScreen, theHostSkipsToTheNextCardAndEveryoneAnswersIt)
{
    CardTeam team(2);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];
    const QString first = team.view(host).sessionCard->id();
    typeAnswer(ana, QStringLiteral("a draft that stays with the first card"));

    pick(host, HostAction::skip);
    ASSERT_TRUE(team.team.waitForAll(team.sessionId, [&](const TeamGameView& view) {
        return view.sessionCard && view.sessionCard->id() != first && view.round == 1 &&
               view.phase == SessionPhase::thinking;
    }));
    // One card dealt, not two, and every screen shows the new card's empty field.
    EXPECT_EQ(team.view(host).round, 1);
    for (TeamPlayer* player : team.all()) {
        EXPECT_TRUE(team.until([&] { return fieldText(*player).isEmpty(); }));
        EXPECT_TRUE(player->world().shows(QStringLiteral("team_answering")));
    }
    auto* title = host.world().find<KitText>(QStringLiteral("page_title"));
    if (title)
        EXPECT_TRUE(title->text().startsWith(QStringLiteral("CARD 2")));
}

TEST(TeamCardScreen, anAnswerAfterTheHostLockedTheCardIsRefusedAndKept)
{
    CardTeam team(1);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];
    typeAnswer(ana, kConcrete);
    pick(host, HostAction::lock);
    ASSERT_TRUE(team.until([&] { return team.view(ana).sessionCard && team.view(ana).sessionCard->isLocked(); }));
    // Nothing of Ana's was locked, so her screen still offers SUBMIT; the
    // server refuses the locked card.
    ana.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return !snackText(ana).isEmpty(); }));
    EXPECT_EQ(snackText(ana), QStringLiteral("Your answer did not send. It is still here — try again."));
    // As with any refusal, the answering view is back once the engine's
    // state without the pending answer is in, which may follow the snack bar.
    ASSERT_TRUE(team.until([&] { return ana.world().shows(QStringLiteral("team_answering")); }));
    EXPECT_EQ(fieldText(ana), kConcrete);
    EXPECT_EQ(team.view(host).submittedCount, 0);
}

// On every size class the card leaves room for the answer: the field and
// SUBMIT are in sight without scrolling, and the list scrolls at the
// window's edge.
TEST(TeamCardScreen, theAnswerIsInSightAndTheListScrollsAtTheWindowsEdge)
{
    CardTeam team(1);
    TeamPlayer& ana = *team.members[0];
    for (const QSize size : {QSize(420, 900), QSize(900, 760), QSize(1280, 800)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ana.world().resize(size);
        ScreenWorld::settle();
        QWidget* page = ana.world().page();
        auto* list = ana.world().find<StepColumn>(QStringLiteral("team_answering"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->mapTo(page, QPoint(list->width(), 0)).x(), page->width());
        const QWidget* viewport = list->viewport();
        for (const QString& key : {QStringLiteral("answer_field"), QStringLiteral("team_submit_answer")}) {
            QWidget* view = ana.world().find(key);
            ASSERT_NE(view, nullptr) << key.toStdString();
            const int bottom = view->mapTo(viewport, QPoint(0, view->height())).y();
            EXPECT_LE(bottom, viewport->height()) << key.toStdString();
        }
        EXPECT_GE(ana.world().find(QStringLiteral("team_card"))->height(), 260);
    }
}

// The route opens and paints its first frame for the host and a member,
// answering and waiting. How long that takes is measured in bench/team_screens.
TEST(TeamCardScreen, opensAndPaintsAnsweringAndWaiting)
{
    CardTeam team(1);
    TeamPlayer& ana = *team.members[0];
    auto opens = [&](TeamPlayer& player, const char* what) {
        const AppScreens screens = cardScreens(player.container());
        std::unique_ptr<QWidget> page(screens.teamCard(team.sessionId));
        page->resize(420, 900);
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        page->render(&frame);
        const bool answered = team.view(player).hasSubmitted;
        EXPECT_NE(page->findChild<QWidget*>(answered ? QStringLiteral("team_waiting") : QStringLiteral("team_answering")),
                  nullptr)
            << what;
    };
    opens(*team.host, "host answering");
    opens(ana, "member answering");
    typeAnswer(ana, kConcrete);
    ana.world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return team.view(ana).hasSubmitted && team.view(*team.host).submittedCount == 1; }));
    typeAnswer(*team.host, kConcrete);
    team.host->world().click(QStringLiteral("team_submit_answer"));
    ASSERT_TRUE(team.until([&] { return team.view(*team.host).hasSubmitted; }));
    opens(*team.host, "host waiting");
    opens(ana, "member waiting");
}

// The key of the focused view; an unnamed one reads as its class inside the
// nearest named view.
QString focusKey()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (!focus->objectName().isEmpty())
        return focus->objectName();
    QString inside;
    for (const QWidget* up = focus->parentWidget(); up && inside.isEmpty(); up = up->parentWidget())
        inside = up->objectName();
    return QLatin1String(focus->metaObject()->className()) + QStringLiteral(" in ") + inside;
}

// How many nodes of the window's page a screen reader reads with the name.
int nodesReading(QWidget* window, const QString& name)
{
    int found = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        // The window's announcer says it: that is its voice, not a node
        // of the page.
        if (node->role() != QAccessible::Notification && node->text(QAccessible::Name) == name)
            ++found;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return found;
}

// After SUBMIT, from the keyboard alone: the member, who has nothing to
// press, is on the waiting view's headline while the team's count changes
// under it, read by one node; the host starts on the reveal. Neither has a
// way back that goes nowhere.
TEST(TeamCardScreen, theWaitingViewHoldsTheFocusOnItsHeadlineForAMemberAndOnTheRevealForTheHost)
{
    KeyboardSupport::install();
    FocusRing::setKeyboardInUse(true);
    CardTeam team(1);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];
    for (TeamPlayer* player : team.all()) {
        EXPECT_EQ(player->world().find(QStringLiteral("page_back")), nullptr);
        // As in the app's window, the router's frame around the pages is no Tab stop.
        player->world().router().view()->setFocusPolicy(Qt::NoFocus);
    }
    const auto submitByKeyboard = [&](TeamPlayer& player) {
        QWidget* window = player.world().window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        typeAnswer(player, kConcrete);
        QWidget* submit = player.world().find(QStringLiteral("team_submit_answer"));
        ASSERT_NE(submit, nullptr);
        submit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(submit, Qt::Key_Return);
        ScreenWorld::settle();
    };

    submitByKeyboard(ana);
    ASSERT_TRUE(team.until([&] { return focusKey() == QStringLiteral("team_waiting_title"); }))
        << "the focus is on " << focusKey().toStdString();
    QWidget* title = QApplication::focusWidget();
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Waiting for the team..."));
    // The only Tab stop: Tab and Shift+Tab stay on it, Escape goes nowhere.
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape}) {
        QTest::keyClick(QApplication::focusWidget(), k);
        ScreenWorld::settle();
        EXPECT_EQ(QApplication::focusWidget(), title) << k;
    }
    EXPECT_EQ(ana.world().location(), AppRoutes::pathTeamPlay(team.sessionId));

    submitByKeyboard(host);
    ASSERT_TRUE(team.until([&] { return focusKey() == QStringLiteral("team_host_reveal"); }))
        << "the host's focus is on " << focusKey().toStdString();

    // The last answer in: the counts under the headline are built again and
    // said; the focus stays where it was, on a headline that was not
    // rebuilt, and the dots draw the count without a second node reading it.
    ana.world().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ana.world().window()));
    const QString everyone = QStringLiteral("2 of 2 players have submitted.");
    ASSERT_TRUE(team.until([&] {
        auto* progress = ana.world().find(QStringLiteral("submitted_progress"));
        return progress && progress->accessibleName() == everyone;
    }));
    EXPECT_EQ(QApplication::focusWidget(), title);
    ASSERT_TRUE(ana.world().shows(QStringLiteral("submitted_dots")));
    EXPECT_EQ(nodesReading(ana.world().window(), everyone), 1);
    FocusRing::setKeyboardInUse(false);
}

TEST(HostControlsMenu, confirmationsSnackBarsAndThePlayerPicker)
{
    CardTeam team(1);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];

    // Force reveal asks with the count; cancelling changes nothing.
    pick(host, HostAction::forceReveal);
    auto* message = host.world().find<KitText>(QStringLiteral("dialog_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              QStringLiteral("0 of 2 have answered. Anyone who has not answered will show as no answer."));
    host.world().click(ConfirmDestructiveKeys::cancel);
    team.refreshFromTheServer(host);
    EXPECT_EQ(team.view(host).phase, SessionPhase::thinking);

    // Muting says so, and the entry then offers to unmute.
    pick(host, HostAction::muteReactions);
    EXPECT_TRUE(team.until([&] { return snackText(host) == QStringLiteral("Reactions muted."); }));
    EXPECT_TRUE(team.view(host).reactionsMuted);
    host.world().click(QStringLiteral("host_controls_menu"));
    ScreenWorld::settle();
    auto* mute = host.world().find(HostControlsMenu::keyOf(HostAction::muteReactions));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->accessibleName(), QStringLiteral("Unmute reactions"));
    ScreenWorld::click(mute);
    EXPECT_TRUE(team.until([&] { return snackText(host) == QStringLiteral("Reactions unmuted."); }));
    EXPECT_FALSE(team.view(host).reactionsMuted);

    // Removing: the sheet lists everyone but the host, and asks by name.
    pick(host, HostAction::removePlayer);
    QWidget* row = host.world().find(QStringLiteral("remove_player_") + ana.user.id());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(host.world().shows(QStringLiteral("remove_player_") + host.user.id()));
    ScreenWorld::click(row);
    ScreenWorld::settle();
    auto* title = host.world().find<KitText>(QStringLiteral("dialog_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Remove Ana?"));
    host.world().click(ConfirmDestructiveKeys::confirm);
    ASSERT_TRUE(team.until([&] { return team.view(host).players.size() == 1; }));

    // Alone now: nobody to remove, and no sheet.
    pick(host, HostAction::removePlayer);
    EXPECT_TRUE(team.until([&] { return snackText(host) == QStringLiteral("There is nobody else in the room."); }));
    EXPECT_FALSE(host.world().shows(QStringLiteral("remove_player_sheet")));
}

TEST(HostControlsMenu, aCommandTheServerRefusesSaysItDidNotGoThrough)
{
    CardTeam team(1);
    TeamPlayer& host = *team.host;
    TeamPlayer& ana = *team.members[0];
    pick(host, HostAction::removePlayer);
    QWidget* row = host.world().find(QStringLiteral("remove_player_") + ana.user.id());
    ASSERT_NE(row, nullptr);
    // Ana is gone before the host picks her: the server no longer knows her.
    await(host.rooms()->kickPlayer(team.team.room.id(), ana.user.id()));
    ScreenWorld::click(row);
    ScreenWorld::settle();
    host.world().click(ConfirmDestructiveKeys::confirm);
    ASSERT_TRUE(team.until([&] { return !snackText(host).isEmpty(); }));
    EXPECT_EQ(snackText(host), QStringLiteral("That did not go through. Try again."));
    EXPECT_TRUE(host.world().shows(QStringLiteral("team_answering")));
}

// The entries that move everyone to another page run to their end while
// the page with the menu on it goes (here the window closes while the
// command's request is out; the router deleting the page as the phase moves
// on does the same).
TEST(HostControlsMenu, anEntryThatClosesTheScreenRunsToItsEnd)
{
    struct Case {
        const char* name;
        HostAction action;
        bool confirms;
        std::vector<SessionPhase> phases;  // where the session goes
    };
    const std::vector<Case> cases = {
        {"force reveal", HostAction::forceReveal, true, {SessionPhase::reveal}},
        {"go to canvas", HostAction::jumpToCanvas, false, {SessionPhase::canvasUpdate}},
        {"end session", HostAction::endSession, true, {SessionPhase::summary, SessionPhase::completed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardTeam team(1, TeamWorld::Route::relayed);
        TeamPlayer& host = *team.host;
        QPointer<TeamCardScreen> screen = screenOf(host);
        ASSERT_NE(screen, nullptr);
        host.world().click(QStringLiteral("host_controls_menu"));
        ScreenWorld::settle();
        QWidget* entry = host.world().find(HostControlsMenu::keyOf(c.action));
        ASSERT_NE(entry, nullptr);
        // The server says nothing until the screen has gone: the command's
        // request is held out.
        team.team.relay->freeze();
        ScreenWorld::click(entry);
        if (c.confirms) {
            ScreenWorld::settle();
            host.world().click(ConfirmDestructiveKeys::confirm);
        }
        ASSERT_TRUE(runUntil([&] { return host.state(team.sessionId)->isBusy(); }));
        host.world().open(AppRoutes::team, cardScreens(host.container()));
        ASSERT_EQ(screen, nullptr);
        ASSERT_TRUE(host.state(team.sessionId)->isBusy());
        team.team.relay->thaw();
        // The command finishes, and the session moved on.
        ASSERT_TRUE(team.until([&] {
            const std::optional<TeamGameView> view = host.view(team.sessionId);
            return !host.state(team.sessionId)->isBusy() && view &&
                   std::find(c.phases.begin(), c.phases.end(), view->phase) != c.phases.end();
        }));
        team.settleAll();
    }
}

} // namespace
} // namespace qm::test
