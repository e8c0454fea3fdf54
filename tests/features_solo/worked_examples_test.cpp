/*
 * Checks which worked example a card gets and how the streak that fades the examples is kept. The
 * choice depends only on the deck and the card id. The streak is a count for each deck: record()
 * with false raises it, with true sets it to 0, and either way returns the new value. It is kept
 * in the preferences, or in memory when they cannot be used. Opening the preferences a second time
 * on the fixture's folder plays the part of a later run.
 */
#include "features/coach/worked_examples.h"

#include "data/providers/preferences_provider.h"
#include "solo_world.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

using qm::test::await;

// The sum of the id's code units modulo 2 picks one of the deck's two examples: 736 is even and
// gives the first, 737 is odd and gives the second, and 738 is back at the first.
TEST(WorkedExampleFor, picksByTheSumOfCodeUnits)
{
    const auto first = workedExampleFor(DeckId::think, "think_12");  // 736
    const auto second = workedExampleFor(DeckId::think, "think_13"); // 737
    const auto third = workedExampleFor(DeckId::think, "think_23");  // 738
    // Has to be fatal, because the optionals are read right below.
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->answerEn,
              "read new customer emails → pull company and budget → rank by urgency → notify the rep for that region");
    EXPECT_EQ(second->answerEn,
              "match invoice to purchase order → mark the lines that differ → send only those lines to accounts");
    EXPECT_EQ(*third, *first);
    EXPECT_EQ(first->whyTh, "ลำดับกริยา ไม่มีชื่อเครื่องมือ — tool ไหนก็ทำตามได้");
}

TEST(WorkedExampleFor, everyDeckHasTwoExamples)
{
    // Goes over the enum's values instead of a list written here, so a deck in it that lacks two
    // different examples fails with its name.
    for (const DeckId deck : allValues<DeckId>()) {
        // "a" and "b" differ by one code unit, so they pick the two examples.
        const auto one = workedExampleFor(deck, "a");
        const auto two = workedExampleFor(deck, "b");
        ASSERT_TRUE(one && two) << wireName(deck).toStdString();
        EXPECT_NE(*one, *two);
        EXPECT_FALSE(one->answerTh.isEmpty());
        EXPECT_FALSE(one->answerEn.isEmpty());
        EXPECT_FALSE(one->whyTh.isEmpty());
    }
    // "a" is 97, odd: the second example; the empty id sums to 0: the first.
    EXPECT_EQ(workedExampleFor(DeckId::prove, "a")->answerTh,
              "ถ้าหลังสัปดาห์แรก เซลส์ 3 ใน 5 คนยังไม่เปิดดูคะแนนเลย สมมติฐานว่า \"ทีมจะใช้\" ผิด — ดูจาก log การเปิดหน้า");
    EXPECT_EQ(workedExampleFor(DeckId::prove, "a")->answerEn,
              "If after week one 3 of 5 reps have never opened the score, “the team will use it” is wrong — the "
              "page-view log will show it.");
    EXPECT_EQ(workedExampleFor(DeckId::see, "")->answerTh,
              "ใบเบิกค่าเดินทางรออนุมัติเฉลี่ย 4 วัน เดือนที่แล้วค้าง 37 ใบ เพราะต้องผ่านหัวหน้า 2 คนที่ไม่ค่อยอยู่ออฟฟิศ");
    // "b" is 98, even, and so gives the first example.
    EXPECT_EQ(workedExampleFor(DeckId::imagine, "b")->answerEn,
              "The step that disappears: reps no longer retype each quote — they edit a draft built from the call notes.");
}

class WorkedExampleFadeTest : public ::testing::Test {
protected:
    WorkedExampleFadeTest() : m_clock(qm::Instant::local(2025, 3, 7, 9, 0)) {}

    // Each call makes a new object on the same folder, so a later one can read what an earlier one
    // stored.
    std::shared_ptr<qm::Prefs> openPrefs() { return std::make_shared<qm::Prefs>(m_dir.path(), m_clock); }

    // GoogleTest makes a new fixture for each test, so each test has its own folder and no streak
    // leaks into the next one.
    QTemporaryDir m_dir;
    qm::FakeClock m_clock;
};

TEST_F(WorkedExampleFadeTest, streakCountsUpAndAResetBringsTheExampleBack)
{
    const auto prefs = openPrefs();
    PrefsWorkedExampleFade fade([prefs] { return prefs; });
    EXPECT_EQ(await(fade.streak(DeckId::see)), 0);
    std::vector<int> seen;
    // Three records without a reset give 1, 2 and 3, the reset gives 0, and the count then starts
    // again at 1.
    for (const bool reset : {false, false, false, true, false})
        seen.push_back(await(fade.record(DeckId::see, reset)));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    // Shown while the streak is at most 2: twice, then not, then again.
    std::vector<bool> shown;
    for (const int streak : seen)
        shown.push_back(streak <= kWorkedExampleMaxStreak);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, true}));
}

TEST_F(WorkedExampleFadeTest, streaksArePerDeckAndOutliveTheRun)
{
    {
        // The inner block ends the fade and its preferences before the folder is opened again, so
        // the values read afterwards come from storage and not from a shared object.
        const auto prefs = openPrefs();
        PrefsWorkedExampleFade fade([prefs] { return prefs; });
        for (int i = 0; i < 3; ++i)
            await(fade.record(DeckId::see, false));
        EXPECT_EQ(await(fade.streak(DeckId::think)), 0);
        EXPECT_EQ(await(fade.record(DeckId::think, false)), 1);
    }
    const auto reopened = openPrefs();
    EXPECT_EQ(reopened->getInt("worked_example_streak_see"), 3);
    EXPECT_EQ(reopened->getInt("worked_example_streak_think"), 1);
    // A deck that was not touched gets no key at all.
    EXPECT_FALSE(reopened->contains("worked_example_streak_build"));
    PrefsWorkedExampleFade fresh([reopened] { return reopened; });
    EXPECT_EQ(await(fresh.streak(DeckId::see)), 3);
    // Counts on from the stored 3, where a new fade with its own count would give 1.
    EXPECT_EQ(await(fresh.record(DeckId::see, false)), 4);
}

TEST_F(WorkedExampleFadeTest, withoutPreferences_streaksCountInMemory)
{
    int asked = 0;
    // Stands for preferences that cannot be opened. The fade has to catch the error itself, as
    // none may reach the awaiting caller, and goes on counting in memory, still by deck.
    PrefsWorkedExampleFade fade([&asked]() -> std::shared_ptr<qm::Prefs> {
        ++asked;
        throw qm::IoError("preferences cannot be read");
    });
    EXPECT_EQ(await(fade.streak(DeckId::build)), 0);
    EXPECT_EQ(await(fade.record(DeckId::build, false)), 1);
    EXPECT_EQ(await(fade.record(DeckId::build, false)), 2);
    EXPECT_EQ(await(fade.streak(DeckId::build)), 2);
    EXPECT_EQ(await(fade.streak(DeckId::prove)), 0);
    EXPECT_EQ(await(fade.record(DeckId::build, true)), 0);
    // Six calls are made above. At least five requests mean that one failure does not stop the
    // fade from trying the preferences again later.
    EXPECT_GE(asked, 5);
}

TEST_F(WorkedExampleFadeTest, aStoredValueOfAnotherTypeFallsBackToMemory)
{
    const auto prefs = openPrefs();
    // The key is the one this deck's streak uses, but it holds text. It reads as 0, and the next
    // record replaces it with the number 1, so the wrong type does not last.
    prefs->setString("worked_example_streak_imagine", "three");
    PrefsWorkedExampleFade fade([prefs] { return prefs; });
    EXPECT_EQ(await(fade.streak(DeckId::imagine)), 0);
    EXPECT_EQ(await(fade.record(DeckId::imagine, false)), 1);
    EXPECT_EQ(prefs->getInt("worked_example_streak_imagine"), 1);
}

TEST_F(WorkedExampleFadeTest, providerUsesThePreferencesOfTheRun)
{
    const auto prefs = openPrefs();
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container({preferencesProvider.overrideWithValue(prefs)}, &scheduler);
    const auto fade = container.read(workedExampleFadeProvider);
    // Both reads give the same object, so a streak held only in memory is shared by those who read
    // the provider in this container.
    EXPECT_EQ(fade, container.read(workedExampleFadeProvider));
    EXPECT_EQ(await(fade->record(DeckId::prove, false)), 1);
    EXPECT_EQ(prefs->getInt("worked_example_streak_prove"), 1);
}

} // namespace
} // namespace qm
