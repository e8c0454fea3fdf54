/*
 * Checks how a canvas is loaded, edited and saved through its controller, and how answers and
 * notes become suggestions for its fields. Tests run against a world with a settable clock and a
 * session store whose writes can be held back or made to fail. They compare two views of one
 * canvas: the value the provider publishes and the record in the store. Sessions, answers and
 * notes go straight into the store, so a provider that has already computed its value must be
 * reloaded or invalidated to see them. Two table tests at the end check plain lookups and need no
 * world.
 */
#include "features/canvas/canvas_controller.h"
#include "features/canvas/canvas_sources.h"

#include "../features_solo/solo_world.h"
#include "../features_solo/test_cards.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qm {
namespace {

using namespace std::chrono_literals;
using qm::test::await;

// Googletest builds a new fixture for each test, so the store, the clock and the id counter start
// afresh and the counts below are exact.
class Canvas : public ::testing::Test {
protected:
    qm::ProviderContainer& container() { return m_world.container(); }
    CanvasController& controller(const QString& id) { return container().notifier(canvasControllerProvider(id)); }
    // Waits for the load to finish. On the first call for a session the load also creates and
    // stores the blank canvas.
    Opportunity open(const QString& id) { return await(container().readFuture(canvasControllerProvider(id))); }
    // Reads what is published right now without waiting, so a load must have succeeded first.
    // Tests use it to see an edit whose save is still pending or has failed.
    Opportunity held(const QString& id) { return container().read(canvasControllerProvider(id)).value(); }
    // Returns the canvases of all sessions, so its size also shows a duplicate that a lookup by
    // session could hide.
    QList<Opportunity> stored() { return await(m_world.sessions().allOpportunities()); }

    void storeSession(const QString& problem = QStringLiteral("ใบเบิกค้าง"))
    {
        SoloSession session = test::makeSession({"see_01", "build_01"});
        session = session.copyWith({.problem = problem});
        await(m_world.sessions().create(session));
    }

    test::SoloWorld m_world;
};

TEST_F(Canvas, firstOpening_storesOneBlankCanvasThatLaterOpeningsReuse)
{
    // The spaces around the problem matter: creating the canvas copies the text untouched, whereas
    // setField trims what it is given.
    storeSession("  ใบเบิกค้าง  ");
    const Opportunity first = open("s1");
    EXPECT_EQ(first.id(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(first.sessionId(), "s1");
    EXPECT_EQ(first.problem(), "  ใบเบิกค้าง  ");  // the session's problem as stored
    // The problem copied from the session is the one filled field.
    EXPECT_EQ(first.filledCount(), 1);
    EXPECT_FALSE(first.decision());
    EXPECT_EQ(first.createdAt(), m_world.clock().now());
    EXPECT_EQ(first.updatedAt(), m_world.clock().now());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first(), first);

    // Both a reload and a restart must find the stored canvas instead of making another. One id
    // drawn and one record stored at the end prove it.
    await(controller("s1").reload());
    EXPECT_EQ(held("s1"), first);
    m_world.restart();
    EXPECT_EQ(open("s1"), first);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(m_world.uuids().count(), 1);
}

// A session that cannot be found is no load error: the canvas is still created under the requested
// session id and stored, with nothing to copy as its problem.
TEST_F(Canvas, canvasOfAMissingSession_hasAnEmptyProblem)
{
    const Opportunity canvas = open("gone");
    EXPECT_EQ(canvas.problem(), "");
    EXPECT_EQ(canvas.sessionId(), "gone");
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(Canvas, setField_storesTheTrimmedTextOnceAndStampsIt)
{
    storeSession();
    const Opportunity before = open("s1");
    // Moving the clock between creation and edit lets the test tell updatedAt, which must move,
    // from createdAt, which must not.
    m_world.clock().advance(10min);
    await(controller("s1").setField("successMetric", "  ใบเบิกค้างไม่เกิน 5 ใบ \n"));
    const Opportunity after = held("s1");
    EXPECT_EQ(after.successMetric(), "ใบเบิกค้างไม่เกิน 5 ใบ");
    EXPECT_EQ(after.updatedAt(), m_world.clock().now());
    EXPECT_EQ(after.createdAt(), before.createdAt());
    EXPECT_EQ(stored().first(), after);

    // This text differs from the held one by trailing spaces alone, so after trimming it is equal
    // and the edit ends with no write. The clock moves first because a wrongly renewed stamp would
    // otherwise go unnoticed.
    const int writes = m_world.sessions().writes();
    m_world.clock().advance(10min);
    await(controller("s1").setField("successMetric", "ใบเบิกค้างไม่เกิน 5 ใบ  "));
    EXPECT_EQ(m_world.sessions().writes(), writes);
    EXPECT_EQ(held("s1").updatedAt(), after.updatedAt());
}

TEST_F(Canvas, setField_withAnUnknownKeyChangesNothing)
{
    storeSession();
    const Opportunity before = open("s1");
    const int writes = m_world.sessions().writes();
    // Keys must match exactly, including case: "Problem" is not "problem". The decision is no text
    // field and goes through setDecision. An unmatched key is ignored without an error.
    for (const QString key : {"success_metric", "decision", "Problem", ""})
        await(controller("s1").setField(key, "x"));
    EXPECT_EQ(m_world.sessions().writes(), writes);
    EXPECT_EQ(held("s1"), before);
}

TEST_F(Canvas, setDecision_savesAndStampsEvenWhenUnchanged)
{
    storeSession();
    open("s1");
    await(controller("s1").setDecision(Decision::test));
    EXPECT_EQ(stored().first().decision(), Decision::test);
    // Unlike setField, setDecision does not compare with the held value: choosing the same
    // decision an hour later costs one more write and renews the stamp.
    const int writes = m_world.sessions().writes();
    m_world.clock().advance(1h);
    await(controller("s1").setDecision(Decision::test));
    EXPECT_EQ(m_world.sessions().writes(), writes + 1);
    EXPECT_EQ(stored().first().updatedAt(), m_world.clock().now());
    EXPECT_EQ(held("s1").updatedAt(), m_world.clock().now());
}

TEST_F(Canvas, edits_arePublishedBeforeTheirSave)
{
    storeSession();
    open("s1");
    // Held writes keep the save pending, which opens the gap between publishing and storing that
    // this test looks into.
    m_world.sessions().holdWrites();
    // The task is kept rather than awaited, because it cannot finish until releaseWrites is called
    // below.
    auto saving = controller("s1").setField("risk", "ลูกค้าได้ตัวเลขผิด");
    EXPECT_EQ(held("s1").risk(), "ลูกค้าได้ตัวเลขผิด");
    EXPECT_EQ(stored().first().risk(), "");
    // A second edit starts from the published record, so neither is lost.
    auto second = controller("s1").setField("mvp", "ทำมือ 1 สัปดาห์");
    m_world.sessions().releaseWrites();
    await(std::move(saving));
    await(std::move(second));
    EXPECT_EQ(stored().first().risk(), "ลูกค้าได้ตัวเลขผิด");
    EXPECT_EQ(stored().first().mvp(), "ทำมือ 1 สัปดาห์");
}

TEST_F(Canvas, failedSave_reachesTheCallerWithTheEditPublished)
{
    storeSession();
    open("s1");
    // The failure covers one write, so it is armed again before the second edit.
    m_world.sessions().failWrite();
    EXPECT_THROW(await(controller("s1").setField("user", "ฝ่ายบัญชี")), qm::IoError);
    // The published edit is not rolled back when its save fails, so the provider and the store
    // differ until a later save or reload.
    EXPECT_EQ(held("s1").user(), "ฝ่ายบัญชี");
    EXPECT_EQ(stored().first().user(), "");
    m_world.sessions().failWrite();
    EXPECT_THROW(await(controller("s1").setDecision(Decision::park)), qm::IoError);
    EXPECT_EQ(held("s1").decision(), Decision::park);
}

TEST_F(Canvas, failedLoad_isAnErrorThatEditsLeaveAloneAndRetriesRecover)
{
    storeSession();
    m_world.sessions().failWrite();  // the blank canvas cannot be stored
    // Asking for the notifier starts the load and drain lets it run into the failure. Awaiting the
    // future through open() would throw here instead.
    CanvasController& canvas = controller("s1");
    test::SoloWorld::drain();
    const auto failed = container().read(canvasControllerProvider("s1"));
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.hasData());
    // Counted after the failed load, so the comparison covers the two edits alone. With no canvas
    // to change, they finish without throwing or writing.
    const int writes = m_world.sessions().writes();
    await(canvas.setField("user", "x"));
    await(canvas.setDecision(Decision::kill));
    EXPECT_EQ(m_world.sessions().writes(), writes);

    // A reload runs the whole load again, and as nothing was stored the first time, it creates the
    // canvas from the session now.
    await(canvas.reload());
    EXPECT_EQ(held("s1").problem(), "ใบเบิกค้าง");
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(Canvas, controllers_stayForTheRestOfTheRun)
{
    storeSession();
    {
        // The subscription ends with this block. Draining and advancing an hour then give a
        // delayed disposal the chance to run, and the controller must still exist.
        auto subscription = container().listen(canvasControllerProvider("s1"), [](const auto&) {});
        open("s1");
    }
    test::SoloWorld::drain();
    m_world.scheduler().advance(1h);
    EXPECT_TRUE(container().exists(canvasControllerProvider("s1")));
}

// --- Sources ----------------------------------------------------------------

class Sources : public Canvas {
protected:
    // The minute sets the answer's time after 10:00, and notes fall after 11:00, so tests control
    // the order within each kind.
    void answer(const QString& cardId, const QString& content, int minute)
    {
        const Answer record({"a_s1_" + cardId, "s1", cardId, content, qm::Instant::local(2025, 3, 7, 10, minute), ""});
        await(m_world.sessions().saveAnswer(record));
    }
    void note(const QString& cardId, const QString& text, int minute)
    {
        const Insight record({"i_s1_" + cardId, "s1", cardId, text, false, qm::Instant::local(2025, 3, 7, 11, minute)});
        await(m_world.sessions().saveInsight(record));
    }
    // Goes through the provider, so repeated calls return the cached result until something it
    // depends on is invalidated.
    CanvasSources sources() { return await(container().readFuture(canvasSourcesProvider("s1"))); }
};

TEST_F(Sources, answersAndNotesFillTheFieldsOfTheirDeck_notesFirst)
{
    answer("build_01", "  ลองกับทีมขาย 5 คน  ", 1);
    answer("see_02", "ฝ่ายบัญชี", 2);
    note("build_01", " หัวหน้าตรวจทุกฉบับ ", 1);
    const CanvasSources all = sources();
    const ThinkingCard build = m_world.card("build_01");
    // The last member tells a note (true) from an answer (false). Texts are trimmed, and the title
    // and deck come from the card.
    const QList<CanvasSource> expected{{"หัวหน้าตรวจทุกฉบับ", build.title(), DeckId::build, true},
                                       {"ลองกับทีมขาย 5 คน", build.title(), DeckId::build, false}};
    for (const QString key : {"solution", "aiRole", "humanRole", "mvp"})
        EXPECT_EQ(all.forField(key), expected) << key.toStdString();
    const QList<CanvasSource> see{{"ฝ่ายบัญชี", m_world.card("see_02").title(), DeckId::see, false}};
    for (const QString key : {"problem", "user", "currentWorkflow"})
        EXPECT_EQ(all.forField(key), see) << key.toStdString();
    // No prove card was answered, so risk has nothing to offer. The decision is fed by no deck.
    EXPECT_TRUE(all.forField("risk").isEmpty());
    EXPECT_TRUE(all.forField("decision").isEmpty());
}

TEST_F(Sources, reservedRecordsUnknownCardsAndBlankTextsAreSkipped)
{
    // Three reasons to skip a record: a card id that no deck holds, a text of nothing but spaces,
    // and an id between double underscores, which names no card.
    answer("think_99", "a card no deck holds", 1);
    answer("think_01", "   ", 2);
    note("__growth__", "{\"suggestions\":[]}", 1);
    note("__next_action__", "{}", 2);
    note("__anchor__", "the anchor line", 3);
    const CanvasSources all = sources();
    // An empty map, not fields with empty lists: a field gets its entry only with its first
    // source.
    EXPECT_TRUE(all.byField().isEmpty());
    EXPECT_TRUE(all.forField("problem").isEmpty());
}

TEST_F(Sources, theOrderOfEachKindIsKept)
{
    // Saved out of time order on purpose: the answers of minutes 5 and 1 must come out as 1, 5,
    // and the notes of minutes 9 and 1 as 9, 1.
    answer("prove_01", "second answer", 5);
    answer("prove_02", "first answer", 1);
    note("prove_01", "newer note", 9);
    note("prove_02", "older note", 1);
    QStringList texts;
    for (const CanvasSource& source : sources().forField("risk"))
        texts.append(source.text);
    // Notes come newest first and answers oldest first from the store.
    EXPECT_EQ(texts, (QStringList{"newer note", "older note", "first answer", "second answer"}));
}

TEST_F(Sources, recomputeWhenTheSessionsAnswersAreInvalidated)
{
    // This first read fills the cache; without it the next one would compute afresh and already
    // see the answer.
    EXPECT_TRUE(sources().forField("risk").isEmpty());
    answer("prove_03", "ถ้าไม่ถึง 3 ใน 10 เลิก", 1);
    EXPECT_TRUE(sources().forField("risk").isEmpty()) << "cached until invalidated";
    // Invalidating the answers is enough, because the sources are computed from that provider and
    // follow it.
    container().invalidate(answersForSessionProvider("s1"));
    EXPECT_EQ(sources().forField("risk").size(), 1);
}

TEST(CanvasFieldHint, everyFieldHasItsHint)
{
    // The last two rows are keys without a hint: the decision and an unknown key both give an
    // empty text rather than an error.
    const std::vector<std::pair<QString, QString>> cases{
        {"problem", "What is going wrong, in one sentence?"},
        {"user", "Whose day gets better if you fix it?"},
        {"currentWorkflow", "How does the work happen today, step by step?"},
        {"aiOpportunity", "Where exactly could AI help?"},
        {"solution", "What would you actually build?"},
        {"aiRole", "Read → Score → Recommend → Trigger"},
        {"humanRole", "Review → Decide → Override"},
        {"data", "What does it need to see to be useful?"},
        {"mvp", "What can you put in front of someone in 7 days?"},
        {"value", "What is it worth if it works?"},
        {"successMetric", "One number that tells you it worked."},
        {"risk", "What breaks if it gets this wrong?"},
        {"decision", ""},
        {"success_metric", ""},
    };
    for (const auto& [key, hint] : cases)
        EXPECT_EQ(canvasFieldHint(key), hint) << key.toStdString();
}

// A deck feeds several fields, and currentWorkflow, aiOpportunity, solution and value are each fed
// by two decks. Changing a list here changes which snippets the field editor offers.
TEST(CanvasSourceFields, eachDeckFillsItsFields)
{
    EXPECT_EQ(canvasSourceFields(DeckId::see), (QStringList{"problem", "user", "currentWorkflow"}));
    EXPECT_EQ(canvasSourceFields(DeckId::think), (QStringList{"aiOpportunity", "data", "value"}));
    EXPECT_EQ(canvasSourceFields(DeckId::imagine), (QStringList{"solution", "aiOpportunity", "currentWorkflow"}));
    EXPECT_EQ(canvasSourceFields(DeckId::build), (QStringList{"solution", "aiRole", "humanRole", "mvp"}));
    EXPECT_EQ(canvasSourceFields(DeckId::prove), (QStringList{"risk", "successMetric", "value"}));
}

} // namespace
} // namespace qm
