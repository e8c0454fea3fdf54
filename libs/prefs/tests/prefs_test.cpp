/*
 * Runs the preferences store on real files in temporary folders and checks both what a store
 * answers and what is left on disk. File contents are compared as parsed JSON with the "qm."
 * prefix written out, so the stored key names are checked too. A clock set to one moment makes the
 * names of files moved aside predictable, and a message handler collects what the store logs. A
 * second store opened on the same folder stands for a restart, as it can only know what the first
 * one wrote.
 */
#include "qm/prefs.h"
#include "qm/errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include <sys/stat.h>

namespace {

// Gives the stamp 20240501T101500Z in the names of files moved aside. At file scope it outlives
// every store that keeps a pointer to it.
const qm::FakeClock kClock(qm::Instant::utc(2024, 5, 1, 10, 15, 0));

// A file that cannot be opened gives the same empty bytes as an empty one; parsing those in
// fileJson throws, which fails the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The ASSERT macros need a void function and return only from this helper, so the calling test
// runs on after a failure here.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The ordered type keeps the keys in file order, which the check of the first key after a restart
// relies on.
nlohmann::ordered_json fileJson(const QString& path)
{
    return nlohmann::ordered_json::parse(readFile(path).toStdString());
}

// Collects Qt log messages of every level while it lives. Qt takes a plain function as handler,
// with no place for an object, so the list is reached through a static pointer; that allows one
// instance at a time.
class DebugLines {
public:
    DebugLines() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&DebugLines::handle); }
    ~DebugLines()
    {
        // The handler goes back before the pointer is cleared, so later messages reach the
        // previous handler.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class PrefsTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("preferences.json"); }
    // Each call reads the file afresh. Tests that drop the result want only the constructor's
    // work, which includes moving a corrupt file aside.
    std::unique_ptr<qm::Prefs> open() const
    {
        return std::make_unique<qm::Prefs>(m_dir.path(), kClock);
    }
    // Besides the file and its lock, which holds nothing and stays.
    QStringList otherFiles() const
    {
        // A leftover temporary file would show up here, since its name is preferences.json plus a
        // dot and six characters.
        QStringList files = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
        files.removeAll("preferences.json");
        files.removeAll("preferences.json.lock");
        return files;
    }
};

TEST_F(PrefsTest, missingFile_readsEmptyAndTheFirstWriteMakesIt)
{
    auto prefs = open();
    EXPECT_FALSE(prefs->contains("quillmere.haptics_enabled"));
    EXPECT_TRUE(prefs->getBool("quillmere.haptics_enabled", true));
    EXPECT_FALSE(QFile::exists(path()));

    prefs->setBool("quillmere.haptics_enabled", false);
    EXPECT_EQ(fileJson(path()), nlohmann::ordered_json::parse(R"({"qm.quillmere.haptics_enabled":false})"));
    EXPECT_TRUE(otherFiles().isEmpty()); // no temporary file left behind
}

TEST_F(PrefsTest, missingFolder_isMadeByTheFirstWrite)
{
    // Two missing levels: the constructor takes the absent file as empty, and the write creates
    // both folders before it opens the lock.
    qm::Prefs prefs(m_dir.filePath("support/app"), kClock);
    prefs.setInt("n", 3);
    EXPECT_EQ(qm::Prefs(m_dir.filePath("support/app"), kClock).getInt("n", 0), 3);
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    // False for empty or blank bytes, which count as no preferences and not as damage, so they are
    // neither moved nor logged.
    bool keptAside;
};

TEST_F(PrefsTest, emptyPartialOrCorruptFile_readsEmptyAndTheNextWriteIsSound)
{
    const std::vector<DamagedCase> cases = {
        {"empty", "", false},
        {"blank", " \n", false},
        {"partial", R"({"qm.quillmere.haptics_enabled": tr)", true},
        {"partial after a key", R"({"qm.a":1,)", true},
        {"not JSON", "garbage\x01\x02", true},
        {"not an object", "[true, 1]", true},
        {"invalid UTF-8", "{\"qm.a\":\"\xff\"}", true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        writeFile(file, c.bytes);
        DebugLines debug;
        {
            qm::Prefs prefs(dir.path(), kClock);
            EXPECT_FALSE(prefs.contains("quillmere.haptics_enabled")) << c.name;
            // Two cases contain "qm.a" before or at the damage; nothing is salvaged from a file
            // that does not parse.
            EXPECT_FALSE(prefs.contains("a")) << c.name;
            prefs.setString("team.active_room_id", "room-1");
        }
        EXPECT_EQ(fileJson(file), nlohmann::ordered_json::parse(R"({"qm.team.active_room_id":"room-1"})")) << c.name;
        qm::Prefs again(dir.path(), kClock);
        EXPECT_EQ(again.getString("team.active_room_id", ""), "room-1") << c.name;

        const QString aside = dir.filePath("preferences.corrupt-20240501T101500Z.json");
        EXPECT_EQ(QFile::exists(aside), c.keptAside) << c.name;
        if (c.keptAside) {
            EXPECT_EQ(readFile(aside), c.bytes) << c.name;
            // The constructor logs the move; the write after it finds no file and adds no line.
            ASSERT_EQ(debug.lines().size(), 1) << c.name;
            EXPECT_TRUE(debug.lines().first().startsWith("preferences: moved a corrupt file aside to " + aside + " ("))
                << debug.lines().first().toStdString();
        } else {
            EXPECT_TRUE(debug.lines().isEmpty()) << c.name;
        }
    }
}

// It may hold a token of an earlier installation in clear.
TEST_F(PrefsTest, corruptFileSetAside_isReadableByItsOwnerOnly)
{
    writeFile(path(), R"({"quillmere.auth_token": "secret)");
    // Starts readable by group and others, so the 0600 found later must come from the store.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    open();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_dir.filePath("preferences.corrupt-20240501T101500Z.json")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PrefsTest, secondCorruptFileAtTheSameMoment_keepsTheFirst)
{
    writeFile(path(), "bad one");
    open();
    writeFile(path(), "bad two");
    open();
    EXPECT_EQ(readFile(m_dir.filePath("preferences.corrupt-20240501T101500Z.json")), "bad one");
    // Both files get the same stamp, so the second finds the first name taken and tries "-1".
    EXPECT_EQ(readFile(m_dir.filePath("preferences.corrupt-20240501T101500Z-1.json")), "bad two");
}

// Each write reads the file again under the lock, so a key another store
// wrote since this one read the file is kept, and so is a removal.
TEST_F(PrefsTest, twoStoresOnOneFile_keepEachOthersKeys)
{
    auto first = open();
    auto second = open();
    first->setString("a", "1");
    second->setString("b", "2");
    // This store last knew only "a"; reading again under the lock brings in "b" before "c" is
    // added.
    first->setString("c", "3");
    second->remove("a");
    EXPECT_EQ(fileJson(path()), nlohmann::ordered_json::parse(R"({"qm.b":"2","qm.c":"3"})"));
    // Each store reads what it last read or wrote.
    EXPECT_FALSE(second->contains("a"));
    EXPECT_EQ(second->getString("c"), QString("3"));
    // The removal was made by the other store, and this one has not touched the file since, so its
    // memory still holds "a".
    EXPECT_EQ(first->getString("a"), QString("1"));
}

// Two processes writing 300 keys each into one file at the same time: every
// write succeeds and no key is lost.
TEST_F(PrefsTest, twoProcessesWritingOneFile_loseNothing)
{
    constexpr int kCount = 300;
    QProcess writers[2];
    const char* names[2] = {"left", "right"};
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both writers are started before either is waited for, so that their writes can overlap.
        writers[i].start(QStringLiteral(QM_PREFS_WRITER), {m_dir.path(), names[i], QString::number(kCount)});
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0);
    }
    auto prefs = open();
    int missing = 0;
    for (const char* name : names) {
        // Key "left.17" must hold 17; an absent key and a wrong value both count as missing.
        for (int i = 0; i < kCount; ++i)
            missing += prefs->getInt(QStringLiteral("%1.%2").arg(name).arg(i)) == i ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(otherFiles().isEmpty()); // no temporary file left behind
}

TEST_F(PrefsTest, everyTypeSurvivesARestart)
{
    {
        auto prefs = open();
        prefs->setBool("quillmere.first_launch_done", true);
        prefs->setInt("worked_example_streak_see", 4);
        // The lowest value is negative and so takes the signed branch of getInt, apart from the
        // unsigned one that 4 takes.
        prefs->setInt("big", std::numeric_limits<qint64>::min());
        prefs->setDouble("ratio", 0.125);
        prefs->setString("team.session_type.r1", "ตัดสินใจ — “quick”…");
        prefs->setStringList("list", {"a", "", "ข"});
        prefs->setStringList("none", {});
        prefs->setString("gone", "x");
        prefs->remove("gone");
        prefs->remove("never there");
    }
    auto prefs = open();
    EXPECT_EQ(prefs->getBool("quillmere.first_launch_done"), true);
    EXPECT_EQ(prefs->getInt("worked_example_streak_see"), 4);
    EXPECT_EQ(prefs->getInt("big"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(prefs->getDouble("ratio"), 0.125);
    EXPECT_EQ(prefs->getString("team.session_type.r1"), QString("ตัดสินใจ — “quick”…"));
    EXPECT_EQ(prefs->getStringList("list"), QStringList({"a", "", "ข"}));
    EXPECT_EQ(prefs->getStringList("none"), QStringList());
    EXPECT_FALSE(prefs->contains("gone"));
    EXPECT_EQ(fileJson(path()).begin().key(), "qm.quillmere.first_launch_done");
}

TEST_F(PrefsTest, valueOfAnotherType_readsAsAbsent)
{
    // The last number is above the largest qint64, so getInt reports it absent instead of wrapping
    // it; 2.5 is likewise not cut to 2.
    writeFile(path(), R"({"qm.flag":"true","qm.count":2.5,"qm.whole":7,"qm.text":3,"qm.list":["a",1],"qm.huge":18446744073709551615})");
    auto prefs = open();
    EXPECT_EQ(prefs->getBool("flag"), std::nullopt);
    EXPECT_TRUE(prefs->getBool("flag", true));
    EXPECT_EQ(prefs->getInt("count"), std::nullopt);
    EXPECT_EQ(prefs->getInt("count", 9), 9);
    EXPECT_EQ(prefs->getDouble("count"), 2.5);
    EXPECT_EQ(prefs->getDouble("whole"), 7.0);
    EXPECT_EQ(prefs->getInt("huge"), std::nullopt);
    EXPECT_EQ(prefs->getString("text"), std::nullopt);
    EXPECT_EQ(prefs->getString("text", "d"), "d");
    // One item that is not a string makes the whole list absent.
    EXPECT_EQ(prefs->getStringList("list"), std::nullopt);
    EXPECT_TRUE(prefs->contains("text"));
}

TEST_F(PrefsTest, keysOfOtherWriters_areReadNeitherAsOursNorLost)
{
    // The two keys differ only by the prefix: the store must read "ours" and, on removal, leave
    // "old" in place.
    writeFile(path(), R"({"quillmere.auth_token":"old","qm.quillmere.auth_token":"ours"})");
    auto prefs = open();
    EXPECT_EQ(prefs->getString("quillmere.auth_token"), QString("ours"));
    prefs->remove("quillmere.auth_token");
    EXPECT_FALSE(prefs->contains("quillmere.auth_token"));
    EXPECT_EQ(fileJson(path()), nlohmann::ordered_json::parse(R"({"quillmere.auth_token":"old"})"));
}

TEST_F(PrefsTest, failedWrite_leavesThePreferencesUnchanged)
{
    writeFile(m_dir.filePath("plain"), "a file, not a folder");
    // A plain file stands where a folder is needed. Reading treats that as a missing file, so the
    // constructor succeeds and the write fails on creating the folder.
    qm::Prefs prefs(m_dir.filePath("plain/sub"), kClock);
    EXPECT_THROW(prefs.setBool("a", true), qm::IoError);
    EXPECT_FALSE(prefs.contains("a"));

    auto kept = open();
    kept->setBool("a", true);
    const QByteArray before = readFile(path());
    ASSERT_TRUE(QFile::remove(path() + ".lock"));
    // A folder cannot be opened for writing, so taking the lock fails before the file or the
    // memory is touched.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("preferences.json.lock")); // the lock cannot be taken
    EXPECT_THROW(kept->setBool("a", false), qm::IoError);
    EXPECT_THROW(kept->remove("a"), qm::IoError);
    EXPECT_EQ(kept->getBool("a"), true);
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(PrefsTest, numberJsonCannotHold_isAnArgumentError)
{
    auto prefs = open();
    EXPECT_THROW(prefs->setDouble("x", std::nan("")), qm::ArgumentError);
    EXPECT_THROW(prefs->setDouble("x", std::numeric_limits<double>::infinity()), qm::ArgumentError);
    EXPECT_FALSE(prefs->contains("x"));
    // The value is refused before anything is locked or written, so no file appears.
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
