// The session store serves its reads from records decoded once per write,
// and ReservedRecords its reserved records decoded once per stored version.
// These tests hold every read against a decode of the box files made here,
// from the bytes on disk, after a mixed run of puts, replacements that move a
// record to another session, deletions and undecodable values written into
// the files, compactions and reopenings.

#include "data/local/reserved_records.h"
#include "data/local/session_repository_impl.h"

#include "qm/boxstore.h"
#include "qm/json.h"
#include "qm/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <random>

namespace qm {
namespace session_store_consistency_test {

using qm::test::await;

const auto kClock = std::make_shared<const qm::FakeClock>(qm::Instant::utc(2024, 5, 1, 8, 0));

// ---- The box files, read and written here by hand --------------------------

QByteArray u32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (8 * i) & 0xff);
    return out;
}

quint32 readU32(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(bytes[at + i])) << (8 * i);
    return v;
}

QByteArray sealed(const QByteArray& body)
{
    QByteArray frame = u32(quint32(4 + body.size() + 4)) + body;
    const auto sum = crc32(0L, reinterpret_cast<const Bytef*>(frame.constData()), uInt(frame.size()));
    return frame + u32(quint32(sum));
}

QByteArray textKey(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    return QByteArray(1, '\x01') + char(utf8.size()) + utf8;
}

QByteArray integerKey(quint32 key) { return QByteArray(1, '\x00') + u32(key); }

QByteArray valueFrame(const QByteArray& storedKey, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    return sealed(storedKey + '\x04' + u32(quint32(utf8.size())) + utf8);
}

QByteArray deletionFrame(const QString& key) { return sealed(textKey(key)); }

QString boxFile(const QString& folder, const QString& box) { return QDir(folder).filePath(box + ".box"); }

void append(const QString& folder, const QString& box, const QByteArray& frames)
{
    QFile file(boxFile(folder, box));
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(frames), frames.size());
}

struct BoxFile {
    // Keyed by the stored key (kind byte and encoding).
    std::map<QByteArray, QString> live;
    int frames = 0;
};

// The live values of a box file: frames in file order, a later one replacing
// an earlier, a deletion removing, the walk ending at the first frame that
// does not check.
BoxFile readBoxFile(const QString& folder, const QString& box)
{
    QFile file(boxFile(folder, box));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    BoxFile result;
    std::map<QByteArray, QString>& live = result.live;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        const quint32 length = readU32(bytes, at);
        if (length < 8 || at + length > bytes.size())
            break;
        const QByteArray frame = bytes.mid(at, length);
        const auto sum = crc32(0L, reinterpret_cast<const Bytef*>(frame.constData()), uInt(length - 4));
        if (quint32(sum) != readU32(frame, length - 4))
            break;
        const qsizetype keyEnd = frame[4] == '\x01' ? 6 + quint8(frame[5]) : 9;
        const QByteArray key = frame.mid(4, keyEnd - 4);
        if (keyEnd == qsizetype(length) - 4)
            live.erase(key);
        else
            live[key] = QString::fromUtf8(frame.mid(keyEnd + 5, readU32(frame, keyEnd + 1)));
        ++result.frames;
        at += length;
    }
    return result;
}

// A fresh decode: every value that decodes, in stored-key order, then sorted
// the way the read sorts, with a stable sort.
template <typename Record, typename Before>
QList<Record> freshDecode(const QString& folder, const QString& box, Before before)
{
    QList<Record> records;
    const BoxFile file = readBoxFile(folder, box);
    for (const auto& [key, value] : file.live) {
        try {
            records.append(Record::fromJson(qm::json::requireObject(qm::parseJson(value))));
        } catch (const std::exception&) {
        }
    }
    std::stable_sort(records.begin(), records.end(), before);
    return records;
}

template <typename Record>
const QString& sessionOf(const Record& record)
{
    if constexpr (requires { record.insight; })
        return record.insight.sessionId();
    else
        return record.sessionId();
}

template <typename Record>
QList<Record> ofSession(const QList<Record>& records, const QString& sessionId)
{
    QList<Record> own;
    for (const Record& record : records) {
        if (sessionOf(record) == sessionId)
            own.append(record);
    }
    return own;
}

// A reserved kind whose value also depends on the session, so that a record
// moved to another session must decode again.
struct MarkedText {
    using Value = QString;
    static constexpr QLatin1String marker{"__recall__"};
    static std::optional<QString> decode(const Insight& insight)
    {
        const std::optional<qm::Json> object = qm::tryParseObject(insight.text());
        if (!object)
            return std::nullopt;
        const auto value = object->find("v");
        if (value == object->end() || !value->is_string())
            return std::nullopt;
        return qm::textOf(*value) + u'@' + insight.sessionId();
    }
};

// The kind's records among freshly decoded insights, decoded afresh.
ReservedList<MarkedText> freshReserved(const QList<Insight>& insights)
{
    ReservedList<MarkedText> records;
    for (const Insight& insight : insights) {
        if (insight.cardId() != MarkedText::marker)
            continue;
        if (auto value = MarkedText::decode(insight))
            records.append({insight, *value});
    }
    return records;
}

// ---- A generated store ------------------------------------------------------

// Few distinct times, so that many records tie and their order is put to the test.
qm::Instant timeOf(int slot) { return qm::Instant::local(2024, 5, 1 + slot % 5, 9, slot % 3); }

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Ids that hold one another and ids JSON writes escaped.
    QString sessionId() { return kSessionIds[below(int(std::size(kSessionIds)))]; }

    SoloSession session(const QString& id)
    {
        return SoloSession({.id = id,
                            .mode = SoloMode::guidedSprint,
                            .problem = QStringLiteral("ปัญหา %1").arg(below(100)),
                            .status = below(3) == 0 ? SessionStatus::completed : SessionStatus::active,
                            .cardIds = {QStringLiteral("see_01")},
                            .startedAt = timeOf(below(20))});
    }
    Answer answer(const QString& id)
    {
        return Answer({.id = id, .sessionId = sessionId(), .cardId = QStringLiteral("see_01"),
                       .content = QStringLiteral("คำตอบ %1").arg(below(1000)), .createdAt = timeOf(below(20))});
    }
    // Mostly reserved records, of which some do not decode (plain text, a
    // number where text belongs), and some card notes. Few texts, so that a
    // replacement often keeps the text and moves the record to another session.
    Insight insight(const QString& id)
    {
        const int n = below(3);
        QString text;
        switch (below(4)) {
        case 0:
            text = QStringLiteral("note %1").arg(n);
            break;
        case 1:
            text = QStringLiteral(R"({"v":%1})").arg(n);
            break;
        default:
            text = QStringLiteral(R"({"v":"ข้อ \"%1\""})").arg(n);
            break;
        }
        const QString cardId = below(4) == 0 ? QStringLiteral("see_01") : QStringLiteral("__recall__");
        return Insight({.id = id, .sessionId = sessionId(), .cardId = cardId, .text = text,
                        .createdAt = timeOf(below(20))});
    }
    Opportunity opportunity(const QString& id)
    {
        return Opportunity({.id = id, .sessionId = sessionId(), .problem = QStringLiteral("p%1").arg(below(10)),
                            .createdAt = timeOf(0), .updatedAt = timeOf(below(20))});
    }

    static inline const QString kSessionIds[] = {"s1", "s1x", "xs1", "s\"q", "s/slash", QStringLiteral("ห้อง"), "s\\b", "s9"};

private:
    std::mt19937 m_random;
};

class SessionStoreConsistencyTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<SessionRepositoryImpl> m_repo;
    // Over the open repository, made again at each opening.
    std::unique_ptr<ReservedRecords> m_records;
    // Kept through every reopening and handed each repository's lists: what
    // it decoded from one run must not stand in for another's records.
    ReservedRecords m_kept{nullptr};
    Generator m_gen{20240501};

    QString folder() const { return m_dir.path(); }

    void reopen()
    {
        close();
        m_repo = std::make_unique<SessionRepositoryImpl>(folder(), kClock);
        await(m_repo->init());
        m_records = std::make_unique<ReservedRecords>(std::shared_ptr<SessionRepository>(std::shared_ptr<void>(), m_repo.get()));
    }
    void close()
    {
        m_records.reset();
        m_repo.reset();
    }

    // n puts per box over a pool of ids, so that many replace what is there
    // and answers, insights and opportunities move between sessions.
    void putMixed(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int key = m_gen.below(60);
            await(m_repo->save(m_gen.session(QStringLiteral("session-%1").arg(key))));
            await(m_repo->saveAnswer(m_gen.answer(QStringLiteral("a_%1").arg(key))));
            await(m_repo->saveInsight(m_gen.insight(QStringLiteral("i_%1").arg(key))));
            await(m_repo->saveOpportunity(m_gen.opportunity(QStringLiteral("o_%1").arg(m_gen.below(20)))));
        }
    }

    void expectEveryReadAsFreshDecode(const char* step)
    {
        SCOPED_TRACE(step);
        const auto sessions = freshDecode<SoloSession>(folder(), "sessions", [](const auto& a, const auto& b) {
            return b.startedAt() < a.startedAt();
        });
        const auto answers = freshDecode<Answer>(folder(), "answers", [](const auto& a, const auto& b) {
            return a.createdAt() < b.createdAt();
        });
        const auto insights = freshDecode<Insight>(folder(), "insights", [](const auto& a, const auto& b) {
            return b.createdAt() < a.createdAt();
        });
        const auto opportunities = freshDecode<Opportunity>(folder(), "opportunities", [](const auto& a, const auto& b) {
            return b.updatedAt() < a.updatedAt();
        });
        ASSERT_FALSE(sessions.isEmpty());

        EXPECT_EQ(await(m_repo->all()), sessions);
        const auto active = std::find_if(sessions.begin(), sessions.end(),
                                         [](const SoloSession& s) { return s.status() == SessionStatus::active; });
        EXPECT_EQ(await(m_repo->latestActive()),
                  active == sessions.end() ? std::nullopt : std::optional<SoloSession>(*active));
        for (const SoloSession& session : sessions)
            EXPECT_EQ(await(m_repo->byId(session.id())), session);
        EXPECT_EQ(await(m_repo->allInsights()), insights);
        EXPECT_EQ(await(m_repo->allOpportunities()), opportunities);
        const ReservedList<MarkedText> reserved = freshReserved(insights);
        ASSERT_FALSE(reserved.isEmpty());
        EXPECT_EQ(await(m_records->all<MarkedText>()), reserved);
        EXPECT_EQ(m_kept.of<MarkedText>(await(m_repo->allInsights())), reserved);

        QStringList sessionIds(std::begin(Generator::kSessionIds), std::end(Generator::kSessionIds));
        sessionIds.append("nobody");
        for (const QString& id : sessionIds) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(await(m_repo->answersFor(id)), ofSession(answers, id));
            EXPECT_EQ(await(m_repo->insightsFor(id)), ofSession(insights, id));
            EXPECT_EQ(await(m_records->ofSession<MarkedText>(id)), ofSession(reserved, id));
            const QList<Opportunity> own = ofSession(opportunities, id);
            EXPECT_EQ(await(m_repo->opportunityForSession(id)),
                      own.isEmpty() ? std::nullopt : std::optional<Opportunity>(own.first()));
        }
    }
};

TEST_F(SessionStoreConsistencyTest, everyRead_isAFreshDecodeOfTheFiles_throughPutsDeletesCompactionAndReopening)
{
    reopen();
    putMixed(40);
    expectEveryReadAsFreshDecode("first puts");

    // Reads first, then puts: the decoded records follow the puts.
    putMixed(30);
    expectEveryReadAsFreshDecode("puts after reads");

    // Deletions, undecodable values and an integer key, written into the
    // files between two runs.
    close();
    append(folder(), "sessions", deletionFrame("session-3") + deletionFrame("session-7")
                                     + valueFrame(textKey("session-bad"), "not json {")
                                     + valueFrame(textKey("session-array"), "[1,2]"));
    append(folder(), "answers", deletionFrame("a_5") + valueFrame(textKey("a_bad"), R"({"id":"a_bad"})")
                                    + valueFrame(integerKey(7), qm::toJsonText(m_gen.answer("a_int").toJson())));
    append(folder(), "insights", deletionFrame("i_1") + deletionFrame("i_2") + valueFrame(textKey("i_bad"), "42"));
    append(folder(), "opportunities", deletionFrame("o_4"));
    reopen();
    expectEveryReadAsFreshDecode("after deletions and bad values");
    EXPECT_THROW(await(m_repo->byId("session-bad")), qm::DecodeError);
    EXPECT_EQ(await(m_repo->byId("session-3")), std::nullopt);

    // Enough replacements to compact every box (past 60 dead frames), some
    // on deleted keys; the reads in between see the records of the old file.
    putMixed(60);
    expectEveryReadAsFreshDecode("puts before compaction");
    putMixed(90);
    expectEveryReadAsFreshDecode("after compaction");
    close();
    for (const char* box : {"sessions", "answers", "insights", "opportunities"}) {
        const BoxFile file = readBoxFile(folder(), box);
        EXPECT_LE(file.frames, int(file.live.size()) + 61) << box << ": the box was never compacted";
    }
    reopen();
    expectEveryReadAsFreshDecode("after compaction and reopening");
    putMixed(20);
    expectEveryReadAsFreshDecode("puts after reopening");
}

} // namespace session_store_consistency_test
} // namespace qm
