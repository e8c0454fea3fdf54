// One writer fills the team close page by page on the development server
// while two watchers follow it live and agree or object.

#include "close_views.h"

#include "support/team_world.h"

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/widgets/team_close_live_view.h"
#include "features/multiplayer/widgets/team_next_action_form.h"

#include "qm/testsupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using F = TeamCloseField;

// A watcher's live view, configured from that member's view of the session
// as the team summary does it.
struct Watcher {
    // A reference, so the watcher must go before the TeamWorld that holds the player. It also has
    // to be declared above host, whose initializer reads player.container().
    TeamPlayer& player;
    QString sessionId;
    CloseHost host{player.container()};
    // Null until open() runs, and sync() uses it without a check, so open() comes first. The
    // host's layout gives the view to the window, which deletes it.
    TeamCloseLiveView* view = nullptr;
    int failedAcks = 0;

    // Builds a whole new config from what this member's container knows now. Before the session or
    // its close has arrived, only the decision and the ack callback are set, so the view starts on
    // its placeholders.
    TeamCloseLiveConfig config()
    {
        TeamCloseLiveConfig c;
        c.decision = Decision::test;
        const std::optional<TeamGameView> game = player.view(sessionId);
        if (game && game->close) {
            c.draft = teamCloseDraftFromJson(game->close->draft());
            c.writerPage = teamCloseFieldNamed(game->close->page());
            if (game->close->updatedBy())
                c.writerName = game->nameFor(*game->close->updatedBy());
            for (const TeamCloseAck& ack : game->close->acks()) {
                // Acks of the whole team come in one list; only this member's own answers become
                // the selected chips. An ack whose page name is unknown is dropped.
                if (ack.userId() == game->myUserId) {
                    if (const std::optional<F> page = teamCloseFieldNamed(ack.page()))
                        c.myAcks[*page] = ack.agree();
                }
            }
        }
        // The callback captures the store and a copy of the id, not this watcher, so it stays
        // valid after the Watcher has been moved.
        std::shared_ptr<ExperimentStore> store = player.container().read(experimentStoreProvider);
        const QString id = sessionId;
        c.onAck = [store, id](F page, bool agree, QString note) -> QCoro::Task<> {
            // The page travels as its value name, the same form config() turns back into a field
            // through teamCloseFieldNamed.
            co_await store->ackClosePage(id, valueName(page), agree, note);
        };
        return c;
    }
    void open() { view = host.put(new TeamCloseLiveView(config())); }
    // Hands the new state to the view already open instead of building another, so taps and sent
    // notes held in the view are still there to be checked afterwards.
    void sync() { view->reconfigure(config()); }
    QString value(F page)
    {
        // The key is the prefix plus the page's value name, for example team_close_live_dueDate. A
        // page without a card gives an empty string.
        auto* card = host.find(QStringLiteral("team_close_live_") + valueName(page));
        if (!card)
            return {};
        // The value is picked by position, so adding or reordering texts inside the card breaks
        // value() and marked() alike.
        const QList<KitText*> texts = card->findChildren<KitText*>();
        // The label, the writer tag, then the value.
        return texts.size() >= 3 ? texts[2]->text() : QString();
    }
    bool marked(F page)
    {
        auto* card = host.find(QStringLiteral("team_close_live_") + valueName(page));
        if (!card)
            return false;
        const QList<KitText*> texts = card->findChildren<KitText*>();
        // The second text is the writer tag. It is judged by visibility, not by existence, and a
        // widget counts as visible only while its window is shown, which CloseHost takes care of.
        return texts.size() >= 2 && texts[1]->isVisible();
    }
};

// Puts three members into one session: Hana writes in the form, Pim and Oat watch. Edits leave
// through the writer's store, reach the server, and come back to the watchers through their own
// session views, which watchersSee polls.
class TeamCloseLiveTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the players, the writer's host and both watchers below
    // all lean on containers it holds.
    TeamWorld team;
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    TeamPlayer& oat = team.guest(QStringLiteral("Oat"));
    QString sessionId;
    std::unique_ptr<CloseHost> writerHost;
    TeamNextActionForm* form = nullptr;
    std::unique_ptr<Watcher> pimWatch;
    std::unique_ptr<Watcher> oatWatch;
    // What the date picker will answer. A test sets it before it taps the due button.
    std::optional<qm::Instant> pickedDay;

    void SetUp() override
    {
        team.gather();
        sessionId = team.start();
        // No host is built until all members see the session with its players.
        ASSERT_TRUE(team.waitForAll(sessionId, [](const TeamGameView& v) { return !v.players.isEmpty(); }));

        // The writer's draft goes out on every edit and page move, at once.
        std::shared_ptr<ExperimentStore> store = hana.container().read(experimentStoreProvider);
        const QString id = sessionId;
        TeamNextActionConfig c;
        c.decision = Decision::test;
        // The page and the draft are shared by both callbacks, so an edit goes out with the
        // current page and a page move goes out with the latest draft. The page starts on
        // experiment, where the form opens.
        auto page = std::make_shared<F>(F::experiment);
        auto draft = std::make_shared<TeamCloseDraft>();
        const auto save = [store, id, page, draft] {
            // The coroutine takes its values as parameters, which are copied into its own frame.
            // Captures would live in this temporary lambda, which is gone once the call returns,
            // while the save may still be waiting on the server.
            [](std::shared_ptr<ExperimentStore> s, QString sid, qm::Json body, QString p) -> QCoro::Task<> {
                co_await s->saveCloseDraft(sid, std::move(body), std::move(p));
            }(store, id, teamCloseDraftToJson(*draft), valueName(*page));
        };
        // The draft is replaced before the save, since save() reads the shared copy at the moment
        // it is called.
        c.onChanged = [draft, save](const TeamCloseDraft& d) {
            *draft = d;
            save();
        };
        c.onPageChanged = [page, save](F p) {
            *page = p;
            save();
        };
        // Stands in for the date dialog and answers at once with pickedDay; an unset day would
        // come back as no choice.
        c.pickDate = [this](QWidget*, qm::Instant) -> QCoro::Task<std::optional<qm::Instant>> { co_return pickedDay; };
        writerHost = std::make_unique<CloseHost>(hana.container());
        form = writerHost->put(new TeamNextActionForm(c));

        // The temporary is moved into the heap object. That works because the window sits behind a
        // pointer and open() runs only afterwards, so no view exists yet during the move.
        pimWatch = std::make_unique<Watcher>(Watcher{pim, sessionId});
        oatWatch = std::make_unique<Watcher>(Watcher{oat, sessionId});
        pimWatch->open();
        oatWatch->open();
    }

    // Until both watchers, following their own views of the session, satisfy it.
    bool watchersSee(const std::function<bool(Watcher&)>& holds)
    {
        // Each poll refreshes both watchers before either is judged, so a condition that holds for
        // one cannot leave the other on an old config.
        return team.waitUntil([&] {
            pimWatch->sync();
            oatWatch->sync();
            return holds(*pimWatch) && holds(*oatWatch);
        });
    }
};

TEST_F(TeamCloseLiveTest, watchersFollowEachPageAsTheWriterFillsIt)
{
    // Nothing has been saved yet, so the card shows its "not written yet" text.
    EXPECT_EQ(pimWatch->value(F::experiment), u"ยังไม่ได้เขียน");
    EXPECT_EQ(pimWatch->host.find<KitText>("team_close_live_intro") != nullptr, true);

    writerHost->type(QStringLiteral("team_close_experiment"), QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"));
    // Text and mark are expected together because one save carries both the draft and the page.
    ASSERT_TRUE(watchersSee([](Watcher& w) {
        return w.value(F::experiment) == u"ให้ AI จัดอันดับลีด 20 ราย" && w.marked(F::experiment);
    }));
    // The name went through updatedBy and nameFor, so this also shows that the server recorded who
    // wrote.
    EXPECT_TRUE(pimWatch->host.find<KitText>("team_close_live_intro")->text().startsWith(u"Hana กำลังจดการปิดของทีม"));

    writerHost->click(QStringLiteral("team_summary_next"));
    // No text changes here: the page move alone must send a save, and the tag must leave the old
    // card.
    ASSERT_TRUE(watchersSee([](Watcher& w) { return w.marked(F::owner) && !w.marked(F::experiment); }));
    writerHost->type(QStringLiteral("team_close_owner"), QStringLiteral("Pim"));
    ASSERT_TRUE(watchersSee([](Watcher& w) { return w.value(F::owner) == u"Pim"; }));

    writerHost->click(QStringLiteral("team_summary_next"));
    // Set before the tap, because the picker reads the day when the due button is clicked.
    pickedDay = qm::Instant::local(2025, 3, 14);
    writerHost->click(QStringLiteral("team_summary_due"));
    // The model leaves the year out only when it equals the current one, so "14 Mar" expects a
    // clock in 2025.
    ASSERT_TRUE(watchersSee([](Watcher& w) { return w.marked(F::dueDate) && w.value(F::dueDate) == u"14 Mar"; }));

    writerHost->click(QStringLiteral("team_summary_next"));
    // The tap before this one leaves the due date for the metric; this one tries to leave the
    // metric while it is empty.
    writerHost->click(QStringLiteral("team_summary_next"));
    // The metric page blocks until it holds a number.
    EXPECT_TRUE(writerHost->shows(QStringLiteral("team_close_page_metric")));
    writerHost->type(QStringLiteral("team_close_metric"), QStringLiteral("ติดต่อภายใน 1 วัน อย่างน้อย 80%"));
    writerHost->click(QStringLiteral("team_summary_next"));
    writerHost->type(QStringLiteral("team_close_pre_mortem"), QStringLiteral("ทีมขายไม่เชื่อคะแนนเลยไม่เปิดดู"));
    writerHost->click(QStringLiteral("team_summary_next"));
    writerHost->type(QStringLiteral("team_close_ai_role"), QStringLiteral("อ่านอีเมล → จัดอันดับ"));
    writerHost->click(QStringLiteral("team_summary_next"));
    writerHost->type(QStringLiteral("team_close_example_io"), QStringLiteral("อีเมลบริษัท A → HIGH โทรวันนี้"));
    writerHost->click(QStringLiteral("team_summary_next"));
    writerHost->click(QStringLiteral("team_close_confidence_70"));
    // The metric and the AI role were typed several pages earlier. They must still be there, as
    // each save sends the whole draft and not just the open page.
    ASSERT_TRUE(watchersSee([](Watcher& w) {
        return w.marked(F::confidence) && w.value(F::confidence) == u"70%"
            && w.value(F::metric) == u"ติดต่อภายใน 1 วัน อย่างน้อย 80%"
            && w.value(F::aiRole) == u"อ่านอีเมล → จัดอันดับ";
    }));
    writerHost->click(QStringLiteral("team_summary_next"));
    writerHost->click(QStringLiteral("basis_assumption"));
    // The watchers get the readable label, not the stored word assumption.
    ASSERT_TRUE(watchersSee([](Watcher& w) { return w.value(F::basis) == u"สมมติฐาน (assumption)"; }));
}

TEST_F(TeamCloseLiveTest, watchersAgreeAndObjectWithANote_theServerKeepsTheirAnswers)
{
    writerHost->type(QStringLiteral("team_close_experiment"), QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"));
    ASSERT_TRUE(watchersSee([](Watcher& w) { return !w.value(F::experiment).startsWith(u"ยังไม่"); }));

    pimWatch->host.click(QStringLiteral("team_close_agree_experiment"));
    EXPECT_TRUE(pimWatch->host.find<ChoiceChip>("team_close_agree_experiment")->isSelected());
    {
        // Read as the chosen one of a pair named by its page.
        auto* agree = pimWatch->host.find<ChoiceChip>("team_close_agree_experiment");
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(agree);
        EXPECT_EQ(node->role(), QAccessible::RadioButton);
        EXPECT_TRUE(node->state().checked);
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(agree->parentWidget());
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_FALSE(group->text(QAccessible::Name).isEmpty());
    }
    // Only an objection opens a note field; agreeing needs no reason.
    EXPECT_FALSE(pimWatch->host.shows(QStringLiteral("team_close_objection_experiment")));

    oatWatch->host.click(QStringLiteral("team_close_object_experiment"));
    // Selected at once, before the server answers.
    EXPECT_TRUE(oatWatch->host.find<ChoiceChip>("team_close_object_experiment")->isSelected());
    ASSERT_TRUE(oatWatch->host.shows(QStringLiteral("team_close_objection_experiment")));
    auto* send = oatWatch->host.find<IconButton>("team_close_objection_send_experiment");
    ASSERT_NE(send, nullptr);

    // A note of spaces is not sent.
    oatWatch->host.type(QStringLiteral("team_close_objection_experiment"), QStringLiteral("   "));
    oatWatch->host.click(QStringLiteral("team_close_objection_send_experiment"));
    ScreenWorld::settle();
    // The tap on send must leave the note unsent, since trimmed it is empty.
    EXPECT_FALSE(oatWatch->view->noteSent(F::experiment));

    // An objection keeps 500 characters as seen, never cuts one, and says so.
    auto* objection = oatWatch->host.find<LineField>("team_close_objection_experiment");
    ASSERT_NE(objection, nullptr);
    EXPECT_FALSE(oatWatch->host.shows(QStringLiteral("team_close_objection_cut_experiment")));
    // Each repeated cluster is three UTF-16 units but one character as seen, so 500 of them hold
    // 1500 units and still fit. The emoji is the 501st, a surrogate pair, and is dropped whole.
    objection->setText(QStringLiteral("ก่ำ").repeated(500) + QStringLiteral("👍"));
    EXPECT_EQ(objection->text(), QStringLiteral("ก่ำ").repeated(500));
    EXPECT_TRUE(oatWatch->host.shows(QStringLiteral("team_close_objection_cut_experiment")));
    // Also empties the field for the next step, because type() adds at the end of what is there.
    objection->clear();
    EXPECT_FALSE(oatWatch->host.shows(QStringLiteral("team_close_objection_cut_experiment")));

    oatWatch->host.type(QStringLiteral("team_close_objection_experiment"), QStringLiteral("20 รายน้อยไป"));
    // Return in the field sends the note just as the send button does.
    QTest::keyClick(oatWatch->host.find(QStringLiteral("team_close_objection_experiment")), Qt::Key_Return);
    ASSERT_TRUE(team.waitUntil([&] { return oatWatch->view->noteSent(F::experiment); }));

    // The writer's side holds both answers, the objection with its note.
    ASSERT_TRUE(team.waitUntil([&] {
        // Read from Hana's container, so both answers must have passed through the server to show
        // up here.
        const std::optional<TeamGameView> v = hana.view(sessionId);
        if (!v || !v->close)
            return false;
        bool pimAgrees = false;
        bool oatObjects = false;
        for (const TeamCloseAck& ack : v->close->acks()) {
            // The flags are gathered over the whole list, so the order of the acks does not
            // matter.
            pimAgrees |= ack.userId() == pim.user.id() && ack.page() == u"experiment" && ack.agree();
            oatObjects |= ack.userId() == oat.user.id() && ack.page() == u"experiment" && !ack.agree()
                && ack.note() == u"20 รายน้อยไป";
        }
        return pimAgrees && oatObjects;
    }));

    // Editing a sent note keeps the check mark; another tap clears it.
    oatWatch->host.type(QStringLiteral("team_close_objection_experiment"), QStringLiteral("!"));
    EXPECT_TRUE(oatWatch->view->noteSent(F::experiment));
    oatWatch->host.click(QStringLiteral("team_close_object_experiment"));
    EXPECT_FALSE(oatWatch->view->noteSent(F::experiment));

    // A member whose stored answer objects sees it, without a note field until tapping here.
    Watcher fresh{oat, sessionId};
    fresh.open();
    // Oat's stored objection reaches the view through config(), so it is synced until the chip
    // follows.
    ASSERT_TRUE(team.waitUntil([&] {
        fresh.sync();
        return fresh.host.find<ChoiceChip>("team_close_object_experiment")->isSelected();
    }));
    EXPECT_FALSE(fresh.host.shows(QStringLiteral("team_close_objection_experiment")));
    fresh.host.click(QStringLiteral("team_close_agree_experiment"));
    EXPECT_TRUE(fresh.host.find<ChoiceChip>("team_close_agree_experiment")->isSelected());
    // The server later reports the old objection: the tap here stands.
    fresh.sync();
    EXPECT_TRUE(fresh.host.find<ChoiceChip>("team_close_agree_experiment")->isSelected());
}

} // namespace
} // namespace qm::test
