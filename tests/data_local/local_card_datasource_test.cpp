/*
 * Checks LocalCardDatasource against the fixture decks, whole and broken, and AssetLocator's
 * choice of root folder. Tests that break files change a private copy, build a datasource on its
 * root and look at the load error. A load is all or nothing: after a failure no cards can be read
 * and a later load() starts afresh, while after a success another load() changes nothing. The
 * table in brokenCases() feeds the BrokenAssets test; where a message embeds a decoder's wording,
 * the expected text is made by calling that decoder.
 */
#include "card_fixture.h"

#include "data/local/asset_locator.h"
#include "data/local/local_card_datasource.h"
#include "domain/models/deck.h"

#include "qm/testsupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace local_card_datasource_test {

using test::FixtureAssets;

const QString kNotLoaded = QStringLiteral("CardContentException: Card content has not been loaded yet — call init()/load() first.");

// The text form of whatever the load threw, or "" when it succeeded.
QString loadError(LocalCardDatasource& datasource)
{
    // Only qm::Error is caught here. Another exception type escapes and fails the test, so it
    // cannot be mistaken for an expected message.
    try {
        qm::test::await(datasource.load());
    } catch (const qm::Error& error) {
        return error.text();
    }
    return {};
}

QStringList idsOf(const CardList& cards)
{
    QStringList ids;
    for (const ThinkingCard& card : cards)
        ids << card.id();
    return ids;
}

// Builds ids from 1 to count with the number padded to two digits: "see" with 3 gives see_01,
// see_02, see_03.
QStringList expectedIds(const QString& deck, int count)
{
    QStringList ids;
    for (int number = 1; number <= count; ++number)
        ids << deck + u'_' + QString::number(number).rightJustified(2, u'0');
    return ids;
}

TEST(LocalCardDatasource, loadFixture_keepsDecksInOrderAndCardsInNumberOrder)
{
    FixtureAssets assets;
    LocalCardDatasource datasource(assets.root());
    ASSERT_EQ(loadError(datasource), QString());
    EXPECT_TRUE(datasource.isLoaded());

    const QStringList all = idsOf(datasource.allCards());
    ASSERT_EQ(all.size(), 120);
    // The deck sizes 25, 25, 20, 30 and 20 add up to 120 cards. The load insists on such sizes, as
    // the wrong-count cases for think and build show.
    const QStringList expected = expectedIds("see", 25) + expectedIds("think", 25) + expectedIds("imagine", 20)
                                 + expectedIds("build", 30) + expectedIds("prove", 20);
    EXPECT_EQ(all, expected);

    // The prove fixture lists its cards from 20 down to 1.
    EXPECT_EQ(idsOf(datasource.cardsOf(DeckId::prove)), expectedIds("prove", 20));
    EXPECT_EQ(datasource.cardsOf(DeckId::build).size(), 30);

    const auto card = datasource.byId(QStringLiteral("think_12"));
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->deck(), DeckId::think);
    EXPECT_EQ(card->number(), 12);
    EXPECT_EQ(card->title(), QStringLiteral("THINK 12"));
    EXPECT_EQ(card->timerSeconds(), 60);
    EXPECT_FALSE(datasource.byId(QStringLiteral("think_26")).has_value());
}

TEST(LocalCardDatasource, loadTwice_secondCallReturnsAtOnceAndChangesNothing)
{
    FixtureAssets assets;
    LocalCardDatasource datasource(assets.root());
    ASSERT_EQ(loadError(datasource), QString());
    const CardList before = datasource.allCards();

    // Were the files read again, the second load would fail.
    assets.remove(QStringLiteral("assets/cards/decks.json"));
    assets.remove(QStringLiteral("assets/cards/see.json"));
    EXPECT_EQ(loadError(datasource), QString());
    EXPECT_EQ(datasource.allCards(), before);
}

TEST(LocalCardDatasource, accessBeforeLoading_failsWithNotLoadedMessage)
{
    FixtureAssets assets;
    LocalCardDatasource datasource(assets.root());
    // The three ways to read cards run in separate try blocks, since a throw in one would keep the
    // others from being reached. ADD_FAILURE records a failure without leaving the loop, so the
    // remaining ones are still tried.
    const std::vector<std::function<void()>> accesses{
        [&] { datasource.byId(QStringLiteral("see_01")); },
        [&] { datasource.allCards(); },
        [&] { datasource.cardsOf(DeckId::see); },
    };
    for (const auto& access : accesses) {
        try {
            access();
            ADD_FAILURE() << "access before loading did not fail";
        } catch (const CardContentException& error) {
            EXPECT_EQ(error.text(), kNotLoaded);
        }
    }
}

// Gets the expected message by feeding the same bytes to the JSON library, so the tests do not
// depend on its exact wording. If the text parses after all, the "(parsed ...)" result cannot
// match a load error and the case fails visibly.
QString nlohmannParseMessage(const std::string& text)
{
    try {
        const qm::Json parsed = qm::Json::parse(text);
        return QStringLiteral("(parsed %1)").arg(QString::fromStdString(parsed.dump()));
    } catch (const qm::Json::parse_error& error) {
        return QString::fromUtf8(error.what());
    }
}

// Runs the deck decoder directly on one index entry to learn the message the load should report.
// The table uses it without the CardContentException prefix, because deck decoding errors reach
// the caller unwrapped.
QString deckDecodeMessage(const qm::Json& object)
{
    try {
        (void)Deck::fromJson(object);
    } catch (const qm::Error& error) {
        return error.text();
    }
    return QStringLiteral("(decoded)");
}

// Finds a card by its number, not its position, because a file may list its cards in another
// order; the prove fixture runs from 20 down to 1. The reference points into cards, so a change
// through it lands in the edited file.
qm::Json& cardNumbered(qm::Json& cards, int number)
{
    for (qm::Json& card : cards) {
        if (card["number"] == number)
            return card;
    }
    throw std::runtime_error("no such fixture card");
}

// Gives the decoder's own message for one card. Unlike deck errors, card errors are wrapped by the
// load, so the table puts "Malformed card in" and the file path in front.
QString cardDecodeMessage(const qm::Json& object)
{
    try {
        (void)ThinkingCard::fromJson(object);
    } catch (const qm::Error& error) {
        return error.text();
    }
    return QStringLiteral("(decoded)");
}

// One kind of damage: breakIt changes the copy, and expected gives the text that load() must
// report. expected receives the assets after breakIt has run, so it can read back the damaged
// entry and decode it. name becomes part of the generated test's name, so it must be unique and
// made of letters, digits and underscores.
struct BrokenCase {
    const char* name;
    std::function<void(const FixtureAssets&)> breakIt;
    // The text form of the failure; computed where it embeds a decoder's own message.
    std::function<QString(const FixtureAssets&)> expected;
};

QString cce(const QString& message)
{
    return QStringLiteral("CardContentException: ") + message;
}

// The list is a function-local static, built on first use, so it does not depend on the
// initialization order of globals. The cases go roughly from the outside in: missing files, text
// that is not JSON, JSON of the wrong shape, bad deck entries, bad cards, wrong card counts and
// repeated ids.
const std::vector<BrokenCase>& brokenCases()
{
    static const std::vector<BrokenCase> cases{
        {"missingIndex",
         [](const FixtureAssets& a) { a.remove("assets/cards/decks.json"); },
         [](const FixtureAssets&) { return cce(R"(Cannot read asset "assets/cards/decks.json": No such file or directory)"); }},
        {"missingDeckFile",
         [](const FixtureAssets& a) { a.remove("assets/cards/build.json"); },
         [](const FixtureAssets&) { return cce(R"(Cannot read asset "assets/cards/build.json": No such file or directory)"); }},
        {"indexNotJson",
         [](const FixtureAssets& a) { a.writeText("assets/cards/decks.json", "[{\"id\": \"see\""); },
         [](const FixtureAssets&) { return cce(R"(Invalid JSON in "assets/cards/decks.json": )") + nlohmannParseMessage("[{\"id\": \"see\""); }},
        {"deckFileNotJson",
         [](const FixtureAssets& a) { a.writeText("assets/cards/imagine.json", "[{]"); },
         [](const FixtureAssets&) { return cce(R"(Invalid JSON in "assets/cards/imagine.json": )") + nlohmannParseMessage("[{]"); }},
        {"deckFileNotUtf8",
         [](const FixtureAssets& a) { a.writeText("assets/cards/see.json", "[\"\xff\"]"); },
         [](const FixtureAssets&) { return cce(R"(Invalid JSON in "assets/cards/see.json": )") + nlohmannParseMessage("[\"\xff\"]"); }},
        {"indexNotArray",
         [](const FixtureAssets& a) { a.writeText("assets/cards/decks.json", R"({"decks": []})"); },
         [](const FixtureAssets&) { return cce(R"("assets/cards/decks.json" must contain a JSON array)"); }},
        {"deckFileNotArray",
         [](const FixtureAssets& a) { a.writeText("assets/cards/think.json", "42"); },
         [](const FixtureAssets&) { return cce(R"("assets/cards/think.json" must contain a JSON array)"); }},
        {"indexElementNotObject",
         [](const FixtureAssets& a) { a.edit("assets/cards/decks.json", [](qm::Json& d) { d.push_back("see"); }); },
         [](const FixtureAssets&) { return cce(R"("assets/cards/decks.json" must contain only JSON objects)"); }},
        {"deckFileElementNotObject",
         [](const FixtureAssets& a) { a.edit("assets/cards/prove.json", [](qm::Json& d) { d[3] = nullptr; }); },
         [](const FixtureAssets&) { return cce(R"("assets/cards/prove.json" must contain only JSON objects)"); }},
        {"indexWithSixDecks",
         [](const FixtureAssets& a) { a.edit("assets/cards/decks.json", [](qm::Json& d) { d.push_back(d[0]); }); },
         [](const FixtureAssets&) { return cce("decks.json must contain 5 decks, found 6"); }},
        {"indexWithFourDecks",
         [](const FixtureAssets& a) { a.edit("assets/cards/decks.json", [](qm::Json& d) { d.erase(d.begin()); }); },
         [](const FixtureAssets&) { return cce("decks.json must contain 5 decks, found 4"); }},
        {"indexWithTwoEntriesOfOneDeck",
         // see, think, imagine, build, prove listed as see, think, imagine, imagine, prove: build is missing.
         [](const FixtureAssets& a) {
             // Renaming instead of removing keeps five entries, so the count check passes and the
             // missing deck is what gets reported.
             a.edit("assets/cards/decks.json", [](qm::Json& d) {
                 for (qm::Json& deck : d) {
                     if (deck["id"] == "build")
                         deck["id"] = "imagine";
                 }
             });
         },
         [](const FixtureAssets&) { return cce(R"(decks.json is missing deck "build")"); }},
        {"indexWithSeeTwice",
         // The first deck missing in declared order is reported: think before build.
         [](const FixtureAssets& a) {
             // The list becomes see, see, imagine, see, prove: still five entries, with both think
             // and build absent.
             a.edit("assets/cards/decks.json", [](qm::Json& d) {
                 for (qm::Json& deck : d) {
                     if (deck["id"] == "think" || deck["id"] == "build")
                         deck["id"] = "see";
                 }
             });
         },
         [](const FixtureAssets&) { return cce(R"(decks.json is missing deck "think")"); }},
        {"indexDeckUndecodable",
         [](const FixtureAssets& a) { a.edit("assets/cards/decks.json", [](qm::Json& d) { d[2].erase("color_hex"); }); },
         [](const FixtureAssets& a) { return deckDecodeMessage(a.readJson("assets/cards/decks.json")[2]); }},
        {"indexDeckWithUnknownId",
         [](const FixtureAssets& a) { a.edit("assets/cards/decks.json", [](qm::Json& d) { d[0]["id"] = "Prove"; }); },
         [](const FixtureAssets& a) { return deckDecodeMessage(a.readJson("assets/cards/decks.json")[0]); }},
        {"cardWithoutTitle",
         [](const FixtureAssets& a) { a.edit("assets/cards/think.json", [](qm::Json& d) { d[4].erase("title"); }); },
         [](const FixtureAssets& a) {
             return cce("Malformed card in assets/cards/think.json: ") + cardDecodeMessage(a.readJson("assets/cards/think.json")[4]);
         }},
        {"cardWithTextNumber",
         [](const FixtureAssets& a) { a.edit("assets/cards/see.json", [](qm::Json& d) { d[0]["number"] = "1"; }); },
         [](const FixtureAssets& a) {
             return cce("Malformed card in assets/cards/see.json: ") + cardDecodeMessage(a.readJson("assets/cards/see.json")[0]);
         }},
        {"cardWithUnknownLevel",
         [](const FixtureAssets& a) { a.edit("assets/cards/build.json", [](qm::Json& d) { d[29]["level"] = "expert"; }); },
         [](const FixtureAssets& a) {
             return cce("Malformed card in assets/cards/build.json: ") + cardDecodeMessage(a.readJson("assets/cards/build.json")[29]);
         }},
        {"cardOfAnotherDeck",
         [](const FixtureAssets& a) { a.edit("assets/cards/imagine.json", [](qm::Json& d) { d[6]["deck"] = "build"; }); },
         [](const FixtureAssets&) { return cce(R"(assets/cards/imagine.json contains card "imagine_07" declared as deck "build")"); }},
        {"thinkWith24Cards",
         [](const FixtureAssets& a) { a.edit("assets/cards/think.json", [](qm::Json& d) { d.erase(d.begin() + 10); }); },
         [](const FixtureAssets&) { return cce("assets/cards/think.json must contain 25 cards, found 24"); }},
        {"buildWith31Cards",
         [](const FixtureAssets& a) {
             a.edit("assets/cards/build.json", [](qm::Json& d) {
                 // The copy gets its own id and number, so the count is what fails, not a
                 // duplicate id.
                 qm::Json extra = d[0];
                 extra["id"] = "build_31";
                 extra["number"] = 31;
                 d.push_back(extra);
             });
         },
         [](const FixtureAssets&) { return cce("assets/cards/build.json must contain 30 cards, found 31"); }},
        {"duplicateIdInOneDeck",
         [](const FixtureAssets& a) {
             // Number 9 takes the id of number 4, so two cards of the file now share prove_04
             // while the count stays at 20.
             a.edit("assets/cards/prove.json", [](qm::Json& d) { cardNumbered(d, 9)["id"] = "prove_04"; });
         },
         [](const FixtureAssets&) { return cce(R"(Duplicate card id "prove_04")"); }},
        {"duplicateIdAcrossDecks",
         [](const FixtureAssets& a) {
             // The card still declares deck build, so the clash with the see deck's first card
             // shows that ids must be unique across all decks, not just within one.
             a.edit("assets/cards/build.json", [](qm::Json& d) { cardNumbered(d, 30)["id"] = "see_01"; });
         },
         [](const FixtureAssets&) { return cce(R"(Duplicate card id "see_01")"); }},
    };
    return cases;
}

class BrokenAssets : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAssets, load_failsWithItsMessageAndLeavesNothingLoaded)
{
    FixtureAssets assets;
    // The damage comes before the load, and expected() runs after it on the still damaged files,
    // since some cases decode the broken entry again.
    GetParam().breakIt(assets);
    LocalCardDatasource datasource(assets.root());
    EXPECT_EQ(loadError(datasource), GetParam().expected(assets));
    // A failed load must look the same as no load at all: isLoaded() stays false and reading gives
    // the message used before the first load.
    EXPECT_FALSE(datasource.isLoaded());
    try {
        datasource.allCards();
        ADD_FAILURE() << "cards are readable after a failed load";
    } catch (const CardContentException& error) {
        EXPECT_EQ(error.text(), kNotLoaded);
    }
}

INSTANTIATE_TEST_SUITE_P(LocalCardDatasource, BrokenAssets, ::testing::ValuesIn(brokenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalCardDatasource, deckDecodeFailure_isTheDecodersOwnError)
{
    FixtureAssets assets;
    // order holds text here, which the deck decoder rejects with qm::TypeError. That type itself
    // must come through, not a CardContentException around it.
    assets.edit("assets/cards/decks.json", [](qm::Json& d) { d[1]["order"] = "first"; });
    LocalCardDatasource datasource(assets.root());
    EXPECT_THROW(qm::test::await(datasource.load()), qm::TypeError);
}

TEST(LocalCardDatasource, failedLoad_laterLoadStartsAgainAndSucceeds)
{
    FixtureAssets assets;
    // Parsed before the damage so the intact deck can be written back later.
    const qm::Json think = assets.readJson("assets/cards/think.json");
    assets.edit("assets/cards/think.json", [](qm::Json& d) { d.erase(d.begin()); });

    LocalCardDatasource datasource(assets.root());
    EXPECT_EQ(loadError(datasource), cce("assets/cards/think.json must contain 25 cards, found 24"));
    // The see deck had passed before think failed; it must not be left behind either.
    EXPECT_THROW(datasource.cardsOf(DeckId::see), CardContentException);
    EXPECT_THROW(datasource.byId(QStringLiteral("see_01")), CardContentException);

    // Repairs the file on disk and reuses the same datasource, which shows that the failure was
    // not remembered and no half-filled state blocks the retry.
    assets.writeJson("assets/cards/think.json", think);
    EXPECT_EQ(loadError(datasource), QString());
    EXPECT_EQ(datasource.allCards().size(), 120);
    EXPECT_TRUE(datasource.byId(QStringLiteral("think_01")).has_value());
}

TEST(LocalCardDatasource, decksAreMatchedByIdNotByPosition)
{
    FixtureAssets assets;
    // Orders that tie keep the index valid: only the ids are checked.
    assets.edit("assets/cards/decks.json", [](qm::Json& d) {
        // A missing order is accepted by the decoder, unlike the missing color_hex in the table
        // above or an order of the wrong type.
        for (qm::Json& deck : d)
            deck.erase("order");
    });
    LocalCardDatasource datasource(assets.root());
    EXPECT_EQ(loadError(datasource), QString());
}

// The count check includes inactive cards, so switching one off leaves the deck valid at 25.
// Keeping such cards out of draws is the repository's job.
TEST(LocalCardDatasource, inactiveCard_countsTowardItsDeckAndIsFound)
{
    FixtureAssets assets;
    assets.edit("assets/cards/see.json", [](qm::Json& d) { cardNumbered(d, 3)["is_active"] = false; });
    LocalCardDatasource datasource(assets.root());
    ASSERT_EQ(loadError(datasource), QString());
    EXPECT_EQ(datasource.cardsOf(DeckId::see).size(), 25);
    const auto card = datasource.byId(QStringLiteral("see_03"));
    ASSERT_TRUE(card.has_value());
    EXPECT_FALSE(card->isActive());
}

TEST(AssetLocator, defaultRoot_isTheAssetsFolderBesideTheModule_untilAnotherIsSet)
{
    // Here the module holding the locator is the test executable itself; in the
    // product it is app.so, whose assets the build copies beside it.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("assets"));
    EXPECT_EQ(QDir(AssetLocator::defaultRoot()).absolutePath(), beside);
    EXPECT_EQ(QDir(AssetLocator::root()).absolutePath(), beside);

    // setRoot() changes state shared by the whole process, so the test has to reset it before it
    // ends, or later tests would look in /elsewhere.
    AssetLocator::setRoot(QStringLiteral("/elsewhere/assets"));
    EXPECT_EQ(AssetLocator::root(), QStringLiteral("/elsewhere/assets"));
    EXPECT_EQ(AssetLocator::resolve(QStringLiteral("assets/cards/see.json")),
              QStringLiteral("/elsewhere/assets/cards/see.json"));
    EXPECT_EQ(AssetLocator::resolve(QStringLiteral("cards/see.json")), QStringLiteral("/elsewhere/assets/cards/see.json"))
        << "the assets/ in front is optional";
    // A default-made datasource reads from the folder set.
    LocalCardDatasource elsewhere;
    // The load is expected to fail because /elsewhere/assets holds no card files.
    EXPECT_THROW(qm::test::await(elsewhere.load()), CardContentException);

    // An empty root brings back the default folder.
    AssetLocator::setRoot(QString());
    EXPECT_EQ(QDir(AssetLocator::root()).absolutePath(), beside);
}

} // namespace local_card_datasource_test
} // namespace qm
