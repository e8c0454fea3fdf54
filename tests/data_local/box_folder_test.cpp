/*
 * Checks which folder the session store ends up in when boxes may lie in an older documents
 * folder, the app's data folder, or both. Each test lays out the two folders inside a temporary
 * directory, calls settle, and then looks at the folder it returned, the box files left and the
 * sessions that can be read back. A marker file in the data folder stands for a move that hasn't
 * finished, so a completed or abandoned move must leave none.
 */
#include "data/local/box_folder.h"
#include "data/local/session_repository_impl.h"

#include "qm/boxstore.h"
#include "qm/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

using qm::test::await;

const auto kClock = std::make_shared<const qm::FakeClock>(qm::Instant::utc(2024, 5, 1, 8, 0));

SoloSession session(const QString& id)
{
    SoloSession::Fields f;
    f.id = id;
    f.mode = SoloMode::quickFlip;
    f.problem = QStringLiteral("ลูกค้าตอบช้า");
    f.status = SessionStatus::active;
    f.cardIds = {"see_1"};
    f.startedAt = qm::Instant::local(2024, 5, 1, 9, 0);
    return SoloSession(f);
}

// The documents folder of an earlier version and the app's data folder.
class BoxFolderTest : public ::testing::Test {
protected:
    QString legacy() const { return m_dir.filePath(QStringLiteral("Documents")); }
    QString target() const { return m_dir.filePath(QStringLiteral("AppData/Quillmere")); }

    // A store with one session in it, closed again.
    void storeSessionIn(const QString& folder, const QString& id)
    {
        SessionRepositoryImpl store(folder, kClock);
        // The store is set up by init before anything is written. It closes when the function
        // returns, which frees the boxes for a later move.
        await(store.init());
        await(store.create(session(id)));
    }

    QStringList sessionIdsIn(const QString& folder)
    {
        SessionRepositoryImpl store(folder, kClock);
        await(store.init());
        QStringList ids;
        for (const SoloSession& s : await(store.all()))
            ids << s.id();
        return ids;
    }

    // Lock files are listed along with the boxes, so an empty list means that neither was left
    // behind.
    static QStringList boxFiles(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.box"), QStringLiteral("*.lock")}, QDir::Files, QDir::Name);
    }

    // Gives back the folder the store should use: the data folder normally, the documents folder
    // when the move can't be made.
    QString settle() { return BoxFolder::settle(target(), legacy(), SessionRepositoryImpl::boxNames(), *kClock); }

    QTemporaryDir m_dir;
};

TEST_F(BoxFolderTest, boxesOnlyInTheDocumentsFolderAreMovedOnce)
{
    storeSessionIn(legacy(), QStringLiteral("old-1"));
    ASSERT_EQ(settle(), target());
    EXPECT_EQ(boxFiles(legacy()), QStringList());
    EXPECT_FALSE(QFile::exists(QDir(target()).filePath(QLatin1String(BoxFolder::kMovingMarker))));
    EXPECT_EQ(sessionIdsIn(target()), QStringList{QStringLiteral("old-1")});

    // Later starts use the data folder as it is.
    storeSessionIn(target(), QStringLiteral("new-2"));
    storeSessionIn(legacy(), QStringLiteral("stray"));
    EXPECT_EQ(settle(), target());
    // Two sessions, old-1 from the move and new-2 written since. The stray one stays in the
    // documents folder, because a data folder already in use is not mixed with older boxes.
    EXPECT_EQ(sessionIdsIn(target()).size(), 2);
    EXPECT_EQ(sessionIdsIn(legacy()), QStringList{QStringLiteral("stray")});
}

TEST_F(BoxFolderTest, aFreshInstallUsesTheDataFolderAndLeavesTheDocumentsFolderAlone)
{
    // The documents folder exists but holds no boxes, so there is nothing to move and no marker to
    // leave.
    QDir().mkpath(legacy());
    EXPECT_EQ(settle(), target());
    EXPECT_EQ(boxFiles(legacy()), QStringList());
    EXPECT_FALSE(QDir(target()).exists(QLatin1String(BoxFolder::kMovingMarker)));
}

TEST_F(BoxFolderTest, aBoxHeldOpenElsewhereKeepsTheStoreWhereItWas)
{
    storeSessionIn(legacy(), QStringLiteral("old-1"));
    const qm::BoxStore other(legacy(), *kClock);
    // One box held open is enough to stop the whole move: settle answers with the documents
    // folder, so the boxes stay together.
    auto held = other.open(QStringLiteral("insights"));
    EXPECT_EQ(settle(), legacy());
    // Let go before the store is opened and settled again below, as both need the boxes free.
    held.reset();
    EXPECT_EQ(boxFiles(target()), QStringList());
    EXPECT_FALSE(QFile::exists(QDir(target()).filePath(QLatin1String(BoxFolder::kMovingMarker))));
    EXPECT_EQ(sessionIdsIn(legacy()), QStringList{QStringLiteral("old-1")});
    // Once the other opener is gone, the next start moves them.
    EXPECT_EQ(settle(), target());
    EXPECT_EQ(sessionIdsIn(target()), QStringList{QStringLiteral("old-1")});
}

TEST_F(BoxFolderTest, aMoveCutShortIsDoneAgainFromTheDocumentsFolder)
{
    storeSessionIn(legacy(), QStringLiteral("old-1"));
    // A crash left the marker and a half copy of one box.
    QDir().mkpath(target());
    // The file stays empty: its presence alone says that a move was under way.
    QFile marker(QDir(target()).filePath(QLatin1String(BoxFolder::kMovingMarker)));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile half(QDir(target()).filePath(QStringLiteral("sessions.box")));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // Two bytes stand in for a copy that was cut off. The marker is what tells settle not to take
    // this box for a finished one and to copy from the documents folder again.
    half.write("\x01\x02");
    half.close();

    EXPECT_EQ(settle(), target());
    EXPECT_FALSE(marker.exists());
    // Reading old-1 back proves that the half copy was replaced, not kept.
    EXPECT_EQ(sessionIdsIn(target()), QStringList{QStringLiteral("old-1")});
    EXPECT_EQ(boxFiles(legacy()), QStringList());
}

} // namespace
} // namespace qm
