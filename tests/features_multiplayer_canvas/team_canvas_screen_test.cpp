// The team canvas screen of several members on the development server: who
// edited each field, a refused edit put back with its message, the host's
// CONTINUE from card to card and on to the final vote, and the names and
// titles the screen derives.

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/canvas/widgets/canvas_field_tile.h"
#include "features/multiplayer/engine/team_canvas_controller.h"
#include "features/multiplayer/screens/team_canvas_screen.h"

#include "qm/testsupport.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The canvas screen only; every other route is its stand-in page.
AppScreens canvasScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.teamCanvas = standardScreens(container).teamCanvas;
    return screens;
}

struct Team {
    Team() : hana(team.host()), pim(team.guest(QStringLiteral("Pim"))), oat(team.guest(QStringLiteral("Oat")))
    {
        team.gather();
    }

    std::vector<TeamPlayer*> all() { return {&hana, &pim, &oat}; }

    // Everyone in the canvas phase of the card in play, on the canvas screen.
    void toCanvas()
    {
        ASSERT_TRUE(team.waitForAll(id, [](const TeamGameView& v) {
            return v.phase == SessionPhase::thinking && v.sessionCard;
        }));
        await(hana.engine(id).advanceTo(SessionPhase::canvasUpdate));
        ASSERT_TRUE(team.waitForPhase(id, SessionPhase::canvasUpdate));
        for (TeamPlayer* member : all()) {
            if (!member->world().window())
                member->world().open(AppRoutes::pathTeamCanvas(id), canvasScreens(member->container()));
            else
                member->world().router().go(AppRoutes::pathTeamCanvas(id));
        }
        ASSERT_TRUE(team.waitUntil([&] {
            for (TeamPlayer* member : all())
                if (!member->world().shows(QStringLiteral("team_canvas_list")))
                    return false;
            return true;
        }));
    }

    static QString text(TeamPlayer& member, const QString& key)
    {
        auto* view = member.world().find<KitText>(key);
        return view ? view->text() : QStringLiteral("<missing>");
    }
    static QString tileValue(TeamPlayer& member, const QString& field)
    {
        auto* tile = member.world().find<CanvasFieldTile>(QStringLiteral("canvas_field_") + field);
        return tile ? tile->value() : QStringLiteral("<missing>");
    }
    // The "Last edited by" line of the field, "" without one.
    static QString editorLine(TeamPlayer& member, const QString& field)
    {
        QWidget* line = member.world().find(QStringLiteral("team_canvas_editor_") + field);
        if (!line)
            return {};
        const QList<KitText*> texts = line->findChildren<KitText*>();
        return texts.isEmpty() ? QString() : texts.first()->text();
    }
    static QString snack(TeamPlayer& member)
    {
        for (SnackBar* bar : member.world().window()->findChildren<SnackBar*>())
            if (bar->isVisible() && !bar->isClosing())
                return bar->text();
        return {};
    }

    // Opens the field's editor; null if it did not open.
    CanvasFieldEditor* openEditor(TeamPlayer& member, const QString& field)
    {
        member.world().click(QStringLiteral("canvas_field_") + field);
        if (!team.waitUntil([&] { return member.world().shows(QStringLiteral("canvas_field_editor")); }))
            return nullptr;
        return member.world().find<CanvasFieldEditor>(QStringLiteral("canvas_field_editor"));
    }
    static void save(CanvasFieldEditor* editor, const QString& value)
    {
        ASSERT_NE(editor, nullptr);
        editor->field()->setText(value);
        ScreenWorld::click(editor->saveButton());
    }
    // Opens the field's editor, writes the text and saves.
    void write(TeamPlayer& member, const QString& field, const QString& value)
    {
        save(openEditor(member, field), value);
    }
    bool editorClosed(TeamPlayer& member)
    {
        return team.waitUntil([&] { return !member.world().shows(QStringLiteral("canvas_field_editor")); });
    }

    TeamWorld team;
    TeamPlayer& hana;
    TeamPlayer& pim;
    TeamPlayer& oat;
    QString id;
};

TEST(TeamCanvasScreen, twoMembersEdit_everyoneSeesTheTextAndWhoWroteIt_aRefusedEditIsPutBack)
{
    Team t;
    t.id = t.team.start();
    t.toCanvas();
    EXPECT_EQ(Team::text(t.oat, QStringLiteral("team_canvas_title")), QStringLiteral("New hires quit in week one"));
    EXPECT_EQ(Team::text(t.oat, QStringLiteral("team_canvas_count")), QStringLiteral("1 / 12"));
    EXPECT_EQ(Team::text(t.oat, QStringLiteral("team_canvas_intro")),
              QStringLiteral("Everyone can edit. Changes show up for the whole team."));

    t.write(t.pim, QStringLiteral("risk"), QStringLiteral("  Leads go cold  "));
    // Every member has Pim's edit before the next one: the refused edit below
    // puts Hana's tile back to what she had. Pim feels the save once the
    // server has answered him, which may come after the others hear of it.
    ASSERT_TRUE(t.team.waitUntil([&] {
        return Team::tileValue(t.oat, QStringLiteral("risk")) == QStringLiteral("Leads go cold") &&
               Team::editorLine(t.oat, QStringLiteral("risk")) == QStringLiteral("Last edited by Pim") &&
               Team::editorLine(t.hana, QStringLiteral("risk")) == QStringLiteral("Last edited by Pim") &&
               !t.pim.world().haptics().played.empty();
    }));
    EXPECT_EQ(Team::editorLine(t.pim, QStringLiteral("risk")), QStringLiteral("Last edited by You"));

    t.write(t.hana, QStringLiteral("data"), QStringLiteral("Exit interviews"));
    // Each member hears of the edit in their own time: Oat's count is read
    // once Oat has it too.
    ASSERT_TRUE(t.team.waitUntil([&] {
        return Team::editorLine(t.pim, QStringLiteral("data")) == QStringLiteral("Last edited by Hana") &&
               Team::tileValue(t.pim, QStringLiteral("data")) == QStringLiteral("Exit interviews") &&
               Team::tileValue(t.oat, QStringLiteral("data")) == QStringLiteral("Exit interviews");
    }));
    EXPECT_EQ(Team::editorLine(t.pim, QStringLiteral("risk")), QStringLiteral("Last edited by You"));
    EXPECT_EQ(Team::text(t.oat, QStringLiteral("team_canvas_count")), QStringLiteral("3 / 12"));
    auto* bar = t.oat.world().find<LinearProgressBar>(QStringLiteral("team_canvas_progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->value(), 3.0 / 12.0);
    // Nobody edited the others: no line under them.
    EXPECT_EQ(Team::editorLine(t.oat, QStringLiteral("user")), QString());

    // The server refuses a text past its limit: Hana's tile keeps Pim's text.
    t.write(t.hana, QStringLiteral("risk"), QString(4001, QLatin1Char('x')));
    ASSERT_TRUE(t.team.waitUntil([&] { return !Team::snack(t.hana).isEmpty(); }));
    EXPECT_EQ(Team::snack(t.hana), QStringLiteral("That edit did not save. Try again."));
    ASSERT_TRUE(t.team.waitUntil([&] { return Team::tileValue(t.hana, QStringLiteral("risk")) == QStringLiteral("Leads go cold"); }));
    EXPECT_EQ(Team::editorLine(t.hana, QStringLiteral("risk")), QStringLiteral("Last edited by Pim"));
    EXPECT_EQ(t.hana.world().location(), AppRoutes::pathTeamCanvas(t.id));
}

// A save that leaves the server's text as it is sends nothing and is not
// felt: the same text with spaces around, and the text another member saved
// while the editor was open.
TEST(TeamCanvasScreen, theSameTextWithSpacesAround_sendsNothing)
{
    Team t;
    t.id = t.team.start();
    t.toCanvas();
    // Oat opens the empty field; Pim writes it meanwhile.
    QPointer<CanvasFieldEditor> open = t.openEditor(t.oat, QStringLiteral("user"));
    ASSERT_FALSE(open.isNull());
    t.write(t.pim, QStringLiteral("user"), QStringLiteral("Team leads"));
    // Oat's screen shows his editor on top; his canvas has Pim's text below it.
    ASSERT_TRUE(t.team.waitUntil([&] {
        const qm::AsyncValue<TeamCanvas> canvas = t.oat.container().read(teamCanvasControllerProvider(t.id));
        const TeamCanvas* now = canvas.valueOrNull();
        return now && now->opportunity().user() == QStringLiteral("Team leads")
            && now->attribution().count(QStringLiteral("user")) && now->attribution().at(QStringLiteral("user")) == t.pim.user.id()
            && Team::editorLine(t.hana, QStringLiteral("user")) == QStringLiteral("Last edited by Pim");
    }));
    ASSERT_FALSE(open.isNull());
    Team::save(open, QStringLiteral("  Team leads \n"));
    ASSERT_TRUE(t.editorClosed(t.oat));
    // Again, with Pim's text on Oat's screen when he opens it.
    t.write(t.oat, QStringLiteral("user"), QStringLiteral("Team leads  "));
    ASSERT_TRUE(t.editorClosed(t.oat));

    // An edit Oat saves later reaches the others after anything he sent
    // before it, and he feels it once the server has it.
    t.write(t.oat, QStringLiteral("data"), QStringLiteral("Exit interviews"));
    ASSERT_TRUE(t.team.waitUntil([&] {
        return Team::editorLine(t.hana, QStringLiteral("data")) == QStringLiteral("Last edited by Oat")
            && Team::tileValue(t.hana, QStringLiteral("data")) == QStringLiteral("Exit interviews")
            && !t.oat.world().haptics().played.empty();
    }));
    // Had either gone out, Oat would be its last editor everywhere and would
    // have felt it.
    EXPECT_EQ(Team::editorLine(t.hana, QStringLiteral("user")), QStringLiteral("Last edited by Pim"));
    EXPECT_EQ(Team::editorLine(t.oat, QStringLiteral("user")), QStringLiteral("Last edited by Pim"));
    EXPECT_EQ(Team::editorLine(t.pim, QStringLiteral("user")), QStringLiteral("Last edited by You"));
    EXPECT_EQ(t.oat.world().haptics().played.size(), 1u);
}

// CONTINUE is the host's one way on, in the app bar at every width: it opens
// the final vote for everyone, also while cards remain; the fields keep to
// the readable width, centred; the editor shows its hint once.
TEST(TeamCanvasScreen, theHostsContinue_inTheAppBar_opensTheFinalVoteForEveryone)
{
    Team t;
    t.id = t.team.start(Recipe{{DeckId::see, 1}, {DeckId::think, 1}, {DeckId::build, 1}});
    t.toCanvas();
    TeamPlayer& hana = t.hana;
    // Only the host moves on; the others are told to keep filling in.
    for (TeamPlayer* member : {&t.pim, &t.oat}) {
        EXPECT_FALSE(member->world().shows(QStringLiteral("team_canvas_continue")));
        EXPECT_TRUE(member->world().shows(QStringLiteral("team_canvas_waiting")));
    }
    EXPECT_FALSE(hana.world().shows(QStringLiteral("team_canvas_waiting")));
    for (const QSize size : {QSize(400, 820), QSize(900, 820), QSize(1280, 820)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        hana.world().resize(size);
        ScreenWorld::settle();
        QWidget* page = hana.world().page();
        auto* title = hana.world().find<KitText>(QStringLiteral("page_title"));
        ASSERT_NE(title, nullptr);
        const QRect box(title->mapTo(page, QPoint()), title->size());
        // Within the rounding of the app bar's thirds.
        EXPECT_NEAR(box.center().x(), page->width() / 2, 4);
        EXPECT_EQ(title->isElided(), false);
        QWidget* bar = hana.world().find(QStringLiteral("page_app_bar"));
        ASSERT_NE(bar, nullptr);
        QWidget* button = hana.world().find(QStringLiteral("team_canvas_continue"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(bar->isAncestorOf(button));
        // Nothing else of the host's: no second button, no bar below.
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("team_canvas_final_vote")), nullptr);
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("team_canvas_host_bar")), nullptr);
        QWidget* field = hana.world().find(QStringLiteral("team_canvas_field_problem"));
        ASSERT_NE(field, nullptr);
        const QRect tile(field->mapTo(page, QPoint()), field->size());
        EXPECT_LE(tile.width(), 720);
        // Within the scroll bar's width.
        EXPECT_NEAR(tile.center().x(), page->width() / 2, 8);
    }

    hana.world().click(QStringLiteral("canvas_field_risk"));
    ASSERT_TRUE(t.team.waitUntil([&] { return hana.world().shows(QStringLiteral("canvas_field_editor")); }));
    auto* editor = hana.world().find<CanvasFieldEditor>(QStringLiteral("canvas_field_editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Team::text(hana, QStringLiteral("canvas_field_hint")), canvasFieldHint(QStringLiteral("risk")));
    EXPECT_TRUE(editor->field()->placeholderText().isEmpty());
    ScreenWorld::click(editor->cancelButton());
    ASSERT_TRUE(t.team.waitUntil([&] { return !hana.world().shows(QStringLiteral("canvas_field_editor")); }));

    // Two cards remain, and CONTINUE still opens the final vote.
    ASSERT_LT(hana.view(t.id)->round + 1, hana.view(t.id)->cardCount);
    hana.world().click(QStringLiteral("team_canvas_continue"));
    ASSERT_TRUE(t.team.waitForPhase(t.id, SessionPhase::finalVote));
    ASSERT_TRUE(t.team.waitUntil([&] {
        for (TeamPlayer* member : t.all())
            if (member->world().location() != AppRoutes::pathTeamFinal(t.id))
                return false;
        return true;
    }));
    EXPECT_EQ(hana.state(t.id)->sessionCards().size(), 1) << "no further card is dealt";
}

TEST(TeamCanvasScreen, unreachableServer_showsTheErrorWithARetry_andNoHostControls)
{
    TeamPlayer away(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()));
    away.world().open(AppRoutes::pathTeamCanvas(QStringLiteral("s-away")), canvasScreens(away.container()));
    ASSERT_TRUE(runUntil([&] {
        away.world().advance(20ms);
        return away.world().shows(QStringLiteral("team_canvas_error"));
    }));
    auto* error = away.world().find<ErrorStateView>(QStringLiteral("team_canvas_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not load the canvas"));
    ASSERT_NE(error->errorLine(), nullptr);
    EXPECT_TRUE(error->errorLine()->text().contains(QStringLiteral("cannot reach the server")));
    EXPECT_EQ(error->retryButton()->text(), QStringLiteral("TRY AGAIN"));
    // Without a session view nobody counts as the host.
    EXPECT_FALSE(away.world().shows(QStringLiteral("team_canvas_continue")));
    EXPECT_TRUE(away.world().shows(QStringLiteral("team_canvas_waiting")));

    // The retry loads again: the spinner, then the new load's own failure.
    ScreenWorld::click(error->retryButton());
    EXPECT_TRUE(away.world().shows(QStringLiteral("team_canvas_loading")));
    ASSERT_TRUE(runUntil([&] {
        away.world().advance(20ms);
        return away.world().shows(QStringLiteral("team_canvas_error")) &&
               away.world().find<ErrorStateView>(QStringLiteral("team_canvas_error")) != error;
    }));
}

TEST(TeamCanvasScreen, editorNames)
{
    TeamGameView view;
    view.myUserId = QStringLiteral("u-me");
    view.players = {qm::TeamPlayer{QStringLiteral("u-me"), QStringLiteral("Hana"), true, true},
                    qm::TeamPlayer{QStringLiteral("u-pim"), QStringLiteral("Pim"), false, true}};
    const TeamCanvasState canvas{Opportunity(Opportunity::Fields{}),
                                 {{QStringLiteral("risk"), QStringLiteral("u-me")},
                                  {QStringLiteral("data"), QStringLiteral("u-pim")},
                                  {QStringLiteral("mvp"), QStringLiteral("u-gone")},
                                  {QStringLiteral("value"), QString()}}};
    struct Case {
        QString field;
        bool withView;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("risk"), true, QStringLiteral("You")},
        {QStringLiteral("data"), true, QStringLiteral("Pim")},
        {QStringLiteral("mvp"), true, std::nullopt},    // nobody among the players
        {QStringLiteral("value"), true, std::nullopt},  // an empty id
        {QStringLiteral("user"), true, std::nullopt},   // never edited
        {QStringLiteral("data"), false, std::nullopt},  // the session not loaded yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        const std::optional<TeamGameView> known = c.withView ? std::optional<TeamGameView>(view) : std::nullopt;
        EXPECT_EQ(TeamCanvasScreen::editorName(canvas, known, c.field), c.expected);
    }
}

TEST(TeamCanvasScreen, titles)
{
    const auto titled = [](const QString& problem) {
        Opportunity::Fields fields;
        fields.problem = problem;
        return TeamCanvasScreen::titleFor(Opportunity(fields));
    };
    EXPECT_EQ(titled(QString()), QStringLiteral("AI OPPORTUNITY CANVAS"));
    EXPECT_EQ(titled(QStringLiteral("   ")), QStringLiteral("AI OPPORTUNITY CANVAS"));
    EXPECT_EQ(titled(QStringLiteral("  Leads go cold ")), QStringLiteral("  Leads go cold "));
}

} // namespace
} // namespace qm::test
