// The box store side by side with SQLite on the same records:
//   - opening a box of 10,000 records of about 150 bytes and reading every
//     value, against opening the database and selecting every row;
//   - 1,000 durable puts, against one SQLite transaction per record (WAL,
//     synchronous FULL), and against a bare append plus fdatasync of a frame
//     of the same size, the floor any durable put stands on.
// After the run it prints the ratios.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "box_frames.h"
#include "qm/boxstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Also the wrap point for the record index in the put benchmarks and the count both read
// benchmarks must see.
constexpr int kRecords = 10000;
// Fixed iteration count shared by the three put benchmarks. It is below kRecords, so a put run
// takes the first 1,000 records and never writes a key twice.
constexpr int kPuts = 1000;

struct Record {
    QString key;
    QString value;
};

// Records shaped like stored answers, each about 150 bytes of JSON text.
const std::vector<Record>& records()
{
    // Built on the first call and kept, so the box store, SQLite and the baseline draw on
    // identical data.
    static const std::vector<Record> all = [] {
        std::vector<Record> out;
        out.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            // The full index sits in the last group, which keeps keys unique although i % 97
            // repeats. For i = 100 the session is 5f0c0003-7a2b-4c1d-9e3f-000000000100.
            const QString session = QStringLiteral("5f0c%1-7a2b-4c1d-9e3f-%2").arg(i % 97, 4, 10, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
            // For i = 100 the key ends in _think_4, since 100 % 24 is 4.
            const QString key = QStringLiteral("a_%1_think_%2").arg(session).arg(i % 24);
            QString value = QStringLiteral(R"({"id":"%1","session_id":"%2","text":"answer %3","created_at":"2024-05-01T10:15:00.000"})")
                                .arg(key, session)
                                .arg(i);
            // The filler goes just before the quote that closes the text field, so the value stays
            // valid JSON. qMax stops the count going negative: a value already 150 characters or
            // longer gets no filler.
            value.insert(value.indexOf(QLatin1String("\",\"created_at")), QString(qMax(0, 150 - int(value.size())), QLatin1Char('x')));
            out.push_back({key, value});
        }
        return out;
    }();
    return all;
}

// Owns the directory that holds the run's files. Inside QM_BENCH_DIR it is a uniquely named
// subdirectory, so removing it at the end leaves the rest of the chosen folder alone.
class Folder {
public:
    Folder()
    {
        if (const char* base = std::getenv("QM_BENCH_DIR")) {
            // QTemporaryDir does not create missing parent directories, so the base has to exist
            // first.
            QDir().mkpath(QString::fromLocal8Bit(base));
            m_dir = std::make_unique<QTemporaryDir>(QDir(QString::fromLocal8Bit(base)).filePath("boxbench-XXXXXX"));
        } else {
            m_dir = std::make_unique<QTemporaryDir>();
        }
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make the benchmark folder");
    }
    QString path() const { return m_dir->path(); }
    QString file(const QString& name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

Folder& folder()
{
    // Lives until normal program exit, when its destructor deletes the directory; paths handed out
    // stay usable for the whole run.
    static Folder f;
    return f;
}

const qm::SystemClock& clock()
{
    // Static, so the reference passed to a store outlives that store.
    static const qm::SystemClock c;
    return c;
}

void sqliteCheck(int rc, sqlite3* db, const char* what)
{
    // Three codes count as success because the same check serves plain calls (OK) and sqlite3_step
    // (DONE or ROW). Anything else throws, and main has no handler, so a failed step ends the
    // program instead of giving a figure.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

void exec(sqlite3* db, const char* sql) { sqliteCheck(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Returns an open connection that the caller must close, after finalizing its statements.
sqlite3* openDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                db, "open");
    // WAL mode is stored in the database file, so later connections to it inherit the mode. The
    // synchronous setting below belongs to this connection alone and must be set on every one that
    // measures writes.
    exec(db, "PRAGMA journal_mode=WAL");
    // In WAL mode, FULL syncs the log at each commit; with NORMAL a commit could be lost on power
    // failure and the put would not be durable.
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    return db;
}

// The 10,000 records, laid down once as a box data file and as a database.
struct ReadFixture {
    QString boxFolder;
    QString database;
};

const ReadFixture& readFixture()
{
    // Runs once, on first use. Both files are made from the same records in the same order.
    static const ReadFixture fixture = [] {
        ReadFixture f{folder().file("read-box"), folder().file("read.sqlite")};
        QDir().mkpath(f.boxFolder);
        std::string bytes;
        for (const auto& r : records()) {
            const QByteArray key = r.key.toUtf8();
            const QByteArray value = r.value.toUtf8();
            qm::boxframes::appendFrame(bytes, qm::boxframes::textKey({key.constData(), std::size_t(key.size())}),
                                       {value.constData(), std::size_t(value.size())});
        }
        // The name must match the box opened as "records" in the read benchmark.
        QFile file(QDir(f.boxFolder).filePath("records.box"));
        // A short write is treated as a failure too, since a truncated file would hold fewer
        // records.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw std::runtime_error("cannot write the box fixture");
        file.close();

        sqlite3* db = openDatabase(f.database);
        // One transaction around the 10,000 inserts; without it each insert would commit and sync
        // by itself.
        exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO records (key, value) VALUES (?, ?)", -1, &insert, nullptr), db, "prepare");
        for (const auto& r : records()) {
            const QByteArray key = r.key.toUtf8();
            const QByteArray value = r.value.toUtf8();
            // TRANSIENT makes SQLite copy the bytes. The binding outlasts this pass of the loop,
            // while key and value do not.
            sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            sqliteCheck(sqlite3_step(insert), db, "insert");
            // A statement must be reset before it can be bound and stepped again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
        // Moves the rows from the log into the main file and empties the log, so that the timed
        // opens read a settled database. It has to follow COMMIT, because a checkpoint cannot run
        // inside an open write transaction.
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
        return f;
    }();
    return fixture;
}

// Both sides end with every value as a QString: the work a reader of the store does.
void BM_BoxStore_OpenReadAll(benchmark::State& state)
{
    // Fetched before the loop, which keeps building the fixture out of the timing.
    const ReadFixture& f = readFixture();
    const qm::BoxStore store(f.boxFolder, clock());
    for (auto _ : state) {
        auto box = store.open(QStringLiteral("records"));
        const QStringList values = box->values();
        if (values.size() != kRecords)
            state.SkipWithError("box did not hold every record");
        // Keeps the compiler from dropping the read as unused work.
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_Sqlite_OpenSelectAll(benchmark::State& state)
{
    const ReadFixture& f = readFixture();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Without the CREATE flag a missing file is an error rather than a new empty database.
        sqliteCheck(sqlite3_open_v2(QFile::encodeName(f.database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        sqlite3_stmt* select = nullptr;
        sqliteCheck(sqlite3_prepare_v2(db, "SELECT value FROM records", -1, &select, nullptr), db, "prepare");
        QStringList values;
        values.reserve(kRecords);
        // The loop ends on an error as well as on the last row; the count check below catches a
        // read that stopped early.
        while (sqlite3_step(select) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                            sqlite3_column_bytes(select, 0)));
        sqlite3_finalize(select);
        sqlite3_close(db);
        if (values.size() != kRecords)
            state.SkipWithError("database did not hold every record");
        benchmark::DoNotOptimize(values.data());
    }
}

int g_run = 0;

// Gives each call an empty directory, so a repetition never starts on an earlier one's data. The
// counter is shared between names: put-box-1 may be followed by put-sqlite-2.
QString freshFolder(const char* name)
{
    const QString path = folder().file(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(++g_run));
    QDir().mkpath(path);
    return path;
}

void BM_BoxStore_DurablePut(benchmark::State& state)
{
    const qm::BoxStore store(freshFolder("put-box"), clock());
    auto box = store.open(QStringLiteral("records"));
    int i = 0;
    for (auto _ : state) {
        const Record& r = records()[std::size_t(i++ % kRecords)];
        box->put(r.key, r.value);
    }
}

void BM_Sqlite_DurablePut(benchmark::State& state)
{
    sqlite3* db = openDatabase(QDir(freshFolder("put-sqlite")).filePath("records.sqlite"));
    sqlite3_stmt* upsert = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO records (key, value) VALUES (?, ?)", -1, &upsert, nullptr), db,
                "prepare");
    int i = 0;
    for (auto _ : state) {
        const Record& r = records()[std::size_t(i++ % kRecords)];
        // The conversion to UTF-8 is inside the timed loop on purpose of parity: the box store's
        // put is also handed QStrings.
        const QByteArray key = r.key.toUtf8();
        const QByteArray value = r.value.toUtf8();
        // Outside BEGIN/COMMIT each statement is its own transaction.
        sqlite3_bind_text(upsert, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        // STATIC makes SQLite keep the pointer without copying. That holds here because key and
        // value live past the step and reset, and the next pass binds new ones before stepping.
        sqlite3_bind_text(upsert, 2, value.constData(), int(value.size()), SQLITE_STATIC);
        // The commit, with its log sync, happens within this step.
        sqliteCheck(sqlite3_step(upsert), db, "upsert");
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}

void BM_Baseline_AppendFdatasync(benchmark::State& state)
{
    const QString path = QDir(freshFolder("put-baseline")).filePath("append.bin");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the baseline file");
        return;
    }
    // A frame's worth of bytes, made outside the timed loop.
    std::vector<std::string> frames;
    // Sixteen real frames are cycled, so write 17 sends frame 0 again.
    for (int i = 0; i < 16; ++i) {
        const QByteArray key = records()[std::size_t(i)].key.toUtf8();
        const QByteArray value = records()[std::size_t(i)].value.toUtf8();
        std::string frame;
        qm::boxframes::appendFrame(frame, qm::boxframes::textKey({key.constData(), std::size_t(key.size())}),
                                   {value.constData(), std::size_t(value.size())});
        frames.push_back(std::move(frame));
    }
    int i = 0;
    for (auto _ : state) {
        const std::string& frame = frames[std::size_t(i++ % 16)];
        // The sync runs only after a complete write.
        if (::write(fd, frame.data(), frame.size()) != ssize_t(frame.size()) || ::fdatasync(fd) != 0)
            state.SkipWithError("append failed");
    }
    ::close(fd);
}

// The read benchmarks leave the iteration count to the library; the put benchmarks below fix it at
// kPuts.
BENCHMARK(BM_BoxStore_OpenReadAll)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_Sqlite_OpenSelectAll)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_Baseline_AppendFdatasync)->Unit(benchmark::kMicrosecond)->Iterations(kPuts)->ReportAggregatesOnly(true);
BENCHMARK(BM_BoxStore_DurablePut)->Unit(benchmark::kMicrosecond)->Iterations(kPuts)->ReportAggregatesOnly(true);
BENCHMARK(BM_Sqlite_DurablePut)->Unit(benchmark::kMicrosecond)->Iterations(kPuts)->ReportAggregatesOnly(true);

// Remembers the median real time of every benchmark, in nanoseconds per
// iteration: the median aggregate when repetitions were run, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The usual console table is still printed; the loop below only picks out figures.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Repeated runs also yield aggregates such as mean and standard deviation, which are
            // skipped.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            // function_name leaves out suffixes such as the iteration count, so main can look
            // results up by plain function name. The time comes in the benchmark's own unit: 2.5
            // ms is stored as 2,500,000.
            m_median[run.run_name.function_name] = run.GetAdjustedRealTime()
                * (run.time_unit == benchmark::kMillisecond ? 1e6 : run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
            m_repetitions = std::max<long>(m_repetitions, long(run.repetitions));
        }
    }
    double median(const std::string& name) const
    {
        const auto found = m_median.find(name);
        // Zero stands for a benchmark that did not run, for instance one filtered out; main tests
        // for it.
        return found == m_median.end() ? 0.0 : found->second;
    }
    long repetitions() const { return m_repetitions; }

private:
    std::map<std::string, double> m_median;
    long m_repetitions = 1;
};

} // namespace

int main(int argc, char** argv)
{
    // Repetitions of all benchmarks run shuffled together, so that a spell of
    // disk contention from other work on the machine falls on every side alike.
    // Five repetitions unless the command line asks for another number (a
    // later flag wins), e.g. --benchmark_repetitions=25 for a noisy ratio.
    std::vector<char*> args(argv, argv + argc);
    // Named strings, because args keeps pointers into their buffers while the flags are parsed.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=5";
    args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
    // Counted before the terminating null is added: two original arguments give an argc of 4.
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows, so whatever remains is a mistake and stops the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double boxRead = reporter.median("BM_BoxStore_OpenReadAll");
    const double sqliteRead = reporter.median("BM_Sqlite_OpenSelectAll");
    const double boxPut = reporter.median("BM_BoxStore_DurablePut");
    const double sqlitePut = reporter.median("BM_Sqlite_DurablePut");
    const double baseline = reporter.median("BM_Baseline_AppendFdatasync");
    std::printf("\nmedians of %ld runs, %d records of about 150 bytes\n", reporter.repetitions(), kRecords);
    // Each ratio is printed only when both sides have a figure, which also avoids dividing by
    // zero.
    if (boxRead > 0 && sqliteRead > 0)
        std::printf("open + read all: box store %.3f ms, SQLite select all %.3f ms, box/SQLite %.2f (goal < 1)\n",
                    boxRead / 1e6, sqliteRead / 1e6, boxRead / sqliteRead);
    if (boxPut > 0 && baseline > 0)
        std::printf("durable put: box store %.1f us, append+fdatasync %.1f us, box/baseline %.2f (goal <= 1.2)\n",
                    boxPut / 1e3, baseline / 1e3, boxPut / baseline);
    if (boxPut > 0 && sqlitePut > 0)
        std::printf("durable put: box store %.1f us, SQLite (WAL, FULL, one transaction each) %.1f us, box/SQLite %.2f\n",
                    boxPut / 1e3, sqlitePut / 1e3, boxPut / sqlitePut);
    return 0;
}
