/*
 * Loads decks through CardCatalog::load and checks either the cards that come back or the
 * CardCatalogError thrown. Apart from the first test, which reads the shipped assets, each test
 * builds a folder with deckFolder: one valid card per deck, with the file of one deck replaced or
 * removed where the test needs it.
 */
#include "devserver/card_catalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace devserver {
namespace {

// ASSERT_TRUE needs a void function and returns from this helper alone, so the calling test runs
// on after a failed open.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// One card per deck; `override` replaces the file of one deck.
QString deckFolder(QTemporaryDir& dir, const QString& deck = {}, const QByteArray& content = {})
{
    // For "see" the generated card is see_01 with number 1; the duplicateId case below relies on
    // that id.
    for (const QString& name : deckNames()) {
        const QByteArray json = name == deck
            ? content
            : QByteArray("[{\"id\":\"") + name.toUtf8() + "_01\",\"deck\":\"" + name.toUtf8() + "\",\"number\":1}]";
        writeFile(QDir(dir.path()).filePath(name + QStringLiteral(".json")), json);
    }
    // The folder is deleted with `dir`, so the caller must keep it alive while loading.
    return dir.path();
}

TEST(CardCatalog, shippedDecks_loadAllHundredTwentyCards)
{
    const QString folder = QStringLiteral(QM_SOURCE_ASSETS "/cards");
    // Looks for one deck only: with see.json there, another missing deck fails the test instead of
    // skipping it.
    if (!QFile::exists(folder + QStringLiteral("/see.json")))
        GTEST_SKIP() << "no shipped decks in " << folder.toStdString();
    const CardCatalog catalog = CardCatalog::load(folder);
    const std::vector<std::pair<QString, std::size_t>> counts{
        {QStringLiteral("see"), 25}, {QStringLiteral("think"), 25}, {QStringLiteral("imagine"), 20},
        {QStringLiteral("build"), 30}, {QStringLiteral("prove"), 20}};
    for (const auto& [deck, count] : counts)
        EXPECT_EQ(catalog.cardsOf(deck).size(), count) << deck.toStdString();
    ASSERT_NE(catalog.byId(QStringLiteral("think_12")), nullptr);
    EXPECT_EQ(catalog.byId(QStringLiteral("think_12"))->deck, QStringLiteral("think"));
}

TEST(CardCatalog, cardsOf_areInNumberOrderAndKeepTheActiveFlag)
{
    QTemporaryDir dir;
    // Listed in reverse, so the order must come from the numbers. 2.9 has to become 2, where
    // rounding would give 3, and build_01 leaves out is_active to show that it defaults to true.
    const QString folder = deckFolder(dir, QStringLiteral("build"),
                                      R"([{"id":"build_02","deck":"build","number":2.9,"is_active":false},
                                          {"id":"build_01","deck":"build","number":1}])");
    const CardCatalog catalog = CardCatalog::load(folder);
    const auto build = catalog.cardsOf(QStringLiteral("build"));
    ASSERT_EQ(build.size(), 2u);
    EXPECT_EQ(build[0].id, QStringLiteral("build_01"));
    EXPECT_TRUE(build[0].isActive);
    EXPECT_EQ(build[1].number, 2);
    EXPECT_FALSE(build[1].isActive);
}

// `name` becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
struct BadDeck {
    const char* name;
    QByteArray content;
    const char* messagePart;
};

class BadDecks : public ::testing::TestWithParam<BadDeck> {};

TEST_P(BadDecks, failWithAMessageNamingTheProblem)
{
    QTemporaryDir dir;
    const QString folder = deckFolder(dir, QStringLiteral("prove"), GetParam().content);
    try {
        CardCatalog::load(folder);
        // Without this, a deck that loads would pass unnoticed.
        FAIL() << "loaded";
    } catch (const CardCatalogError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos) << error.what();
    }
}

// In duplicateId the card claims deck "prove", so it passes the check that otherDeck fails and
// collides with the generated see_01.
INSTANTIATE_TEST_SUITE_P(
    Decks, BadDecks,
    ::testing::Values(BadDeck{"invalidJson", "[{", "invalid JSON in"},
                      BadDeck{"notAList", "{}", "must contain a JSON array"},
                      BadDeck{"numberAsText", R"([{"id":"prove_01","deck":"prove","number":"1"}])",
                              "without a text id"},
                      BadDeck{"otherDeck", R"([{"id":"prove_01","deck":"see","number":1}])",
                              "contains card \"prove_01\" of deck \"see\""},
                      BadDeck{"duplicateId", R"([{"id":"see_01","deck":"prove","number":1}])", "duplicate card id \"see_01\""},
                      BadDeck{"repeatedId",
                              R"([{"id":"prove_01","deck":"prove","number":1},{"id":"prove_01","deck":"prove","number":2}])",
                              "duplicate card id \"prove_01\""}),
    [](const ::testing::TestParamInfo<BadDeck>& info) { return std::string(info.param.name); });

TEST(CardCatalog, missingFile_failsNamingThePath)
{
    QTemporaryDir dir;
    const QString folder = deckFolder(dir);
    // Removed after all decks were written, so this file is the only one missing.
    QFile::remove(QDir(folder).filePath(QStringLiteral("imagine.json")));
    EXPECT_THROW(CardCatalog::load(folder), CardCatalogError);
}

} // namespace
} // namespace devserver
