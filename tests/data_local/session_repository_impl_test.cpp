/*
 * Drives the session repository over real box files in a temporary directory and checks order,
 * replacement, skipped records, errors and what survives reopening. Records go in through the save
 * calls, or as raw text and patched bytes where a test needs damage, and come back through the
 * reads. init() must run before any other call, and a box has one holder at a time, so a test uses
 * a BoxStore of its own while the repository is closed, or to provoke that conflict. Several tests
 * also check memory sharing: unchanged lists are handed out again, and lists already handed out do
 * not change.
 */
#include "data/local/session_repository_impl.h"
#include "domain/models/reserved_insight.h"

#include "qm/boxstore.h"
#include "qm/errors.h"
#include "qm/json.h"
#include "qm/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace session_repository_impl_test {

using qm::test::await;

// The clock is shared by the stores in these tests and is const, so no test can move it; the times
// on the records come from at().
const auto kClock = std::make_shared<const qm::FakeClock>(qm::Instant::utc(2024, 5, 1, 8, 0));

// The reads sort by these times, so the hour and minute a test picks decide the order it expects.
qm::Instant at(int day, int hour, int minute = 0) { return qm::Instant::local(2024, 5, day, hour, minute); }

SoloSession session(const QString& id, qm::Instant startedAt, SessionStatus status = SessionStatus::active)
{
    SoloSession::Fields f;
    f.id = id;
    f.mode = SoloMode::guidedSprint;
    // The problem text goes beyond ASCII, so comparing a session read back with the original also
    // checks the encoding.
    f.problem = QStringLiteral("ลูกค้าตอบช้า — why?");
    f.status = status;
    // Every session built here starts with the same card, which the test on shared ids relies on.
    f.cardIds = {"see_1", "think_12"};
    f.startedAt = startedAt;
    return SoloSession(f);
}

// The id is made from the session and the card: "s1" and "late" give "a_s1_late". A second answer
// for the same pair therefore replaces the first.
Answer answer(const QString& sessionId, const QString& cardId, qm::Instant createdAt, const QString& content = "ok")
{
    Answer::Fields f;
    f.id = Answer::idFor(sessionId, cardId);
    f.sessionId = sessionId;
    f.cardId = cardId;
    f.content = content;
    f.createdAt = createdAt;
    return Answer(f);
}

// The caller chooses the id, unlike for answers. Saving a used id with another session moves the
// record there.
Insight insight(const QString& id, const QString& sessionId, const QString& cardId, qm::Instant createdAt,
                const QString& text = "note")
{
    Insight::Fields f;
    f.id = id;
    f.sessionId = sessionId;
    f.cardId = cardId;
    f.text = text;
    f.createdAt = createdAt;
    return Insight(f);
}

Opportunity opportunity(const QString& id, const QString& sessionId, qm::Instant updatedAt)
{
    Opportunity::Fields f;
    f.id = id;
    f.sessionId = sessionId;
    f.problem = "p";
    // createdAt is the same for all, so only updatedAt can decide the order of opportunities.
    f.createdAt = at(1, 8);
    f.updatedAt = updatedAt;
    return Opportunity(f);
}

// Keeps the order of the records, so one comparison checks both which records came back and how
// they were sorted.
QStringList ids(const auto& records)
{
    QStringList out;
    for (const auto& r : records)
        out.append(r.id());
    return out;
}

class SessionRepositoryTest : public ::testing::Test {
protected:
    // Declared before the repository, so the repository is destroyed first and has let go of its
    // files when the directory is removed.
    QTemporaryDir m_dir;
    // Constructed but not opened: a test calls openRepo() itself, after it has written any raw
    // values. The pointer lets a test drop the repository and build another, as a restart would.
    std::unique_ptr<SessionRepositoryImpl> m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);

    void openRepo() { await(m_repo->init()); }

    // Writes raw values into a box while no repository holds it.
    void writeRaw(const QString& boxName, const QString& key, const QString& value)
    {
        // The store is local and releases the box on return. Were it still held, the later
        // openRepo() would throw qm::IoError.
        qm::BoxStore store(m_dir.path(), *kClock);
        store.open(boxName)->put(key, value);
    }
};

struct GuardCase {
    const char* box;
    // The lambdas capture nothing, and the reference they take is to *m_repo, which outlives the
    // awaited task.
    std::function<QCoro::Task<>(SessionRepository&)> call;
};

TEST_F(SessionRepositoryTest, beforeInit_everyOperationFailsWithTheStateErrorOfItsBox)
{
    const std::vector<GuardCase> cases = {
        {"sessions", [](SessionRepository& r) -> QCoro::Task<> { co_await r.create(session("s", at(1, 9))); }},
        {"sessions", [](SessionRepository& r) -> QCoro::Task<> { co_await r.save(session("s", at(1, 9))); }},
        {"sessions", [](SessionRepository& r) -> QCoro::Task<> { co_await r.byId("s"); }},
        {"sessions", [](SessionRepository& r) -> QCoro::Task<> { co_await r.all(); }},
        {"sessions", [](SessionRepository& r) -> QCoro::Task<> { co_await r.latestActive(); }},
        {"answers", [](SessionRepository& r) -> QCoro::Task<> { co_await r.saveAnswer(answer("s", "c", at(1, 9))); }},
        {"answers", [](SessionRepository& r) -> QCoro::Task<> { co_await r.answersFor("any"); }},
        {"answers",
         [](SessionRepository& r) -> QCoro::Task<> {
             // A named local lives in the coroutine's frame, so the list is still there when the
             // awaited call uses it.
             const QList<QString> ids(1, QStringLiteral("any"));
             co_await r.answersForSessions(ids);
         }},
        {"insights", [](SessionRepository& r) -> QCoro::Task<> { co_await r.saveInsight(insight("i", "s", "c", at(1, 9))); }},
        {"insights", [](SessionRepository& r) -> QCoro::Task<> { co_await r.insightsFor("s"); }},
        {"insights", [](SessionRepository& r) -> QCoro::Task<> { co_await r.allInsights(); }},
        {"insights", [](SessionRepository& r) -> QCoro::Task<> { co_await r.insightsBySession(); }},
        {"opportunities", [](SessionRepository& r) -> QCoro::Task<> { co_await r.saveOpportunity(opportunity("o", "s", at(1, 9))); }},
        {"opportunities", [](SessionRepository& r) -> QCoro::Task<> { co_await r.allOpportunities(); }},
        {"opportunities", [](SessionRepository& r) -> QCoro::Task<> { co_await r.opportunityForSession("s"); }},
    };
    for (const auto& c : cases) {
        try {
            // Both the call and the await are inside the try block, so it makes no difference
            // whether the error is thrown at once or from the task. An error of another type
            // escapes and fails the test.
            await(c.call(*m_repo));
            ADD_FAILURE() << "no error for a call on " << c.box;
        } catch (const qm::StateError& error) {
            EXPECT_EQ(error.message(), QString("SessionRepository box \"%1\" is not open — await init() first.").arg(c.box));
        }
    }
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty()); // nothing was written
}

TEST_F(SessionRepositoryTest, afterInit_aFreshStoreIsEmpty)
{
    openRepo();
    EXPECT_TRUE(await(m_repo->answersFor("any")).isEmpty());
    EXPECT_TRUE(await(m_repo->all()).isEmpty());
    EXPECT_EQ(await(m_repo->latestActive()), std::nullopt);
    EXPECT_EQ(await(m_repo->byId("missing")), std::nullopt);
    EXPECT_EQ(await(m_repo->opportunityForSession("s")), std::nullopt);
    // init() creates a file for each box, even for one that holds no record yet.
    for (const char* name : {"sessions", "answers", "insights", "opportunities"})
        EXPECT_TRUE(QFile::exists(m_dir.filePath(QString(name) + ".box"))) << name;
}

TEST_F(SessionRepositoryTest, secondInit_isANoOp)
{
    openRepo();
    await(m_repo->save(session("s1", at(1, 9))));
    // The session saved in between must still be there afterwards: the second init() neither fails
    // nor empties an open box.
    EXPECT_NO_THROW(openRepo());
    EXPECT_EQ(await(m_repo->all()).size(), 1);
}

TEST_F(SessionRepositoryTest, createThenById_givesAnEqualSessionAndCreateReplaces)
{
    openRepo();
    const SoloSession first = session("s1", at(1, 9));
    // create() hands back the session it stored.
    EXPECT_EQ(await(m_repo->create(first)), first);
    EXPECT_EQ(await(m_repo->byId("s1")), first);

    const SoloSession changed = first.copyWith({.status = SessionStatus::completed});
    // The id is already in use, so create() overwrites: all() gives one session, not two.
    await(m_repo->create(changed));
    EXPECT_EQ(await(m_repo->byId("s1")), changed);
    EXPECT_EQ(await(m_repo->all()), QList<SoloSession>({changed}));
}

TEST_F(SessionRepositoryTest, recordsAreStoredAsCompactJsonAndSurviveARestart)
{
    const SoloSession s = session("s1", at(1, 9));
    const Answer a = answer("s1", "see_1", at(1, 9, 5));
    const Insight i = insight("i1", "s1", "see_1", at(1, 9, 6));
    const Opportunity o = opportunity("o1", "s1", at(1, 9, 7));
    openRepo();
    await(m_repo->save(s));
    await(m_repo->saveAnswer(a));
    await(m_repo->saveInsight(i));
    await(m_repo->saveOpportunity(o));
    // Closes the box files, so that the BoxStore below can open them.
    m_repo.reset();

    {
        // The inner block ends this store before the new repository opens the same boxes.
        qm::BoxStore store(m_dir.path(), *kClock);
        EXPECT_EQ(store.open("sessions")->get("s1"), qm::toJsonText(s.toJson()));
        // Nothing in this answer contains a space, neither its ids, its content nor its time, so a
        // space could only come from the JSON layout.
        EXPECT_FALSE(store.open("answers")->get(a.id())->contains(' '));
    }

    m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);
    openRepo();
    EXPECT_EQ(await(m_repo->byId("s1")), s);
    EXPECT_EQ(await(m_repo->answersFor("s1")), QList<Answer>({a}));
    EXPECT_EQ(await(m_repo->allInsights()), QList<Insight>({i}));
    EXPECT_EQ(await(m_repo->allOpportunities()), QList<Opportunity>({o}));
}

// Ids that repeat across many records are kept in memory once. Equality cannot show this, so the
// test asks isSharedWith() whether two strings use the same data.
TEST_F(SessionRepositoryTest, recordsOfOneSessionOrCardHoldItsIdOnce_readFromDiskAndAfterPuts)
{
    openRepo();
    await(m_repo->save(session("s1", at(1, 9))));
    await(m_repo->save(session("s2", at(1, 10))));
    for (const char* card : {"see_1", "think_12"}) {
        await(m_repo->saveAnswer(answer("s1", card, at(1, 9, 5))));
        await(m_repo->saveAnswer(answer("s2", card, at(1, 10, 5))));
        // The insight id is built from the card, which gives s1 two notes, one for each card.
        await(m_repo->saveInsight(insight(QStringLiteral("i_s1_") + card, "s1", card, at(1, 9, 6))));
    }
    // An ASSERT inside the lambda leaves only the lambda, so later checks still run; when says at
    // which stage a check failed.
    const auto check = [&](const char* when) {
        const QList<Answer> first = await(m_repo->answersFor("s1"));
        const QList<Answer> second = await(m_repo->answersFor("s2"));
        const QList<Insight> notes = await(m_repo->insightsFor("s1"));
        const QList<SoloSession> sessions = await(m_repo->all());
        ASSERT_EQ(first.size(), 2) << when;
        ASSERT_EQ(second.size(), 2) << when;
        ASSERT_EQ(notes.size(), 2) << when;
        ASSERT_EQ(sessions.size(), 2) << when;
        EXPECT_EQ(first[0].sessionId(), "s1") << when;
        EXPECT_TRUE(first[0].sessionId().isSharedWith(first[1].sessionId())) << when;
        EXPECT_TRUE(notes[0].sessionId().isSharedWith(notes[1].sessionId())) << when;
        // The same card of two sessions, and of answers and sessions alike.
        EXPECT_EQ(first[0].cardId(), second[0].cardId()) << when;
        EXPECT_TRUE(first[0].cardId().isSharedWith(second[0].cardId())) << when;
        EXPECT_TRUE(sessions[0].cardIds().first().isSharedWith(sessions[1].cardIds().first())) << when;
        // The counter-check: different ids must not share data.
        EXPECT_FALSE(first[0].sessionId().isSharedWith(second[0].sessionId())) << when;
    };
    check("after the puts");
    // These puts replace records that the first check has already decoded, so a new record has to
    // take up the ids in use and not bring its own copies.
    await(m_repo->saveAnswer(answer("s1", "see_1", at(1, 9, 5), "again")));
    await(m_repo->saveInsight(insight("i_s1_see_1", "s1", "see_1", at(1, 9, 6), "again")));
    check("after puts to the decoded boxes");
    // The new repository is built while the old one still holds the boxes. That works because the
    // constructor opens none of them, and the assignment destroys the old one before openRepo()
    // runs.
    m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);
    openRepo();
    check("read from disk");
}

// One damaged byte in a box costs only the record it hits: an answer of a
// session keeps the other, and a damaged old version of a session leaves
// the session as last saved.
TEST_F(SessionRepositoryTest, aDamagedByteInABox_costsOnlyTheRecordItHits)
{
    const SoloSession started = session("s1", at(1, 9));
    SoloSession::Fields finished = started.fields();
    finished.status = SessionStatus::completed;
    finished.finishedAt = at(1, 9, 30);
    const SoloSession done(finished);
    const Answer first = answer("s1", "see_1", at(1, 9, 5), "the first answer");
    const Answer second = answer("s1", "think_12", at(1, 9, 6), "the second answer");
    openRepo();
    // The session is saved twice under one id, which leaves two versions in the file: first
    // active, then completed.
    await(m_repo->save(started));
    await(m_repo->saveAnswer(first));
    await(m_repo->saveAnswer(second));
    await(m_repo->save(done));
    // The files are patched while no repository has them open.
    m_repo.reset();

    // Overwrites one byte in place and keeps the file length, so everything behind it stays at its
    // offset. The local QFile writes its data out when the lambda ends, before the repository
    // opens again.
    const auto damage = [&](const QString& box, const QByteArray& inside) {
        QFile file(QDir(m_dir.path()).filePath(box + ".box"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Finds the first occurrence. The active status appears only in the older version of the
        // session, since the later one is completed.
        const qsizetype at = bytes.indexOf(inside);
        // Without a match the index would be -1, and the write below would fall outside the array.
        ASSERT_GE(at, 0);
        bytes[at] = '\0';
        file.seek(0);
        file.write(bytes);
    };
    // The older of the session's two frames, and the first answer.
    damage("sessions", "\"status\":\"active\"");
    damage("answers", "the first answer");

    m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);
    openRepo();
    EXPECT_EQ(await(m_repo->all()), QList<SoloSession>({done}));
    // The damaged version is older than the intact one, so the session still reads as completed at
    // 9:30.
    EXPECT_EQ(await(m_repo->byId("s1")), done);
    EXPECT_EQ(await(m_repo->answersFor("s1")), QList<Answer>({second}));
}

TEST_F(SessionRepositoryTest, replacedValueDamagedWhileOpen_theSaveStillReplacesItsRecord)
{
    const Answer first = answer("s1", "see_1", at(1, 9, 5), "the first answer");
    const Answer other = answer("s1", "think_12", at(1, 9, 6), "the other answer");
    openRepo();
    await(m_repo->saveAnswer(first));
    await(m_repo->saveAnswer(other));
    // The box is read once before the damage, so the save below meets records already decoded and
    // a stored value that no longer matches them.
    ASSERT_EQ(await(m_repo->answersFor("s1")), QList<Answer>({first, other}));

    // The frame of the first answer changed on disk under the open store.
    QFile file(QDir(m_dir.path()).filePath("answers.box"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // One letter changes and the length stays: the text is still valid JSON, but not what was
    // written.
    bytes[bytes.indexOf("the first answer")] = 'T';
    file.seek(0);
    file.write(bytes);
    // Closed here because the variable lives on to the end of the test, and the change has to
    // reach the disk before the save.
    file.close();

    // Moved to another session: the record leaves the one it was in.
    Answer::Fields moved = first.fields();
    // Only the session and the content change. The id stays "a_s1_see_1", so the save replaces the
    // damaged record and does not add one.
    moved.sessionId = "s2";
    moved.content = "moved";
    await(m_repo->saveAnswer(Answer(moved)));
    EXPECT_EQ(await(m_repo->answersFor("s1")), QList<Answer>({other}));
    EXPECT_EQ(await(m_repo->answersFor("s2")), QList<Answer>({Answer(moved)}));

    // The same result must come from the files alone, without the records decoded earlier.
    m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);
    openRepo();
    EXPECT_EQ(await(m_repo->answersFor("s1")), QList<Answer>({other}));
    EXPECT_EQ(await(m_repo->answersFor("s2")), QList<Answer>({Answer(moved)}));
}

TEST_F(SessionRepositoryTest, undecodableSession_isSkippedByReadsAndFailsById)
{
    // Five stored values fail in different ways: text that is not JSON, an array, an object
    // without started_at, an unknown mode and a time that cannot be parsed. The first and the last
    // two give qm::DecodeError, the other two qm::TypeError.
    writeRaw("sessions", "bad", "not json {");
    writeRaw("sessions", "array", "[1,2]");
    writeRaw("sessions", "noStart", R"({"id":"noStart","mode":"quick_flip","status":"active"})");
    writeRaw("sessions", "badMode", R"({"id":"badMode","mode":"slow","status":"active","started_at":"2024-05-01T09:00:00.000"})");
    writeRaw("sessions", "badTime", R"({"id":"badTime","mode":"quick_flip","status":"active","started_at":"yesterday"})");
    openRepo();
    await(m_repo->save(session("good", at(1, 9))));

    EXPECT_EQ(ids(await(m_repo->all())), QStringList({"good"}));
    // Three of the bad values claim to be active as well, and none of them may be picked or stop
    // the search.
    EXPECT_EQ(await(m_repo->latestActive())->id(), "good");
    // Text that is not JSON may be retried; a value of the wrong shape never.
    for (const char* key : {"bad", "badMode", "badTime"})
        EXPECT_THROW(await(m_repo->byId(key)), qm::DecodeError) << key;
    for (const char* key : {"array", "noStart"})
        EXPECT_THROW(await(m_repo->byId(key)), qm::TypeError) << key;
}

TEST_F(SessionRepositoryTest, undecodableValuesOfTheOtherBoxes_areSkipped)
{
    // One bad value for each box: cut-off JSON, a bare number and an object without most of its
    // fields. Each must leave the good record saved beside it readable.
    writeRaw("answers", "x", "{");
    writeRaw("insights", "x", "42");
    writeRaw("opportunities", "x", R"({"id":"x"})");
    openRepo();
    await(m_repo->saveAnswer(answer("s1", "c", at(1, 12))));
    await(m_repo->saveInsight(insight("i1", "s1", "c", at(1, 12))));
    await(m_repo->saveOpportunity(opportunity("o1", "s1", at(1, 12))));
    EXPECT_EQ(await(m_repo->answersFor("s1")).size(), 1);
    EXPECT_EQ(ids(await(m_repo->allInsights())), QStringList({"i1"}));
    EXPECT_EQ(ids(await(m_repo->allOpportunities())), QStringList({"o1"}));
}

// Collects the debug lines written while it lives.
TEST_F(SessionRepositoryTest, undecodableValue_isSkippedWithOneDebugLineNotRepeatedByLaterReads)
{
    writeRaw("insights", "x", "42");
    writeRaw("answers", "y", R"({"id":"y"})");
    openRepo();
    // Capturing starts after the box files are opened, so only lines written by the saves and
    // reads below are counted.
    qm::test::LogCapture debug;
    await(m_repo->saveInsight(insight("i1", "s1", "c", at(1, 12))));
    EXPECT_EQ(ids(await(m_repo->allInsights())), QStringList({"i1"}));
    EXPECT_EQ(ids(await(m_repo->insightsFor("s1"))), QStringList({"i1"}));
    // The answers are read for the first time here, which is why their line comes second.
    EXPECT_TRUE(await(m_repo->answersFor("s1")).isEmpty());
    // Read again, and after a put: the values are not decoded again.
    await(m_repo->saveInsight(insight("i2", "s1", "c", at(1, 13))));
    EXPECT_EQ(ids(await(m_repo->allInsights())), QStringList({"i2", "i1"}));
    EXPECT_TRUE(await(m_repo->answersFor("s1")).isEmpty());

    // Five reads and two puts leave two lines, one for each bad value.
    ASSERT_EQ(debug.lines().size(), 2) << debug.lines().join('\n').toStdString();
    EXPECT_TRUE(debug.lines()[0].startsWith("box \"insights\": skipping a stored value that does not decode: "))
        << debug.lines()[0].toStdString();
    EXPECT_TRUE(debug.lines()[1].startsWith("box \"answers\": skipping a stored value that does not decode: "))
        << debug.lines()[1].toStdString();
    // The line names the missing field, which tells a reader of the log why the value was skipped.
    EXPECT_TRUE(debug.lines()[1].contains("session_id")) << debug.lines()[1].toStdString();
}

TEST_F(SessionRepositoryTest, all_newestStartFirst_andLatestActiveSkipsTheCompleted)
{
    openRepo();
    // Saved in an order that is neither oldest nor newest first, so the expected list can only
    // come from sorting.
    await(m_repo->save(session("nine", at(1, 9))));
    await(m_repo->save(session("eleven", at(1, 11), SessionStatus::completed)));
    await(m_repo->save(session("ten", at(1, 10))));
    EXPECT_EQ(ids(await(m_repo->all())), QStringList({"eleven", "ten", "nine"}));
    // "eleven" is newer but completed, so the search goes on to "ten".
    EXPECT_EQ(await(m_repo->latestActive())->id(), "ten");
}

TEST_F(SessionRepositoryTest, latestActive_isNoneWhenNoSessionIsActive)
{
    openRepo();
    await(m_repo->save(session("done", at(1, 9), SessionStatus::completed)));
    // An idle session does not count as active, even though it is the newest and not completed.
    await(m_repo->save(session("idle", at(1, 10), SessionStatus::idle)));
    EXPECT_EQ(await(m_repo->latestActive()), std::nullopt);
}

TEST_F(SessionRepositoryTest, answersFor_oldestFirstAndOnlyTheSession)
{
    openRepo();
    // The later answer is saved first, and s2 has the earliest of all, so both the sorting and the
    // filter by session are needed for the expected lists.
    await(m_repo->saveAnswer(answer("s1", "late", at(1, 12, 5))));
    await(m_repo->saveAnswer(answer("s1", "early", at(1, 12, 1))));
    await(m_repo->saveAnswer(answer("s2", "other", at(1, 12, 0))));
    EXPECT_EQ(ids(await(m_repo->answersFor("s1"))), QStringList({"a_s1_early", "a_s1_late"}));
    EXPECT_EQ(ids(await(m_repo->answersFor("s2"))), QStringList({"a_s2_other"}));

    // A later answer to the same card replaces the earlier one.
    await(m_repo->saveAnswer(answer("s1", "late", at(1, 12, 9), "changed")));
    // The replacement was written at 12:09 under the id "a_s1_late", so there are still two
    // answers and the changed one is last.
    const QList<Answer> answers = await(m_repo->answersFor("s1"));
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.last().content(), "changed");
}

TEST_F(SessionRepositoryTest, answersForSessions_givesEachSessionsAnswersInTheOrderOfTheIds)
{
    openRepo();
    await(m_repo->saveAnswer(answer("s1", "late", at(1, 12, 5))));
    await(m_repo->saveAnswer(answer("s1", "early", at(1, 12, 1))));
    await(m_repo->saveAnswer(answer("s2", "other", at(1, 12, 0))));
    // An id without answers gives an empty list in its place; a repeated id its answers again.
    const QList<QList<Answer>> read = await(m_repo->answersForSessions(QStringList{"s2", "none", "s1", "s2"}));
    // Four ids give four lists, matched by position: a caller can pair ids[i] with read[i] without
    // looking inside.
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(ids(read[0]), QStringList({"a_s2_other"}));
    EXPECT_TRUE(read[1].isEmpty());
    EXPECT_EQ(ids(read[2]), QStringList({"a_s1_early", "a_s1_late"}));
    EXPECT_EQ(read[3], read[0]);
    // Asking for one id must agree with answersFor(), also for an id without answers.
    for (const QString& id : {"s1", "s2", "none"})
        EXPECT_EQ(await(m_repo->answersForSessions({id})).first(), await(m_repo->answersFor(id))) << id.toStdString();
    EXPECT_TRUE(await(m_repo->answersForSessions({})).isEmpty());

    // A put is seen by the next read, also one with the very list of ids
    // an earlier read was answered for.
    const QList<QString> same = QStringList{"s1", "s2"};
    EXPECT_EQ(ids(await(m_repo->answersForSessions(same))[1]), QStringList({"a_s2_other"}));
    await(m_repo->saveAnswer(answer("s2", "other", at(1, 12, 0), "changed")));
    // A different list of ids is asked first, then the one used before the put, so neither a fresh
    // look-up nor a kept one may give the old content.
    EXPECT_EQ(await(m_repo->answersForSessions(QStringList{"s2"})).first().first().content(), "changed");
    EXPECT_EQ(await(m_repo->answersForSessions(same))[1].first().content(), "changed");
    await(m_repo->saveAnswer(answer("s1", "added", at(1, 12, 7))));
    // The added answer is from 12:07 and sorts behind the one from 12:05.
    EXPECT_EQ(ids(await(m_repo->answersForSessions(same))[0]), QStringList({"a_s1_early", "a_s1_late", "a_s1_added"}));
}

TEST_F(SessionRepositoryTest, answersForSessions_keepsTheAnswersOfListsAskedInTurn_throughPutsToOtherSessions)
{
    openRepo();
    await(m_repo->saveAnswer(answer("s1", "early", at(1, 12, 1))));
    await(m_repo->saveAnswer(answer("s2", "other", at(1, 12, 0))));
    // Two readers asking for their own lists in turn (every session, and
    // those one figure needs) are each handed the answer kept for their list.
    const QList<QString> every = QStringList{"s1", "s2"};
    const QList<QString> some = QStringList{"s2"};
    const QList<QList<Answer>> everyRead = await(m_repo->answersForSessions(every));
    const QList<QList<Answer>> someRead = await(m_repo->answersForSessions(some));
    // The two lists are asked for alternately. If only the latest answer were kept, each request
    // would push out the other's and the sharing would be lost.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(await(m_repo->answersForSessions(every)).isSharedWith(everyRead)) << round;
        EXPECT_TRUE(await(m_repo->answersForSessions(some)).isSharedWith(someRead)) << round;
    }
    // An equal list of its own is looked up afresh, with the same answers.
    const QList<QList<Answer>> copyRead = await(m_repo->answersForSessions(QStringList{"s1", "s2"}));
    // The ids are equal but the list was built separately. The kept answer is found by the shared
    // list itself and not by its content.
    EXPECT_FALSE(copyRead.isSharedWith(everyRead));
    EXPECT_EQ(copyRead, everyRead);
    // After a put both lists hold it; the answers of the session it did not
    // touch are still the ones handed out before.
    await(m_repo->saveAnswer(answer("s2", "other", at(1, 12, 0), "changed")));
    const QList<QList<Answer>> afterEvery = await(m_repo->answersForSessions(every));
    const QList<QList<Answer>> afterSome = await(m_repo->answersForSessions(some));
    // The outer lists are new because each holds s2, whose answer was replaced.
    EXPECT_FALSE(afterEvery.isSharedWith(everyRead));
    EXPECT_FALSE(afterSome.isSharedWith(someRead));
    EXPECT_EQ(afterEvery[1].first().content(), "changed");
    EXPECT_EQ(afterSome[0].first().content(), "changed");
    // The put touched s2 alone, so the inner list of s1 is the same one as before.
    EXPECT_TRUE(afterEvery[0].isSharedWith(everyRead[0]));
    EXPECT_EQ(everyRead[1].first().content(), "ok") << "a list handed out stays as it was";

    // A record moved to another session leaves the one and joins the other.
    Answer moved = answer("s2", "other", at(1, 12, 0), "moved");
    Answer::Fields fields = moved.fields();
    // The record keeps the id "a_s2_other" and only its session changes, so one put has to update
    // two sessions.
    fields.sessionId = QStringLiteral("s1");
    await(m_repo->saveAnswer(Answer(fields)));
    const QList<QList<Answer>> afterMove = await(m_repo->answersForSessions(every));
    // The moved answer is from 12:00 and sorts ahead of the one from 12:01.
    EXPECT_EQ(ids(afterMove[0]), QStringList({"a_s2_other", "a_s1_early"}));
    EXPECT_TRUE(afterMove[1].isEmpty());
    // The kept answer for s2 alone must follow the move too, although the record now belongs to a
    // session outside that list.
    EXPECT_TRUE(await(m_repo->answersForSessions(some)).first().isEmpty());
    EXPECT_EQ(afterMove, await(m_repo->answersForSessions(QStringList{"s1", "s2"}))) << "the same as a fresh look-up";
}

TEST_F(SessionRepositoryTest, insightsBySession_givesEverySessionsInsights_andKeepsTheListsAPutDidNotTouch)
{
    openRepo();
    // What the plain grouping of allInsights gives, which every read must equal.
    const auto grouped = [&] { return await(m_repo->SessionRepository::insightsBySession()); };
    // Sessions without insights get no list, so an empty store gives no lists at all.
    EXPECT_TRUE(await(m_repo->insightsBySession()).isEmpty());
    // s2 is saved before s1, so finding s1 first below shows the order by id.
    await(m_repo->saveInsight(insight("i2", "s2", "see_1", at(1, 12, 0))));
    await(m_repo->saveInsight(insight("i1a", "s1", "see_1", at(1, 12, 1))));
    await(m_repo->saveInsight(insight("i1b", "s1", "see_2", at(1, 12, 5))));
    const QList<QList<Insight>> first = await(m_repo->insightsBySession());
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(ids(first[0]), QStringList({"i1b", "i1a"})) << "sessions by id, each newest first";
    EXPECT_EQ(first[0], await(m_repo->insightsFor("s1")));
    EXPECT_EQ(first[1], await(m_repo->insightsFor("s2")));
    // grouped() calls the base class version by its qualified name. The two ways of building the
    // result have to agree after every change.
    EXPECT_EQ(first, grouped());
    EXPECT_TRUE(await(m_repo->insightsBySession()).isSharedWith(first)) << "kept until a put";

    // A put changes the list of the session it touched; the other's is the one handed out.
    await(m_repo->saveInsight(insight("i2", "s2", "see_1", at(1, 12, 0), "changed")));
    const QList<QList<Insight>> afterPut = await(m_repo->insightsBySession());
    // The list of s1 is handed out again as it was; only that of s2 is made anew.
    EXPECT_TRUE(afterPut[0].isSharedWith(first[0]));
    EXPECT_EQ(afterPut[1].first().text(), "changed");
    EXPECT_EQ(first[1].first().text(), "note") << "a read handed out stays as it was";
    EXPECT_EQ(afterPut, grouped());

    // A new session takes its place among the ids; a record moved away
    // leaves its session, which goes when it holds none.
    struct Step {
        Insight put;
        // The ids expected after the put, one inner list for each session.
        QList<QStringList> expected;
    };
    // The steps build on each other. i0 first opens s0, which sorts ahead of s1. It then moves to
    // s1, where 13:00 makes it the newest, and s0 disappears. Last, i2 moves to s1 with 11:00 and
    // becomes the oldest there, which leaves one session.
    const std::vector<Step> steps = {
        {insight("i0", "s0", "see_1", at(1, 13, 0)), {{"i0"}, {"i1b", "i1a"}, {"i2"}}},
        {insight("i0", "s1", "see_1", at(1, 13, 0)), {{"i0", "i1b", "i1a"}, {"i2"}}},
        {insight("i2", "s1", "see_1", at(1, 11, 0)), {{"i0", "i1b", "i1a", "i2"}}},
    };
    for (const Step& step : steps) {
        const QList<QList<Insight>> before = await(m_repo->insightsBySession());
        await(m_repo->saveInsight(step.put));
        const QList<QList<Insight>> read = await(m_repo->insightsBySession());
        QList<QStringList> readIds;
        for (const QList<Insight>& list : read)
            readIds.append(ids(list));
        EXPECT_EQ(readIds, step.expected) << step.put.id().toStdString();
        EXPECT_EQ(read, grouped()) << step.put.id().toStdString();
        // Every step changes some session, so the outer list must not be the one kept from before
        // the put.
        EXPECT_FALSE(read.isSharedWith(before));
    }

    // Reopening drops what was kept in memory, so the grouping has to be built again from the
    // files.
    m_repo = std::make_unique<SessionRepositoryImpl>(m_dir.path(), kClock);
    openRepo();
    EXPECT_EQ(await(m_repo->insightsBySession()), grouped()) << "the same after reopening";
}

TEST_F(SessionRepositoryTest, recordsForASession_matchTheSessionIdFieldWhateverItsCharacters)
{
    openRepo();
    // Ids that hold one another, and ids JSON writes escaped.
    const QStringList sessionIds = {"s1", "s1x", "xs1", "s\"q", "s/slash", QStringLiteral("ห้อง"), "s\\b"};
    // Every session gets exactly one answer and one insight. A look-up that found s1 inside the
    // other ids would also return the records of s1x and xs1, three in place of one.
    for (const QString& id : sessionIds) {
        await(m_repo->saveAnswer(answer(id, "see_1", at(1, 12, 0))));
        await(m_repo->saveInsight(insight("i_" + id, id, "see_1", at(1, 12, 0))));
    }
    // The look-ups start only after all records are saved, so each id is tested against all the
    // others.
    for (const QString& id : sessionIds) {
        EXPECT_EQ(ids(await(m_repo->answersFor(id))), QStringList({Answer::idFor(id, "see_1")})) << id.toStdString();
        EXPECT_EQ(ids(await(m_repo->insightsFor(id))), QStringList({"i_" + id})) << id.toStdString();
    }
}

TEST_F(SessionRepositoryTest, opportunityForSession_givesTheMostRecentlyUpdated)
{
    openRepo();
    // The ids name the day of the last update. may5 is the newest of all but belongs to s2, so s1
    // must give may3.
    await(m_repo->saveOpportunity(opportunity("may1", "s1", at(1, 10))));
    await(m_repo->saveOpportunity(opportunity("may3", "s1", at(3, 10))));
    await(m_repo->saveOpportunity(opportunity("may5", "s2", at(5, 10))));
    EXPECT_EQ(await(m_repo->opportunityForSession("s1"))->id(), "may3");
    EXPECT_EQ(ids(await(m_repo->allOpportunities())), QStringList({"may5", "may3", "may1"}));
    // A session without an opportunity gives no value and no error.
    EXPECT_EQ(await(m_repo->opportunityForSession("s3")), std::nullopt);
}

TEST_F(SessionRepositoryTest, insightWithAnExistingId_replacesIt)
{
    openRepo();
    await(m_repo->saveInsight(insight("i1", "s1", "see_1", at(1, 9), "first")));
    await(m_repo->saveInsight(insight("i1", "s1", "see_1", at(1, 10), "second")));
    const QList<Insight> all = await(m_repo->allInsights());
    // The second save uses the same id with a later time, and the earlier version must not remain
    // beside it.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().text(), "second");
}

TEST_F(SessionRepositoryTest, insightsFor_includesReservedRecordsNewestFirst)
{
    openRepo();
    await(m_repo->saveInsight(insight("i_s1_see_1", "s1", "see_1", at(1, 9))));
    // A reserved record is an insight with a marker in place of its card id. insightsFor() does
    // not filter it out, and it sorts by its time like any note.
    await(m_repo->saveInsight(insight(ReservedInsight::nextActionId("s1"), "s1", ReservedInsight::nextActionMarker, at(1, 11))));
    await(m_repo->saveInsight(insight("i_s1_think_12", "s1", "think_12", at(1, 10))));
    await(m_repo->saveInsight(insight("i_s2_see_1", "s2", "see_1", at(1, 12))));
    EXPECT_EQ(ids(await(m_repo->insightsFor("s1"))),
              QStringList({ReservedInsight::nextActionId("s1"), "i_s1_think_12", "i_s1_see_1"}));
    // Across sessions the insight of s2 from 12:00 is the newest, so the order holds for the whole
    // box and not within each session.
    EXPECT_EQ(ids(await(m_repo->allInsights())).first(), "i_s2_see_1");
}

TEST_F(SessionRepositoryTest, failedPut_reachesTheCallerOfSave)
{
    openRepo();
    // The session id is the key of the record, and the box refuses one of 256 characters.
    const QString tooLong(256, 'x');
    EXPECT_THROW(await(m_repo->save(session(tooLong, at(1, 9)))), qm::ArgumentError);
    // The refused session must not show up in reads either.
    EXPECT_TRUE(await(m_repo->all()).isEmpty());
}

TEST_F(SessionRepositoryTest, failedOpening_keepsTheOpenBoxesAndASecondInitOpensTheRest)
{
    // A second store holds the insights box, so init() fails when it gets there.
    qm::BoxStore other(m_dir.path(), *kClock);
    auto held = other.open("insights");
    EXPECT_THROW(openRepo(), qm::IoError);

    // Sessions and answers are open by then and stay usable. The insights box and the
    // opportunities box remain closed, and their reads fail with the same error as before init().
    await(m_repo->save(session("s1", at(1, 9))));
    EXPECT_EQ(await(m_repo->answersFor("s1")), QList<Answer>());
    EXPECT_THROW(await(m_repo->allInsights()), qm::StateError);
    EXPECT_THROW(await(m_repo->allOpportunities()), qm::StateError);

    // Releasing the box itself is enough; the store that opened it may live on.
    held.reset();
    openRepo();
    EXPECT_TRUE(await(m_repo->allInsights()).isEmpty());
    EXPECT_TRUE(await(m_repo->allOpportunities()).isEmpty());
    // The session saved between the two init() calls is still there, so the second call did not
    // disturb the boxes already open.
    EXPECT_EQ(await(m_repo->all()).size(), 1);
}

} // namespace session_repository_impl_test
} // namespace qm
