/*
 * Tests the box store through its files: hand-built frames are written as a box's data file, the
 * box is opened, and its values, counts, debug lines and leftover files are compared with what the
 * frames say. A box is held under a lock while open, so tests close it by scope or reset() before
 * opening the same name again. Frames are built by sealed() and the helpers on top of it, which
 * makes the expected bytes independent of what the store writes. A fixed clock makes the names of
 * set-aside files predictable, and DebugLines captures the messages that recovery logs.
 */
#include "qm/boxstore.h"
#include "qm/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Frames built here by hand, independent of the store's own encoder.
QByteArray u32(quint32 v)
{
    // Writes the lowest byte first, whatever the byte order of the host: 19 becomes 13 00 00 00.
    // The shift binds tighter than the mask, so one byte is taken per step.
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (8 * i) & 0xff);
    return out;
}

// Wraps a body into a full frame: length, body, check. The length counts itself and the check as
// well, so an 11-byte body gives 4 + 11 + 4 = 19, and no sound frame can have a length below 8.
// The check is the CRC-32 of the length and the body together, so damage to the length field is
// caught too.
QByteArray sealed(const QByteArray& body)
{
    QByteArray frame = u32(quint32(4 + body.size() + 4)) + body;
    const auto sum = crc32(0L, reinterpret_cast<const Bytef*>(frame.constData()), uInt(frame.size()));
    return frame + u32(quint32(sum));
}

// The key's length sits in a single byte after the tag 01, so this holds only for keys of up to
// 255 bytes; a longer one would wrap here.
QByteArray textKey(const QByteArray& key) { return QByteArray(1, '\x01') + char(key.size()) + key; }

// For a one-letter key the frame takes 16 bytes plus the value: 4 for the length, 3 for the key, 1
// for the value type, 4 for the value's length and 4 for the check. The offsets in the tests below
// follow from this.
QByteArray frame(const QByteArray& key, const QByteArray& value)
{
    return sealed(textKey(key) + '\x04' + u32(quint32(value.size())) + value);
}

// A deletion is a sealed key with no value part; the missing value is what tells it from a put.
QByteArray deletion(const QByteArray& key) { return sealed(textKey(key)); }

// The moment shows up in the names of set-aside files as 20240501T101500Z. As it does not move,
// two recoveries in one folder ask for the same name.
const qm::FakeClock kClock(qm::Instant::utc(2024, 5, 1, 10, 15, 0));

// Gives empty bytes both for a file that cannot be opened and for one that is empty, so a
// comparison with empty bytes does not prove that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, and
// the calling test goes on. Existing content is replaced, and the file is closed on return, so a
// following open sees all the bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Takes a copy so that it can sort a temporary. Tests use it on values(), whose order they do not
// rely on.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Collects the debug lines written while it lives.
class DebugLines {
public:
    // The target list is set before the handler goes in, so the first message already has a place
    // to go. Only one instance may live at a time: a second would take over the shared pointer,
    // and its end would clear it for both.
    DebugLines() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&DebugLines::handle); }
    ~DebugLines()
    {
        // The earlier handler comes back first, and the pointer is cleared after it, so that no
        // later message is appended to a list that is gone.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Qt takes a plain function pointer here, hence a static method that reaches the list through
    // s_lines. The message type is ignored, so a warning would be counted as well as a debug line.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// m_dir is declared before m_store because the store is built from its path. Members are destroyed
// in reverse order, so the folder outlives the store.
class BoxStoreTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    qm::BoxStore m_store{m_dir.path(), kClock};

    QString dataPath() const { return m_store.dataFilePath("sessions"); }
    QStringList asideFiles() const
    {
        return QDir(m_dir.path()).entryList({"sessions.corrupt-tail-*"}, QDir::Files, QDir::Name);
    }
};

TEST_F(BoxStoreTest, putWritesExactlyTheHandWrittenFrame)
{
    {
        auto box = m_store.open("sessions");
        box->put("ab", "{}");
    }
    // The length 0x13 is 19: 4 for itself, 4 for the key (01, 02, "ab"), 7 for the value (04, the
    // length 2, "{}") and 4 for the check. Writing the bytes out fixes the format on disk, which a
    // round trip alone would not do.
    const QByteArray golden = QByteArray::fromHex("13000000" "01" "02" "6162" "04" "02000000" "7b7d" "a9e399c5");
    EXPECT_EQ(readFile(dataPath()), golden);

    auto box = m_store.open("sessions");
    EXPECT_EQ(box->get("ab"), QString("{}"));
    EXPECT_EQ(box->size(), 1);
}

TEST_F(BoxStoreTest, valuesSurviveReopenAndLaterPutsReplace)
{
    {
        auto box = m_store.open("sessions");
        box->put("s1", R"({"id":"s1","title":"แรก"})");
        box->put("s2", "two");
        box->put("s1", "one again");
    }
    auto box = m_store.open("sessions");
    EXPECT_EQ(box->size(), 2);
    // Three frames were written for two keys; the first frame of s1 is the dead one. The count is
    // worked out from the file at opening.
    EXPECT_EQ(box->deadEntries(), 1);
    EXPECT_EQ(box->get("s1"), QString("one again"));
    EXPECT_EQ(sorted(box->values()), QStringList({"one again", "two"}));
    EXPECT_FALSE(box->contains("s3"));
    EXPECT_EQ(box->get("s3"), std::nullopt);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(BoxStoreTest, openCreatesAMissingFolder)
{
    qm::BoxStore store(m_dir.filePath("a/b"), kClock);
    auto box = store.open("answers");
    box->put("k", "v");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a/b/answers.box")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a/b/answers.lock")));
}

TEST_F(BoxStoreTest, folderThatCannotBeMade_failsWithIoError)
{
    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created.
    writeFile(m_dir.filePath("plain"), "not a folder");
    qm::BoxStore store(m_dir.filePath("plain/sub"), kClock);
    EXPECT_THROW(store.open("sessions"), qm::IoError);
}

TEST_F(BoxStoreTest, badBoxName_isAnArgumentError)
{
    // A box name becomes part of a file name, so it may not be empty, a dot entry or hold a slash;
    // "../up" would lead out of the store's folder.
    for (const QString& name : {QString(), QString("."), QString(".."), QString("a/b"), QString("../up")})
        EXPECT_THROW(m_store.open(name), qm::ArgumentError) << name.toStdString();
}

TEST_F(BoxStoreTest, secondOpener_failsWhileTheFirstHoldsTheLock)
{
    // The lock also keeps out a second opener in the same process and through the same store
    // object.
    auto first = m_store.open("sessions");
    try {
        m_store.open("sessions");
        FAIL() << "second open succeeded";
    } catch (const qm::IoError& error) {
        EXPECT_EQ(error.message(), QString("box \"sessions\" is already open: its lock file %1 is held by another opener")
                                       .arg(m_store.lockFilePath("sessions")));
    }
    auto other = m_store.open("answers"); // other boxes are not affected
    // Destroying the box releases its lock, after which the same name can be opened again while
    // the other box stays open.
    first.reset();
    EXPECT_NO_THROW(m_store.open("sessions"));
}

TEST_F(BoxStoreTest, fileCutAtEveryLength_opensWithTheWholeFramesOnly)
{
    const std::vector<QByteArray> frames = {
        frame("a", "first"),
        frame("b", R"({"id":"b","note":"ทดสอบ"})"),
        frame("c", ""),
        frame("d", "last one"),
    };
    QByteArray whole;
    // The lengths grow with each frame, so counting the ends at or below a cut gives the number of
    // whole frames in front of it.
    std::vector<int> ends; // file length after each frame
    for (const auto& f : frames) {
        whole += f;
        ends.push_back(int(whole.size()));
    }
    const QStringList keys = {"a", "b", "c", "d"};

    for (int cut = 0; cut <= whole.size(); ++cut) {
        QTemporaryDir dir;
        qm::BoxStore store(dir.path(), kClock);
        writeFile(store.dataFilePath("box"), whole.left(cut));
        const int fit = int(std::count_if(ends.begin(), ends.end(), [&](int end) { return end <= cut; }));
        // The first frame takes 21 bytes, so a cut at 30 gives fit 1 and a good length of 21, and
        // the 9 bytes left over must land in the set-aside file. With no whole frame the good
        // length is 0.
        const int goodLength = fit == 0 ? 0 : ends[fit - 1];
        DebugLines debug;

        auto box = store.open("box");
        ASSERT_EQ(box->size(), fit) << "cut at " << cut;
        for (int i = 0; i < int(keys.size()); ++i)
            EXPECT_EQ(box->contains(keys[i]), i < fit) << "cut at " << cut << " key " << keys[i].toStdString();
        // Read while the box is still open: the torn bytes must be gone from the data file once
        // open() returns, not only after closing.
        EXPECT_EQ(readFile(store.dataFilePath("box")), whole.left(goodLength)) << "cut at " << cut;

        const QStringList aside = QDir(dir.path()).entryList({"box.corrupt-tail-*"}, QDir::Files);
        // A cut exactly between two frames, or at 0, leaves a sound file, so nothing may be set
        // aside or logged.
        if (cut == goodLength) {
            EXPECT_TRUE(aside.isEmpty()) << "cut at " << cut;
            EXPECT_TRUE(debug.lines().isEmpty()) << "cut at " << cut;
        } else {
            ASSERT_EQ(aside.size(), 1) << "cut at " << cut;
            EXPECT_EQ(readFile(dir.filePath(aside.first())), whole.mid(goodLength, cut - goodLength));
            EXPECT_EQ(debug.lines().size(), 1);
        }
    }
}

TEST_F(BoxStoreTest, recoveredBox_takesNewPutsAfterTheLastGoodFrame)
{
    const QByteArray good = frame("a", "1") + frame("b", "2");
    writeFile(dataPath(), good + frame("c", "3").left(7));
    {
        auto box = m_store.open("sessions");
        EXPECT_EQ(box->size(), 2);
        box->put("d", "4");
    }
    // The new frame starts at offset 34, right after the two 17-byte frames. Had the 7 torn bytes
    // stayed in between, these bytes would differ.
    EXPECT_EQ(readFile(dataPath()), good + frame("d", "4"));
    auto box = m_store.open("sessions");
    EXPECT_EQ(sorted(box->values()), QStringList({"1", "2", "4"}));
    // Still one file after the second open, so the first recovery left nothing more to mend.
    EXPECT_EQ(asideFiles().size(), 1);
}

// Each change keeps the file's size, so the offsets and lengths worked out from the undamaged
// frames still hold afterwards.
struct DamageCase {
    const char* name;
    // Damages the file at the start of the second frame, whose length is given.
    std::function<void(QByteArray& file, int second, int secondLength)> damage;
};

TEST_F(BoxStoreTest, damagedFrame_isSetAsideAndTheFramesAfterItKept)
{
    const std::vector<DamageCase> cases = {
        {"length past the end", [](QByteArray& f, int at, int) { f.replace(at, 4, u32(100000)); }},
        {"length below eight", [](QByteArray& f, int at, int) { f.replace(at, 4, u32(7)); }},
        {"length zero", [](QByteArray& f, int at, int) { f.replace(at, 4, u32(0)); }},
        {"length one short", [](QByteArray& f, int at, int len) { f.replace(at, 4, u32(quint32(len - 1))); }},
        {"flipped bit in the middle", [](QByteArray& f, int at, int len) { f[at + len / 2] = char(f[at + len / 2] ^ 0x10); }},
        {"flipped bit in the check", [](QByteArray& f, int at, int len) { f[at + len - 1] = char(f[at + len - 1] ^ 0x01); }},
        {"unknown value type", [](QByteArray& f, int at, int len) {
             // A sound check over a body this store cannot read is damage too.
             QByteArray body = f.mid(at + 4, len - 8);
             // In the body of a one-letter key, bytes 0 to 2 are the tag, the key's length and the
             // letter, which puts the value type at 3. Sealing again gives a matching check, so
             // only the type can make the frame unreadable.
             body[3] = '\x07';
             f.replace(at, len, sealed(body));
         }},
    };
    const QByteArray first = frame("a", "kept");
    const QByteArray second = frame("b", "damaged value");
    const QByteArray third = frame("c", "after the damage");
    for (const auto& c : cases) {
        QTemporaryDir dir;
        qm::BoxStore store(dir.path(), kClock);
        QByteArray file = first + second + third;
        // The frames take 20, 29 and 32 bytes, so the log line must name 29 damaged bytes at
        // offset 20. With a broken length field the reader cannot jump to the third frame; it has
        // to find it by looking on.
        c.damage(file, int(first.size()), int(second.size()));
        writeFile(store.dataFilePath("sessions"), file);
        DebugLines debug;

        auto box = store.open("sessions");
        EXPECT_EQ(sorted(box->values()), QStringList({"after the damage", "kept"})) << c.name;
        const QString asidePath = dir.filePath("sessions.corrupt-tail-20240501T101500Z.bin");
        EXPECT_EQ(readFile(asidePath), file.mid(first.size(), second.size())) << c.name;
        ASSERT_EQ(debug.lines().size(), 1) << c.name;
        EXPECT_EQ(debug.lines().first(), QString("box \"sessions\": skipped %1 damaged bytes at offset %2, set aside in %3")
                                             .arg(second.size())
                                             .arg(first.size())
                                             .arg(asidePath))
            << c.name;
        // Compacted at once: the two sound frames and nothing else.
        const QByteArray data = readFile(store.dataFilePath("sessions"));
        EXPECT_TRUE(data == first + third || data == third + first) << c.name;
    }
}

// A hand-built box of seven frames, three keys replaced along the way.
struct RecoveryFixture {
    struct Put {
        const char* key;
        const char* value;
    };
    static inline const std::vector<Put> puts = {
        {"a", "a one"}, {"b", "b one"}, {"a", "a two"}, {"c", "c one"}, {"d", "d one"}, {"b", "b two"}, {"e", "e one"},
    };
    std::vector<QByteArray> frames;
    std::vector<int> offsets;
    QByteArray file;
    RecoveryFixture()
    {
        for (const Put& put : puts) {
            offsets.push_back(int(file.size()));
            frames.push_back(frame(put.key, put.value));
            file += frames.back();
        }
    }
    // The offset just past frame i, which is also where the next one starts: end(3) is 84. Cases
    // count back from it; the last 4 bytes are the check, and the 5 before them are the value.
    int end(int i) const { return offsets[std::size_t(i)] + int(frames[std::size_t(i)].size()); }
};

struct RecoveryCase {
    const char* name;
    std::function<void(QByteArray& file, const RecoveryFixture& fixture)> damage;
    // What must be readable after opening. Where the newest version of a key is damaged, an older
    // intact one takes its place; where there is none, the key is missing.
    std::map<QString, QString> live;
    // Damaged stretches between sound frames, as [first frame, last frame].
    std::vector<std::pair<int, int>> skipped;
    // The frame a torn tail starts in, or -1.
    int tornFrom = -1;
};

// Changes the byte in place by XOR, so a set bit in the mask is sure to alter it, and the size
// stays the same.
void flip(QByteArray& file, int at, char bits) { file[at] = char(file[at] ^ bits); }

TEST_F(BoxStoreTest, recovery_keepsEveryIntactFrameAndTheNewestIntactVersionOfEachKey)
{
    const std::map<QString, QString> newest = {
        {"a", "a two"}, {"b", "b two"}, {"c", "c one"}, {"d", "d one"}, {"e", "e one"}};
    const auto without = [&](const QString& key) {
        auto live = newest;
        live.erase(key);
        return live;
    };
    const auto with = [&](const QString& key, const QString& value) {
        auto live = newest;
        live[key] = value;
        return live;
    };
    // A sound length is 21, or 0x15. Flipping 0x02 makes it 23, flipping 0x04 makes it 17, and
    // flipping 0x40 in the high byte makes it over a billion. In all three cases only frame 4 may
    // be lost.
    const std::vector<RecoveryCase> cases = {
        {"a flip in the middle", [](QByteArray& f, const RecoveryFixture& x) { flip(f, x.end(3) - 6, 0x08); },
         without("c"), {{3, 3}}},
        {"a zeroed byte in a replaced frame",
         [](QByteArray& f, const RecoveryFixture& x) { f[x.offsets[0] + 13] = '\0'; }, newest, {{0, 0}}},
        {"a flip in the newest version of a key", [](QByteArray& f, const RecoveryFixture& x) { flip(f, x.end(2) - 7, 0x01); },
         with("a", "a one"), {{2, 2}}},
        {"a flip in a length field that makes it longer",
         [](QByteArray& f, const RecoveryFixture& x) { flip(f, x.offsets[4], 0x02); }, without("d"), {{4, 4}}},
        {"a flip in a length field that makes it shorter",
         [](QByteArray& f, const RecoveryFixture& x) { flip(f, x.offsets[4], 0x04); }, without("d"), {{4, 4}}},
        {"a flip in the high byte of a length field",
         [](QByteArray& f, const RecoveryFixture& x) { flip(f, x.offsets[4] + 3, 0x40); }, without("d"), {{4, 4}}},
        // Its own length would land on a later sound frame and pass over the
        // intact one in between.
        {"a length field that reaches past the next frame",
         [](QByteArray& f, const RecoveryFixture& x) {
             // Gives frame 4 a length of 42, which ends exactly where frame 6 starts. Trusting it
             // would lose frame 5 and bring back "b one" for b.
             f.replace(x.offsets[4], 4, u32(quint32(x.frames[4].size() + x.frames[5].size())));
         },
         without("d"), {{4, 4}}},
        {"two damaged frames apart",
         [](QByteArray& f, const RecoveryFixture& x) {
             // This hits the check of frame 1, an old version of b, so b keeps its value from
             // frame 5 and only d is lost.
             flip(f, x.end(1) - 2, 0x20);
             flip(f, x.end(4) - 8, 0x20);
         },
         without("d"), {{1, 1}, {4, 4}}},
        {"two damaged frames side by side",
         [](QByteArray& f, const RecoveryFixture& x) {
             // Neighbouring damaged frames form one stretch: a single line about 42 bytes at
             // offset 63, not two.
             flip(f, x.end(3) - 6, 0x20);
             flip(f, x.end(4) - 6, 0x20);
         },
         {{"a", "a two"}, {"b", "b two"}, {"e", "e one"}}, {{3, 4}}},
        {"a torn tail after damage",
         [](QByteArray& f, const RecoveryFixture& x) {
             flip(f, x.end(3) - 6, 0x08);
             // Cuts the file 9 bytes into frame 6. The tail is reported in its own line, after the
             // one for frame 3, and e is lost as it has no other frame.
             f.truncate(x.end(5) + 9);
         },
         {{"a", "a two"}, {"b", "b two"}, {"d", "d one"}}, {{3, 3}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecoveryFixture fixture;
        QTemporaryDir dir;
        qm::BoxStore store(dir.path(), kClock);
        QByteArray file = fixture.file;
        c.damage(file, fixture);
        writeFile(store.dataFilePath("box"), file);
        const QString asidePath = dir.filePath("box.corrupt-tail-20240501T101500Z.bin");
        QStringList lines;
        QByteArray aside;
        // Stretches are listed in file order, and one set-aside file takes them all, joined in
        // that order. The bytes come from the damaged file, since they must be kept as they were
        // found.
        for (const auto& [from, to] : c.skipped) {
            const int offset = fixture.offsets[std::size_t(from)];
            lines << QString("box \"box\": skipped %1 damaged bytes at offset %2, set aside in %3")
                         .arg(fixture.end(to) - offset)
                         .arg(offset)
                         .arg(asidePath);
            aside += file.mid(offset, fixture.end(to) - offset);
        }
        if (c.tornFrom >= 0) {
            const int offset = fixture.offsets[std::size_t(c.tornFrom)];
            lines << QString("box \"box\": cut off a torn tail of %1 bytes at offset %2, set aside in %3")
                         .arg(file.size() - offset)
                         .arg(offset)
                         .arg(asidePath);
            aside += file.mid(offset);
        }

        std::map<QString, QString> live;
        {
            // The scope closes the box before it is opened again below, and ends this collector
            // before the next one starts.
            DebugLines debug;
            auto box = store.open("box");
            for (const char* key : {"a", "b", "c", "d", "e"})
                if (const auto value = box->get(key))
                    live[key] = *value;
            EXPECT_EQ(live, c.live);
            EXPECT_EQ(box->size(), qsizetype(c.live.size()));
            // Mending rewrites the box, so replaced versions that were intact are gone too, and
            // the count of dead frames starts from zero.
            EXPECT_EQ(box->deadEntries(), 0);
            EXPECT_EQ(debug.lines(), lines);
            box->put("f", "after recovery");
        }
        EXPECT_EQ(readFile(asidePath), aside);

        // The data file holds what was read and the put since, nothing more.
        const QByteArray data = readFile(store.dataFilePath("box"));
        // Finding each live frame and matching the total size leaves no room for other bytes. In
        // the first case that is four frames of 21 bytes plus 30 for the new put, 114 in all.
        int expectedSize = int(frame("f", "after recovery").size());
        for (const auto& [key, value] : c.live) {
            const QByteArray f = frame(key.toUtf8(), value.toUtf8());
            expectedSize += int(f.size());
            EXPECT_TRUE(data.contains(f)) << key.toStdString();
        }
        EXPECT_EQ(data.size(), expectedSize);

        // Set aside once: the next open finds nothing to mend.
        DebugLines debug;
        auto again = store.open("box");
        EXPECT_TRUE(debug.lines().isEmpty());
        EXPECT_EQ(QDir(dir.path()).entryList({"box.corrupt-tail-*"}, QDir::Files), QStringList({QFileInfo(asidePath).fileName()}));
        // One more than the recovered keys, for the f put after recovery.
        EXPECT_EQ(again->size(), qsizetype(c.live.size()) + 1);
        EXPECT_EQ(again->get("f"), QString("after recovery"));
        for (const auto& [key, value] : c.live)
            EXPECT_EQ(again->get(key), value) << key.toStdString();
    }
}

TEST_F(BoxStoreTest, secondCorruptTailAtTheSameMoment_getsItsOwnFile)
{
    // Both rounds rewrite the data file with a different tail at the same clock time. The unused
    // result of open() is destroyed at once, which frees the lock for the next round.
    for (int round = 0; round < 2; ++round) {
        writeFile(dataPath(), frame("a", "1") + QByteArray("junk") + QByteArray::number(round));
        m_store.open("sessions");
    }
    // The listing is sorted by name, and "-" comes before ".", so the second file stands first.
    EXPECT_EQ(asideFiles(), QStringList({"sessions.corrupt-tail-20240501T101500Z-1.bin",
                                         "sessions.corrupt-tail-20240501T101500Z.bin"}));
    EXPECT_EQ(readFile(m_dir.filePath("sessions.corrupt-tail-20240501T101500Z-1.bin")), "junk1");
}

TEST_F(BoxStoreTest, deletionFrame_removesTheKey)
{
    writeFile(dataPath(), frame("a", "1") + frame("b", "2") + deletion("a") + frame("c", "3") + deletion("c")
                              + frame("c", "back"));
    auto box = m_store.open("sessions");
    EXPECT_FALSE(box->contains("a"));
    EXPECT_EQ(box->get("b"), QString("2"));
    EXPECT_EQ(box->get("c"), QString("back"));
    EXPECT_EQ(box->size(), 2);
    // Six frames with two live keys: both versions that were deleted count as dead, and so do the
    // two deletion frames themselves.
    EXPECT_EQ(box->deadEntries(), 4);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(BoxStoreTest, integerKeyFrame_isReadAndKeptByCompaction)
{
    // The tag 00 marks an integer key, held in 4 bytes. Text "42" has the tag 01 and so is a
    // different key.
    const QByteArray intKey = QByteArray(1, '\x00') + u32(42);
    writeFile(dataPath(), sealed(intKey + '\x04' + u32(5) + "fifty"));
    auto box = m_store.open("sessions");
    EXPECT_EQ(box->values(), QStringList({"fifty"}));
    EXPECT_FALSE(box->contains("42"));
    // The first put adds k and the next 61 each leave a dead frame. That is past 60, so the last
    // put compacts the box, which must carry over the integer key it cannot write itself through
    // put().
    for (int i = 0; i < 62; ++i)
        box->put("k", QString::number(i));
    EXPECT_EQ(box->deadEntries(), 0); // compacted
    // Needed before the next line: the assignment would run open() first, while the old box still
    // holds the lock.
    box.reset();
    box = m_store.open("sessions");
    EXPECT_EQ(sorted(box->values()), QStringList({"61", "fifty"}));
}

TEST_F(BoxStoreTest, entries_giveEveryLiveValueWithItsStoredKey)
{
    const QByteArray intKey = QByteArray(1, '\x00') + u32(42);
    writeFile(dataPath(), frame("a", "1") + frame("b", "2") + deletion("a") + sealed(intKey + '\x04' + u32(5) + "fifty"));
    auto box = m_store.open("sessions");
    box->put("b", "two");
    box->put(QStringLiteral("ห้อง"), "room");

    const auto entriesOf = [](const qm::Box& box) {
        std::map<QByteArray, QByteArray> entries;
        for (const qm::Box::Entry& entry : box.entries()) {
            const QByteArray key(entry.key.data(), qsizetype(entry.key.size()));
            // A failed emplace means that the same key was given twice, for example once for a
            // replaced version.
            EXPECT_TRUE(entries.emplace(key, QByteArray(entry.value.data(), qsizetype(entry.value.size()))).second)
                << key.toHex().toStdString();
        }
        return entries;
    };
    const std::map<QByteArray, QByteArray> expected = {
        {textKey("b"), "two"}, {intKey, "fifty"}, {textKey(QStringLiteral("ห้อง").toUtf8()), "room"}};
    EXPECT_EQ(entriesOf(*box), expected);
    EXPECT_EQ(qm::Box::storedKey("b"), textKey("b"));

    // The values' bytes as stored: UTF-8.
    box->put("b", QStringLiteral("สอง"));
    const std::map<QByteArray, QByteArray> expectedUtf8 = {
        {textKey("b"), QStringLiteral("สอง").toUtf8()}, {intKey, "fifty"}, {textKey(QStringLiteral("ห้อง").toUtf8()), "room"}};
    EXPECT_EQ(entriesOf(*box), expectedUtf8);
    // A key too long to be stored gives empty bytes here, where put() throws.
    EXPECT_EQ(qm::Box::storedKey(QString(256, 'k')), QByteArray());
}

TEST_F(BoxStoreTest, valueChangedInTheFileWhileOpen_failsItsReadsInsteadOfGivingOtherBytes)
{
    auto box = m_store.open("sessions");
    box->put("a", "first");
    box->put("b", "second");
    const qm::Box::Entries before = box->entries();

    QByteArray bytes = readFile(dataPath());
    // The new text has the same length, so the frame of b stays at its offset and only the check
    // of the first frame no longer matches.
    bytes.replace(bytes.indexOf("first"), 5, "fir5t");
    writeFile(dataPath(), bytes);

    try {
        box->get("a");
        ADD_FAILURE() << "a changed frame was read";
    } catch (const qm::IoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("box \"sessions\": the frame at offset 0 of %1 no longer reads back as written")
                                    .arg(dataPath()));
    }
    // A single read checks just its own frame, so b is still readable. The walks over the whole
    // box meet the changed frame and fail as a whole rather than leave a out.
    EXPECT_EQ(box->get("b"), QString("second"));
    EXPECT_THROW(box->entries(), qm::IoError);
    EXPECT_THROW(box->values(), qm::IoError);
    // Entries read before the change keep the bytes they were read with.
    std::map<QByteArray, QByteArray> kept;
    for (const qm::Box::Entry& entry : before)
        kept.emplace(QByteArray(entry.key.data(), qsizetype(entry.key.size())),
                     QByteArray(entry.value.data(), qsizetype(entry.value.size())));
    EXPECT_EQ(kept, (std::map<QByteArray, QByteArray>{{textKey("a"), "first"}, {textKey("b"), "second"}}));
}

// The first walk after opening reads what the open checked only while the
// file is as the open found it.
TEST_F(BoxStoreTest, fileChangedBeforeTheFirstWalk_failsItInsteadOfGivingOtherBytes)
{
    const QByteArray original = frame("a", "first") + frame("b", "second");
    writeFile(dataPath(), original);
    auto box = m_store.open("sessions");
    QByteArray changed = original;
    changed.replace(changed.indexOf("first"), 5, "fir5t");
    // Both the bytes and the size differ from what open() read, and the added frame is sound in
    // itself. The walk must fail on this rather than give old or changed values.
    writeFile(dataPath(), changed + frame("c", "third"));
    EXPECT_THROW(box->entries(), qm::IoError);

    // Unchanged, the first walk gives what the open read.
    box.reset();
    writeFile(dataPath(), original);
    box = m_store.open("sessions");
    std::map<QByteArray, QByteArray> read;
    for (const qm::Box::Entry& entry : box->entries())
        read.emplace(QByteArray(entry.key.data(), qsizetype(entry.key.size())),
                     QByteArray(entry.value.data(), qsizetype(entry.value.size())));
    EXPECT_EQ(read, (std::map<QByteArray, QByteArray>{{textKey("a"), "first"}, {textKey("b"), "second"}}));
}

// Many keys, some deleted and written again, read back alike from the file
// at opening and from puts, against a plain map of what the frames say.
TEST_F(BoxStoreTest, manyKeysWithDeletionsAndReplacements_readAsTheirLastFrames)
{
    std::map<QString, QString> expected;
    QByteArray file;
    for (int i = 0; i < 3000; ++i) {
        // 7919 and 3001 share no factor, so the 3000 rounds write 3000 different keys in a
        // scattered order: round 1 writes k1917.
        const QByteArray key = "k" + QByteArray::number(i * 7919 % 3001);
        file += frame(key, "v" + QByteArray::number(i));
        expected[QString::fromLatin1(key)] = "v" + QString::number(i);
        if (i % 3 == 0) {
            // Takes the key first written in round i / 3, and the replacement below that of round
            // i / 2. Round 30 thus deletes k1164 from round 10 and rewrites k1746 from round 15.
            // In round 0 all three touch k0, which ends up present.
            const QByteArray gone = "k" + QByteArray::number(i / 3 * 7919 % 3001);
            file += deletion(gone);
            expected.erase(QString::fromLatin1(gone));
        }
        if (i % 5 == 0) {
            const QByteArray again = "k" + QByteArray::number(i / 2 * 7919 % 3001);
            file += frame(again, "again" + QByteArray::number(i));
            expected[QString::fromLatin1(again)] = "again" + QString::number(i);
        }
    }
    writeFile(dataPath(), file);
    const auto check = [&](const qm::Box& box) {
        ASSERT_EQ(box.size(), qsizetype(expected.size()));
        for (const auto& [key, value] : expected)
            ASSERT_EQ(box.get(key), value) << key.toStdString();
        // Covers deleted keys as well, and k1084, the one number in the range that no round
        // writes.
        for (int i = 0; i < 3001; ++i) {
            const QString key = "k" + QString::number(i);
            ASSERT_EQ(box.contains(key), expected.count(key) == 1) << key.toStdString();
        }
        QStringList values;
        for (const auto& [key, value] : expected)
            values << value;
        EXPECT_EQ(sorted(box.values()), sorted(values));
    };
    {
        auto box = m_store.open("sessions");
        check(*box);
        // New keys and old ones, until the dead frames compact the box.
        for (int i = 0; i < 600; ++i) {
            // Adds 400 new keys, then puts the first 200 of them again, so p0 ends with the value
            // 400.
            const QString key = "p" + QString::number(i % 400);
            box->put(key, QString::number(i));
            expected[key] = QString::number(i);
        }
        check(*box);
    }
    check(*m_store.open("sessions"));

    // A box opened empty grows its table put by put.
    std::map<QString, QString> grown;
    {
        auto box = m_store.open("answers");
        for (int i = 0; i < 300; ++i) {
            box->put("g" + QString::number(i), QString::number(i));
            grown["g" + QString::number(i)] = QString::number(i);
        }
    }
    auto box = m_store.open("answers");
    ASSERT_EQ(box->size(), 300);
    for (const auto& [key, value] : grown)
        ASSERT_EQ(box->get(key), value) << key.toStdString();
}

TEST_F(BoxStoreTest, keyOverTwoHundredFiftyFiveBytes_failsAndWritesNothing)
{
    auto box = m_store.open("sessions");
    box->put("first", "1");
    const QByteArray before = readFile(dataPath());

    // The limit counts bytes, not letters, because the stored length has one byte. The letter
    // takes 3 bytes, so 86 are too many and 85 fill the limit exactly.
    const QString thai = QString("ก").repeated(86); // 86 letters, 258 bytes of UTF-8
    try {
        box->put(thai, "v");
        FAIL() << "long key accepted";
    } catch (const qm::ArgumentError& error) {
        EXPECT_EQ(error.text(), "ArgumentError: box \"sessions\": a key holds at most 255 bytes of UTF-8, this one has 258");
    }
    EXPECT_THROW(box->put(QString(256, 'x'), "v"), qm::ArgumentError);
    EXPECT_EQ(readFile(dataPath()), before);
    EXPECT_EQ(box->size(), 1);
    // Looking up a key that could never be stored is no error; it is simply not there.
    EXPECT_EQ(box->get(thai), std::nullopt);

    const QString longest = QString("ก").repeated(85); // 255 bytes
    box->put(longest, "fits");
    box.reset();
    EXPECT_EQ(m_store.open("sessions")->get(longest), QString("fits"));
}

struct ThresholdCase {
    int live;
    int replacements;
    bool compacted;
};

TEST_F(BoxStoreTest, compaction_runsOnlyPastBothThresholds)
{
    // Compaction needs more than 60 dead frames and also more than 0.15 of the live count. The
    // pairs stop on either side of each limit: with 500 keys, 75 dead are past the first limit but
    // not the second.
    const std::vector<ThresholdCase> cases = {
        {100, 60, false}, // not more than 60 dead
        {100, 61, true},
        {500, 75, false}, // 75 is not more than 0.15 x 500
        {500, 76, true},
        {10, 61, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        qm::BoxStore store(dir.path(), kClock);
        QByteArray expected;
        {
            auto box = store.open("answers");
            for (int i = 0; i < c.live; ++i)
                box->put(QString("key%1").arg(i), QString("value %1").arg(i));
            for (int i = 0; i < c.replacements; ++i)
                box->put(QString("key%1").arg(i % c.live), QString("new %1").arg(i));
            EXPECT_EQ(box->size(), c.live);
            EXPECT_EQ(box->deadEntries(), c.compacted ? 0 : c.replacements) << c.live << "/" << c.replacements;
        }
        // Read before the box is opened again, so the size shows what the puts left behind and not
        // what an opening might do.
        const QByteArray file = readFile(store.dataFilePath("answers"));
        int liveBytes = 0;
        auto box = store.open("answers");
        for (int i = 0; i < c.live; ++i)
            liveBytes += int(frame(QString("key%1").arg(i).toUtf8(), box->get(QString("key%1").arg(i))->toUtf8()).size());
        EXPECT_EQ(file.size() == liveBytes, c.compacted) << c.live << "/" << c.replacements;
        // Replacements go round the keys, so key0 last gets the highest multiple of the live
        // count: with 10 keys and 61 replacements "new 60", with 100 keys "new 0".
        EXPECT_EQ(box->get("key0"), QString("new %1").arg(c.replacements - 1 - (c.replacements - 1) % c.live));
        EXPECT_FALSE(QFile::exists(store.compactFilePath("answers")));
        EXPECT_TRUE(QDir(dir.path()).entryList({"answers.corrupt-tail-*"}).isEmpty());
    }
}

TEST_F(BoxStoreTest, compactedBox_keepsTakingDurablePuts)
{
    {
        auto box = m_store.open("sessions");
        for (int i = 0; i < 70; ++i)
            box->put("same", QString::number(i));
        EXPECT_EQ(box->deadEntries(), 70 - 62); // compacted at the 62nd put
        box->put("other", "x");
    }
    auto box = m_store.open("sessions");
    EXPECT_EQ(box->get("same"), QString("69"));
    EXPECT_EQ(box->get("other"), QString("x"));
    // The 8 puts after the compaction went into the new data file, each replacing the one before,
    // and are counted again from that file.
    EXPECT_EQ(box->deadEntries(), 8);
}

TEST_F(BoxStoreTest, compactedCopyBesideMissingDataFile_becomesTheDataFile)
{
    const QByteArray copy = frame("a", "from the copy") + frame("b", "2");
    // Stands for a compaction that stopped after the old data file was gone but before the copy
    // took its name. The copy then holds the only data and must be taken over byte for byte.
    writeFile(m_store.compactFilePath("sessions"), copy);
    auto box = m_store.open("sessions");
    EXPECT_EQ(box->get("a"), QString("from the copy"));
    EXPECT_EQ(box->size(), 2);
    EXPECT_FALSE(QFile::exists(m_store.compactFilePath("sessions")));
    EXPECT_EQ(readFile(dataPath()), copy);
}

TEST_F(BoxStoreTest, compactedCopyBesideDataFile_isDeleted)
{
    writeFile(dataPath(), frame("a", "from the data file"));
    // With both files present the data file wins, even though the copy is a readable frame for the
    // same key.
    writeFile(m_store.compactFilePath("sessions"), frame("a", "half-made copy"));
    auto box = m_store.open("sessions");
    EXPECT_EQ(box->values(), QStringList({"from the data file"}));
    EXPECT_FALSE(QFile::exists(m_store.compactFilePath("sessions")));
}

} // namespace
