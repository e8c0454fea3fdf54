// ReservedRecords decodes each stored reserved record once per version: a
// read without a write in between decodes nothing, a put decodes only the
// record it changed, an undecodable record is reported once, and a decoder
// that throws fails every read instead of being remembered as a value. A
// written kind's records are made from its codec alone, and a one-record
// reader gets the first record that decodes.

#include "data/local/reserved_records.h"
#include "data/local/session_repository_impl.h"

#include "qm/errors.h"
#include "qm/json.h"
#include "qm/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace reserved_records_test {

using qm::test::await;

const auto kClock = std::make_shared<const qm::FakeClock>(qm::Instant::local(2024, 5, 1, 8, 0));

// "n=<number>" records; text "throw" stands for a record of the wrong type.
struct Counted {
    using Value = int;
    static constexpr QLatin1String marker{"__growth__"};
    static inline QStringList decoded;
    static std::optional<int> decode(const Insight& insight)
    {
        decoded.append(insight.id());
        if (insight.text() == u"throw")
            throw qm::TypeError(QStringLiteral("field \"n\": expected number, got text"));
        if (!insight.text().startsWith(u"n="))
            return std::nullopt;
        return insight.text().mid(2).toInt();
    }
};

// A written kind: "n=<number>", pinned for numbers above ten.
struct CountedWriting {
    using Written = int;
    static constexpr QLatin1String marker = Counted::marker;
    static QString encode(int n) { return QStringLiteral("n=") + QString::number(n); }
    static bool pinned(int n) { return n > 10; }
};

// Another kind on the same box, with its own memo.
struct Other {
    using Value = QString;
    static constexpr QLatin1String marker{"__prompt__"};
    static std::optional<QString> decode(const Insight& insight) { return insight.text(); }
};

class ReservedRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::decoded.clear();
        await(m_repo->init());
    }

    void put(const QString& id, const QString& sessionId, QLatin1String marker, const QString& text, int minute)
    {
        await(m_repo->saveInsight(Insight({.id = id,
                                           .sessionId = sessionId,
                                           .cardId = marker,
                                           .text = text,
                                           .createdAt = qm::Instant::local(2024, 5, 1, 9, minute)})));
    }

    static QList<int> values(const ReservedList<Counted>& records)
    {
        QList<int> out;
        for (const auto& record : records)
            out.append(record.value);
        return out;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<SessionRepositoryImpl> m_repo = std::make_shared<SessionRepositoryImpl>(m_dir.path(), kClock);
    ReservedRecords m_records{m_repo};
};

TEST_F(ReservedRecordsTest, eachStoredVersion_isDecodedOnce_andPutsDecodeOnlyWhatTheyChanged)
{
    put("g1", "s1", Counted::marker, "n=1", 1);
    put("g2", "s2", Counted::marker, "n=2", 2);
    put("p1", "s1", Other::marker, "prompt", 3);
    put("note", "s1", QLatin1String("see_01"), "n=9", 4);

    // Newest first, as allInsights orders them; other kinds and notes left out.
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{2, 1}));
    EXPECT_EQ(Counted::decoded, (QStringList{"g2", "g1"}));
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{2, 1}));
    EXPECT_EQ(values(await(m_records.ofSession<Counted>("s1"))), (QList<int>{1}));
    EXPECT_EQ(await(m_records.all<Other>()).size(), 1);
    EXPECT_EQ(Counted::decoded.size(), 2) << "reads without a write decoded again";

    put("g1", "s1", Counted::marker, "n=10", 5);  // replaced, now the newest
    put("g3", "s3", Counted::marker, "n=3", 0);
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{10, 2, 3}));
    EXPECT_EQ(Counted::decoded.mid(2), (QStringList{"g1", "g3"}));

    // Moved to another session with the same text: the record is not the
    // one decoded before, so it decodes again and follows its session.
    put("g2", "s3", Counted::marker, "n=2", 2);
    EXPECT_EQ(values(await(m_records.ofSession<Counted>("s3"))), (QList<int>{2, 3}));
    EXPECT_TRUE(await(m_records.ofSession<Counted>("s2")).isEmpty());
    EXPECT_EQ(Counted::decoded.mid(4), (QStringList{"g2"}));
}

TEST_F(ReservedRecordsTest, undecodableRecord_isSkippedWithOneDebugLine_untilItIsReplaced)
{
    put("g1", "s1", Counted::marker, "n=1", 1);
    put("bad", "s1", Counted::marker, "not a count", 2);
    qm::test::LogCapture debug;
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{1}));
    EXPECT_EQ(values(await(m_records.ofSession<Counted>("s1"))), (QList<int>{1}));
    put("g2", "s2", Counted::marker, "n=2", 0);
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{1, 2}));
    EXPECT_EQ(debug.lines(),
              (QStringList{"insight \"bad\": skipping a __growth__ record that does not decode"}));

    put("bad", "s1", Counted::marker, "n=7", 2);
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{7, 1, 2}));
    EXPECT_EQ(debug.lines().size(), 1);
}

TEST_F(ReservedRecordsTest, decoderThatThrows_failsEveryRead_andARepairedRecordReads)
{
    put("g1", "s1", Counted::marker, "throw", 1);
    EXPECT_THROW(await(m_records.all<Counted>()), qm::TypeError);
    EXPECT_THROW(await(m_records.all<Counted>()), qm::TypeError);
    put("g1", "s1", Counted::marker, "n=4", 1);
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{4}));
}

TEST_F(ReservedRecordsTest, listsOfAnotherStore_giveThatStoresRecords)
{
    put("g1", "s1", Counted::marker, "n=1", 1);
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{1}));
    // The same id with another text, as a second store would hold it.
    const QList<Insight> elsewhere = {Insight({.id = "g1", .sessionId = "s1", .cardId = Counted::marker,
                                               .text = "n=5", .createdAt = qm::Instant::local(2024, 5, 1, 9, 1)})};
    EXPECT_EQ(values(m_records.of<Counted>(elsewhere)), (QList<int>{5}));
    EXPECT_EQ(values(await(m_records.all<Counted>())), (QList<int>{1}));
}

TEST_F(ReservedRecordsTest, writtenRecord_takesMarkerTextAndPinFromItsCodec_andReadsBackAfterASave)
{
    const qm::Instant at = qm::Instant::local(2024, 5, 1, 9, 30);
    struct Case {
        int written;
        bool pinned;
    };
    for (const Case& c : {Case{3, false}, Case{12, true}}) {
        const Insight record = ReservedRecords::record<CountedWriting>("g1", "s1", c.written, at);
        EXPECT_EQ(record, Insight({.id = "g1",
                                   .sessionId = "s1",
                                   .cardId = QStringLiteral("__growth__"),
                                   .text = QStringLiteral("n=") + QString::number(c.written),
                                   .pinned = c.pinned,
                                   .createdAt = at}));
        await(m_repo->saveInsight(record));
        EXPECT_EQ(values(await(m_records.ofSession<Counted>("s1"))), (QList<int>{c.written}))
            << "a second save under the id replaces the record";
    }
}

TEST_F(ReservedRecordsTest, first_skipsOtherKindsAndUndecodableRecords_withADebugLineEach)
{
    const auto record = [](const char* id, QLatin1String marker, const char* text) {
        return Insight({.id = id, .sessionId = "s1", .cardId = marker, .text = text});
    };
    const QList<Insight> insights = {
        record("p1", Other::marker, "n=8"),
        record("bad", Counted::marker, "not a count"),
        record("g2", Counted::marker, "n=2"),
        record("g1", Counted::marker, "n=1"),
    };
    qm::test::LogCapture debug;
    const auto found = ReservedRecords::first<Counted>(insights);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, 2);
    EXPECT_EQ(found->insight.id(), "g2");
    EXPECT_EQ(Counted::decoded, (QStringList{"bad", "g2"})) << "decoding went on past the first record found";
    EXPECT_EQ(debug.lines(), (QStringList{"insight \"bad\": skipping a __growth__ record that does not decode"}));

    EXPECT_FALSE(ReservedRecords::first<Counted>({record("p1", Other::marker, "n=8")}));
}

} // namespace reserved_records_test
} // namespace qm
