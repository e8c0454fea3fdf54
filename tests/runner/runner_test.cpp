/*
 * Runs the real Vesk executable as a child process and checks how it loads and calls the module in
 * data/app.so. Each test gets a temporary directory holding a copy of the runner, and installs the
 * recording module only if it needs one. That module writes its argument count and arguments to a
 * file, which the tests compare with what they passed.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A runner laid out as shipped: Vesk beside data/, with or without data/app.so.
class RunnerLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_vesk = m_dir.filePath("Vesk");
        ASSERT_TRUE(QFile::copy(VESK_PATH, m_vesk));
        QFile(m_vesk).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }

    void installModule()
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("data"));
        ASSERT_TRUE(QFile::copy(RECORDING_MODULE_PATH, m_dir.filePath("data/app.so")));
    }

    struct Run {
        int exitCode;
        QString stderrText;
    };

    // The output path and wanted exit code travel in the environment, which leaves the argument
    // list entirely to the test.
    Run run(const QStringList& arguments, int moduleExit = 0)
    {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VESK_TEST_OUT", outPath());
        environment.insert("VESK_TEST_EXIT", QString::number(moduleExit));
        process.setProcessEnvironment(environment);
        process.start(m_vesk, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    QString outPath() const { return m_dir.filePath("args.txt"); }

    // The first entry is the argument count, then one entry per argument, so an argument
    // containing a newline would be split. An unreadable file gives an empty list.
    QStringList recorded() const
    {
        QFile file(outPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast(); // after the final newline
        return lines;
    }

    QTemporaryDir m_dir;
    QString m_vesk;
};

TEST_F(RunnerLayout, handsOnArgumentsUnchangedAndInOrder)
{
    installModule();
    // The empty argument, the inner space and the non-ASCII text would each reveal dropping,
    // splitting or re-encoding.
    const QStringList arguments = {"--room", QString::fromUtf8("ห้องประชุม"), "", "a b", QString::fromUtf8("naïve")};
    const Run result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    EXPECT_EQ(recorded(), QStringList{"5"} + arguments);
}

TEST_F(RunnerLayout, returnsTheModulesExitCode)
{
    installModule();
    EXPECT_EQ(run({}, 7).exitCode, 7);
    EXPECT_EQ(recorded(), QStringList{"0"});
}

TEST_F(RunnerLayout, missingModuleFailsWithItsPath)
{
    // Without installModule() there is no data directory at all.
    const Run result = run({"x"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.stderrText.contains(m_dir.filePath("data/app.so"))) << result.stderrText.toStdString();
    EXPECT_FALSE(QFile::exists(outPath()));
}

} // namespace
