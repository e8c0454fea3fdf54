#include "qm/boxstore.h"

#include "box_frames.h"
#include "qm/errors.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

// What identifies one state of a file's bytes: a write by anyone changes its
// size or its change time.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec changed {};

    static FileState of(int fd, const QString& path)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            throwIo(QStringLiteral("cannot read"), path, errno);
        return FileState{info.st_dev, info.st_ino, info.st_size, info.st_ctim};
    }
    friend bool operator==(const FileState& a, const FileState& b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changed.tv_sec == b.changed.tv_sec
            && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

// The whole data file as the open reads it: mapped, not copied, so that the
// open's walk over a large box reads every byte once, from the page cache,
// and checks each frame while it is at hand.
class Mapping {
public:
    Mapping(int fd, const QString& path) : m_state(FileState::of(fd, path)), m_size(std::size_t(m_state.size))
    {
        if (m_size == 0)
            return;
        void* at = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED)
            throwIo(QStringLiteral("cannot read"), path, errno);
        m_at = static_cast<const char*>(at);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping()
    {
        if (m_at)
            ::munmap(const_cast<char*>(m_at), m_size);
    }
    std::string_view view() const { return {m_at, m_size}; }
    // Whether the file still is what was mapped.
    bool unchanged(int fd, const QString& path) const { return FileState::of(fd, path) == m_state; }

private:
    FileState m_state;
    std::size_t m_size;
    const char* m_at = nullptr;
};

// "20240501T101500Z": sorts by time and is a valid file name everywhere.
QString fileStamp(const Instant& utc)
{
    const Instant::Fields f = utc.fields();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// The hash of a stored key: eight bytes a step, multiplied and folded. The
// box needs no protection from crafted keys, and a key is hashed for every
// frame at opening, where the standard library's byte hash was a tenth of
// the time.
std::uint32_t keyHash(std::string_view key)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = key.size() * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + at, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    if (at < key.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, key.data() + at, key.size() - at);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    h *= kMultiplier;
    return std::uint32_t(h >> 32);
}

// A stored key (see boxframes::Frame::key) with its hash. The hash is kept
// because a large box's keys are out of the caches by the time the table is
// filled: a key's bytes are then read only when its hash matches.
//
// A stored key's own first bytes give its length, so the key is held by
// where it starts; with the place packed beside it, an entry of the table is
// 24 bytes instead of 40, for every record the store holds.
#pragma pack(push, 4)
struct StoredKey {
    explicit StoredKey(std::string_view key) : at(key.data()), hash(keyHash(key)) {}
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

// Stored keys with the places of their live frames. The entries lie in one
// array in the order their keys first came (at opening, the data file's
// order), so that a walk over them reads the file nearly front to back; a
// table of slots, open addressed and at most half full, holds each entry's
// position beside its key's hash. At opening a large box's keys land
// anywhere in the table: the filler fetches a key's slot a few keys ahead
// (prefetch), so that the inserts do not wait on memory one by one.
class PlaceTable {
public:
#pragma pack(push, 4)
    struct Entry {
        StoredKey key;
        Place place;
    };
#pragma pack(pop)

    std::size_t size() const { return m_entries.size(); }
    // The places may change through these; the keys must not.
    std::vector<Entry>& entries() { return m_entries; }
    const std::vector<Entry>& entries() const { return m_entries; }

    void reserve(std::size_t count)
    {
        m_entries.reserve(count);
        if (slotsFor(count) > m_slots.size())
            rebuild(slotsFor(count));
    }
    void prefetch(std::uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & m_mask]);
    }
    const Entry* find(const StoredKey& key) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot& slot = m_slots[probe(key)];
        return slot.entry == 0 ? nullptr : &m_entries[slot.entry - 1];
    }
    // The key's entry; made with the key as given and no place when there is
    // none, which added then tells.
    Entry& emplace(const StoredKey& key, bool& added)
    {
        if (slotsFor(m_entries.size() + 1) > m_slots.size())
            rebuild(std::max(slotsFor(m_entries.size() + 1), m_slots.size() * 2));
        Slot& slot = m_slots[probe(key)];
        added = slot.entry == 0;
        if (added) {
            m_entries.push_back(Entry{key, Place{0, 0}});
            slot = Slot{std::uint32_t(m_entries.size()), key.hash};
        }
        return m_entries[slot.entry - 1];
    }
    void remove(const StoredKey& key)
    {
        if (m_slots.empty())
            return;
        std::size_t hole = probe(key);
        if (m_slots[hole].entry == 0)
            return;
        const std::uint32_t gone = m_slots[hole].entry - 1;
        // The slots after the hole move back into it unless that would put
        // them before the slot their hash starts at.
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next].entry != 0; next = (next + 1) & m_mask) {
            const std::size_t home = m_slots[next].hash & m_mask;
            if (((next - home) & m_mask) >= ((next - hole) & m_mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        // The last entry takes the place of the removed one.
        const auto last = std::uint32_t(m_entries.size() - 1);
        if (gone != last) {
            m_entries[gone] = m_entries[last];
            std::size_t at = m_entries[gone].key.hash & m_mask;
            while (m_slots[at].entry != last + 1)
                at = (at + 1) & m_mask;
            m_slots[at].entry = gone + 1;
        }
        m_entries.pop_back();
    }

private:
    struct Slot {
        std::uint32_t entry = 0; // its index + 1; 0 for an empty slot
        std::uint32_t hash = 0;
    };
    static std::size_t slotsFor(std::size_t count)
    {
        std::size_t made = 16;
        while (made < 2 * count)
            made *= 2;
        return made;
    }
    // The slot of the key, else the empty slot where it would go.
    std::size_t probe(const StoredKey& key) const
    {
        for (std::size_t at = key.hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.entry == 0 || (slot.hash == key.hash && m_entries[slot.entry - 1].key == key))
                return at;
        }
    }
    void rebuild(std::size_t count)
    {
        m_slots.assign(count, Slot{});
        m_mask = count - 1;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            std::size_t at = m_entries[i].key.hash & m_mask;
            while (m_slots[at].entry != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = Slot{std::uint32_t(i + 1), m_entries[i].key.hash};
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<Entry> m_entries;
};

// A frame as read at opening, its key hashed while its bytes were at hand.
struct ReadFrame {
    StoredKey key;
    Place place;
    bool deletes;
};

// The keys a box holds, each copied in once, when the box first holds it,
// and never moved, so that a view of one holds while the box is open. Only a
// deletion, which the system never writes, and a key that the file holds
// more than once at opening leave bytes behind.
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
    PlaceTable places;
    // The file as the open mapped and checked it, kept for the first walk of
    // the entries (which an owner that decodes the values makes at once) so
    // that it need not read and check the file again; dropped by that walk
    // and by anything that writes. The walk takes it only while the file is
    // as it was mapped.
    mutable std::shared_ptr<const Mapping> opened;

    // Gives the key as the box holds it; none for a deletion. A key that
    // views keys already (held) is not copied in again.
    const StoredKey* index(const StoredKey& key, Place place, bool deletes, bool held = false)
    {
        ++frames;
        if (deletes) {
            places.remove(key);
            return nullptr;
        }
        bool added = false;
        PlaceTable::Entry& entry = places.emplace(key, added);
        if (added && !held)
            entry.key = StoredKey(keys.keep(key.bytes()).data(), key.hash);
        entry.place = place;
        return &entry.key;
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

    auto file = std::make_shared<const Mapping>(state->data.get(), state->dataPath);
    const std::string_view bytes = file->view();
    // The frames are read in one pass over the file first: every frame but a
    // deletion may hold a live key, so sized by their count the table never
    // grows while it is filled.
    // Each key is hashed and copied in while its frame is at hand: by the
    // time the table is filled a large file's bytes are out of the caches.
    // (A key the file holds more than once leaves a copy unused behind, as
    // few as the dead frames that a compaction bounds.)
    std::vector<ReadFrame> read;
    std::vector<boxframes::Damage> skipped;
    const std::size_t goodLength = boxframes::walkFrames(
        bytes,
        [&](const boxframes::Frame& frame) {
            const std::string_view key = frame.deletes ? frame.key : state->keys.keep(frame.key);
            read.push_back({StoredKey(key), Place{frame.offset, std::uint32_t(frame.length)}, frame.deletes});
        },
        [&](const boxframes::Damage& damage) { skipped.push_back(damage); });
    state->places.reserve(read.size());
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i + kAhead < read.size())
            state->places.prefetch(read[i + kAhead].key.hash);
        state->index(read[i].key, read[i].place, read[i].deletes, true);
    }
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
        && m_state->places.find(StoredKey(std::string_view(stored.constData(), std::size_t(stored.size()))));
}

std::optional<QString> Box::get(const QString& key) const
{
    const State& s = *m_state;
    const QByteArray stored = storedKey(key);
    if (stored.isEmpty())
        return std::nullopt;
    const std::string_view storedView(stored.constData(), std::size_t(stored.size()));
    const PlaceTable::Entry* found = s.places.find(StoredKey(storedView));
    if (!found)
        return std::nullopt;
    const Place place = found->place;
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
    std::shared_ptr<const Mapping> opened = std::exchange(s.opened, nullptr);
    if (opened && opened->unchanged(s.data.get(), s.dataPath)) {
        // Checked frame by frame as the open walked them, with nothing written since.
        for (const PlaceTable::Entry& entry : s.places.entries())
            result.m_entries.push_back(Entry{entry.key.bytes(), valueIn(opened->view(), entry.key.bytes(), entry.place)});
        result.m_bytes = std::move(opened);
        return result;
    }
    auto bytes = std::make_shared<const Pages>(s.readSound());
    for (const PlaceTable::Entry& entry : s.places.entries()) {
        const boxframes::Frame frame = frameAt(bytes->view(), entry.key.bytes(), entry.place, s.name, s.dataPath);
        result.m_entries.push_back(Entry{entry.key.bytes(), frame.value});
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
    const std::string_view held = s.index(StoredKey(storedKey), place, false)->bytes();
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
    for (const PlaceTable::Entry& entry : places.entries())
        total += entry.place.length;
    Pages out{total};
    // The live frames copied as they are, each checked first; the new places
    // are taken only once the copy is the data file.
    std::vector<Place> moved;
    moved.reserve(std::size_t(places.size()));
    std::size_t at = 0;
    for (const PlaceTable::Entry& entry : places.entries()) {
        frameAt(bytes, entry.key.bytes(), entry.place, name, dataPath);
        std::copy_n(bytes.data() + entry.place.offset, entry.place.length, out.data() + at);
        moved.push_back(Place{at, entry.place.length});
        at += entry.place.length;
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
    for (PlaceTable::Entry& entry : places.entries())
        entry.place = *next++;
    frames = qsizetype(places.size());
    syncFolder(folder);
}

} // namespace qm
