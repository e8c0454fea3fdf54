// The decks the app ships, loaded through the real loader: they must load, and
// the cards that other parts of the app name by id or title must be there and
// ask what those parts expect of the answer.

#include "card_fixture.h"

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/sprint_recipes.h"

#include "qm/testsupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Returns the non-empty strings of the array under `key`, in order. A missing key or a value that
// is no array gives an empty list, so a badly shaped config fails a size check instead of
// throwing. Since other entries are dropped, ["a", "", 3] counts as 1, not 3.
QStringList texts(const qm::Json& config, const char* key)
{
    QStringList list;
    const auto found = config.find(key);
    if (found == config.end() || !found->is_array())
        return list;
    for (const qm::Json& item : *found) {
        if (item.is_string() && !item.get_ref<const std::string&>().empty())
            list << qm::textOf(item);
    }
    return list;
}

// Whether a question asks for a number: what the answer check looks for on
// build and prove cards before it asks for one.
bool asksForNumber(const ThinkingCard& card)
{
    // The word boundaries keep "metric" from matching inside "geometric" or "metrics". The pattern
    // is static, so it is compiled once for all cards.
    static const QRegularExpression english(
        QStringLiteral(R"(\b(how many|how much|how long|how often|how accurate|single number|that number|measure|metric|baseline|threshold|share of|monthly cost)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // A card without an English question is judged on the Thai text alone. The newline keeps a
    // phrase such as "how many" from matching across the two questions.
    const QString question = card.questionTh() + u'\n' + card.questionEn().value_or(QString());
    // Thai is written without spaces between words, so its terms are looked for as plain
    // substrings, anywhere in either question.
    return english.match(question).hasMatch() || question.contains(QStringLiteral("ตัวเลข"))
           || question.contains(QStringLiteral("กี่")) || question.contains(QStringLiteral("วัดผล"));
}

bool hasThai(const QString& text)
{
    // The range is the Unicode block for Thai. One character from it is enough, so a question that
    // mixes Thai with Latin words still counts as Thai.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; });
}

// The decks are loaded once for the whole suite and shared by its tests, which must therefore only
// read them.
class ShippedDecks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The load has to finish here, before the first test asks for a card.
        s_datasource = new LocalCardDatasource(QStringLiteral(QM_SHIPPED_ASSETS));
        qm::test::await(s_datasource->load());
    }
    static void TearDownTestSuite()
    {
        delete s_datasource;
        s_datasource = nullptr;
    }

    // Throws when the id is unknown, so the test fails with the card's id in the message and
    // callers can use the result without checking it.
    static ThinkingCard byId(const char* id)
    {
        const auto found = s_datasource->byId(QString::fromLatin1(id));
        if (!found)
            throw std::runtime_error(std::string("missing card ") + id);
        return *found;
    }

    static LocalCardDatasource* s_datasource;
};

LocalCardDatasource* ShippedDecks::s_datasource = nullptr;

TEST_F(ShippedDecks, everyCardIsWellFormed)
{
    const QRegularExpression idForm(QStringLiteral("^(see|think|imagine|build|prove)_[0-9]{2}$"));
    const CardList& all = s_datasource->allCards();
    // An exact count, so adding or removing a card means changing it here. It also keeps the loop
    // below from passing on an empty list.
    ASSERT_EQ(all.size(), 120);
    for (const ThinkingCard& card : all) {
        SCOPED_TRACE(card.id().toStdString());
        EXPECT_TRUE(idForm.match(card.id()).hasMatch());
        // Rebuilds the id from deck and number: a build card shown as "07" must be "build_07". A
        // card whose id and deck disagree fails here.
        EXPECT_EQ(card.id(), wireName(card.deck()) + u'_' + card.displayNumber());
        // The one exception is needed because upper-casing would turn "vs" into "VS".
        EXPECT_TRUE(card.title() == card.title().toUpper() || card.title() == QStringLiteral("HUMAN vs AI"));
        EXPECT_FALSE(card.title().trimmed().isEmpty());
        EXPECT_TRUE(hasThai(card.questionTh()));
        // An assertion, because the next lines dereference the value.
        ASSERT_TRUE(card.questionEn().has_value());
        EXPECT_FALSE(card.questionEn()->trimmed().isEmpty());
        EXPECT_FALSE(hasThai(*card.questionEn()));
        EXPECT_TRUE(card.isActive());
        EXPECT_GE(card.timerSeconds(), 30);
        EXPECT_LE(card.timerSeconds(), 300);

        const QString kind = card.inputKind();
        const qm::Json& config = card.interactionConfig();
        if (kind == "choice") {
            EXPECT_GE(texts(config, "options").size(), 2);
        } else if (kind == "drag") {
            EXPECT_GE(texts(config, "buckets").size(), 2);
            EXPECT_GE(texts(config, "items").size(), 3);
        } else if (kind == "write_check") {
            EXPECT_GE(texts(config, "options").size(), 2);
            // Blank entries are dropped by texts(), so four options with one blank Thai label
            // compare as 3 against 4 and fail.
            EXPECT_EQ(texts(config, "options_th").size(), texts(config, "options").size());
        } else {
            // Any kind not handled above lands here, so a new kind fails until it gets a branch
            // with its own checks.
            EXPECT_EQ(kind, QStringLiteral("text"));
        }
    }
}

TEST_F(ShippedDecks, everyInputKindIsUsed)
{
    QSet<QString> kinds;
    for (const ThinkingCard& card : s_datasource->allCards())
        kinds.insert(card.inputKind());
    // Set equality works both ways: a kind that no card uses fails, and so does a kind not listed
    // here.
    EXPECT_EQ(kinds, (QSet<QString>{"text", "choice", "drag", "write_check"}));
}

TEST_F(ShippedDecks, capabilityCards_askWhatTheSystemMustDoAsAVerbChain)
{
    // The ids come from the recipes themselves, so a change to that list moves this check to the
    // new cards.
    for (const QString& id : SprintRecipes::capabilityCardIds()) {
        const ThinkingCard card = byId(id.toLatin1().constData());
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(card.deck(), DeckId::think);
        EXPECT_TRUE(card.questionTh().contains(QStringLiteral("ลำดับกริยา")));
        EXPECT_EQ(card.inputKind(), QStringLiteral("write_check"));
        // This looks for an option that is exactly "read", not one that merely contains the word.
        EXPECT_TRUE(texts(card.interactionConfig(), "options").contains(QStringLiteral("read")));
    }
    // The build deck's AI-role card is answered the same way.
    EXPECT_TRUE(byId("build_05").questionTh().contains(QStringLiteral("ลำดับกริยา")));
    EXPECT_EQ(byId("build_05").inputKind(), QStringLiteral("write_check"));
}

TEST_F(ShippedDecks, dataSeedCards_askWhatIsReadAndWhereItLives)
{
    for (const char* id : {"think_13", "build_11"}) {
        const ThinkingCard card = byId(id);
        SCOPED_TRACE(id);
        EXPECT_TRUE(card.questionTh().contains(QStringLiteral("ข้อมูล")));
        EXPECT_TRUE(card.questionTh().contains(QStringLiteral("อยู่ที่ไหน")));
    }
}

TEST_F(ShippedDecks, metricSeedCards_askForANumber)
{
    for (const char* id : {"build_13", "build_27", "think_15"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(asksForNumber(byId(id)));
    }
}

TEST_F(ShippedDecks, experimentSeedCards_askWhatOnWhatAndHowMany)
{
    for (const char* id : {"build_30", "build_12", "prove_03"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(asksForNumber(byId(id)));
        // Stricter than the line above: the Thai must ask "how many pieces", which already
        // contains the general "how many" that asksForNumber looks for.
        EXPECT_TRUE(byId(id).questionTh().contains(QStringLiteral("กี่ชิ้น")));
    }
}

TEST_F(ShippedDecks, preMortemSeedCards_askHowItFailsWithoutAskingForANumber)
{
    const QRegularExpression failing(QStringLiteral("ล้มเหลว|พัง|เลิกใช้"));
    for (const char* id : {"prove_13", "prove_09", "prove_04"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(byId(id).deck(), DeckId::prove);
        EXPECT_TRUE(failing.match(byId(id).questionTh()).hasMatch());
        // One counting word in either language breaks this, for instance "how often" in the
        // English text, so reword these questions with care.
        EXPECT_FALSE(asksForNumber(byId(id)));
    }
}

TEST_F(ShippedDecks, onboardingCards_matchWhatOnboardingShows)
{
    struct Row {
        const char* id;
        const char* title;
        const char* question;
    };
    const std::vector<Row> rows{
        {"see_01", "AGAIN & AGAIN", "งานอะไรที่คุณหรือทีมต้องทำซ้ำ ๆ แทบทุกวันหรือทุกสัปดาห์?"},
        {"think_04", "SUMMARIZE", "เอกสารยาว ๆ ชิ้นไหนที่ถ้าย่อเหลือห้าบรรทัดจะช่วยงานได้จริง?"},
        {"build_03", "ONE SENTENCE", "สิ่งที่คุณจะสร้างคืออะไร ลองเล่าให้จบในประโยคเดียว โดยห้ามใช้คำว่าแพลตฟอร์ม ระบบ หรือโซลูชัน"},
    };
    // Title and question are compared in full, so even a changed space or punctuation mark in the
    // deck has to be repeated in the rows above.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(byId(row.id).title(), QString::fromUtf8(row.title));
        EXPECT_EQ(byId(row.id).questionTh(), QString::fromUtf8(row.question));
    }
}

TEST_F(ShippedDecks, everyTitleThatNamesACanvasBlockIsOnACard)
{
    const QStringList titles{
        "WHO EXACTLY", "THEIR MONDAY", "WHERE TIME GOES", "HANDOFF", "THE APPROVAL", "THE BOTTLENECK",
        "ONE SENTENCE", "PITCH IT", "NAME IT", "AI ROLE", "HUMAN vs AI", "HUMAN ROLE", "THE HANDOVER",
        "WHEN IT'S WRONG", "WHAT DATA IN", "WHAT DATA", "100 ROWS", "MESSY INPUT", "7 DAYS", "MANUAL FIRST",
        "MONDAY MOVE", "CUT 50%", "THE ONE NUMBER", "THE SIGNAL", "GOOD ANSWER", "GOOD ENOUGH", "WHO PAYS",
        "REAL COST", "ONE HOUR BACK"};
    // A multi-hash keeps cards with equal titles side by side, so a duplicate gives a count of 2.
    // A plain hash would overwrite the first and hide it.
    QMultiHash<QString, QString> idsByTitle;
    for (const ThinkingCard& card : s_datasource->allCards())
        idsByTitle.insert(card.title(), card.id());
    for (const QString& title : titles)
        EXPECT_EQ(idsByTitle.count(title), 1) << title.toStdString();
    // The seeds of the close-out's metric and AI role carry the titles of those blocks.
    EXPECT_EQ(byId("think_12").title(), QStringLiteral("AI ROLE"));
    EXPECT_EQ(byId("think_13").title(), QStringLiteral("WHAT DATA IN"));
    EXPECT_EQ(byId("build_11").title(), QStringLiteral("WHAT DATA"));
    EXPECT_EQ(byId("build_13").title(), QStringLiteral("GOOD ENOUGH"));
    EXPECT_EQ(byId("build_27").title(), QStringLiteral("THE ONE NUMBER"));
    EXPECT_EQ(byId("think_15").title(), QStringLiteral("GOOD ANSWER"));
}

TEST_F(ShippedDecks, dailyCardOfFirstJanuary2025_isTheSeventhCardInIdOrder)
{
    // The repository takes a shared pointer, so it gets a datasource of its own rather than the
    // suite's, which is deleted by hand.
    auto datasource = std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS));
    CardRepositoryImpl repository(datasource);
    qm::test::await(repository.init());
    // Sorted as text, the build ids come before imagine, prove, see and think, so with build
    // numbered from 01 without gaps the seventh id is build_07.
    EXPECT_EQ(qm::test::await(repository.dailyCard(qm::Instant::local(2025, 1, 1, 8))).id(), QStringLiteral("build_07"));
}

} // namespace
} // namespace qm
