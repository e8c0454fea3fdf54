/*
 * Drives the solo session factory and the game controller against a SoloWorld, which supplies the
 * container, cards, clock, id source and session repository. A test gets a session from the
 * factory or stores one directly, loads it through its provider, runs controller actions, and then
 * compares two views: the state the container holds and the rows the repository stored. Loading
 * has to come first, because now() expects a state that is already there. Restarting the world
 * drops the held state but keeps the rows, which shows what survives a new run. Failing or holding
 * writes shows the order in which an action stores and publishes.
 */
#include "features/solo/controller/session_thread.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/controller/solo_session_factory.h"

#include "data/local/sprint_recipes.h"
#include "domain/models/reserved_insight.h"
#include "solo_world.h"
#include "test_cards.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qm {
namespace {

using namespace std::chrono_literals;
using qm::test::await;

// GoogleTest builds a new fixture for each test, so the world starts empty and the tests can reuse
// the id "s1" without seeing each other's rows.
class SoloPlay : public ::testing::Test {
protected:
    qm::ProviderContainer& container() { return m_world.container(); }

    SoloSession create(SoloMode mode, const QString& problem = QString())
    {
        // A failure inside the factory comes out of await as an exception, which is why tests can
        // wrap this helper in EXPECT_THROW.
        return await(container().read(soloSessionFactoryProvider)->create(mode, {.problem = problem}));
    }
    // A session stored as it is, bypassing the factory.
    SoloSession store(const SoloSession& session) { return await(m_world.sessions().create(session)); }

    SoloGameController& controller(const QString& id) { return container().notifier(soloGameControllerProvider(id)); }
    // Waits for the first load.
    SoloGameState load(const QString& id) { return await(container().readFuture(soloGameControllerProvider(id))); }
    // The state held now; fails the test when none is.
    SoloGameState now(const QString& id)
    {
        const auto value = container().read(soloGameControllerProvider(id));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(value.hasData() && !value.isLoading());
        return value.value();
    }

    // Meant for ids already in the repository, since the lookup result is unwrapped directly.
    SoloSession stored(const QString& id) { return await(m_world.sessions().byId(id)).value(); }
    QList<Answer> storedAnswers(const QString& id) { return await(m_world.sessions().answersFor(id)); }
    QList<Insight> storedInsights(const QString& id) { return await(m_world.sessions().insightsFor(id)); }

    test::SoloWorld m_world;
};

// Gives answers on build and prove cards a basis and leaves it empty for the other decks, so the
// full play-through stores both kinds of answer.
QString basisFor(DeckId deck)
{
    return deck == DeckId::build || deck == DeckId::prove ? QStringLiteral("fact") : QString();
}

// --- The factory -------------------------------------------------------------

TEST_F(SoloPlay, factory_dealsEachModeAndStoresTheBlankCanvas)
{
    struct Case {
        SoloMode mode;
        int cards;
        QList<DeckId> decks;
    };
    using D = DeckId;
    // The deck lists fix the order of the hand as well as its size. A quick flip is 1 see, 1
    // think, 1 imagine, 2 build and 1 prove, which makes 6; a deep session is 3, 4, 2, 6 and 3,
    // which makes 18.
    const std::vector<Case> cases{
        {SoloMode::quickFlip, 6, {D::see, D::think, D::imagine, D::build, D::build, D::prove}},
        {SoloMode::guidedSprint,
         10,
         {D::see, D::see, D::think, D::think, D::imagine, D::build, D::build, D::build, D::prove, D::prove}},
        {SoloMode::deepSession, 18, {D::see,   D::see,   D::see,   D::think, D::think, D::think,
                                     D::think, D::imagine, D::imagine, D::build, D::build, D::build,
                                     D::build, D::build, D::build, D::prove, D::prove, D::prove}},
    };
    for (const Case& c : cases) {
        // The id source runs on across the modes, so the count is read again on each pass.
        // Creating a session with a canvas draws two ids, the session's first: from a count of 0
        // they end in 1 and 2, and the next mode gets 3 and 4.
        const int before = m_world.uuids().count();
        const SoloSession session = create(c.mode, "  ใบเบิกค้าง 4 วัน \n");
        SCOPED_TRACE(wireName(c.mode).toStdString());
        EXPECT_EQ(session.id(), QStringLiteral("00000000-0000-4000-8000-%1").arg(before + 1, 12, 10, QLatin1Char('0')));
        EXPECT_EQ(session.mode(), c.mode);
        EXPECT_EQ(session.problem(), "ใบเบิกค้าง 4 วัน");
        EXPECT_EQ(session.status(), SessionStatus::active);
        EXPECT_EQ(session.currentIndex(), 0);
        EXPECT_EQ(session.startedAt(), m_world.clock().now());
        EXPECT_FALSE(session.finishedAt());
        EXPECT_EQ(stored(session.id()), session);

        ASSERT_EQ(session.cardCount(), c.cards);
        QList<DeckId> decks;
        int capability = 0;
        QList<int> thinkNumbers;
        for (const QString& id : session.cardIds()) {
            const ThinkingCard card = m_world.card(id);
            decks.append(card.deck());
            // Counted over the whole hand, so a second capability card would fail the test
            // wherever it was dealt.
            if (SprintRecipes::capabilityCardIds().contains(id))
                ++capability;
            if (card.deck() == DeckId::think)
                thinkNumbers.append(card.number());
        }
        EXPECT_EQ(decks, c.decks);
        EXPECT_EQ(capability, 1) << "one capability card among the think cards";
        // The think cards are dealt in ascending card number, even though one of them is chosen
        // from the capability list.
        EXPECT_TRUE(std::is_sorted(thinkNumbers.begin(), thinkNumbers.end()));
        // A set drops repeats, so an equal size proves that no card was dealt twice.
        EXPECT_EQ(QSet<QString>(session.cardIds().begin(), session.cardIds().end()).size(), c.cards);

        const auto canvas = await(m_world.sessions().opportunityForSession(session.id()));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->id(), QStringLiteral("00000000-0000-4000-8000-%1").arg(before + 2, 12, 10, QLatin1Char('0')));
        EXPECT_EQ(canvas->problem(), "ใบเบิกค้าง 4 วัน");
        // The trimmed problem is the one block filled at creation. The rest must start blank,
        // because later cards look for free blocks.
        EXPECT_EQ(canvas->filledCount(), 1);
        EXPECT_FALSE(canvas->decision());
        EXPECT_EQ(canvas->createdAt(), m_world.clock().now());
        EXPECT_EQ(canvas->updatedAt(), m_world.clock().now());
    }
}

TEST_F(SoloPlay, factory_dailyThinkingDealsTheDailyCardAndNoCanvas)
{
    // The blank problem is trimmed to an empty string and accepted, so a daily session needs no
    // problem.
    const SoloSession session = create(SoloMode::dailyThinking, "   ");
    const ThinkingCard today = await(m_world.cards().dailyCard(m_world.clock().now()));
    EXPECT_EQ(session.cardIds(), QStringList{today.id()});
    EXPECT_EQ(session.problem(), "");
    EXPECT_FALSE(await(m_world.sessions().opportunityForSession(session.id())));
    // One id was drawn, for the session. A canvas would have taken a second.
    EXPECT_EQ(m_world.uuids().count(), 1);
}

TEST_F(SoloPlay, factory_aDailyCardWithAnotherModeIsRefused)
{
    const ThinkingCard card = m_world.card("see_01");
    auto factory = container().read(soloSessionFactoryProvider);
    // The call is refused before anything is stored, so no half-made session is left behind.
    EXPECT_THROW(await(factory->create(SoloMode::quickFlip, {.dailyCard = card})), qm::ArgumentError);
    EXPECT_TRUE(await(m_world.sessions().all()).isEmpty());
}

TEST_F(SoloPlay, factory_failedDealStoresNothing)
{
    // Decks that were never loaded.
    auto unloaded = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    auto sessions = container().read(sessionRepositoryProvider);
    // Built by hand so that just the card repository differs: it has the asset path but no loaded
    // decks, while the session repository and clock come from the container.
    SoloSessionFactory factory(unloaded, sessions, container().read(clockProvider),
                               std::make_shared<test::SequenceUuidSource>());
    for (const SoloMode mode : allValues<SoloMode>())
        EXPECT_THROW(await(factory.create(mode, {.problem = "x"})), CardContentException);
    // Zero writes shows that the cards are dealt before the session is stored. With the order
    // turned round, a failed deal would leave a session without cards.
    EXPECT_EQ(m_world.sessions().writes(), 0);
    EXPECT_TRUE(await(m_world.sessions().all()).isEmpty());
}

TEST_F(SoloPlay, factory_failedCanvasLeavesTheStoredSession)
{
    // The argument is the number of writes let through before the failure: the session write
    // succeeds and the canvas write after it throws. The two are not undone together, so the
    // session stays with its 10 cards and no canvas.
    m_world.sessions().failWrite(1);
    EXPECT_THROW(create(SoloMode::guidedSprint, "p"), qm::IoError);
    const auto sessions = await(m_world.sessions().all());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].cardCount(), 10);
    EXPECT_TRUE(await(m_world.sessions().allOpportunities()).isEmpty());
}

// --- Playing a whole session ---------------------------------------------------

TEST_F(SoloPlay, everyMode_playsFirstToLastCardWithEveryChangeStoredAtOnce)
{
    // The modes run one after another in the same world, so rows of earlier sessions are still
    // there. Lookups by session id are not affected, but allInsights() sees the notes of them all.
    for (const SoloMode mode : allValues<SoloMode>()) {
        SCOPED_TRACE(wireName(mode).toStdString());
        const SoloSession session = create(mode, "ลูกค้ารอใบเสนอราคา");
        const QString id = session.id();
        SoloGameController& play = controller(id);
        SoloGameState state = load(id);
        ASSERT_EQ(state.phase(), SoloPhase::cardIntro);
        ASSERT_EQ(test::idsOf(state.cards()), session.cardIds());

        const int count = session.cardCount();
        for (int index = 0; index < count; ++index) {
            const QString cardId = session.cardIds()[index];
            ASSERT_EQ(now(id).currentCard()->id(), cardId);
            // Moves time on for each card, so that every answer and note has its own time and the
            // newest can be told apart.
            m_world.clock().advance(1min);

            await(play.flipCard());
            EXPECT_EQ(now(id).phase(), SoloPhase::thinking);
            play.startAnswering();
            play.draftAnswer("  draft ");
            // A draft is held exactly as typed, spaces included. Trimming happens on submit, as
            // the next steps show.
            EXPECT_EQ(now(id).currentAnswer(), "  draft ");
            const DeckId deck = now(id).currentCard()->deck();
            await(play.submitAnswer(QStringLiteral("  answer %1  ").arg(index), basisFor(deck)));
            EXPECT_EQ(now(id).phase(), SoloPhase::insight);
            EXPECT_EQ(now(id).currentAnswer(), QStringLiteral("answer %1").arg(index));

            const QList<Answer> answers = storedAnswers(id);
            ASSERT_EQ(answers.size(), index + 1);
            // The answer id is built from the session id and card id, so a card has one answer id
            // within a session. Comparing the whole object also covers the trimmed text, the time
            // and the basis.
            EXPECT_EQ(answers.last(), Answer({.id = "a_" + id + "_" + cardId,
                                              .sessionId = id,
                                              .cardId = cardId,
                                              .content = QStringLiteral("answer %1").arg(index),
                                              .createdAt = m_world.clock().now(),
                                              .basis = basisFor(deck)}));

            await(play.saveInsight(QStringLiteral(" note %1 ").arg(index), index % 2 == 0));
            // Relies on allInsights() giving the newest first. The one-minute step per card keeps
            // this note newer than those of the earlier cards and modes.
            const Insight note = await(m_world.sessions().allInsights()).first();
            EXPECT_EQ(note, Insight({.id = "i_" + id + "_" + cardId,
                                     .sessionId = id,
                                     .cardId = cardId,
                                     .text = QStringLiteral("note %1").arg(index),
                                     .pinned = index % 2 == 0,
                                     .createdAt = m_world.clock().now()}));
            EXPECT_EQ(now(id).isCurrentInsightPinned(), index % 2 == 0);

            play.toggleSaveCard();
            EXPECT_TRUE(now(id).isCurrentCardSaved());

            await(play.nextCard());
            const SoloSession after = stored(id);
            // The last card is left out because nextCard() finishes there instead of moving on. In
            // daily thinking, with one card, the first pass already is the last.
            if (index < count - 1) {
                EXPECT_EQ(now(id).phase(), SoloPhase::cardIntro);
                EXPECT_EQ(after.currentIndex(), index + 1);
                EXPECT_EQ(after.status(), SessionStatus::active);
                EXPECT_EQ(now(id).session(), after);
            }
        }
        const SoloSession finished = stored(id);
        EXPECT_EQ(now(id).phase(), SoloPhase::finished);
        EXPECT_EQ(finished.status(), SessionStatus::completed);
        EXPECT_EQ(finished.finishedAt(), m_world.clock().now());
        // Finishing does not step past the end: with 6 cards the index stays 5, so the stored
        // index still points at a card.
        EXPECT_EQ(finished.currentIndex(), count - 1);
        EXPECT_EQ(now(id).answeredCount(), count);
        EXPECT_EQ(now(id).insightCount(), count);
        EXPECT_EQ(now(id).savedCardIds().size(), count);
        EXPECT_EQ(storedAnswers(id).size(), count);

        // Finished stays finished.
        await(play.nextCard());
        EXPECT_EQ(now(id).phase(), SoloPhase::finished);
    }
}

TEST_F(SoloPlay, sessionLeftHalfway_resumesAtItsCardAfterARestart)
{
    const SoloSession session = create(SoloMode::guidedSprint, "ใบเบิกค้าง");
    const QString id = session.id();
    load(id);
    for (int index = 0; index < 3; ++index) {
        await(controller(id).flipCard());
        await(controller(id).submitAnswer(QStringLiteral("answer %1").arg(index), ""));
        // Just the second card gets a note, so the checks after the restart can tell a restored
        // pin from one set everywhere.
        if (index == 1)
            await(controller(id).saveInsight("the pinned one", true));
        await(controller(id).nextCard());
    }
    // Unsent work on the fourth card: lost with the run.
    await(controller(id).flipCard());
    // Drafts and the saved-card mark live in the state alone. pauseSession() below stores the
    // status and index, not this work.
    controller(id).draftAnswer("not sent");
    controller(id).draftInsight("not kept");
    controller(id).toggleSaveCard();
    await(controller(id).pauseSession());

    // Ends the run: controllers and their states go, stored rows stay.
    m_world.restart();

    const SoloGameState resumed = load(id);
    EXPECT_EQ(resumed.phase(), SoloPhase::cardIntro);
    // Indexes start at 0, so after three moves the index is 3 and the fourth card is shown.
    EXPECT_EQ(resumed.storedIndex(), 3);
    EXPECT_EQ(resumed.currentCard()->id(), session.cardIds()[3]);
    EXPECT_EQ(resumed.currentAnswer(), "");
    EXPECT_EQ(resumed.currentInsight(), "");
    EXPECT_TRUE(resumed.savedCardIds().isEmpty());
    EXPECT_EQ(resumed.answeredCount(), 3);
    EXPECT_EQ(resumed.answers().value(session.cardIds()[2]), "answer 2");
    EXPECT_EQ(resumed.insights().value(session.cardIds()[1]), "the pinned one");
    EXPECT_EQ(resumed.pinnedCardIds(), QSet<QString>{session.cardIds()[1]});

    // And it plays on to its end.
    for (int index = 3; index < session.cardCount(); ++index) {
        EXPECT_EQ(now(id).currentCard()->id(), session.cardIds()[index]);
        await(controller(id).flipCard());
        await(controller(id).submitAnswer("later", ""));
        await(controller(id).nextCard());
    }
    EXPECT_EQ(now(id).phase(), SoloPhase::finished);
    // The loop above answers the cards at 3 to 9, which is 7 more on top of the 3 from before the
    // restart.
    EXPECT_EQ(storedAnswers(id).size(), 10);
}

TEST_F(SoloPlay, completedSession_loadsFinished)
{
    const SoloSession session = create(SoloMode::quickFlip);
    load(session.id());
    // Finishing needs no flip or answer first. After the restart the phase comes from the stored
    // completed status, not from the card index.
    await(controller(session.id()).finishSession());
    m_world.restart();
    EXPECT_EQ(load(session.id()).phase(), SoloPhase::finished);
}

// Ids that the decks no longer hold must not move the user to another card
// nor end the session early.
TEST_F(SoloPlay, resumedSessionWithUnknownIds_keepsItsCardAndPlaysToTheEnd)
{
    const QStringList ids{"see_01", "see_99", "think_01", "prove_99", "build_01"};
    // The stored index counts positions in the full id list, unknown ids included. Index 2 is
    // therefore think_01, although it is the second card in the filtered list; reading 2 as a
    // position in that list would show build_01.
    store(test::makeSession(ids, 2));
    const SoloGameState state = load("s1");
    EXPECT_EQ(test::idsOf(state.cards()), (QStringList{"see_01", "think_01", "build_01"}));
    ASSERT_TRUE(state.currentCard());
    EXPECT_EQ(state.currentCard()->id(), "think_01");
    EXPECT_FALSE(state.isLastCard());

    await(controller("s1").flipCard());
    await(controller("s1").submitAnswer("อ่าน → จัดอันดับ", ""));
    EXPECT_EQ(storedAnswers("s1").first().cardId(), "think_01");
    await(controller("s1").nextCard());
    // Moving on skips the unknown id at 3 and stores 4, the place of build_01 in the full list.
    EXPECT_EQ(stored("s1").currentIndex(), 4);
    EXPECT_EQ(stored("s1").status(), SessionStatus::active);
    EXPECT_EQ(now("s1").currentCard()->id(), "build_01");
    EXPECT_TRUE(now("s1").isLastCard());

    await(controller("s1").previousCard());
    // Going back skips unknown ids as well: 4 to 2, then 2 to 0, where a further step changes
    // nothing.
    EXPECT_EQ(stored("s1").currentIndex(), 2);
    EXPECT_EQ(now("s1").currentCard()->id(), "think_01");
    await(controller("s1").previousCard());
    EXPECT_EQ(stored("s1").currentIndex(), 0);
    await(controller("s1").previousCard());
    EXPECT_EQ(stored("s1").currentIndex(), 0);

    m_world.restart();
    // From index 0, two moves lead through 2 to 4, and the third finishes the session. Comparing
    // index 4 with the count of 3 known cards would have ended it too soon.
    EXPECT_EQ(load("s1").currentCard()->id(), "see_01");
    await(controller("s1").nextCard());
    await(controller("s1").nextCard());
    EXPECT_EQ(now("s1").currentCard()->id(), "build_01");
    EXPECT_NE(now("s1").phase(), SoloPhase::finished);
    await(controller("s1").nextCard());
    EXPECT_EQ(now("s1").phase(), SoloPhase::finished);
    EXPECT_EQ(stored("s1").currentIndex(), 4);
}

TEST_F(SoloPlay, resumedAtAnUnknownId_showsTheNextKnownCard)
{
    store(test::makeSession({"see_01", "see_99", "think_01"}, 1));
    EXPECT_EQ(load("s1").currentCard()->id(), "think_01");
    await(controller("s1").nextCard());
    EXPECT_EQ(now("s1").phase(), SoloPhase::finished);
    // Showing think_01 in place of the unknown id does not rewrite the index. It stays 1 through
    // loading and finishing, although the card itself sits at 2.
    EXPECT_EQ(stored("s1").currentIndex(), 1);
}

// The daily screen keeps the card of its first computation; a session made
// after midnight must hold that card, not the new day's.
TEST_F(SoloPlay, dailySessionAfterMidnight_holdsTheCardTheUserAnswered)
{
    m_world.clock().set(qm::Instant::local(2025, 3, 7, 23, 59));
    const ThinkingCard shown = await(container().readFuture(dailyCardProvider));
    m_world.clock().set(qm::Instant::local(2025, 3, 8, 0, 1));
    const ThinkingCard fresh = await(m_world.cards().dailyCard(m_world.clock().now()));
    // Checked first because the test proves nothing if both days happen to deal the same card.
    ASSERT_NE(shown.id(), fresh.id());
    EXPECT_EQ(await(container().readFuture(dailyCardProvider)).id(), shown.id());

    // Passing the shown card keeps the factory from asking for the card of the current day, which
    // is already another one at 00:01.
    const SoloSession session = await(container().read(soloSessionFactoryProvider)
                                          ->create(SoloMode::dailyThinking,
                                                   {.problem = "Daily thinking", .dailyCard = shown}));
    EXPECT_EQ(session.cardIds(), QStringList{shown.id()});
    EXPECT_FALSE(await(m_world.sessions().opportunityForSession(session.id())));

    load(session.id());
    await(controller(session.id()).flipCard());
    await(controller(session.id()).submitAnswer("ครั้งล่าสุดเมื่อวาน", ""));
    EXPECT_EQ(storedAnswers(session.id()).first().cardId(), shown.id());

    m_world.restart();
    const SoloGameState resumed = load(session.id());
    // Loading starts at the card intro even when the card has a stored answer; the answer is
    // filled in but does not move the phase on.
    EXPECT_EQ(resumed.phase(), SoloPhase::cardIntro);
    EXPECT_EQ(resumed.currentCard()->id(), shown.id());
    EXPECT_EQ(resumed.currentAnswer(), "ครั้งล่าสุดเมื่อวาน");

    // Without the shown card the factory deals the day's own.
    const SoloSession dealt = create(SoloMode::dailyThinking);
    EXPECT_EQ(dealt.cardIds(), QStringList{fresh.id()});
}

// --- The actions, one by one ------------------------------------------------------

TEST_F(SoloPlay, blankAnswer_storesNothingAndStillMovesToInsight)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    await(controller("s1").flipCard());
    controller("s1").draftAnswer("draft");
    await(controller("s1").submitAnswer("   ", ""));
    EXPECT_EQ(now("s1").phase(), SoloPhase::insight);
    // The submitted blank replaces the draft: the card keeps an entry in the map, now with empty
    // text, while no row is written.
    EXPECT_TRUE(now("s1").answers().contains("see_01"));
    EXPECT_EQ(now("s1").currentAnswer(), "");
    EXPECT_TRUE(storedAnswers("s1").isEmpty());
}

TEST_F(SoloPlay, submitAnswer_onlyWhileThinkingOrAnswering)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    // Submitting is ignored rather than refused with an error when the phase does not allow it, so
    // await returns normally and the state and rows stay the same.
    await(controller("s1").submitAnswer("too early", ""));
    EXPECT_EQ(now("s1").phase(), SoloPhase::cardIntro);
    EXPECT_TRUE(storedAnswers("s1").isEmpty());

    await(controller("s1").flipCard());
    controller("s1").startAnswering();
    EXPECT_EQ(now("s1").phase(), SoloPhase::answering);
    controller("s1").cancelAnswering();
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking);
    // Cancelling takes effect from answering alone; here the phase is already thinking, so the
    // second call does nothing.
    controller("s1").cancelAnswering();
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking);
    await(controller("s1").submitAnswer("from thinking", "assumption"));
    EXPECT_EQ(storedAnswers("s1").first().basis(), "assumption");
    // After the first submit the phase is insight, so this call is dropped and the stored answer
    // keeps its text.
    await(controller("s1").submitAnswer("again from insight", ""));
    EXPECT_EQ(storedAnswers("s1").first().content(), "from thinking");
    controller("s1").startAnswering();
    EXPECT_EQ(now("s1").phase(), SoloPhase::insight);
}

TEST_F(SoloPlay, saveInsight_blankChangesNothingAndPinStaysWithoutOne)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    // The card has not been flipped yet: saving a note does not depend on the phase.
    await(controller("s1").saveInsight("kept", true));
    EXPECT_TRUE(now("s1").isCurrentInsightPinned());
    const int writes = m_world.sessions().writes();

    // A blank text ends the call early, before the pin argument counts. The note is therefore
    // neither erased nor unpinned.
    await(controller("s1").saveInsight("   ", false));
    EXPECT_TRUE(now("s1").isCurrentInsightPinned());
    EXPECT_EQ(now("s1").currentInsight(), "kept");
    EXPECT_EQ(m_world.sessions().writes(), writes);

    // Leaving out the pin argument keeps the current pin, unlike an explicit false further down.
    await(controller("s1").saveInsight(" changed "));
    EXPECT_TRUE(now("s1").isCurrentInsightPinned());
    EXPECT_TRUE(storedInsights("s1").first().pinned());
    EXPECT_EQ(storedInsights("s1").first().text(), "changed");

    await(controller("s1").saveInsight("unpinned", false));
    EXPECT_FALSE(now("s1").isCurrentInsightPinned());
    EXPECT_FALSE(storedInsights("s1").first().pinned());
    // Three saves leave one row, because a card's note is replaced and not added to.
    EXPECT_EQ(storedInsights("s1").size(), 1);
}

TEST_F(SoloPlay, drafts_changeOnlyTheState)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    // No flip or startAnswering() comes first: drafts are accepted at the card intro too.
    controller("s1").draftAnswer("  exact  ");
    controller("s1").draftInsight(" as typed ");
    controller("s1").toggleSaveCard();
    EXPECT_EQ(now("s1").currentAnswer(), "  exact  ");
    EXPECT_EQ(now("s1").currentInsight(), " as typed ");
    EXPECT_TRUE(now("s1").isCurrentCardSaved());
    controller("s1").toggleSaveCard();
    EXPECT_FALSE(now("s1").isCurrentCardSaved());
    EXPECT_EQ(m_world.sessions().writes(), 1);  // the stored session itself
}

TEST_F(SoloPlay, nextCardOnTheLastCard_finishesInPlace)
{
    // Index 1 is the last of two cards, so the first nextCard() has nowhere to move and completes
    // the session.
    store(test::makeSession({"see_01", "think_01"}, 1));
    load("s1");
    m_world.clock().advance(5min);
    await(controller("s1").nextCard());
    const SoloSession session = stored("s1");
    EXPECT_EQ(session.status(), SessionStatus::completed);
    EXPECT_EQ(session.finishedAt(), m_world.clock().now());
    EXPECT_EQ(session.currentIndex(), 1);
    EXPECT_EQ(now("s1").phase(), SoloPhase::finished);

    const int writes = m_world.sessions().writes();
    await(controller("s1").nextCard());
    EXPECT_EQ(m_world.sessions().writes(), writes);
}

TEST_F(SoloPlay, previousCard_goesBackKeepingTheStatus)
{
    store(test::makeSession({"see_01", "think_01", "build_01"}, 2, SessionStatus::idle));
    load("s1");
    await(controller("s1").previousCard());
    // Going back lands in thinking, with the card already turned over, whereas going forward
    // starts at the card intro.
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking);
    EXPECT_EQ(now("s1").currentCard()->id(), "think_01");
    EXPECT_EQ(stored("s1").currentIndex(), 1);
    EXPECT_EQ(stored("s1").status(), SessionStatus::idle);
    await(controller("s1").previousCard());
    const int writes = m_world.sessions().writes();
    await(controller("s1").previousCard());
    // At the first card the action returns before storing, so a repeated press costs no write.
    EXPECT_EQ(m_world.sessions().writes(), writes) << "nothing before the first card";
    EXPECT_EQ(stored("s1").currentIndex(), 0);
}

TEST_F(SoloPlay, flipCard_reactivatesFirstAndOnlyFromCardIntro)
{
    // The session starts as abandoned, so the flip first has to store it as active. An idle one
    // goes the same way, as the failed-write test shows.
    store(test::makeSession({"see_01", "think_01"}, 0, SessionStatus::abandoned));
    load("s1");
    await(controller("s1").flipCard());
    EXPECT_EQ(stored("s1").status(), SessionStatus::active);
    EXPECT_EQ(now("s1").session()->status(), SessionStatus::active);
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking);

    const int writes = m_world.sessions().writes();
    await(controller("s1").flipCard());
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking);
    EXPECT_EQ(m_world.sessions().writes(), writes);

    // An active session is turned over without a write.
    await(controller("s1").nextCard());
    // Counted after nextCard(), which writes the new index itself.
    const int beforeFlip = m_world.sessions().writes();
    await(controller("s1").flipCard());
    EXPECT_EQ(m_world.sessions().writes(), beforeFlip);
}

TEST_F(SoloPlay, setProblem_writesOnlyAChangedTrimmedProblem)
{
    const SoloSession session = create(SoloMode::guidedSprint, "ใบเบิกค้าง");
    load(session.id());
    const int writes = m_world.sessions().writes();
    // The text is trimmed before it is compared, so extra spaces alone do not cause a write.
    await(controller(session.id()).setProblem("  ใบเบิกค้าง  "));
    EXPECT_EQ(m_world.sessions().writes(), writes);
    await(controller(session.id()).setProblem(" ลูกค้ารอใบเสนอราคา "));
    EXPECT_EQ(stored(session.id()).problem(), "ลูกค้ารอใบเสนอราคา");
    EXPECT_EQ(now(session.id()).session()->problem(), "ลูกค้ารอใบเสนอราคา");
    // The canvas keeps the problem it was created with; setProblem() changes the session row and
    // the state, not the canvas.
    EXPECT_EQ(await(m_world.sessions().opportunityForSession(session.id()))->problem(), "ใบเบิกค้าง");
}

TEST_F(SoloPlay, pauseSession_storesActiveAtTheIndexAndLeavesTheState)
{
    store(test::makeSession({"see_01", "think_01", "build_01"}, 2, SessionStatus::idle));
    const SoloGameState before = load("s1");
    await(controller("s1").pauseSession());
    EXPECT_EQ(stored("s1").status(), SessionStatus::active);
    EXPECT_EQ(stored("s1").currentIndex(), 2);
    // The row now says active, but the held session still says idle. Pausing writes past the
    // state, so the two differ until the next load.
    EXPECT_EQ(now("s1"), before);

    await(controller("s1").finishSession());
    const int writes = m_world.sessions().writes();
    await(controller("s1").pauseSession());
    // A finished session must not be paused, since storing it as active would reopen it.
    EXPECT_EQ(m_world.sessions().writes(), writes);
    EXPECT_EQ(stored("s1").status(), SessionStatus::completed);
}

TEST_F(SoloPlay, saveThreadLine_storesOnePinnedTrimmedLinePerKindAndLeavesTheState)
{
    const SoloSession session = create(SoloMode::guidedSprint, "ใบเบิกค้าง");
    const SoloGameState before = load(session.id());
    SoloGameController& game = controller(session.id());
    // The codec type chooses the kind of line, and with it the marker used as card id and the row
    // id. That is how one method serves three kinds without mixing their rows.
    await(game.saveThreadLine<AnchorLineCodec>("  ใบเบิกรออนุมัติ 4 วัน "));
    await(game.saveThreadLine<ConnectLineCodec>("ทั้งสองรออนุมัติ"));
    await(game.saveThreadLine<ReframeLineCodec>("first"));
    // A second line of a kind replaces the first.
    await(game.saveThreadLine<ReframeLineCodec>(" ปัญหาคือการรอ "));
    struct Expected {
        QLatin1String marker;
        QString text;
    };
    const std::vector<Expected> expected = {
        {ReservedInsight::anchorMarker, "ใบเบิกรออนุมัติ 4 วัน"},
        {ReservedInsight::connectMarker, "ทั้งสองรออนุมัติ"},
        {ReservedInsight::reframeMarker, "ปัญหาคือการรอ"},
    };
    const QList<Insight> insights = storedInsights(session.id());
    for (const Expected& line : expected) {
        QList<Insight> found;
        for (const Insight& insight : insights) {
            // Thread lines share the insight table with card notes, and the marker in the card id
            // tells them apart.
            if (insight.cardId() == line.marker)
                found.append(insight);
        }
        ASSERT_EQ(found.size(), 1) << line.marker.data();
        EXPECT_EQ(found[0].id(), ReservedInsight::threadLineId(line.marker, session.id()));
        EXPECT_EQ(found[0].sessionId(), session.id());
        EXPECT_EQ(found[0].text(), line.text);
        EXPECT_TRUE(found[0].pinned());
    }
    // The saved lines do not show up in the held state. A later load brings such rows in, keyed by
    // their marker.
    EXPECT_EQ(now(session.id()), before);
}

TEST_F(SoloPlay, finishSession_fromAnyPhase)
{
    store(test::makeSession({"see_01", "think_01", "build_01"}));
    load("s1");
    await(controller("s1").flipCard());
    controller("s1").startAnswering();
    await(controller("s1").finishSession());
    EXPECT_EQ(now("s1").phase(), SoloPhase::finished);
    EXPECT_EQ(stored("s1").status(), SessionStatus::completed);
    // Finishing early keeps the index where the user stopped, here 0 of three cards.
    EXPECT_EQ(stored("s1").currentIndex(), 0);
}

// --- Loading ------------------------------------------------------------------

TEST_F(SoloPlay, missingSession_loadsAsTheNotFoundError)
{
    // A missing session arrives as a normal value in the error phase, not as an exception, so
    // await returns and a screen can read the message.
    const SoloGameState state = load("nope");
    EXPECT_EQ(state.phase(), SoloPhase::error);
    EXPECT_FALSE(state.session());
    EXPECT_EQ(state.errorMessage(), "Session not found. It may have been deleted.");
}

TEST_F(SoloPlay, sessionWithoutKnownCards_loadsAsAnErrorThatNoActionTouches)
{
    store(test::makeSession({"see_98", "think_99"}));
    const SoloGameState state = load("s1");
    EXPECT_EQ(state.phase(), SoloPhase::error);
    // Unlike a missing session, this one is kept in the state, so the error phase alone has to
    // stop the actions below.
    EXPECT_TRUE(state.session());
    EXPECT_TRUE(state.cards().isEmpty());
    EXPECT_EQ(state.errorMessage(), "No cards were dealt for this session.");

    const int writes = m_world.sessions().writes();
    SoloGameController& play = controller("s1");
    await(play.flipCard());
    await(play.nextCard());
    await(play.previousCard());
    await(play.setProblem("another"));
    await(play.finishSession());
    await(play.pauseSession());
    EXPECT_EQ(m_world.sessions().writes(), writes);
    // Compares the whole state after six actions, so a changed problem or status would show up
    // even without a write.
    EXPECT_EQ(now("s1"), state);
}

TEST_F(SoloPlay, load_readsAnswersAndInsightsButNotTheNextAction)
{
    store(test::makeSession({"see_01", "think_01"}));
    auto& repo = m_world.sessions();
    const auto at = [](int hour) { return qm::Instant::local(2025, 3, 7, hour, 0); };
    await(repo.saveAnswer(Answer({"a_s1_see_01", "s1", "see_01", "old", at(9), ""})));
    // Same card but another session: it must not get into the answers of s1.
    await(repo.saveAnswer(Answer({"a_other", "s2", "see_01", "someone else's", at(9), ""})));
    await(repo.saveInsight(Insight({"i_s1_see_01", "s1", "see_01", "note", true, at(10)})));
    await(repo.saveInsight(Insight({ReservedInsight::nextActionId("s1"), "s1", "__next_action__", "{}", true, at(11)})));
    await(repo.saveInsight(Insight({"anchor_s1", "s1", "__anchor__", "the anchor", true, at(12)})));
    // Both rows share one card id, and the state holds one text per card id. Of the lines dated
    // 13:00 and 14:00, the older one ends up in the map.
    await(repo.saveInsight(Insight({"park_review_s1_2", "s1", "__park_review__", "newer", false, at(14)})));
    await(repo.saveInsight(Insight({"park_review_s1_1", "s1", "__park_review__", "older", false, at(13)})));

    const SoloGameState state = load("s1");
    EXPECT_EQ(state.answers(), (QHash<QString, QString>{{"see_01", "old"}}));
    EXPECT_EQ(state.insights(), (QHash<QString, QString>{
                                    {"see_01", "note"}, {"__anchor__", "the anchor"}, {"__park_review__", "older"}}));
    EXPECT_EQ(state.pinnedCardIds(), (QSet<QString>{"see_01", "__anchor__"}));
    EXPECT_TRUE(state.isCurrentInsightPinned());
    // The three are the card note, the anchor and one park review line. The next action row is
    // left out, and the two review lines count once because they share a key.
    EXPECT_EQ(state.insightCount(), 3);
}

TEST_F(SoloPlay, reload_goesThroughLoadingToTheStoredState)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    controller("s1").draftAnswer("draft");
    std::vector<qm::AsyncValue<SoloGameState>> seen;
    auto subscription = container().listen(soloGameControllerProvider("s1"),
                                           [&seen](const qm::AsyncValue<SoloGameState>& value) { seen.push_back(value); });
    await(controller("s1").reload());
    // Lets queued notifications reach the listener before they are counted.
    test::SoloWorld::drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].isLoading());
    // The loading value carries no old data, so the unsent draft is gone at once and the second
    // value comes from the stored rows alone.
    EXPECT_FALSE(seen[0].hasData());
    EXPECT_EQ(seen[1].value().currentAnswer(), "");
    EXPECT_EQ(seen[1].value().phase(), SoloPhase::cardIntro);
}

// --- Failures and order of writes and states ------------------------------------

TEST_F(SoloPlay, failedWrite_endsTheActionAndLeavesTheStateAsItWas)
{
    // The idle status matters: flipping an active session does not write, so there would be
    // nothing to fail.
    store(test::makeSession({"see_01", "think_01", "build_01"}, 1, SessionStatus::idle));
    load("s1");
    // Without an argument the very next write fails, and just that one. The same flip therefore
    // succeeds when it is tried again below.
    const auto fail = [this] { m_world.sessions().failWrite(); };

    fail();
    EXPECT_THROW(await(controller("s1").flipCard()), qm::IoError);
    EXPECT_EQ(now("s1").phase(), SoloPhase::cardIntro);
    EXPECT_EQ(stored("s1").status(), SessionStatus::idle);

    await(controller("s1").flipCard());
    controller("s1").startAnswering();
    controller("s1").draftAnswer("typed");
    fail();
    EXPECT_THROW(await(controller("s1").submitAnswer("typed", "")), qm::IoError);
    EXPECT_EQ(now("s1").phase(), SoloPhase::answering);
    // The draft survives the failed submit, so the user can send it again without retyping.
    EXPECT_EQ(now("s1").currentAnswer(), "typed");
    EXPECT_TRUE(storedAnswers("s1").isEmpty());

    fail();
    EXPECT_THROW(await(controller("s1").saveInsight("kept", true)), qm::IoError);
    EXPECT_FALSE(now("s1").isCurrentInsightPinned());
    EXPECT_TRUE(storedInsights("s1").isEmpty());

    fail();
    EXPECT_THROW(await(controller("s1").previousCard()), qm::IoError);
    EXPECT_EQ(now("s1").phase(), SoloPhase::answering);

    fail();
    EXPECT_THROW(await(controller("s1").finishSession()), qm::IoError);
    EXPECT_EQ(now("s1").phase(), SoloPhase::answering);
    // Active comes from the successful flip; the failed finish did not change the row.
    EXPECT_EQ(stored("s1").status(), SessionStatus::active);
}

TEST_F(SoloPlay, failedNextCard_staysInNextAndReloadReturnsToTheStoredCard)
{
    store(test::makeSession({"see_01", "think_01", "build_01"}, 1));
    const SoloGameState before = load("s1");
    m_world.sessions().failWrite();
    EXPECT_THROW(await(controller("s1").nextCard()), qm::IoError);
    // nextCard() publishes the next phase before it writes, so a failure leaves the state there,
    // unlike the actions in the test above. The session in the state still has the old index.
    EXPECT_EQ(now("s1").phase(), SoloPhase::next);
    EXPECT_EQ(now("s1").session(), before.session());
    EXPECT_EQ(stored("s1").currentIndex(), 1);

    // The way out of the stuck phase: a reload rebuilds the state from the row, which still has
    // index 1.
    await(controller("s1").reload());
    EXPECT_EQ(now("s1").phase(), SoloPhase::cardIntro);
    EXPECT_EQ(now("s1").currentCard()->id(), "think_01");
}

TEST_F(SoloPlay, nextCard_publishesNextBeforeItsWrite)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    m_world.sessions().holdWrites();
    // The action runs up to its held write without being awaited, so the state in between can be
    // looked at. The index stays 0 there, because it moves once the write is done.
    auto moving = controller("s1").nextCard();
    EXPECT_EQ(now("s1").phase(), SoloPhase::next);
    EXPECT_EQ(now("s1").storedIndex(), 0);
    m_world.sessions().releaseWrites();
    await(std::move(moving));
    EXPECT_EQ(now("s1").phase(), SoloPhase::cardIntro);
    EXPECT_EQ(now("s1").storedIndex(), 1);
}

TEST_F(SoloPlay, draftTypedWhileAWriteIsPending_isKept)
{
    store(test::makeSession({"see_01", "think_01"}));
    load("s1");
    await(controller("s1").flipCard());
    m_world.sessions().holdWrites();
    auto sending = controller("s1").submitAnswer("sent", "");
    EXPECT_EQ(now("s1").phase(), SoloPhase::thinking) << "the write comes before the new state";
    // This change arrives between the start of the write and its end. submitAnswer() has to build
    // its new state from the one held after the write; using a copy taken before it would wipe out
    // this text.
    controller("s1").draftInsight("typed meanwhile");
    m_world.sessions().releaseWrites();
    await(std::move(sending));
    EXPECT_EQ(now("s1").phase(), SoloPhase::insight);
    EXPECT_EQ(now("s1").currentAnswer(), "sent");
    EXPECT_EQ(now("s1").currentInsight(), "typed meanwhile");
}

TEST_F(SoloPlay, controllers_liveForTheWholeRun)
{
    store(test::makeSession({"see_01", "think_01"}));
    SoloGameController* first = nullptr;
    {
        // The listener lives until the end of the block. After that nobody watches the provider,
        // which is when an automatically disposed controller would go away.
        auto subscription = container().listen(soloGameControllerProvider("s1"), [](const auto&) {});
        load("s1");
        first = &controller("s1");
        controller("s1").draftAnswer("kept in memory");
    }
    test::SoloWorld::drain();
    // An hour passes on the world's scheduler, drained before and after, so that a delayed
    // clean-up would have had its chance to run.
    m_world.scheduler().advance(1h);
    test::SoloWorld::drain();
    EXPECT_TRUE(container().exists(soloGameControllerProvider("s1")));
    // The same address and the kept draft show that the controller was not dropped and quietly
    // built again.
    EXPECT_EQ(&controller("s1"), first);
    EXPECT_EQ(now("s1").currentAnswer(), "kept in memory");
}

} // namespace
} // namespace qm
