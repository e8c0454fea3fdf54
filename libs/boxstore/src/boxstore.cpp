#include "qm/boxstore.h"

#include "box_frames.h"
#include "qm/errors.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void throwIo(const QString& what, const QString& path, int error)
{
    throw IoError(QStringLiteral("%1 %2: %3").arg(what, path, describe(error)));
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool exists(const QString& path)
{
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0;
}

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

Fd openFile(const QString& path, int flags)
{
    int fd;
    do {
        fd = ::open(native(path).constData(), flags | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwIo(QStringLiteral("cannot open"), path, errno);
    return Fd(fd);
}

// 0 or the errno of the failure.
int writeAt(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return 0;
}

// 0 or the errno of the failure; a file that ends early is EIO.
int readAt(int fd, char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return 0;
}

int syncData(int fd)
{
    int rc;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// A new, renamed or removed entry of a folder survives a crash only once the
// folder itself is synced.
void syncFolder(const QString& folder)
{
    Fd dir = openFile(folder, O_RDONLY | O_DIRECTORY);
    if (::fsync(dir.get()) != 0)
        throwIo(QStringLiteral("cannot sync the folder"), folder, errno);
}

void renameFile(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throwIo(QStringLiteral("cannot rename %1 to").arg(from), to, errno);
}

// Bytes that are not zero-filled when made: every block is written over at
// once, and filling a whole file's worth first was a pass of its own.
class Block {
public:
    explicit Block(std::size_t size) : m_bytes(new char[size]), m_size(size) {}
    char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

// A whole file's bytes, read for one pass and then dropped. From the heap:
// pages mapped and unmapped for each read cost more than the read itself,
// and a large block goes back to the system when freed all the same.
class Pages {
public:
    explicit Pages(std::size_t size) : m_bytes(new char[size]), m_size(size) {}
    char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_bytes.get(), m_size}; }
    void shrink(std::size_t size) { m_size = std::min(m_size, size); }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

// Reads [0, size) of the file; gives fewer bytes only when the file is shorter.
Pages readPrefix(int fd, std::size_t size, const QString& path)
{
    Pages bytes{size};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIo(QStringLiteral("cannot read"), path, errno);
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    bytes.shrink(done);
    return bytes;
}

Pages readWhole(int fd, const QString& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throwIo(QStringLiteral("cannot read"), path, errno);
    return readPrefix(fd, std::size_t(info.st_size), path);
}

// "20240501T101500Z": sorts by time and is a valid file name everywhere.
QString fileStamp(const Instant& utc)
{
    const Instant::Fields f = utc.fields();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// A stored key (see boxframes::Frame::key) with its hash. Qt's byte hash is
// keyed and slow on this build's baseline; the box needs no protection from
// crafted keys, so the standard library's hash serves. The hash is kept
// because a large box's keys are out of the caches by the time the table is
// filled: a key's bytes are then read only when its hash matches.
//
// A stored key's own first bytes give its length, so the key is held by
// where it starts; with the place packed beside it, an entry of the table is
// 24 bytes instead of 40, for every record the store holds.
#pragma pack(push, 4)
struct StoredKey {
    explicit StoredKey(std::string_view key) : at(key.data()), hash(std::uint32_t(std::hash<std::string_view>()(key))) {}
    StoredKey(const char* held, std::uint32_t knownHash) : at(held), hash(knownHash) {}
    const char* at;
    std::uint32_t hash;
    std::string_view bytes() const
    {
        return {at, static_cast<unsigned char>(at[0]) == boxframes::kTextKey
                        ? 2 + std::size_t(static_cast<unsigned char>(at[1]))
                        : std::size_t(5)};
    }
    friend bool operator==(const StoredKey& a, const StoredKey& b) { return a.hash == b.hash && a.bytes() == b.bytes(); }
};

// Where the frame of a live value lies in the data file.
struct Place {
    std::uint64_t offset;
    std::uint32_t length;
};
#pragma pack(pop)
static_assert(sizeof(StoredKey) + sizeof(Place) == 24);

std::size_t qHash(const StoredKey& key, std::size_t seed = 0) noexcept { return key.hash ^ seed; }

// A frame as read at opening, its key hashed while its bytes were at hand.
struct ReadFrame {
    StoredKey key;
    Place place;
    bool deletes;
};

// The keys a box holds, each copied in once, when the box first holds it,
// and never moved, so that a view of one holds while the box is open. Only a
// deletion, which the system never writes, leaves bytes behind.
class KeyArena {
public:
    std::string_view keep(std::string_view key)
    {
        if (m_left < key.size()) {
            const std::size_t size = std::max(kChunk, key.size());
            m_chunks.push_back(std::unique_ptr<char[]>(new char[size]));
            m_next = m_chunks.back().get();
            m_left = size;
        }
        char* const at = m_next;
        std::copy(key.begin(), key.end(), at);
        m_next += key.size();
        m_left -= key.size();
        return {at, key.size()};
    }

private:
    static constexpr std::size_t kChunk = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

void checkBoxName(const QString& name)
{
    const bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
    if (bad)
        throw ArgumentError(QStringLiteral("\"%1\" cannot name a box: a box name is a plain file name").arg(name));
}

// The frame at the place, checked again: the file is the box's only copy of
// its values.
boxframes::Frame frameAt(std::string_view bytes, std::string_view key, Place place, const QString& name,
                         const QString& path)
{
    boxframes::Frame frame;
    if (!boxframes::readFrame(bytes, std::size_t(place.offset), frame) || frame.length != place.length
        || frame.key != key || frame.deletes)
        throw IoError(QStringLiteral("box \"%1\": the frame at offset %2 of %3 no longer reads back as written")
                          .arg(name)
                          .arg(qulonglong(place.offset))
                          .arg(path));
    return frame;
}

// The value of a sound frame of the key at the place: what follows the
// frame's length, its key, the value's type and byte count, up to the check.
std::string_view valueIn(std::string_view bytes, std::string_view key, Place place)
{
    const std::size_t before = 4 + key.size() + 1 + 4;
    return bytes.substr(std::size_t(place.offset) + before, place.length - before - 4);
}

} // namespace

struct Box::State {
    QString name;
    QString folder;
    QString dataPath;
    QString compactPath;
    Fd lock;
    Fd data;
    // Where the next frame goes: the end of the last sound frame.
    off_t end = 0;
    // Frames in the data file, live or dead.
    qsizetype frames = 0;
    // The box holds its keys and where each value's frame lies, not the
    // values: the data file has them, and every reader of a value decodes it
    // into a form of its own.
    KeyArena keys;
    // Stored key, viewing into keys, to its live frame.
    QHash<StoredKey, Place> places;
    // The file as the open read and checked it, kept for the first walk of
    // the entries (which an owner that decodes the values makes at once) so
    // that it need not read and check the file again; dropped by that walk
    // and by anything that writes.
    mutable std::shared_ptr<const Pages> opened;

    // Gives the key as the box holds it; nothing for a deletion.
    std::string_view index(const StoredKey& key, Place place, bool deletes)
    {
        ++frames;
        if (deletes) {
            places.remove(key);
            return {};
        }
        const auto found = places.find(key);
        if (found != places.end()) {
            *found = place;
            return found.key().bytes();
        }
        const std::string_view held = keys.keep(key.bytes());
        places.insert(StoredKey(held.data(), key.hash), place);
        return held;
    }
    // The data file's sound frames, [0, end).
    Pages readSound() const
    {
        Pages bytes = readPrefix(data.get(), std::size_t(end), dataPath);
        if (bytes.size() < std::size_t(end))
            throw IoError(QStringLiteral("box \"%1\": %2 is shorter than the frames it was given").arg(name, dataPath));
        return bytes;
    }
    void recover(const std::vector<boxframes::Damage>& skipped, std::size_t goodLength, std::string_view bytes,
                 const Clock& clock);
    QString setAside(const std::vector<boxframes::Damage>& stretches, std::string_view bytes, const Clock& clock) const;
    void compactIfWorthIt();
    // bytes: the data file's, as the places give them.
    void compact(std::string_view bytes);
};

BoxStore::BoxStore(QString folder, const Clock& clock) : m_folder(std::move(folder)), m_clock(clock) {}

QString BoxStore::dataFilePath(const QString& name) const { return QDir(m_folder).filePath(name + QLatin1String(".box")); }

QString BoxStore::lockFilePath(const QString& name) const { return QDir(m_folder).filePath(name + QLatin1String(".lock")); }

QString BoxStore::compactFilePath(const QString& name) const
{
    return QDir(m_folder).filePath(name + QLatin1String(".compact"));
}

std::unique_ptr<Box> BoxStore::open(const QString& name) const
{
    checkBoxName(name);
    if (!QDir().mkpath(m_folder))
        throw IoError(QStringLiteral("cannot create the box folder %1").arg(m_folder));

    auto state = std::make_unique<Box::State>();
    state->name = name;
    state->folder = m_folder;
    state->dataPath = dataFilePath(name);
    state->compactPath = compactFilePath(name);

    const QString lockPath = lockFilePath(name);
    state->lock = openFile(lockPath, O_RDWR | O_CREAT);
    // flock belongs to the open file, so a second open in this same process
    // is refused too, not only one from another process.
    if (::flock(state->lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw IoError(QStringLiteral("box \"%1\" is already open: its lock file %2 is held by another opener")
                              .arg(name, lockPath));
        throwIo(QStringLiteral("cannot lock"), lockPath, errno);
    }

    // A compaction renames its copy over the data file, so a copy beside a
    // data file is an unfinished one and the data file is still whole.
    if (exists(state->compactPath)) {
        if (!exists(state->dataPath)) {
            renameFile(state->compactPath, state->dataPath);
        } else if (::unlink(native(state->compactPath).constData()) != 0) {
            throwIo(QStringLiteral("cannot remove"), state->compactPath, errno);
        }
        syncFolder(m_folder);
    }

    const bool created = !exists(state->dataPath);
    state->data = openFile(state->dataPath, O_RDWR | O_CREAT);
    if (created)
        syncFolder(m_folder);

    auto file = std::make_shared<const Pages>(readWhole(state->data.get(), state->dataPath));
    const std::string_view bytes = file->view();
    // The frames are read in one pass over the file first: every frame but a
    // deletion may hold a live key, so sized by their count the table never
    // grows while it is filled.
    std::vector<ReadFrame> read;
    std::vector<boxframes::Damage> skipped;
    const std::size_t goodLength = boxframes::walkFrames(
        bytes,
        [&](const boxframes::Frame& frame) {
            read.push_back({StoredKey(frame.key), Place{frame.offset, std::uint32_t(frame.length)}, frame.deletes});
        },
        [&](const boxframes::Damage& damage) { skipped.push_back(damage); });
    state->places.reserve(qsizetype(read.size()));
    for (const ReadFrame& frame : read)
        state->index(frame.key, frame.place, frame.deletes);
    state->end = off_t(goodLength);
    if (!skipped.empty() || goodLength < bytes.size())
        state->recover(skipped, goodLength, bytes, m_clock);
    else
        state->opened = std::move(file);
    return std::unique_ptr<Box>(new Box(std::move(state)));
}

// The damaged bytes go to a file of their own first, so that nothing is ever
// lost to a misread. A torn tail alone is then cut off; damage between sound
// frames cannot be cut out in place, so the box is compacted at once, which
// writes only what was read and leaves no damage for the next open.
void Box::State::recover(const std::vector<boxframes::Damage>& skipped, std::size_t goodLength, std::string_view bytes,
                         const Clock& clock)
{
    std::vector<boxframes::Damage> stretches = skipped;
    if (goodLength < bytes.size())
        stretches.push_back({goodLength, bytes.size() - goodLength});
    const QString asidePath = setAside(stretches, bytes, clock);
    for (const boxframes::Damage& damage : skipped)
        qDebug().noquote() << QStringLiteral("box \"%1\": skipped %2 damaged bytes at offset %3, set aside in %4")
                                  .arg(name)
                                  .arg(qulonglong(damage.length))
                                  .arg(qulonglong(damage.offset))
                                  .arg(asidePath);
    if (goodLength < bytes.size())
        qDebug().noquote() << QStringLiteral("box \"%1\": cut off a torn tail of %2 bytes at offset %3, set aside in %4")
                                  .arg(name)
                                  .arg(qulonglong(bytes.size() - goodLength))
                                  .arg(qulonglong(goodLength))
                                  .arg(asidePath);
    if (!skipped.empty()) {
        compact(bytes);
        return;
    }
    if (::ftruncate(data.get(), off_t(goodLength)) != 0)
        throwIo(QStringLiteral("cannot cut back"), dataPath, errno);
    if (const int error = syncData(data.get()))
        throwIo(QStringLiteral("cannot sync"), dataPath, error);
}

// Writes the damaged stretches, in file order, into one new file beside the
// box; gives its path.
QString Box::State::setAside(const std::vector<boxframes::Damage>& stretches, std::string_view bytes,
                             const Clock& clock) const
{
    const QString stamp = fileStamp(clock.nowUtc());
    Fd aside;
    QString asidePath;
    for (int attempt = 0;; ++attempt) {
        const QString suffix = attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt);
        asidePath = QDir(folder).filePath(QStringLiteral("%1.corrupt-tail-%2%3.bin").arg(name, stamp, suffix));
        const int fd = ::open(native(asidePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            aside.reset(fd);
            break;
        }
        if (errno != EEXIST && errno != EINTR)
            throwIo(QStringLiteral("cannot set aside the damaged bytes of box \"%1\" in").arg(name), asidePath, errno);
    }
    off_t written = 0;
    for (const boxframes::Damage& damage : stretches) {
        if (const int error = writeAt(aside.get(), bytes.data() + damage.offset, damage.length, written))
            throwIo(QStringLiteral("cannot write"), asidePath, error);
        written += off_t(damage.length);
    }
    if (const int error = syncData(aside.get()))
        throwIo(QStringLiteral("cannot sync"), asidePath, error);
    syncFolder(folder);
    return asidePath;
}

Box::Box(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Box::~Box() = default;

const QString& Box::name() const { return m_state->name; }

qsizetype Box::size() const { return qsizetype(m_state->places.size()); }

qsizetype Box::deadEntries() const { return m_state->frames - size(); }

bool Box::contains(const QString& key) const
{
    const QByteArray stored = storedKey(key);
    return !stored.isEmpty()
        && m_state->places.contains(StoredKey(std::string_view(stored.constData(), std::size_t(stored.size()))));
}

std::optional<QString> Box::get(const QString& key) const
{
    const State& s = *m_state;
    const QByteArray stored = storedKey(key);
    if (stored.isEmpty())
        return std::nullopt;
    const std::string_view storedView(stored.constData(), std::size_t(stored.size()));
    const auto found = s.places.constFind(StoredKey(storedView));
    if (found == s.places.cend())
        return std::nullopt;
    const Place place = *found;
    Block bytes{place.length};
    if (const int error = readAt(s.data.get(), bytes.data(), bytes.size(), off_t(place.offset)))
        throwIo(QStringLiteral("cannot read from box \"%1\" in").arg(s.name), s.dataPath, error);
    const boxframes::Frame frame = frameAt(bytes.view(), storedView, Place{0, place.length}, s.name, s.dataPath);
    return QString::fromUtf8(frame.value.data(), qsizetype(frame.value.size()));
}

QStringList Box::values() const
{
    QStringList result;
    result.reserve(size());
    for (const Entry& entry : entries())
        result.append(QString::fromUtf8(entry.value.data(), qsizetype(entry.value.size())));
    return result;
}

Box::Entries Box::entries() const
{
    const State& s = *m_state;
    Entries result;
    result.m_entries.reserve(std::size_t(size()));
    if (std::shared_ptr<const Pages> opened = std::exchange(s.opened, nullptr)) {
        // Checked frame by frame as the open walked them, with nothing written since.
        for (auto it = s.places.cbegin(); it != s.places.cend(); ++it)
            result.m_entries.push_back(Entry{it.key().bytes(), valueIn(opened->view(), it.key().bytes(), *it)});
        result.m_bytes = std::move(opened);
        return result;
    }
    auto bytes = std::make_shared<const Pages>(s.readSound());
    for (auto it = s.places.cbegin(); it != s.places.cend(); ++it) {
        const boxframes::Frame frame = frameAt(bytes->view(), it.key().bytes(), *it, s.name, s.dataPath);
        result.m_entries.push_back(Entry{it.key().bytes(), frame.value});
    }
    result.m_bytes = std::move(bytes);
    return result;
}

QByteArray Box::storedKey(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    if (std::size_t(utf8.size()) > boxframes::kMaxTextKeyBytes)
        return {};
    const std::string stored = boxframes::textKey({utf8.constData(), std::size_t(utf8.size())});
    return QByteArray(stored.data(), qsizetype(stored.size()));
}

std::string_view Box::put(const QString& key, const QString& value)
{
    State& s = *m_state;
    const QByteArray keyUtf8 = key.toUtf8();
    if (std::size_t(keyUtf8.size()) > boxframes::kMaxTextKeyBytes)
        throw ArgumentError(QStringLiteral("box \"%1\": a key holds at most %2 bytes of UTF-8, this one has %3")
                                .arg(s.name)
                                .arg(boxframes::kMaxTextKeyBytes)
                                .arg(keyUtf8.size()));
    const QByteArray valueUtf8 = value.toUtf8();
    const std::string storedKey = boxframes::textKey({keyUtf8.constData(), std::size_t(keyUtf8.size())});
    const std::string_view valueView(valueUtf8.constData(), std::size_t(valueUtf8.size()));
    if (boxframes::frameLength(storedKey, valueView) > std::numeric_limits<std::uint32_t>::max())
        throw ArgumentError(QStringLiteral("box \"%1\": a value of %2 bytes does not fit in one frame")
                                .arg(s.name)
                                .arg(valueUtf8.size()));

    s.opened.reset();
    Block frame{boxframes::frameLength(storedKey, valueView)};
    boxframes::writeFrame(frame.data(), storedKey, valueView);
    // Written at the end of the last sound frame rather than appended, so a
    // frame torn by an earlier failed put is overwritten, never built upon.
    int error = writeAt(s.data.get(), frame.data(), frame.size(), s.end);
    if (error == 0)
        error = syncData(s.data.get());
    if (error != 0) {
        if (::ftruncate(s.data.get(), s.end) != 0)
            qDebug().noquote() << QStringLiteral("box \"%1\": cannot cut back %2 after a failed put: %3")
                                      .arg(s.name, s.dataPath, describe(errno));
        throwIo(QStringLiteral("cannot write to box \"%1\" in").arg(s.name), s.dataPath, error);
    }
    const Place place{std::uint64_t(s.end), std::uint32_t(frame.size())};
    s.end += off_t(frame.size());
    const std::string_view held = s.index(StoredKey(storedKey), place, false);
    s.compactIfWorthIt();
    return held;
}

void Box::State::compactIfWorthIt()
{
    const qsizetype live = qsizetype(places.size());
    const qsizetype dead = frames - live;
    if (dead <= 60 || double(dead) <= 0.15 * double(live))
        return;
    try {
        const Pages bytes = readSound();
        compact(bytes.view());
    } catch (const Error& error) {
        // The put that led here is already durable; the file stays longer
        // than needed and the next put tries again.
        qDebug().noquote() << QStringLiteral("box \"%1\": compaction failed: %2").arg(name, error.text());
    }
}

void Box::State::compact(std::string_view bytes)
{
    std::size_t total = 0;
    for (const Place& place : std::as_const(places))
        total += place.length;
    Pages out{total};
    // The live frames copied as they are, each checked first; the new places
    // are taken only once the copy is the data file.
    std::vector<Place> moved;
    moved.reserve(std::size_t(places.size()));
    std::size_t at = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        frameAt(bytes, it.key().bytes(), *it, name, dataPath);
        std::copy_n(bytes.data() + it->offset, it->length, out.data() + at);
        moved.push_back(Place{at, it->length});
        at += it->length;
    }

    Fd copy = openFile(compactPath, O_RDWR | O_CREAT | O_TRUNC);
    int error = writeAt(copy.get(), out.data(), out.size(), 0);
    if (error == 0)
        error = syncData(copy.get());
    if (error == 0 && ::rename(native(compactPath).constData(), native(dataPath).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(native(compactPath).constData());
        throwIo(QStringLiteral("cannot write the compacted copy"), compactPath, error);
    }
    // The copy is now the data file, whatever the folder sync says.
    data = std::move(copy);
    end = off_t(out.size());
    auto next = moved.cbegin();
    for (auto it = places.begin(); it != places.end(); ++it)
        *it = *next++;
    frames = qsizetype(places.size());
    syncFolder(folder);
}

} // namespace qm
