// The experiment store: the bodies it sends, how it reads experiments, and
// the two lists that never fail.

#include "support/remote_fixture.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/data/experiment_store.h"

#include "qm/state.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace experiment_store_test {

using qm::test::await;

qm::Json json(const char* text)
{
    return qm::parseJson(std::string_view(text));
}

// Members initialise in declaration order: the client needs the network manager and the
// responder's address, and the store needs the client's transport, so this order has to stay.
class Store : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl(), QStringLiteral("tok")};
    ExperimentStore store{client.transport};
};

// The title, owner name, metric and notes go out even when empty, while a blank optional text is
// left out. Here the two-space experiment becomes "title":"", but the one-space reason and the tab
// in parkCounter leave no key. An empty owner id and a missing reopen day are dropped too.
TEST_F(Store, save_blankPlan_sendsTheFourTextsAndNothingBlank)
{
    const NextAction plan({.experiment = QStringLiteral("  "), .reason = QStringLiteral(" "), .parkCounter = QStringLiteral("\t")});
    await(store.save(QStringLiteral("o1"), plan, Decision::test, QString(), std::nullopt));
    EXPECT_EQ(responder.last().method, "POST");
    EXPECT_EQ(responder.last().target, "/opportunities/o1/experiments");
    EXPECT_EQ(responder.last().body, R"({"title":"","owner_name":"","metric":"","notes":"","decision":"test"})");
}

TEST_F(Store, save_fullPlan_sendsEveryKeyInOrder_trimmed)
{
    // Set before the instants below are built, because Instant::local takes its offset from the
    // zone in force. 23:30 on 5 March in New York is 04:30 UTC on the 6th, so a due date formatted
    // from UTC would fail the test.
    ScopedTimeZone newYork("America/New_York");
    const NextAction plan({.experiment = QStringLiteral(" Buddy week "),
                           .owner = QStringLiteral(" Pim "),
                           // 23:30 in New York is already the 6th in UTC.
                           .dueDate = qm::Instant::local(2026, 3, 5, 23, 30),
                           .metric = QStringLiteral(" D7 retention "),
                           .notes = QStringLiteral(" pair them "),
                           .preMortem = QStringLiteral(" nobody volunteers "),
                           .exampleIo = QStringLiteral(" in: hire, out: buddy "),
                           .confidence = 70,
                           .basis = QStringLiteral("fact"),
                           .reason = QStringLiteral(" cheap "),
                           .killedBy = QStringLiteral("never sent"),
                           .parkCounter = QStringLiteral(" no budget "),
                           .aiRole = QStringLiteral(" match pairs ")});
    // The space in the id has to reach the path as %20.
    await(store.save(QStringLiteral("o 1"), plan, Decision::park, QStringLiteral("u2"), qm::Instant::local(2026, 4, 9, 8, 0)));
    EXPECT_EQ(responder.last().target, "/opportunities/o%201/experiments");
    // The body is compared as one string, so the order of the keys counts as well as their values.
    // killedBy is set in the plan but has no key here, and parkCounter travels as
    // counter_argument.
    EXPECT_EQ(QString::fromUtf8(responder.last().body),
              QStringLiteral(R"({"title":"Buddy week","owner_name":"Pim","due_date":"2026-03-05","metric":"D7 retention",)"
                             R"("notes":"pair them","decision":"park","reason":"cheap","reopen_on":"2026-04-09","owner_id":"u2",)"
                             R"("pre_mortem":"nobody volunteers","confidence":70,"basis":"fact","ai_role":"match pairs",)"
                             R"("example_io":"in: hire, out: buddy","counter_argument":"no budget"})"));
}

TEST_F(Store, blankOpportunity_isNoCanvas_withoutARequest)
{
    // A null id and one of only a space are refused alike, for saving and for listing.
    for (const QString& id : {QString(), QStringLiteral(" ")}) {
        EXPECT_EQ(statusOf([&] { await(store.save(id, NextAction(), Decision::build, std::nullopt, std::nullopt)); }), 404);
        // A 404 maps to unavailable, so the store's own refusal reads to callers just like the
        // server's.
        EXPECT_EQ(ExperimentSaveFailureX::fromError(std::make_exception_ptr(ApiError(404, QStringLiteral("x")))),
                  ExperimentSaveFailure::unavailable);
        EXPECT_EQ(statusOf([&] { await(store.list(id)); }), 404);
    }
    // With no request recorded, the 404s above can only have been raised on the client.
    EXPECT_TRUE(responder.requests().empty());
}

TEST(IsoDay, padsToFourTwoAndTwo_inTheInstantsOwnView)
{
    // Bangkok is seven hours ahead of UTC, so 23:30 on the 5th is 06:30 on the 6th there. The same
    // moment gives two different days, depending on whether the instant is in its UTC or its local
    // view.
    ScopedTimeZone bangkok("Asia/Bangkok");
    EXPECT_EQ(isoDay(qm::Instant::utc(2026, 3, 5, 23, 30)), QStringLiteral("2026-03-05"));
    EXPECT_EQ(isoDay(qm::Instant::utc(2026, 3, 5, 23, 30).toLocal()), QStringLiteral("2026-03-06"));
    // A three-digit year gets a leading zero, which keeps the year at four characters.
    EXPECT_EQ(isoDay(qm::Instant::utc(987, 12, 1)), QStringLiteral("0987-12-01"));
}

TEST_F(Store, closeDraftAndAcks_sendTheirBodies)
{
    qm::Json draft = json(R"({"experiment":"Buddy week"})");
    await(store.saveCloseDraft(QStringLiteral("s1"), draft, QStringLiteral("owner")));
    EXPECT_EQ(responder.last().method, "PATCH");
    EXPECT_EQ(responder.last().target, "/sessions/s1/close-draft");
    EXPECT_EQ(responder.last().body, R"({"draft":{"experiment":"Buddy week"},"page":"owner"})");

    // The note is sent only with a disagreement and only if something is left after trimming.
    // "typed anyway" is dropped because agree is true, the two spaces because they are blank, and
    // " too vague " goes out as "too vague".
    const std::vector<std::tuple<bool, QString, QByteArray>> acks{
        {true, QStringLiteral("typed anyway"), R"({"page":"metric","agree":true})"},
        {false, QStringLiteral("  "), R"({"page":"metric","agree":false})"},
        {false, QStringLiteral(" too vague "), R"({"page":"metric","agree":false,"note":"too vague"})"},
    };
    for (const auto& [agree, note, body] : acks) {
        await(store.ackClosePage(QStringLiteral("s1"), QStringLiteral("metric"), agree, note));
        EXPECT_EQ(responder.last().target, "/sessions/s1/close-acks");
        EXPECT_EQ(responder.last().body, body);
    }
}

TEST_F(Store, outcomeAndReopen_sendTheirBodies_andReadTheReply)
{
    // The reply differs from the first request on purpose: worked is sent and didnt comes back, so
    // the outcome checked below must have been read from the reply. The numeric id 42 must come
    // out as the text "42".
    responder.setDefault(200, R"({"id":42,"title":"Buddy week","outcome":"didnt","counter_verdict":"held"})");
    const TeamExperiment plain = await(store.postOutcome(QStringLiteral("e1"), TeamOutcome::worked, QStringLiteral(" ok "), std::nullopt));
    EXPECT_EQ(responder.last().target, "/experiments/e1/outcome");
    EXPECT_EQ(responder.last().body, R"({"outcome":"worked","note":"ok"})");
    EXPECT_EQ(plain.id(), QStringLiteral("42"));
    EXPECT_EQ(plain.outcome(), TeamOutcome::didnt);
    // The wire word is not always the enumerator's name: didNot is sent as didnt.
    const std::vector<std::pair<PreMortemVerdict, QByteArray>> verdicts{
        {PreMortemVerdict::happened, "happened"}, {PreMortemVerdict::partly, "partly"}, {PreMortemVerdict::didNot, "didnt"}};
    for (const auto& [verdict, wire] : verdicts) {
        await(store.postOutcome(QStringLiteral("e1"), TeamOutcome::unclear, QString(), verdict));
        // Unlike the note of a page acknowledgement, an empty note is still sent here, as "". Only
        // an absent verdict loses its key.
        EXPECT_EQ(responder.last().body, R"({"outcome":"unclear","note":"","pre_mortem_verdict":")" + wire + R"("})");
    }
    const TeamExperiment reopened = await(store.postReopen(QStringLiteral("e1"), QStringLiteral(" still true "), CounterVerdict::held));
    EXPECT_EQ(responder.last().body, R"({"note":"still true","counter_verdict":"held"})");
    EXPECT_EQ(reopened.counterVerdict(), CounterVerdict::held);
    await(store.postReopen(QStringLiteral("e1"), QString(), std::nullopt));
    EXPECT_EQ(responder.last().body, R"({"note":""})");
}

TEST_F(Store, listAndCheckIns_skipWhatIsNotAnObject)
{
    // The text and the number are skipped without failing the list, so two of the four entries
    // remain and e2 moves up to index 1.
    responder.reply(200, R"([{"id":"e1","title":"A"},"stray",3,{"id":"e2","title":"B"}])");
    const QList<TeamExperiment> listed = await(store.list(QStringLiteral("o1")));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].title(), QStringLiteral("B"));
    // A reply that is not an array at all is an error for list, even though stray entries inside
    // one are not.
    responder.reply(200, R"({"id":"e1"})");
    EXPECT_THROW(await(store.list(QStringLiteral("o1"))), qm::TypeError);

    // Check-ins are read more leniently than the list: a missing key, an object in place of the
    // array, or a bare array as the whole reply gives an empty list. In the third reply "e0" is
    // skipped and one entry is left.
    const std::vector<std::pair<const char*, int>> replies{
        {"{}", 0}, {R"({"check_ins":{"id":"e1"}})", 0}, {R"({"check_ins":["e0",{"id":"e1"}]})", 1}, {"[]", 0}};
    for (const auto& [reply, count] : replies) {
        responder.reply(200, reply);
        EXPECT_EQ(await(store.dueCheckIns()).size(), count) << reply;
        EXPECT_EQ(responder.last().target, "/me/team-check-ins");
    }
}

TEST(TeamExperiment, fromJson_lenientWhereItMayBe_strictWhereItMustBe)
{
    // Each lenient case is packed into one object. Words that match no known value, such as the
    // upper-case PARK or "maybe", read as none, as do the number given as a verdict, the empty due
    // date and the unreadable outcome time.
    const TeamExperiment read = TeamExperiment::fromJson(json(
        R"({"id":"e1","title":null,"decision":"PARK","confidence":72.9,"due_date":"","reopen_on":"2026-04-09",
            "outcome":"maybe","counter_verdict":5,"owner_id":null,"pre_mortem_verdict":"partly","outcome_at":"soon"})"));
    EXPECT_EQ(read.title(), QString());
    EXPECT_EQ(read.decision(), std::nullopt);
    // The fraction is cut off, not rounded: 72.9 gives 72.
    EXPECT_EQ(read.confidence(), 72);
    EXPECT_EQ(read.dueDate(), std::nullopt);
    // A date without a time is read as midnight in the local zone, not in UTC.
    EXPECT_EQ(read.reopenOn(), qm::Instant::local(2026, 4, 9));
    EXPECT_EQ(read.outcome(), std::nullopt);
    EXPECT_EQ(read.counterVerdict(), std::nullopt);
    EXPECT_EQ(read.outcomeAt(), std::nullopt);
    EXPECT_EQ(read.id(), QStringLiteral("e1"));
    EXPECT_EQ(TeamExperiment::fromJson(json("{}")).id(), QString());
    // A wrong type in these fields throws instead of reading as none. Even "70" in quotes is
    // refused as a confidence.
    for (const char* bad : {R"({"title":5})", R"({"owner_name":{}})", R"({"confidence":"70"})", R"({"ai_role":1})",
                            R"({"session_id":true})", R"({"example_io":[]})", R"({"notes":2})"})
        EXPECT_THROW(TeamExperiment::fromJson(json(bad)), qm::TypeError) << bad;
}

TEST(TeamExperiment, headlineAndCheckInDate)
{
    const qm::Instant due = qm::Instant::utc(2026, 3, 5);
    const qm::Instant reopen = qm::Instant::utc(2026, 4, 9);
    // A title of only spaces counts as missing, so a parked experiment takes its headline from the
    // reason. Its due date is ignored for the check-in, which follows reopenOn alone.
    const TeamExperiment park({.title = QStringLiteral("   "), .dueDate = due, .decision = Decision::park, .reason = QStringLiteral("no budget")});
    EXPECT_EQ(park.headline(), QStringLiteral("PARK: no budget"));
    EXPECT_EQ(park.checkInDate(), std::nullopt);
    const TeamExperiment parkWithDay({.decision = Decision::park, .reopenOn = reopen});
    EXPECT_EQ(parkWithDay.checkInDate(), reopen);
    // With both dates set, a test decision uses the due date. It has no fallback headline either,
    // so an empty title stays empty.
    const TeamExperiment test({.title = QString(), .dueDate = due, .decision = Decision::test, .reopenOn = reopen});
    EXPECT_EQ(test.headline(), QString());
    EXPECT_EQ(test.checkInDate(), due);
}

TEST(ExperimentSaveFailure, fromError_byStatus)
{
    // A 409 counts as transient, unlike 400 and 422, which are rejected.
    const std::vector<std::pair<int, ExperimentSaveFailure>> cases{
        {0, ExperimentSaveFailure::transient},     {400, ExperimentSaveFailure::rejected},
        {401, ExperimentSaveFailure::signedOut},   {403, ExperimentSaveFailure::notPermitted},
        {404, ExperimentSaveFailure::unavailable}, {409, ExperimentSaveFailure::transient},
        {422, ExperimentSaveFailure::rejected},    {500, ExperimentSaveFailure::transient}};
    for (const auto& [status, failure] : cases)
        EXPECT_EQ(ExperimentSaveFailureX::fromError(std::make_exception_ptr(ApiError(status, QStringLiteral("x")))), failure)
            << status;
    // An error that carries no status falls back to transient.
    EXPECT_EQ(ExperimentSaveFailureX::fromError(std::make_exception_ptr(qm::TypeError(QStringLiteral("x")))),
              ExperimentSaveFailure::transient);
    EXPECT_EQ(ExperimentSaveFailureX::outcomeSheetText(ExperimentSaveFailure::notPermitted),
              QStringLiteral("มีแค่เจ้าของการทดลองที่บันทึกผลได้"));
    EXPECT_EQ(ExperimentSaveFailureX::summaryText(ExperimentSaveFailure::unavailable),
              QStringLiteral("This session has no canvas to attach the experiment to. Export or copy the summary so the plan is not lost."));
}

// ---------------------------------------------------------------- the providers

class Providers : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl()};
    qm::FakeScheduler scheduler;

    // The token store is shared with the fixture, so a test can sign in or out after the container
    // is built. The container is given a pointer to the scheduler, which outlives it because each
    // test keeps its container in a local.
    std::unique_ptr<qm::ProviderContainer> container()
    {
        return std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{apiTransportProvider.overrideWithValue(client.transport),
                                      tokenStoreProvider.overrideWithValue(client.tokens)},
            &scheduler);
    }
};

TEST_F(Providers, dueCheckIns_signedOut_isEmptyWithoutARequest)
{
    auto c = container();
    EXPECT_TRUE(await(c->readFuture(dueTeamCheckInsProvider)).isEmpty());
    // An empty token counts as signed out, just like having none.
    client.tokens->set(QString());
    // Invalidated so that the next read runs the provider again with the changed token.
    c->invalidate(dueTeamCheckInsProvider);
    EXPECT_TRUE(await(c->readFuture(dueTeamCheckInsProvider)).isEmpty());
    EXPECT_TRUE(responder.requests().empty());
    client.tokens->set(QStringLiteral("tok"));
    responder.reply(200, R"({"check_ins":[{"id":"e1"}]})");
    c->invalidate(dueTeamCheckInsProvider);
    EXPECT_EQ(await(c->readFuture(dueTeamCheckInsProvider)).size(), 1);
}

TEST_F(Providers, listsNeverFail)
{
    // Signed in first, because without a token the check-ins would be empty before the server's
    // failure could matter.
    client.tokens->set(QStringLiteral("tok"));
    responder.setDefault(500, R"({"error":"boom"})");
    auto c = container();
    EXPECT_TRUE(await(c->readFuture(dueTeamCheckInsProvider)).isEmpty());
    EXPECT_TRUE(await(c->readFuture(teamExperimentsProvider(QStringLiteral("o1")))).isEmpty());
    // This reply succeeds but is not an array, so the store's list throws a TypeError, which the
    // provider has to turn into an empty list. The new id o2 gives a provider that has not been
    // read yet.
    responder.setDefault(200, R"({"not":"a list"})");
    EXPECT_TRUE(await(c->readFuture(teamExperimentsProvider(QStringLiteral("o2")))).isEmpty());
    EXPECT_FALSE(c->read(teamExperimentsProvider(QStringLiteral("o2"))).hasError());
}

TEST(ProvidersOffline, unreachableServer_givesNoCheckIns)
{
    QNetworkAccessManager http;
    // The token gets the provider past its signed-out answer, so the empty list must come from the
    // refused connection.
    Client client{http, QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()), QStringLiteral("tok")};
    qm::FakeScheduler scheduler;
    qm::ProviderContainer c({apiTransportProvider.overrideWithValue(client.transport),
                             tokenStoreProvider.overrideWithValue(client.tokens)},
                            &scheduler);
    EXPECT_TRUE(await(c.readFuture(dueTeamCheckInsProvider)).isEmpty());
}

} // namespace experiment_store_test
} // namespace qm::test
