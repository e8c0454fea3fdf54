// The coaching around an answer: the evidence check holds back the first
// press on a card only, each card's attempt counts once towards its deck's
// fade, and the example fades out after two clean answers in a row.

#include "features/coach/answer_coach.h"

#include "qm/errors.h"

#include "solo_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using qm::test::await;

// Counts nothing and names no number: a see card nudges it.
const QString kVague = QStringLiteral("ลูกค้ารอนาน");
const QString kConcrete = QStringLiteral("ลูกค้ารอ 3 วัน ทุกสัปดาห์");

ThinkingCard card(const QString& id, DeckId deck)
{
    ThinkingCard::Fields fields;
    fields.id = id;
    fields.deck = deck;
    fields.questionTh = QStringLiteral("เกิดขึ้นบ่อยแค่ไหน");
    return ThinkingCard(fields);
}

// One press of DONE (or send anyway) on a card, what the coach says to it,
// and, when the answer goes, its attempt.
struct Press {
    QString key;
    QString answer;
    bool held;                  // the check returned a gap: nothing goes
    std::optional<bool> attempt = std::nullopt; // when sent: the reset flag to record, none to read the streak
    bool revisitFirst = false;  // the card is shown anew before the press
};

struct CheckCase {
    const char* name;
    std::vector<Press> presses;
};

class AnswerCoachCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AnswerCoachCheck, holdsBackTheFirstPressOfACardOnly)
{
    AnswerCoach coach;
    int step = 0;
    for (const Press& press : GetParam().presses) {
        SCOPED_TRACE(step++);
        if (press.revisitFirst)
            coach.revisit(press.key);
        const std::optional<EvidenceGap> gap = coach.check(press.key, press.answer, card(press.key, DeckId::see));
        EXPECT_EQ(gap.has_value(), press.held);
        if (press.held) {
            EXPECT_EQ(coach.nudgeFor(press.key), gap);
            EXPECT_EQ(coach.nudgeFor(QStringLiteral("elsewhere")), std::nullopt);
            continue;
        }
        coach.send();
        EXPECT_EQ(coach.nudgeFor(press.key), std::nullopt);
        EXPECT_EQ(coach.takeAttempt(press.key), press.attempt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AnswerCoach, AnswerCoachCheck,
    ::testing::Values(
        CheckCase{"aCleanAnswerGoesAtOnce_andCountsClean",
                  {{"c1", kConcrete, false, false}}},
        CheckCase{"aGapHoldsTheFirstPress_theSecondSendsAsItStands_andCountsAsNudged",
                  {{"c1", kVague, true}, {"c1", kVague, false, true}}},
        CheckCase{"aRevisedAnswerAfterTheNudgeIsNotCheckedAgain",
                  {{"c1", kVague, true}, {"c1", kConcrete, false, true}}},
        CheckCase{"aResendOnTheSameCardOnlyReadsTheStreak",
                  {{"c1", kConcrete, false, false}, {"c1", kVague, false, std::nullopt}}},
        CheckCase{"eachCardIsCheckedOnItsOwnFirstPress",
                  {{"c1", kConcrete, false, false}, {"c2", kVague, true}, {"c2", kVague, false, true}}},
        CheckCase{"aRevisitedCardIsCheckedAgain_butItsAttemptStaysCounted",
                  {{"c1", kVague, true},
                   {"c1", kVague, false, true},
                   {"c1", kVague, true, std::nullopt, true},
                   {"c1", kVague, false, std::nullopt}}},
        CheckCase{"aBlankAnswerHasNoGap",
                  {{"c1", QStringLiteral("   "), false, false}}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(AnswerCoach, aSendThatFailed_checksTheNextPressAgain_andKeepsTheNudgeCounted)
{
    AnswerCoach coach;
    const QString key = QStringLiteral("c1");
    const ThinkingCard see = card(key, DeckId::see);
    ASSERT_TRUE(coach.check(key, kVague, see));
    EXPECT_EQ(coach.check(key, kVague, see), std::nullopt);
    coach.send();
    coach.retry(key);
    // The answer did not go: its next press is a first press again.
    EXPECT_TRUE(coach.check(key, kVague, see));
    EXPECT_EQ(coach.check(key, kConcrete, see), std::nullopt);
    coach.send();
    EXPECT_TRUE(coach.wasNudged(key));
    EXPECT_EQ(coach.takeAttempt(key), std::optional<bool>(true));
}

TEST(AnswerCoach, theNudgeOnShowGoesWithTheSend_orWithARevisit)
{
    AnswerCoach coach;
    ASSERT_TRUE(coach.check(QStringLiteral("c1"), kVague, card(QStringLiteral("c1"), DeckId::see)));
    EXPECT_TRUE(coach.wasNudged(QStringLiteral("c1")));
    coach.revisit(QStringLiteral("c1"));
    EXPECT_EQ(coach.nudgeFor(QStringLiteral("c1")), std::nullopt);
    EXPECT_FALSE(coach.wasNudged(QStringLiteral("c1")));
    // The question is read too: a build card asking "กี่" wants a number.
    ThinkingCard::Fields fields;
    fields.id = QStringLiteral("b1");
    fields.deck = DeckId::build;
    fields.questionTh = QStringLiteral("ใครตรวจ");
    fields.questionEn = QStringLiteral("How many reviews?");
    EXPECT_EQ(AnswerCoach::questionOf(ThinkingCard(fields)), QStringLiteral("ใครตรวจ\nHow many reviews?"));
    const std::optional<EvidenceGap> gap =
        coach.check(QStringLiteral("b1"), QStringLiteral("the team lead reviews it"), ThinkingCard(fields));
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->headline, QStringLiteral("ยังไม่มีตัวเลขในคำตอบ"));
}

// Answers sent in a row on one deck, each on a card of its own: whether it
// was nudged, and whether the example then shows.
struct FadeCase {
    const char* name;
    std::vector<bool> nudged;
    std::vector<bool> shown;
};

class AnswerCoachFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(AnswerCoachFade, showsTheExampleWhileTheStreakIsAtMostTwo)
{
    // Without preferences the fade counts in memory: a real streak, reset included.
    auto fade = std::make_shared<PrefsWorkedExampleFade>([]() -> std::shared_ptr<qm::Prefs> {
        throw qm::IoError(QStringLiteral("no preferences in this test"));
    });
    AnswerCoach coach;
    std::vector<bool> shown;
    for (std::size_t i = 0; i < GetParam().nudged.size(); ++i) {
        const QString key = QStringLiteral("think_%1").arg(12 + i);
        const ThinkingCard shownCard = card(key, DeckId::think);
        const QString answer = GetParam().nudged[i] ? QStringLiteral("ใช้ ChatGPT ช่วย") : QStringLiteral("อ่าน → จัดอันดับ → แจ้ง");
        if (coach.check(key, answer, shownCard))
            ASSERT_FALSE(coach.check(key, answer, shownCard));
        coach.send();
        const std::optional<WorkedExample> example =
            await(AnswerCoach::workedExample(fade, coach.takeAttempt(key), DeckId::think, key));
        shown.push_back(example.has_value());
        if (example)
            EXPECT_EQ(*example, *workedExampleFor(DeckId::think, key));
    }
    EXPECT_EQ(shown, GetParam().shown);
    // A resend on the last card reads the streak without counting it.
    const QString last = QStringLiteral("think_%1").arg(12 + GetParam().nudged.size() - 1);
    const std::optional<WorkedExample> again =
        await(AnswerCoach::workedExample(fade, coach.takeAttempt(last), DeckId::think, last));
    EXPECT_EQ(again.has_value(), shown.back());
}

INSTANTIATE_TEST_SUITE_P(
    AnswerCoach, AnswerCoachFade,
    ::testing::Values(FadeCase{"twoCleanAnswersShowIt_theThirdNot", {false, false, false, false},
                               {true, true, false, false}},
                      FadeCase{"aNudgedAnswerBringsItBack", {false, false, false, true, false, false, false},
                               {true, true, false, true, true, true, false}},
                      FadeCase{"nudgedEveryTime_alwaysShown", {true, true, true, true}, {true, true, true, true}}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST(AnswerCoach, aFadeThatFails_reachesTheCaller)
{
    class Broken final : public WorkedExampleFade {
    public:
        QCoro::Task<int> streak(DeckId) override { throw qm::IoError(QStringLiteral("gone")); co_return 0; }
        QCoro::Task<int> record(DeckId, bool) override { throw qm::IoError(QStringLiteral("gone")); co_return 0; }
    };
    auto fade = std::make_shared<Broken>();
    EXPECT_THROW(await(AnswerCoach::workedExample(fade, true, DeckId::see, QStringLiteral("see_01"))), qm::IoError);
    EXPECT_THROW(await(AnswerCoach::workedExample(fade, std::nullopt, DeckId::see, QStringLiteral("see_01"))),
                 qm::IoError);
}

} // namespace
} // namespace qm
