/*
 * Checks what the providers over the local store and the card decks hand out, when a cached value
 * is read again and how a failure shows. The fixture puts a read-counting wrapper around a real
 * store in a temporary directory and feeds it into one container, with a settable clock and a
 * hand-driven scheduler. Tests write straight to the wrapper and read through the container, so a
 * difference between the two comes from caching. Setting the clock and advancing the scheduler are
 * separate steps. The tests without the fixture use stores that were not opened or decks that were
 * not loaded.
 */
#include "data/providers/local_data_providers.h"

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"

#include "support/store_fakes.h"

#include "qm/boxstore.h"
#include "qm/errors.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using qm::test::await;
using qm::test::FlakySessionRepository;

// Instants are local because the daily card test compares localDayProvider with at(day, 0), the
// start of the local day.
qm::Instant at(int day, int hour, int minute = 0) { return qm::Instant::local(2024, 5, day, hour, minute); }

// Equal arguments build equal sessions, so a test can compare a stored session with a freshly
// built one.
SoloSession session(const QString& id, qm::Instant startedAt, SessionStatus status = SessionStatus::active)
{
    return SoloSession({.id = id, .mode = SoloMode::quickFlip, .status = status, .cardIds = {"see_1"}, .startedAt = startedAt});
}

// The id comes from the session and the card, so saving the same pair twice replaces the answer. A
// test that wants two answers in one session has to use two card ids.
Answer answer(const QString& sessionId, const QString& cardId, qm::Instant createdAt)
{
    return Answer({.id = Answer::idFor(sessionId, cardId), .sessionId = sessionId, .cardId = cardId, .content = "c",
                   .createdAt = createdAt});
}

Insight insight(const QString& id, const QString& sessionId, qm::Instant createdAt)
{
    return Insight({.id = id, .sessionId = sessionId, .cardId = "see_1", .text = "t", .createdAt = createdAt});
}

Opportunity opportunity(const QString& id, const QString& sessionId, qm::Instant updatedAt)
{
    Opportunity::Fields f;
    f.id = id;
    f.sessionId = sessionId;
    f.createdAt = updatedAt;
    f.updatedAt = updatedAt;
    return Opportunity(f);
}

class LocalDataProvidersTest : public ::testing::Test {
protected:
    LocalDataProvidersTest()
    {
        // One stored session that does not decode; whole-box reads skip it.
        qm::BoxStore(m_dir.path(), *m_clock).open("sessions")->put("broken", "not json");
        // The BoxStore above is a temporary that ends with its statement, which releases the box
        // before init() opens the same directory. init() throws qm::IoError on a box that is still
        // held.
        await(m_repo->init());
        await(m_cards->init());
    }

    // Member order matters: the repository's initializer uses the directory and the clock, and the
    // container's uses everything above it. Destruction runs in reverse, so the container goes
    // first and the directory last.
    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock = std::make_shared<qm::FakeClock>(at(1, 8));
    // The wrapper counts calls in reads under the method name and its argument, for example
    // "answersFor s1".
    std::shared_ptr<FlakySessionRepository> m_repo =
        std::make_shared<FlakySessionRepository>(std::make_shared<SessionRepositoryImpl>(m_dir.path(), m_clock));
    // The decks are the shipped assets and not a fake, so which card falls on which day depends on
    // their content. The daily card test therefore searches for suitable days.
    std::shared_ptr<CardRepositoryImpl> m_cards = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    qm::FakeScheduler m_scheduler;
    // The store is replaced beneath sessionRepositoryProvider. A write made on m_repo bypasses the
    // repository that announces writes, so cached providers do not notice it.
    qm::ProviderContainer m_container{
        {
            clockProvider.overrideWithValue(m_clock),
            sessionStoreProvider.overrideWithValue(m_repo),
            cardRepositoryProvider.overrideWithValue(m_cards),
        },
        &m_scheduler};

    // Goes through the container's cache: a second call for the same provider gives the kept value
    // without another store read.
    template <typename P>
    auto value(const P& provider)
    {
        return await(m_container.readFuture(provider));
    }
};

TEST_F(LocalDataProvidersTest, readProviders_giveTheirRepositoryCalls)
{
    // All records are saved before the first provider read, since a value cached earlier would not
    // show them.
    await(m_repo->save(session("nine", at(1, 9))));
    await(m_repo->save(session("ten", at(1, 10))));
    await(m_repo->save(session("eleven", at(1, 11), SessionStatus::completed)));
    // The 12:05 answer is saved before the 12:01 one, so getting "early" first proves sorting by
    // createdAt and not by the order of saving.
    await(m_repo->saveAnswer(answer("ten", "late", at(1, 12, 5))));
    await(m_repo->saveAnswer(answer("ten", "early", at(1, 12, 1))));
    await(m_repo->saveInsight(insight("i1", "ten", at(1, 10))));
    await(m_repo->saveInsight(insight("i2", "nine", at(1, 11))));
    await(m_repo->saveOpportunity(opportunity("o1", "ten", at(1, 10))));
    await(m_repo->saveOpportunity(opportunity("o3", "ten", at(3, 10))));

    EXPECT_EQ(value(allSessionsProvider), await(m_repo->all()));
    EXPECT_EQ(value(allSessionsProvider).first().id(), "eleven");
    EXPECT_EQ(value(sessionByIdProvider("nine")), session("nine", at(1, 9)));
    EXPECT_EQ(value(sessionByIdProvider("none")), std::nullopt);
    // "eleven" started last but is completed, so the choice is between 9:00 and 10:00 and "ten"
    // wins.
    EXPECT_EQ(value(latestActiveSessionProvider)->id(), "ten");
    EXPECT_EQ(value(answersForSessionProvider("ten")), await(m_repo->answersFor("ten")));
    EXPECT_EQ(value(answersForSessionProvider("ten")).first().cardId(), "early");
    EXPECT_EQ(value(insightsForSessionProvider("ten")), QList<Insight>({insight("i1", "ten", at(1, 10))}));
    EXPECT_EQ(value(allInsightsProvider), await(m_repo->allInsights()));
    EXPECT_EQ(value(allInsightsProvider).size(), 2);
    // Session "ten" has two opportunities, updated on day 1 and day 3; the later update is the one
    // given.
    EXPECT_EQ(value(opportunityForSessionProvider("ten"))->id(), "o3");
    EXPECT_EQ(value(allOpportunitiesProvider), await(m_repo->allOpportunities()));

    EXPECT_EQ(value(allCardsProvider), await(m_cards->loadAllCards()));
    // Cards by id are read without awaiting, which works here because the constructor has loaded
    // the decks. An unknown id gives no value and no error.
    EXPECT_EQ(m_container.read(cardByIdProvider("see_1")), m_cards->byId("see_1"));
    EXPECT_EQ(m_container.read(cardByIdProvider("nope")), std::nullopt);
}

TEST_F(LocalDataProvidersTest, twoWatchersOfOneSession_shareOneRead_twoSessionsReadTwice)
{
    // Both subscriptions sit in named variables so that they last until the test ends.
    auto first = m_container.listen(answersForSessionProvider("s1"), [](const auto&) {});
    auto second = m_container.listen(answersForSessionProvider("s1"), [](const auto&) {});
    value(answersForSessionProvider("s1"));
    EXPECT_EQ(m_repo->reads.value("answersFor s1"), 1);

    // Each session id has its own cached value and its own counter: reading s2 adds one there and
    // leaves s1 at one.
    auto other = m_container.listen(answersForSessionProvider("s2"), [](const auto&) {});
    value(answersForSessionProvider("s2"));
    value(answersForSessionProvider("s1"));
    EXPECT_EQ(m_repo->reads.value("answersFor s1"), 1);
    EXPECT_EQ(m_repo->reads.value("answersFor s2"), 1);
}

TEST_F(LocalDataProvidersTest, savedAnswer_showsOnlyAfterTheProviderIsInvalidated)
{
    await(m_repo->saveAnswer(answer("s1", "see_1", at(1, 12))));
    EXPECT_EQ(value(answersForSessionProvider("s1")).size(), 1);

    // The store now holds two answers, but the cached list still has one and the counter stays at
    // one.
    await(m_repo->saveAnswer(answer("s1", "see_2", at(1, 12, 1))));
    EXPECT_EQ(value(answersForSessionProvider("s1")).size(), 1);
    EXPECT_EQ(m_repo->reads.value("answersFor s1"), 1);

    // Invalidating drops the cached list, so the next read goes to the store: two answers, and the
    // second counted read.
    m_container.invalidate(answersForSessionProvider("s1"));
    EXPECT_EQ(value(answersForSessionProvider("s1")).size(), 2);
    EXPECT_EQ(m_repo->reads.value("answersFor s1"), 2);
}

TEST_F(LocalDataProvidersTest, latestActiveSession_isNoneOnAFreshStore)
{
    // The box is not quite empty: the undecodable session from the constructor is in it and must
    // be skipped, not fail this read.
    EXPECT_EQ(value(latestActiveSessionProvider), std::nullopt);
}

TEST_F(LocalDataProvidersTest, dailyCard_followsTheLocalDay_atMidnightAndAfterTheClockJumped)
{
    using namespace std::chrono_literals;
    // Two neighbouring days with different cards.
    int day = 1;
    // Stops at the first day whose card at 23:59 differs from the next day's at 00:01. The bound
    // keeps the latest date used below within the month: day is at most 24, so day + 3 is at most
    // 27.
    while (day < 25 && await(m_cards->dailyCard(at(day, 23, 59))) == await(m_cards->dailyCard(at(day + 1, 0, 1))))
        ++day;
    ASSERT_LT(day, 25);
    const ThinkingCard today = await(m_cards->dailyCard(at(day, 12)));
    const ThinkingCard tomorrow = await(m_cards->dailyCard(at(day + 1, 12)));
    const ThinkingCard later = await(m_cards->dailyCard(at(day + 3, 12)));

    // The clock must be set before the first read, because the wait until midnight is worked out
    // from it: 60 seconds from 23:59.
    m_clock->set(at(day, 23, 59));
    // Watched, as the home and daily screens watch it.
    std::optional<ThinkingCard> shown = value(dailyCardProvider);
    // States without a value are ignored, so shown keeps the last card while the next one loads.
    const qm::Subscription watching = m_container.listen(dailyCardProvider, [&](const qm::AsyncValue<ThinkingCard>& card) {
        if (const ThinkingCard* value = card.valueOrNull())
            shown = *value;
    });
    EXPECT_EQ(shown, today);
    EXPECT_EQ(m_container.read(localDayProvider), at(day, 0));

    // 00:01: the day has ended a minute ago.
    m_clock->set(at(day + 1, 0, 1));
    // Setting the clock fires no timer; only the scheduler does. Of the 60 seconds, 59 leave the
    // old day in place and the last one brings the new day.
    m_scheduler.advance(59s);
    EXPECT_EQ(m_container.read(localDayProvider), at(day, 0)) << "the app's timer has not reached midnight yet";
    m_scheduler.advance(1s);
    EXPECT_TRUE(qm::test::runUntil([&] { return *shown == tomorrow; }));
    EXPECT_EQ(m_container.read(localDayProvider), at(day + 1, 0));

    // The clock moved on two days at once (a machine that slept): seen
    // within the hour.
    m_clock->set(at(day + 3, 9));
    // The next midnight was almost a day away when the timer last fired, yet one hour is enough
    // here, so the provider must look at the clock in shorter steps than the whole wait.
    m_scheduler.advance(1h);
    EXPECT_TRUE(qm::test::runUntil([&] { return *shown == later; }));
}

TEST_F(LocalDataProvidersTest, undecodableSession_failsWithItsDecodingErrorAndIsRetried)
{
    const auto read = [&] { return m_container.read(sessionByIdProvider("broken")); };
    // An error and a pending retry can be seen in the same state: hasError() and isLoading() are
    // both true until the retries run out.
    ASSERT_TRUE(qm::test::runUntil([&] { return read().hasError(); }));
    EXPECT_TRUE(read().isLoading()); // a retry is pending
    EXPECT_THROW(std::rethrow_exception(read().error()), qm::DecodeError);
    EXPECT_EQ(m_scheduler.pendingDelays(), std::vector<std::chrono::milliseconds>({std::chrono::milliseconds(200)}));

    // The retries are used up within these sixty seconds. The error then stays and isLoading()
    // turns false, which marks the failure as final.
    m_scheduler.advance(std::chrono::seconds(60));
    ASSERT_TRUE(qm::test::runUntil([&] { return !read().isLoading(); }));
    EXPECT_TRUE(read().hasError());
    EXPECT_EQ(m_repo->reads.value("byId broken"), 11); // the first read and ten retries
}

struct ClosedStoreCase {
    const char* name;
    const char* box;
    // The providers have different value types; mapping each result to qm::Unit lets one table
    // hold them all.
    std::function<qm::AsyncValue<qm::Unit>(qm::ProviderContainer&)> read;
};

// Only the value is replaced. The error and the loading state pass through map(), and those are
// what the test looks at.
template <typename P>
qm::AsyncValue<qm::Unit> erased(qm::ProviderContainer& container, const P& provider)
{
    return container.read(provider).map([](const auto&) { return qm::Unit(); });
}

TEST(LocalDataProviders, closedStore_failsWithTheStateErrorAndIsNotRetried)
{
    const std::vector<ClosedStoreCase> cases = {
        {"allSessions", "sessions", [](auto& c) { return erased(c, allSessionsProvider); }},
        {"sessionById", "sessions", [](auto& c) { return erased(c, sessionByIdProvider("s")); }},
        {"latestActive", "sessions", [](auto& c) { return erased(c, latestActiveSessionProvider); }},
        {"answersFor", "answers", [](auto& c) { return erased(c, answersForSessionProvider("s")); }},
        {"insightsFor", "insights", [](auto& c) { return erased(c, insightsForSessionProvider("s")); }},
        {"allInsights", "insights", [](auto& c) { return erased(c, allInsightsProvider); }},
        {"opportunityFor", "opportunities", [](auto& c) { return erased(c, opportunityForSessionProvider("s")); }},
        {"allOpportunities", "opportunities", [](auto& c) { return erased(c, allOpportunitiesProvider); }},
    };
    QTemporaryDir dir;
    const auto clock = std::make_shared<qm::FakeClock>(at(1, 8));
    for (const auto& c : cases) {
        // Each case has its own scheduler and container, so the pending count belongs to this one
        // provider.
        qm::FakeScheduler scheduler;
        // Nothing calls init() on this repository, which is what makes the store closed.
        qm::ProviderContainer container(
            {sessionStoreProvider.overrideWithValue(std::make_shared<SessionRepositoryImpl>(dir.path(), clock))},
            &scheduler);
        ASSERT_TRUE(qm::test::runUntil([&] { return c.read(container).hasError(); })) << c.name;
        EXPECT_FALSE(c.read(container).isLoading()) << c.name;
        // A planned retry would be waiting in the scheduler, so a count of zero shows that a
        // qm::StateError is final at once, unlike the decoding error above.
        EXPECT_EQ(scheduler.pendingCount(), 0u) << c.name;
        try {
            // rethrow_exception does not return, so an error of another type leaves the try block
            // and fails the test.
            std::rethrow_exception(c.read(container).error());
        } catch (const qm::StateError& error) {
            EXPECT_EQ(error.message(), QString("SessionRepository box \"%1\" is not open — await init() first.").arg(c.box))
                << c.name;
        }
    }
    // The failed reads must not create box files either.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(LocalDataProviders, cardById_beforeTheDecksAreLoaded_failsAtOnce)
{
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container(
        {cardRepositoryProvider.overrideWithValue(std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS))))},
        &scheduler);
    // The provider is synchronous, so the exception comes straight out of read() and not inside an
    // AsyncValue.
    EXPECT_THROW(container.read(cardByIdProvider("see_1")), CardContentException);
}

TEST(LocalDataProviders, sessionRepository_isOneClosedStoreForTheRun)
{
    qm::FakeScheduler scheduler;
    // Only the clock is overridden, so the store and the repository are the ones the providers
    // build themselves.
    qm::ProviderContainer container({clockProvider.overrideWithValue(std::make_shared<qm::FakeClock>(at(1, 8)))},
                                    &scheduler);
    // The app's repository announces the writes of the one store beneath it.
    ASSERT_NE(dynamic_cast<SessionRepositoryImpl*>(container.read(sessionStoreProvider).get()), nullptr);
    const auto repository = container.read(sessionRepositoryProvider);
    EXPECT_EQ(container.read(sessionRepositoryProvider), repository);
    // Nothing has called init(), and the store's error comes through the repository above it
    // unchanged.
    EXPECT_THROW(await(repository->answersFor("s")), qm::StateError);
    EXPECT_NE(dynamic_cast<const qm::SystemClock*>(qm::ProviderContainer().read(clockProvider).get()), nullptr);
}

} // namespace
} // namespace qm
