/*
 * Checks how the data folder is chosen: a folder named in the environment variable wins, otherwise
 * the standard one is used. A table drives DataFolder::resolve() with plain strings, without
 * touching the environment, and a second test sets the real variable to see that the boxes and the
 * preferences follow it. That variable is shared by the whole process, so a scoped guard holds it.
 */
#include "data/local/box_folder.h"
#include "data/local/data_folder.h"
#include "data/providers/preferences_provider.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace data_folder_test {

struct ResolveCase {
    const char* name;
    QString variable;
    QString path;
    bool chosen;
};

class DataFolderResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(DataFolderResolveTest, theVariableNamesTheFolderElseTheStandardOne)
{
    const ResolveCase& c = GetParam();
    const DataFolder folder = DataFolder::resolve(c.variable, QStringLiteral("/home/a/.local/share/Quillmere"));
    EXPECT_EQ(folder.path, c.path);
    EXPECT_EQ(folder.chosen, c.chosen);
}

// Surrounding spaces are dropped and the path is made absolute and normalized: "
// /tmp/x/../player-2/ " becomes /tmp/player-2. Naming the standard folder itself, even with a
// trailing slash, does not count as chosen.
INSTANTIATE_TEST_SUITE_P(
    Table, DataFolderResolveTest,
    ::testing::Values(
        ResolveCase{"unset", QString(), QStringLiteral("/home/a/.local/share/Quillmere"), false},
        ResolveCase{"blank", QStringLiteral("  "), QStringLiteral("/home/a/.local/share/Quillmere"), false},
        ResolveCase{"theStandardOne", QStringLiteral("/home/a/.local/share/Quillmere/"),
                    QStringLiteral("/home/a/.local/share/Quillmere"), false},
        ResolveCase{"absolute", QStringLiteral("/tmp/player-2"), QStringLiteral("/tmp/player-2"), true},
        ResolveCase{"trailingSlashAndDots", QStringLiteral(" /tmp/x/../player-2/ "), QStringLiteral("/tmp/player-2"), true},
        ResolveCase{"relative", QStringLiteral("player-2"), QDir::current().absoluteFilePath(QStringLiteral("player-2")),
                    true}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

// Sets QUILLMERE_DATA_DIR for one test and puts back what was there.
class DataFolderVariable {
public:
    // The old state is read in the member initializers, before the body overwrites it. Whether the
    // variable existed is kept apart from its value, since qgetenv() returns an empty array for
    // both an unset and an empty variable.
    explicit DataFolderVariable(const QString& value)
        : m_had(qEnvironmentVariableIsSet(DataFolder::kVariable)), m_old(qgetenv(DataFolder::kVariable))
    {
        qputenv(DataFolder::kVariable, value.toLocal8Bit());
    }
    ~DataFolderVariable()
    {
        if (m_had)
            qputenv(DataFolder::kVariable, m_old);
        else
            qunsetenv(DataFolder::kVariable);
    }

private:
    bool m_had;
    QByteArray m_old;
};

TEST(DataFolderTest, aNamedFolderHoldsTheBoxesAndPreferencesAndTakesNothingFromTheDocumentsFolder)
{
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("player-2"));
    {
        const DataFolderVariable variable(named);
        EXPECT_EQ(DataFolder::current().path, named);
        EXPECT_TRUE(DataFolder::current().chosen);
        EXPECT_EQ(BoxFolder::appData(), named);
        EXPECT_EQ(applicationSupportFolder(), named);
        // A named folder has no legacy location, so the Documents folder is left out.
        EXPECT_TRUE(BoxFolder::legacy().isEmpty());
    }
    {
        const DataFolderVariable variable(QString{});
        const QString standard = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        EXPECT_FALSE(DataFolder::current().chosen);
        EXPECT_EQ(BoxFolder::appData(), standard);
        EXPECT_EQ(applicationSupportFolder(), standard);
        EXPECT_EQ(BoxFolder::legacy(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
}

} // namespace data_folder_test
} // namespace qm
