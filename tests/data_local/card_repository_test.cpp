/*
 * Checks CardRepositoryImpl over a real LocalCardDatasource that reads a private copy of the
 * fixture decks. A test changes files first if it needs to and then calls load(); the order
 * matters because the cards are read during init(). After that it draws hands, sprints or daily
 * cards and compares ids, decks and numbers, while failures are mostly compared by their full text
 * through errorOf(). Random draws are repeated over many rounds and checked for properties that
 * must hold whatever hand comes out.
 */
#include "card_fixture.h"

#include "data/local/card_repository_impl.h"
#include "data/local/sprint_recipes.h"
#include "qm/date_utils.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

using test::FixtureAssets;

const QString kNotLoaded = QStringLiteral("CardContentException: Card content has not been loaded yet — call init()/load() first.");

QStringList idsOf(const CardList& cards)
{
    QStringList ids;
    for (const ThinkingCard& card : cards)
        ids << card.id();
    return ids;
}

// Returns the text of the qm::Error that run throws, or an empty string when it throws nothing, so
// a missing failure shows up as a text mismatch. Other exception types pass through and fail the
// test. Callers put await() inside the lambda because the error has to surface within this try
// block.
QString errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const qm::Error& error) {
        return error.text();
    }
    return {};
}

class CardRepositoryTest : public ::testing::Test {
protected:
    // Loads the fixture decks, after edit has had its way with the copy.
    void load(const std::function<void(const FixtureAssets&)>& edit = {})
    {
        if (edit)
            edit(m_assets);
        qm::test::await(m_repository.init());
    }

    // Rewrites is_active in the five deck files and leaves the cards in place, so the deck sizes
    // still pass the load's count check. Call it before load(). An empty list turns every card
    // off.
    void setAllInactiveExcept(const QStringList& keep)
    {
        for (const QString deck : {"see", "think", "imagine", "build", "prove"}) {
            m_assets.edit("assets/cards/" + deck + ".json", [&](qm::Json& cards) {
                // Cards in keep are set to true rather than left alone, so the outcome does not
                // depend on the flags in the fixture files.
                for (qm::Json& card : cards)
                    card["is_active"] = keep.contains(qm::textOf(card["id"]));
            });
        }
    }

    // Declared before m_repository because members are initialized in declaration order and the
    // datasource needs root() from it. The folder also outlives the repository on destruction.
    FixtureAssets m_assets;
    // A fixed seed keeps the shuffles of a test the same from run to run.
    CardRepositoryImpl m_repository{std::make_shared<LocalCardDatasource>(m_assets.root()), QRandomGenerator(20250101)};
};

// A count of zero or less is answered with an empty list even when nothing is loaded, while a
// request for a single card fails. The first two expectations pin that down.
TEST_F(CardRepositoryTest, beforeInit_accessFailsButAnEmptyDrawDoesNot)
{
    EXPECT_TRUE(qm::test::await(m_repository.drawCards(DeckId::see, 0)).isEmpty());
    EXPECT_TRUE(qm::test::await(m_repository.drawCards(std::nullopt, -2)).isEmpty());

    EXPECT_EQ(errorOf([&] { m_repository.byId("see_01"); }), kNotLoaded);
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.loadAllCards()); }), kNotLoaded);
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.drawCards(DeckId::see, 1)); }), kNotLoaded);
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.drawSprint(SprintRecipes::forMode(SoloMode::quickFlip))); }),
              kNotLoaded);
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1))); }), kNotLoaded);
}

TEST_F(CardRepositoryTest, loadAllCards_givesDecksInOrderEachInNumberOrder)
{
    load();
    const CardList all = qm::test::await(m_repository.loadAllCards());
    // The decks take up these index ranges: see 0-24, think 25-49, imagine 50-69, build 70-99,
    // prove 100-119.
    ASSERT_EQ(all.size(), 120);
    EXPECT_EQ(all.first().id(), QStringLiteral("see_01"));
    EXPECT_EQ(all[25].id(), QStringLiteral("think_01"));
    EXPECT_EQ(all[100].id(), QStringLiteral("prove_01"));
    EXPECT_EQ(all.last().id(), QStringLiteral("prove_20"));
    EXPECT_EQ(m_repository.byId("imagine_20")->number(), 20);
    EXPECT_FALSE(m_repository.byId("imagine_21").has_value());
}

TEST_F(CardRepositoryTest, drawCards_givesDistinctActiveCardsOfTheDeckOutsideTheExcludedSet)
{
    load([](const FixtureAssets& a) {
        // One inactive card and two excluded think cards leave at least 22 of 25, well above the
        // hand of five. see_05 belongs to another deck and takes nothing from this pool.
        a.edit("assets/cards/think.json", [](qm::Json& cards) { cards[1]["is_active"] = false; });
    });
    const QSet<QString> excluded{"think_01", "think_03", "see_05"};
    for (int round = 0; round < 20; ++round) {
        const CardList drawn = qm::test::await(m_repository.drawCards(DeckId::think, 5, excluded));
        ASSERT_EQ(drawn.size(), 5);
        const QStringList ids = idsOf(drawn);
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 5);
        for (const ThinkingCard& card : drawn) {
            EXPECT_EQ(card.deck(), DeckId::think);
            EXPECT_TRUE(card.isActive());
            EXPECT_FALSE(excluded.contains(card.id()));
        }
    }
}

TEST_F(CardRepositoryTest, drawCards_wholePoolComesBackShuffled)
{
    load();
    const QStringList inOrder = idsOf(qm::test::await(m_repository.loadAllCards())).mid(50, 20); // imagine
    bool shuffledOnce = false;
    for (int round = 0; round < 5; ++round) {
        const QStringList drawn = idsOf(qm::test::await(m_repository.drawCards(DeckId::imagine, 20)));
        QStringList sorted = drawn;
        // Card numbers are padded to two digits, so sorting the ids as text gives number order:
        // imagine_02 comes before imagine_10.
        sorted.sort();
        EXPECT_EQ(sorted, inOrder);
        // A fair shuffle may return the original order by chance, so one differing round out of
        // five is enough.
        shuffledOnce = shuffledOnce || drawn != inOrder;
    }
    EXPECT_TRUE(shuffledOnce);
}

TEST_F(CardRepositoryTest, drawCards_everyCardOfThePoolCanComeUp)
{
    load();
    QSet<QString> seen;
    // With even draws the expected number of distinct cards is 120 * (1 - (119/120)^400), about
    // 116, so the bound of 110 leaves some room.
    for (int round = 0; round < 400; ++round)
        seen.insert(qm::test::await(m_repository.drawCards(std::nullopt, 1)).first().id());
    // 120 cards, 400 single draws from a fixed seed: a draw that ignored part of
    // the pool (say, only the first deck) would leave cards unseen.
    EXPECT_GE(seen.size(), 110);
    EXPECT_TRUE(seen.contains("see_01"));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& id) { return id.startsWith("prove_"); }));
}

TEST_F(CardRepositoryTest, drawCards_moreThanThePool_throwsDeckExhausted)
{
    load();
    const QSet<QString> excluded{"think_02", "think_09", "build_01"};
    try {
        // think has 25 cards and two of the excluded ids are its own, leaving 23, one fewer than
        // requested. build_01 does not count against it.
        qm::test::await(m_repository.drawCards(DeckId::think, 24, excluded));
        FAIL() << "the draw did not fail";
    } catch (const DeckExhaustedException& error) {
        EXPECT_EQ(error.deck(), DeckId::think);
        EXPECT_EQ(error.requested(), 24);
        EXPECT_EQ(error.available(), 23);
        EXPECT_EQ(error.text(), QStringLiteral("DeckExhaustedException: THINK has only 23 card(s) left after exclusions, "
                                               "but 24 were requested. Reset the excluded set or pick a smaller hand."));
    }
    // Without a deck the message names ALL DECKS and the pool is all 120 cards.
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.drawCards(std::nullopt, 121)); }),
              QStringLiteral("DeckExhaustedException: ALL DECKS has only 120 card(s) left after exclusions, "
                             "but 121 were requested. Reset the excluded set or pick a smaller hand."));
}

TEST_F(CardRepositoryTest, inactiveCard_isListedAndFoundButNeverDrawnNorDaily)
{
    setAllInactiveExcept({"see_02", "see_04", "build_17"});
    load();
    EXPECT_EQ(qm::test::await(m_repository.loadAllCards()).size(), 120);
    ASSERT_TRUE(m_repository.byId("see_01").has_value());
    EXPECT_FALSE(m_repository.byId("see_01")->isActive());

    const QStringList see = idsOf(qm::test::await(m_repository.drawCards(DeckId::see, 2)));
    EXPECT_EQ(QSet<QString>(see.begin(), see.end()), (QSet<QString>{"see_02", "see_04"}));
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.drawCards(DeckId::see, 3)); }),
              QStringLiteral("DeckExhaustedException: SEE has only 2 card(s) left after exclusions, "
                             "but 3 were requested. Reset the excluded set or pick a smaller hand."));

    // The day number runs from 1 to 60, past the 31 days of March, to give the daily pick many
    // chances to land on an inactive card.
    for (int day = 0; day < 60; ++day) {
        const QString id = qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 3, 1 + day))).id();
        EXPECT_TRUE(id == "see_02" || id == "see_04" || id == "build_17") << id.toStdString();
    }
}

// The daily card is picked from all decks, so the error carries no deck, and it reports one card
// requested with none available.
TEST_F(CardRepositoryTest, dailyCard_withNoActiveCard_throwsDeckExhaustedForAllDecks)
{
    setAllInactiveExcept({});
    load();
    try {
        qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1)));
        FAIL() << "the daily card did not fail";
    } catch (const DeckExhaustedException& error) {
        EXPECT_FALSE(error.deck().has_value());
        EXPECT_EQ(error.requested(), 1);
        EXPECT_EQ(error.available(), 0);
        EXPECT_EQ(error.text(), QStringLiteral("DeckExhaustedException: ALL DECKS has only 0 card(s) left after exclusions, "
                                               "but 1 were requested. Reset the excluded set or pick a smaller hand."));
    }
}

TEST_F(CardRepositoryTest, dailyCard_firstOfJanuary2025_isTheSeventhCardInIdOrder)
{
    load();
    // In plain text order the build deck comes first: build_01 ... build_07 is index 6.
    EXPECT_EQ(qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1, 9, 30))).id(), QStringLiteral("build_07"));
}

TEST_F(CardRepositoryTest, dailyCard_isOneCardPerLocalCalendarDay)
{
    // Set before any local time is built, since both Instant::local() and the calendar day depend
    // on the zone.
    qm::test::ScopedTimeZone bangkok("Asia/Bangkok");
    load();
    const QString morning = qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1, 0, 0))).id();
    EXPECT_EQ(morning, QStringLiteral("build_07"));
    EXPECT_EQ(qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1, 23, 59, 59))).id(), morning);
    // 20:00 UTC on 31 December is already 1 January in Bangkok.
    EXPECT_EQ(qm::test::await(m_repository.dailyCard(qm::Instant::utc(2024, 12, 31, 20, 0))).id(), morning);

    QSet<QString> days;
    for (int day = 0; day < 10; ++day)
        days.insert(qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1 + day, 12))).id());
    // Two days may share a card, so ten days need only show that the pick changes at all.
    EXPECT_GT(days.size(), 1);
}

TEST_F(CardRepositoryTest, drawSprint_quickFlip_givesSixCardsGroupedByDeckInNumberOrder)
{
    load();
    for (int round = 0; round < 20; ++round) {
        const CardList dealt = qm::test::await(m_repository.drawSprint(SprintRecipes::forMode(SoloMode::quickFlip)));
        ASSERT_EQ(dealt.size(), 6);
        // The recipe takes two build cards, so build appears twice, and that pair must be in
        // number order although the draw is random.
        const std::vector<DeckId> decks{DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::build, DeckId::prove};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dealt[i].deck(), decks[i]);
        EXPECT_LT(dealt[3].number(), dealt[4].number());
    }
}

TEST_F(CardRepositoryTest, drawSprint_deepSession_dealsNoCardTwice)
{
    load();
    const CardList dealt = qm::test::await(m_repository.drawSprint(SprintRecipes::forMode(SoloMode::deepSession)));
    ASSERT_EQ(dealt.size(), 18);
    const QStringList ids = idsOf(dealt);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 18);
    // Neighbours must rise by deck, or by number within a deck. The strict comparison would also
    // catch the same card dealt twice in a row.
    for (int i = 1; i < dealt.size(); ++i) {
        const bool ordered = dealt[i - 1].deck() < dealt[i].deck()
                             || (dealt[i - 1].deck() == dealt[i].deck() && dealt[i - 1].number() < dealt[i].number());
        EXPECT_TRUE(ordered) << ids.join(' ').toStdString();
    }
}

TEST_F(CardRepositoryTest, drawSprint_skipsMissingAndNonPositiveCounts)
{
    load();
    // see with -1 and think with 0 add nothing and raise no error, so just the two prove cards
    // remain.
    const CardList dealt = qm::test::await(m_repository.drawSprint({{DeckId::prove, 2}, {DeckId::see, -1}, {DeckId::think, 0}}));
    ASSERT_EQ(dealt.size(), 2);
    EXPECT_EQ(dealt[0].deck(), DeckId::prove);
    EXPECT_EQ(dealt[1].deck(), DeckId::prove);
    EXPECT_TRUE(qm::test::await(m_repository.drawSprint(SprintRecipes::forMode(SoloMode::dailyThinking))).isEmpty());
}

TEST_F(CardRepositoryTest, drawSprint_deckTooSmall_endsTheDeal)
{
    load();
    // The see card could be dealt, but imagine has 20 cards and 21 are asked for, so the whole
    // deal fails with no partial hand.
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.drawSprint({{DeckId::see, 1}, {DeckId::imagine, 21}})); }),
              QStringLiteral("DeckExhaustedException: IMAGINE has only 20 card(s) left after exclusions, "
                             "but 21 were requested. Reset the excluded set or pick a smaller hand."));
}

TEST_F(CardRepositoryTest, failedInit_leavesEveryAccessFailingUntilALaterInitSucceeds)
{
    // Kept before the file is removed, so that the same content can be put back for the second
    // init().
    const qm::Json index = m_assets.readJson("assets/cards/decks.json");
    m_assets.remove("assets/cards/decks.json");
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.init()); }),
              QStringLiteral("CardContentException: Cannot read asset \"assets/cards/decks.json\": No such file or directory"));
    EXPECT_EQ(errorOf([&] { m_repository.byId("see_01"); }), kNotLoaded);
    EXPECT_EQ(errorOf([&] { qm::test::await(m_repository.dailyCard(qm::Instant::local(2025, 1, 1))); }), kNotLoaded);

    m_assets.writeJson("assets/cards/decks.json", index);
    qm::test::await(m_repository.init());
    EXPECT_TRUE(m_repository.byId("see_01").has_value());
}

} // namespace
} // namespace qm
