/*
 * Checks the plain functions that tie the cards of one session together: lensFor picks a heading
 * and sentence for a card, connectPair picks up to two answers to set side by side, canvasFieldFor
 * picks the canvas block a card should fill next, and canvasLabel names that block. They are
 * called directly on cards and canvases built in memory, so no container, clock or repository
 * takes part. A string of spaces counts as absent, whether it is a problem, an answer or a canvas
 * value. When nothing fits, the result is empty rather than a default.
 */
#include "features/solo/controller/session_thread.h"

#include "solo_world.h"
#include "test_cards.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::makeCard;

// With no pairs the record has just its ids and times, so its blocks are free. withField hands
// back a record, and assigning it in the loop is what lets several pairs add up.
Opportunity canvas(const std::vector<std::pair<QString, QString>>& filled = {})
{
    Opportunity::Fields fields;
    fields.id = "o1";
    fields.sessionId = "s1";
    fields.createdAt = qm::Instant::local(2025, 3, 7, 9, 0);
    fields.updatedAt = fields.createdAt;
    Opportunity record(fields);
    for (const auto& [key, value] : filled)
        record = record.withField(key, value);
    return record;
}

TEST(LensFor, everyDeckHasItsLensAfterTheFirstCard)
{
    const std::vector<std::tuple<DeckId, QString, QString>> cases{
        {DeckId::see, "เลนส์ SEE · เจาะเรื่องเดิม", "ตอบเกี่ยวกับเรื่องด้านบน — ไม่ต้องหาปัญหาใหม่"},
        {DeckId::think, "เลนส์ THINK · ความสามารถ", "ถ้าให้ระบบช่วยเรื่องด้านบน มันต้องทำอะไรได้"},
        {DeckId::imagine, "เลนส์ IMAGINE · กติกาใหม่", "ใช้ข้อจำกัดบนการ์ดกับเรื่องด้านบน ขั้นตอนไหนหายไป"},
        {DeckId::build, "เลนส์ BUILD · ทำให้จับต้องได้", "ตอบให้ใครสักคนเริ่มแก้เรื่องด้านบนได้ในสัปดาห์นี้"},
        {DeckId::prove, "เลนส์ PROVE · โจมตีไอเดีย", "สมมติว่าทางแก้เรื่องด้านบนผิด การ์ดนี้ช่วยหาว่าผิดตรงไหน"},
    };
    for (const auto& [deck, label, sentence] : cases) {
        const auto card = makeCard(wireName(deck) + "_01", deck);
        // The last argument tells the first card from later ones: 3 gives the deck's lens, while 0
        // gives none for the same card and problem.
        EXPECT_EQ(lensFor(card, "ใบเบิกค้าง", 3), (Lens{label, sentence}));
        EXPECT_FALSE(lensFor(card, "ใบเบิกค้าง", 0)) << "no lens on the first card";
        EXPECT_FALSE(lensFor(card, "   ", 3)) << "no lens without a problem";
    }
}

TEST(ConnectPair, walksAnswersUpToTheCurrentCard)
{
    const CardList cards{makeCard("see_01", DeckId::see), makeCard("think_01", DeckId::think),
                         makeCard("see_02", DeckId::see), makeCard("build_01", DeckId::build)};
    struct Case {
        const char* name;
        QHash<QString, QString> answers;
        int index;
        QStringList expected;  // card ids of the items
    };
    // The pair is the earliest answered card plus the latest answered one from a different deck,
    // up to the index. In the third case see_02 is the latest answer, but it shares the deck of
    // see_01, so think_01 is taken instead. With no second deck the list holds one item.
    const std::vector<Case> cases{
        {"nothing answered", {{"see_01", "  "}}, 2, {}},
        {"one deck only", {{"see_01", "a"}, {"see_02", "b"}}, 2, {"see_01"}},
        {"earliest with latest of another deck", {{"see_01", "a"}, {"think_01", "b"}, {"see_02", "c"}}, 2,
         {"see_01", "think_01"}},
        {"later answers never count", {{"see_01", "a"}, {"build_01", "d"}}, 2, {"see_01"}},
        {"first answer after blank ones", {{"see_01", ""}, {"think_01", "b"}, {"build_01", "d"}}, 3,
         {"think_01", "build_01"}},
        {"index past the end stops at the last card", {{"see_01", "a"}, {"build_01", "d"}}, 9,
         {"see_01", "build_01"}},
    };
    for (const Case& c : cases) {
        const QList<ConnectItem> pair = connectPair({c.answers, cards, c.index});
        QStringList ids;
        for (const ConnectItem& item : pair)
            ids.append(item.card.id());
        EXPECT_EQ(ids, c.expected) << c.name;
    }
    // The answers come back trimmed, so a caller can show them as they are.
    const auto pair = connectPair({{{"see_01", "  a  "}, {"think_01", " b "}}, cards, 1});
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].answer, "a");
    EXPECT_EQ(pair[1].answer, "b");
}

TEST(CanvasFieldFor, titleFirstThenTheDeckBlocks)
{
    const auto aiRole = makeCard("think_12", DeckId::think, "AI ROLE");
    EXPECT_EQ(canvasFieldFor(aiRole, canvas()), "aiRole");
    EXPECT_EQ(canvasFieldFor(aiRole, canvas({{"aiRole", "x"}})), "aiOpportunity");
    // The title's own block comes first, then the deck's blocks in order, skipping filled ones:
    // aiRole, aiOpportunity, data, and then no value.
    EXPECT_EQ(canvasFieldFor(aiRole, canvas({{"aiRole", "x"}, {"aiOpportunity", "y"}})), "data");
    EXPECT_FALSE(canvasFieldFor(aiRole, canvas({{"aiRole", "x"}, {"aiOpportunity", "y"}, {"data", "z"}})));

    // The titled block is tried even though the see deck never names "mvp"...
    const auto titled = makeCard("see_09", DeckId::see, "7 DAYS");
    EXPECT_EQ(canvasFieldFor(titled, canvas()), "mvp");
    // ...and a blank-only value counts as not filled.
    EXPECT_EQ(canvasFieldFor(titled, canvas({{"mvp", "   "}})), "mvp");

    const auto build = makeCard("build_01", DeckId::build, "FIRST USER");
    EXPECT_EQ(canvasFieldFor(build, canvas()), "solution");
    EXPECT_FALSE(canvasFieldFor(
        build, canvas({{"solution", "a"}, {"humanRole", "b"}, {"mvp", "c"}, {"successMetric", "d"}})));

    // An unknown title falls through to the first free block of the deck, which on a blank canvas
    // is the deck's first.
    const std::vector<std::pair<DeckId, QString>> firsts{{DeckId::see, "problem"},
                                                         {DeckId::think, "aiOpportunity"},
                                                         {DeckId::imagine, "solution"},
                                                         {DeckId::build, "solution"},
                                                         {DeckId::prove, "risk"}};
    for (const auto& [deck, key] : firsts)
        EXPECT_EQ(canvasFieldFor(makeCard(wireName(deck) + "_50", deck, "NO SUCH TITLE"), canvas()), key);
}

TEST(CanvasFieldFor, titlesAreMatchedExactly)
{
    EXPECT_EQ(canvasFieldFor(makeCard("build_05", DeckId::build, "HUMAN vs AI"), canvas()), "aiRole");
    // One change of case loses the title match, so the card falls back to solution, the first
    // build block.
    EXPECT_EQ(canvasFieldFor(makeCard("build_05", DeckId::build, "HUMAN VS AI"), canvas()), "solution");
    EXPECT_EQ(canvasFieldFor(makeCard("build_08", DeckId::build, "WHEN IT'S WRONG"), canvas()), "humanRole");
    EXPECT_EQ(canvasFieldFor(makeCard("build_14", DeckId::build, "CUT 50%"), canvas()), "mvp");
    EXPECT_EQ(canvasFieldFor(makeCard("prove_07", DeckId::prove, "ONE HOUR BACK"), canvas()), "value");
}

TEST(CanvasLabel, givesTheBlockLabel)
{
    // The canvas is blank here: a label does not depend on its block being filled.
    EXPECT_EQ(canvasLabel(canvas(), "mvp"), "7-DAY MVP");
    EXPECT_EQ(canvasLabel(canvas(), "successMetric"), "SUCCESS METRIC");
    EXPECT_EQ(canvasLabel(canvas(), "problem"), "PROBLEM");
}

} // namespace
} // namespace qm
