/*
 * Drives a TeamCloseWriter through fake time and checks which drafts it sends, when, and under
 * which page name. A test hands the writer a session view, edits a copy of the writer's current
 * draft and moves the scheduler on; the save callback appends what goes out to a list the test
 * then reads. The stored close inside the view decides what the writer does: resume its own draft,
 * take in another member's, or just read. A view has to be followed before an edit, since the
 * edits build on the draft the view brought.
 */
#include "features/multiplayer/flows/team_close_writer.h"

#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;
using F = TeamCloseField;

struct Sent {
    qm::Json draft;
    QString page;
};

// Hana hosts and holds the scribe's role unless told otherwise; Pim is a member.
TeamGameView viewOf(const QString& me, std::optional<TeamCloseState> close = std::nullopt)
{
    TeamGameView view;
    view.myUserId = me;
    view.players = {TeamPlayer{QStringLiteral("hana"), QStringLiteral("Hana"), true, true},
                    TeamPlayer{QStringLiteral("pim"), QStringLiteral("Pim"), false, true}};
    view.close = std::move(close);
    return view;
}

// The name in by matters: a stored draft by the writer itself is its own save coming back, while
// one by somebody else replaces what the form shows.
TeamCloseState closeBy(const QString& by, qm::Json draft, const QString& page, bool closed = false)
{
    return TeamCloseState({.draft = std::move(draft), .page = page, .updatedBy = by, .closed = closed, .acks = {}});
}

TeamCloseDraft withAction(const TeamCloseDraft& draft, NextAction::Changes changes)
{
    // Fields not set in changes keep their value. The reopen date and the owner id lie outside the
    // action, so they have to be carried over by hand or the edit would clear them.
    return TeamCloseDraft({draft.action().copyWith(changes), draft.reopenOn(), draft.ownerId()});
}

class TeamCloseWriterTest : public ::testing::Test {
protected:
    // The order of these members matters. They are destroyed from the last to the first, so the
    // writer, which may still send a draft as it goes, finds the scheduler and the list alive.
    qm::FakeScheduler scheduler;
    std::vector<Sent> sent;
    std::unique_ptr<TeamCloseWriter> writer = std::make_unique<TeamCloseWriter>(
        scheduler, [this](qm::Json draft, QString page) -> QCoro::Task<> {
            sent.push_back({std::move(draft), std::move(page)});
            co_return;
        });
    Opportunity opportunity = Opportunity({.id = QStringLiteral("opp"), .sessionId = QStringLiteral("s")});

    void follow(const TeamGameView& view) { writer->follow(view, true, opportunity, Decision::test); }
    void advance(std::chrono::milliseconds by)
    {
        // Moving the clock fires the timers that are due; the event loop then gets a turn so that
        // work they posted is done before the test looks at the list.
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
};

TEST_F(TeamCloseWriterTest, editsGoOut700msAfterTheLast_aPageMoveAtOnce_andAPendingOneWhenTheWriterGoes)
{
    follow(viewOf(QStringLiteral("hana")));
    // The first view followed as a writer makes the first form. A member who just watches stays at
    // generation 0.
    ASSERT_EQ(writer->formGeneration(), 1);
    // Until the writer moves, no page is named.
    EXPECT_EQ(writer->currentPage(), std::nullopt);

    NextAction::Changes typed;
    typed.experiment = QStringLiteral("ให้ AI จัดอันดับลีด");
    writer->edit(withAction(writer->draft(), typed));
    advance(300ms);
    typed.experiment = QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย");
    writer->edit(withAction(writer->draft(), typed));
    // This is 999 ms after the first edit but 699 ms after the second. A wait that the second edit
    // did not restart would have ended at 700 ms and sent the shorter text.
    advance(699ms);
    EXPECT_TRUE(sent.empty());
    advance(1ms);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].draft.value("title", ""), "ให้ AI จัดอันดับลีด 20 ราย");
    EXPECT_EQ(sent[0].page, QString());

    // No time passes between the move and the check, so the draft cannot have come from the delay.
    writer->movePage(F::owner);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].page, QStringLiteral("owner"));

    typed.owner = QStringLiteral("Oat");
    writer->edit(withAction(writer->draft(), typed));
    advance(200ms);
    // The writer goes 200 ms into the 700 ms wait, so the owner's name can reach the list just
    // through its destruction.
    writer.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].draft.value("owner_name", ""), "Oat");
}

TEST_F(TeamCloseWriterTest, aResumedDraft_opensOnTheStoredPage_andOnNoneWhenItNamesNoPage)
{
    struct Row {
        const char* name;
        QString stored;
        std::optional<TeamCloseField> page;
        QString sentPage;
    };
    // Page names are matched with their case, so "Metric" opens no page. The unknown name is not
    // sent back either: the next save goes out with an empty one.
    const std::vector<Row> rows = {
        {"a page of the close", QStringLiteral("metric"), F::metric, QStringLiteral("metric")},
        {"a name of no page", QStringLiteral("Metric"), std::nullopt, QString()},
        {"no name", QString(), std::nullopt, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        // Each row needs a writer that has followed nothing yet, because the opening page is taken
        // from the draft it resumes.
        TeamCloseWriter resumed(scheduler, [this](qm::Json draft, QString page) -> QCoro::Task<> {
            sent.push_back({std::move(draft), std::move(page)});
            co_return;
        });
        const qm::Json stored = {{"title", "ทดลองกับลูกค้า 5 ราย"}};
        resumed.follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("hana"), stored, row.stored)), true,
                       opportunity, Decision::test);
        EXPECT_EQ(resumed.initialPage(), row.page);
        EXPECT_EQ(resumed.currentPage(), row.page);
        NextAction::Changes typed;
        typed.metric = QStringLiteral("ตอบภายใน 1 วัน");
        resumed.edit(withAction(resumed.draft(), typed));
        advance(700ms);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].page, row.sentPage);
        // The edit touched the metric alone, so the title shows that the writer started from the
        // stored draft and not from an empty one.
        EXPECT_EQ(sent[0].draft.value("title", ""), "ทดลองกับลูกค้า 5 ราย");
    }
}

TEST_F(TeamCloseWriterTest, aDoneClose_isOnlyRead_andNothingGoesOut)
{
    const qm::Json saved = {{"title", "ทดลองกับลูกค้า 5 ราย"}, {"owner_name", "Hana"}};
    // Hana would write this close if it were open, so the closed flag is what has to stop her
    // here.
    const TeamGameView view = viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("hana"), saved, QStringLiteral("notes"), true));
    ASSERT_TRUE(TeamCloseWriter::isDone(view));
    follow(view);
    EXPECT_EQ(writer->draft().action().experiment(), QStringLiteral("ทดลองกับลูกค้า 5 ราย"));
    EXPECT_EQ(writer->draft().action().owner(), QStringLiteral("Hana"));
    // On an open close a page move sends at once. Here neither the move, nor a second of waiting,
    // nor the writer's end may send.
    writer->movePage(F::owner);
    advance(1s);
    writer.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
}

TEST_F(TeamCloseWriterTest, aWriterWhoseDraftAnotherReplaced_goesOnFromIt_keepingWhatItTypedSinceItsLastSave)
{
    // Hana writes by right; Pim took over while she was away and saved.
    follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("hana"), qm::Json::object(), QString())));
    NextAction::Changes typed;
    typed.experiment = QStringLiteral("ทดลองกับลูกค้า 5 ราย");
    writer->edit(withAction(writer->draft(), typed));
    advance(700ms);
    ASSERT_EQ(sent.size(), 1u);
    // Hana's own save comes back as the stored draft, which gives her later text and Pim's one
    // common starting point.
    follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("hana"), sent[0].draft, QStringLiteral("experiment"))));

    // Typed, not yet sent, when Pim's draft arrives: Pim changed the
    // experiment and the owner, Hana the metric and the experiment.
    typed.experiment = QStringLiteral("ทดลองกับลูกค้า 8 ราย");
    typed.metric = QStringLiteral("ตอบภายใน 1 วัน");
    writer->edit(withAction(writer->draft(), typed));
    advance(300ms);
    // Pim's draft starts from Hana's last save, so its metric is unchanged. That is why her new
    // metric survives, while the experiment, changed by both (8 customers against 200 entries),
    // goes to Pim.
    qm::Json pims = sent[0].draft;
    pims["title"] = "ให้คะแนนลีด 200 รายการ";
    pims["owner_name"] = "Pim";
    const int generation = writer->formGeneration();
    follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("pim"), pims, QStringLiteral("metric"))));

    EXPECT_GT(writer->formGeneration(), generation) << "the form is not made anew";
    EXPECT_EQ(writer->initialPage(), F::metric);
    // Pim's changes stand; Hana's metric, which Pim left alone, stays.
    EXPECT_EQ(writer->draft().action().experiment(), QStringLiteral("ให้คะแนนลีด 200 รายการ"));
    EXPECT_EQ(writer->draft().action().owner(), QStringLiteral("Pim"));
    EXPECT_EQ(writer->draft().action().metric(), QStringLiteral("ตอบภายใน 1 วัน"));
    // With the 300 ms before, this completes 700 ms since Hana's edit. A wait begun anew by Pim's
    // draft would still be running and the merged draft would be missing.
    advance(400ms);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].draft.value("metric", ""), "ตอบภายใน 1 วัน");
    EXPECT_EQ(sent[1].draft.value("owner_name", ""), "Pim");
}

TEST_F(TeamCloseWriterTest, aWriterWithNothingUnsent_takesTheOthersDraftAndSendsNothing)
{
    follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("hana"), {{"title", "x"}}, QStringLiteral("owner"))));
    const qm::Json pims = {{"title", "ให้คะแนนลีด 200 รายการ"}, {"owner_name", "Pim"}};
    follow(viewOf(QStringLiteral("hana"), closeBy(QStringLiteral("pim"), pims, QStringLiteral("metric"))));
    EXPECT_EQ(writer->draft().action().experiment(), QStringLiteral("ให้คะแนนลีด 200 รายการ"));
    // A second is longer than the save delay, so a draft taken from Pim but treated as Hana's edit
    // would show up here.
    advance(1s);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TeamCloseWriterTest, aMemberWhoWatches_readsTheServersDraft_untilItTakesOver)
{
    TeamGameView view = viewOf(QStringLiteral("pim"), closeBy(QStringLiteral("hana"), {{"title", "x"}}, QStringLiteral("owner")));
    EXPECT_FALSE(writer->writes(view));
    follow(view);
    EXPECT_EQ(writer->draft().action().experiment(), QStringLiteral("x"));
    EXPECT_EQ(writer->formGeneration(), 0);
    // Pim may not close: no take-over makes Pim a writer.
    writer->takeOver();
    EXPECT_FALSE(writer->writes(view));
}

} // namespace
} // namespace qm
