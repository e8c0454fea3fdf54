// A guided sprint played through the card play screen: the lens line, the
// canvas fills with their undo, the anchor offer, the connect stage on the
// fourth card and the reframe after the last, with the reserved records and
// the canvas checked in the store.

#include "play_world.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "core/widgets/view_finder.h"
#include "features/solo/thread/anchor_offer.h"
#include "features/solo/thread/canvas_fill_strip.h"
#include "features/solo/thread/lens_line.h"
#include "features/solo/thread/reframe_stage.h"
#include "features/solo/widgets/problem_spine.h"

namespace qm {
namespace {

using qm::test::PlayWorld;

const QStringList kSprint{"see_01", "see_02", "think_01", "imagine_01", "build_01", "prove_01"};

// The painter's complaints Qt prints while the test runs: a view it could
// not draw (an effect drawn straight with another inside it) says so here.
class PainterComplaints {
public:
    PainterComplaints() { s_previous = qInstallMessageHandler(&PainterComplaints::handle); }
    ~PainterComplaints() { qInstallMessageHandler(s_previous); }
    PainterComplaints(const PainterComplaints&) = delete;
    PainterComplaints& operator=(const PainterComplaints&) = delete;

    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && (message.startsWith(QLatin1String("QPainter")) ||
                                     message.startsWith(QLatin1String("QWidgetEffectSourcePrivate"))))
            lines().append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
};

std::optional<Insight> record(PlayWorld& world, const QString& marker)
{
    for (const Insight& insight : world.storedInsights()) {
        if (insight.cardId() == marker)
            return insight;
    }
    return std::nullopt;
}

Opportunity storedCanvas(PlayWorld& world)
{
    const std::optional<Opportunity> canvas =
        qm::test::await(world.sessions().opportunityForSession(PlayWorld::kSession));
    EXPECT_TRUE(canvas.has_value());
    return canvas ? *canvas : Opportunity(Opportunity::Fields{});
}

void answerCard(PlayWorld& world, const QString& answer)
{
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer(answer);
    world.press("answer_done");
    ASSERT_EQ(world.phase(), SoloPhase::insight) << answer.toStdString();
}

// The session's canvas, stored with its problem only.
void seedCanvasProblem(PlayWorld& world, const QString& problem)
{
    Opportunity::Fields o;
    o.id = "opp-1";
    o.sessionId = PlayWorld::kSession;
    o.problem = problem;
    o.createdAt = world.clock().now();
    o.updatedAt = world.clock().now();
    world.seed(o);
}

// A guided sprint whose problem reads as its first answer will, its canvas
// holding another problem, with that answer typed on the first card.
void openAnsweringTheProblem(PlayWorld& world)
{
    world.seedSession(SoloMode::guidedSprint, kSprint, 0, SessionStatus::active, "ฝ่ายขาย 4 คน");
    seedCanvasProblem(world, "ตอบลีดช้า");
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ฝ่ายขาย 4 คน");
}

QString fillLabel(PlayWorld& world)
{
    auto* label = world.find<KitText>("canvas_fill_label");
    return label ? label->text() : QString();
}

TEST(ThreadedSession, aGuidedSprintFromTheFirstCardToTheReframe)
{
    const PainterComplaints complaints;
    PainterComplaints::lines().clear();
    PlayWorld world;
    world.seedSession(SoloMode::guidedSprint, kSprint);
    world.openPlay();
    // The first card has no lens; its answer fills the problem block and is
    // offered as the problem (no decline without a problem).
    EXPECT_FALSE(world.shows("lens_line"));
    answerCard(world, "ลูกค้ารอ 3 วัน");
    ASSERT_TRUE(world.shows("anchor_offer"));
    EXPECT_FALSE(world.shows("anchor_decline"));
    EXPECT_EQ(fillLabel(world), "เติมช่อง PROBLEM");
    world.press("anchor_accept");
    EXPECT_FALSE(world.shows("anchor_offer"));
    EXPECT_EQ(world.find<ProblemSpine>("problem_spine")->problem(), "ลูกค้ารอ 3 วัน");
    ASSERT_TRUE(record(world, "__anchor__"));
    EXPECT_EQ(record(world, "__anchor__")->id(), "__anchor___" + PlayWorld::kSession);
    EXPECT_EQ(record(world, "__anchor__")->text(), "ลูกค้ารอ 3 วัน");
    EXPECT_TRUE(record(world, "__anchor__")->pinned());
    world.press("play_next");

    // From the second card on, the lens turns the card to the problem.
    EXPECT_TRUE(world.shows("lens_line"));
    world.press("play_flip");
    world.press("play_skip");
    answerCard(world, "อ่านอีเมล → จัดอันดับ → แจ้ง");
    EXPECT_FALSE(world.shows("anchor_offer"));
    EXPECT_EQ(fillLabel(world), "เติมช่อง AI OPPORTUNITY");
    EXPECT_EQ(world.find<KitText>("canvas_fill_count")->text(), "2 / 12");
    world.press("play_next");
    answerCard(world, "ขั้นตอนอนุมัติหายไป");
    EXPECT_EQ(fillLabel(world), "เติมช่อง SOLUTION");

    // NEXT CARD on the fourth card: the connect stage, the card stays.
    world.press("play_next");
    ASSERT_TRUE(world.shows("connect_stage"));
    EXPECT_FALSE(world.shows("play_next"));
    EXPECT_FALSE(world.shows("lens_line"));
    EXPECT_EQ(world.stored()->currentIndex(), 3);
    EXPECT_EQ(ViewFinder::findAll(world.window(), "connect_quote").size(), 2);
    world.find<GrowingTextField>("connect_field")->setText("  ทั้งสองอย่างเกิดเพราะรออนุมัติ  ");
    world.press("connect_done");
    EXPECT_FALSE(world.shows("connect_stage"));
    ASSERT_EQ(world.phase(), SoloPhase::cardIntro);
    EXPECT_EQ(world.state().currentCard()->id(), "build_01");
    ASSERT_TRUE(record(world, "__connect__"));
    EXPECT_EQ(record(world, "__connect__")->text(), "ทั้งสองอย่างเกิดเพราะรออนุมัติ");

    world.press("play_flip");
    world.press("play_skip");
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("if under 10% we stop");
    world.press("basis_fact");
    world.press("answer_done");
    ASSERT_EQ(world.buttonLabel("play_next"), "FINISH");
    world.press("play_next");
    // The reframe before the session closes, right under the top bar: the
    // entrance of the build deck's first card does not stand above it.
    ASSERT_TRUE(world.shows("reframe_stage"));
    world.settle();
    EXPECT_EQ(world.find("play_entrance"), nullptr);
    EXPECT_EQ(world.stored()->status(), SessionStatus::active);
    EXPECT_EQ(world.find<KitText>("reframe_start")->text(), "\"ลูกค้ารอ 3 วัน\"");
    EXPECT_EQ(world.find<KitText>("reframe_stats")->text(), "4 การ์ด · 4 / 12 canvas · 1 จุดเชื่อม");
    world.find<GrowingTextField>("reframe_field")->setText("ลีดรอเพราะไม่มีใครเห็นคิว");
    world.press("reframe_done");
    ASSERT_TRUE(world.wentTo("/summary/" + PlayWorld::kSession));
    EXPECT_EQ(world.stored()->status(), SessionStatus::completed);
    ASSERT_TRUE(record(world, "__reframe__"));
    EXPECT_EQ(record(world, "__reframe__")->text(), "ลีดรอเพราะไม่มีใครเห็นคิว");

    const Opportunity canvas = storedCanvas(world);
    EXPECT_EQ(canvas.problem(), "ลูกค้ารอ 3 วัน");
    EXPECT_EQ(canvas.aiOpportunity(), "อ่านอีเมล → จัดอันดับ → แจ้ง");
    EXPECT_EQ(canvas.solution(), "ขั้นตอนอนุมัติหายไป");
    // "THE SIGNAL" names the success metric, ahead of the prove deck's blocks.
    EXPECT_EQ(canvas.successMetric(), "if under 10% we stop");
    EXPECT_EQ(canvas.filledCount(), 4);
    // Every view of the way was drawn, the fading ones included.
    EXPECT_EQ(PainterComplaints::lines(), QStringList());
}

// The anchor waits for its answer's fill: an answer filed into "user" while
// the session had a problem ends up in "problem" only.
TEST(ThreadedSession, acceptingTheAnchorWaitsForTheFillAndMovesTheAnswer)
{
    PlayWorld world;
    // The session's problem already reads as the answer will, so accepting
    // stores no session first: only waiting for the fill keeps the answer
    // out of "user".
    openAnsweringTheProblem(world);
    // The answer goes through; the canvas fill after it waits on the disk.
    world.sessions().holdWrites();
    world.click("answer_done");
    world.sessions().releaseWrites();
    world.sessions().holdWrites();
    world.settle();
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    ASSERT_EQ(world.storedAnswers().size(), 1);
    EXPECT_EQ(storedCanvas(world).user(), "") << "the fill is still on its way";
    EXPECT_FALSE(world.shows("canvas_fill_strip"));
    ASSERT_TRUE(world.shows("anchor_decline"));
    world.press("anchor_accept");
    world.sessions().releaseWrites();
    world.settle();

    const Opportunity canvas = storedCanvas(world);
    EXPECT_EQ(canvas.user(), "");
    EXPECT_EQ(canvas.problem(), "ฝ่ายขาย 4 คน");
    EXPECT_EQ(fillLabel(world), "เติมช่อง PROBLEM");
    EXPECT_EQ(world.find<ProblemSpine>("problem_spine")->problem(), "ฝ่ายขาย 4 คน");
    EXPECT_EQ(world.stored()->problem(), "ฝ่ายขาย 4 คน");
    ASSERT_TRUE(record(world, "__anchor__"));
    EXPECT_EQ(record(world, "__anchor__")->text(), "ฝ่ายขาย 4 คน");
}

// Leaving while the accepted anchor is being filed into the canvas: the
// write under way lands, and nothing of the gone screen is touched after it.
TEST(ThreadedSession, leavingWhileTheAnchorIsFiledStopsAfterTheCanvasWrite)
{
    PlayWorld world;
    openAnsweringTheProblem(world);
    world.press("answer_done");
    ASSERT_TRUE(world.shows("anchor_accept"));
    // The answer's fill ("user") is stored; emptying it again for the move
    // to "problem" waits on the disk.
    world.sessions().holdWrites();
    const int before = world.sessions().writes();
    world.press("anchor_accept");
    ASSERT_TRUE(qm::test::runUntil([&] { return world.sessions().writes() > before; }));
    ASSERT_TRUE(world.leavePlay());
    world.sessions().releaseWrites();
    world.settle();

    EXPECT_EQ(storedCanvas(world).problem(), "ฝ่ายขาย 4 คน");
    EXPECT_EQ(record(world, "__anchor__"), std::nullopt);
}

TEST(ThreadedSession, decliningTheAnchorKeepsTheProblemAndTheFiledBlock)
{
    PlayWorld world;
    world.seedSession(SoloMode::guidedSprint, kSprint, 0, SessionStatus::active, "ตอบลีดช้า");
    seedCanvasProblem(world, "ตอบลีดช้า");
    world.openPlay();
    EXPECT_FALSE(world.shows("lens_line")) << "no lens on the first card";
    answerCard(world, "ฝ่ายขาย 4 คน");
    EXPECT_EQ(fillLabel(world), "เติมช่อง USER");
    world.press("anchor_decline");
    EXPECT_FALSE(world.shows("anchor_offer"));
    EXPECT_EQ(world.stored()->problem(), "ตอบลีดช้า");
    EXPECT_EQ(storedCanvas(world).user(), "ฝ่ายขาย 4 คน");
    EXPECT_EQ(record(world, "__anchor__")->text(), "ตอบลีดช้า");

    // Undo empties the block and hides the strip; the answer stays.
    world.press("canvas_fill_undo");
    EXPECT_FALSE(world.shows("canvas_fill_strip"));
    EXPECT_EQ(storedCanvas(world).user(), "");
    EXPECT_EQ(world.storedAnswers().size(), 1);
}

TEST(ThreadedSession, withoutTwoDecksByTheFourthCardThereIsNoConnectAndASkippedOneStoresNothing)
{
    struct Case {
        QStringList answered; // of the first four cards
        bool connects;
    };
    for (const Case& c : {Case{{"see_01"}, false}, Case{{"see_01", "see_02"}, false}, Case{{"see_01", "think_01"}, true}}) {
        PlayWorld world;
        world.seedSession(SoloMode::guidedSprint, kSprint);
        world.openPlay();
        for (int i = 0; i < 4; ++i) {
            const QString id = world.state().currentCard()->id();
            if (c.answered.contains(id)) {
                answerCard(world, "ลูกค้ารอ 3 วัน");
                if (world.shows("anchor_offer"))
                    world.press("anchor_accept");
                world.press("play_next");
            } else {
                world.press("play_flip");
                world.press("play_skip");
            }
        }
        EXPECT_EQ(world.shows("connect_stage"), c.connects) << c.answered.join(",").toStdString();
        if (c.connects) {
            world.press("connect_skip");
            EXPECT_FALSE(record(world, "__connect__"));
            // Back to the fourth card and on again: no second offer.
            world.swipeCard(300, std::chrono::milliseconds(100));
            ASSERT_EQ(world.state().currentCard()->id(), "imagine_01");
            world.press("play_skip");
            EXPECT_FALSE(world.shows("connect_stage"));
        }
        EXPECT_EQ(world.state().currentCard()->id(), "build_01");
    }
}

TEST(ThreadedSession, aFillThatFailsIsReported)
{
    PlayWorld world;
    world.seedSession(SoloMode::guidedSprint, kSprint);
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ลูกค้ารอ 3 วัน");
    world.sessions().failWrite(1); // the answer goes through, the fill does not
    world.press("answer_done");
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    EXPECT_EQ(world.storedAnswers().size(), 1);
    EXPECT_EQ(world.snackText(), QStringLiteral("Could not save. Try again."));
    EXPECT_FALSE(world.shows("canvas_fill_strip"));
}

TEST(ThreadedSession, otherModesShowNoneOfTheThread)
{
    for (SoloMode mode : {SoloMode::quickFlip, SoloMode::deepSession}) {
        PlayWorld world;
        world.seedSession(mode, {"see_01", "think_01"}, 0, SessionStatus::active, "ตอบลีดช้า");
        world.openPlay();
        world.press("play_flip");
        world.press("play_skip");
        EXPECT_FALSE(world.shows("lens_line"));
        answerCard(world, "อ่านอีเมล → จัดอันดับ → แจ้ง");
        EXPECT_FALSE(world.shows("anchor_offer"));
        EXPECT_FALSE(world.shows("canvas_fill_strip"));
        world.press("play_next");
        EXPECT_FALSE(world.shows("reframe_stage"));
        EXPECT_TRUE(world.wentTo("/summary/" + PlayWorld::kSession));
        EXPECT_TRUE(storedCanvas(world).aiOpportunity().isEmpty());
    }
}

TEST(ThreadViews, showWhatTheyAreGiven)
{
    qm::test::ScreenWorld::settle();
    CanvasFillStrip empty(QStringLiteral("USER"), 0, [] {});
    EXPECT_EQ(empty.strip()->filled(), 0);
    EXPECT_EQ(empty.strip()->count(), 12);
    CanvasFillStrip full(QStringLiteral("RISK"), 12, [] {});
    EXPECT_EQ(full.strip()->filled(), 12);
    EXPECT_EQ(CanvasFillStrip::countText(0), "0 / 12");
    EXPECT_EQ(ReframeStage::statsLine(5, 7, 1), "5 การ์ด · 7 / 12 canvas · 1 จุดเชื่อม");

    int accepted = 0;
    AnchorOffer without([&] { ++accepted; }, [] {}, false);
    EXPECT_EQ(without.findChild<QWidget*>("anchor_decline"), nullptr);
    AnchorOffer with([&] { ++accepted; }, [] {}, true);
    ASSERT_NE(with.findChild<QWidget*>("anchor_decline"), nullptr);
    qobject_cast<QAbstractButton*>(with.findChild<QWidget*>("anchor_accept"))->click();
    EXPECT_EQ(accepted, 1);

    LensLine lens(Lens{QStringLiteral("LENS"), QString(400, QLatin1Char('x'))}, DeckId::think);
    lens.resize(300, 100);
    lens.show();
    qm::test::ScreenWorld::settle();
    EXPECT_EQ(lens.text()->maxLines(), 2);
    EXPECT_TRUE(lens.text()->isElided());
}

} // namespace
} // namespace qm
