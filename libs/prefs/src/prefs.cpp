#include "qm/prefs.h"

#include "qm/errors.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

using Json = nlohmann::ordered_json;

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void throwIo(const QString& what, const QString& path, int error)
{
    throw IoError(QStringLiteral("%1 %2: %3").arg(what, path, describe(error)));
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

std::string storedKey(const QString& key) { return Prefs::kKeyPrefix + key.toStdString(); }

std::string utf8(const QString& text) { return text.toStdString(); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Reads the whole file; false when it does not exist.
bool readFile(const QString& path, std::string& bytes)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throwIo(QStringLiteral("cannot read the preferences"), path, errno);
    }
    bytes.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throwIo(QStringLiteral("cannot read the preferences"), path, error);
        }
        if (n == 0)
            break;
        bytes.append(chunk, std::size_t(n));
    }
    ::close(fd);
    return true;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwIo(QStringLiteral("cannot sync the folder"), folder, errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throwIo(QStringLiteral("cannot sync the folder"), folder, error);
}

// Writes a temporary file of a name no other writer uses, syncs it and
// renames it over the target, so a crash leaves either the old file or the
// new one, never a mix.
void replaceFile(const QString& folder, const QString& path, const std::string& bytes)
{
    QByteArray temporary = native(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throwIo(QStringLiteral("cannot write the preferences"), QFile::decodeName(temporary), errno);
    int error = 0;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        data += n;
        left -= std::size_t(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), native(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throwIo(QStringLiteral("cannot write the preferences"), path, error);
    }
    syncFolder(folder);
}

// An exclusive lock on <file>.lock between processes (and between stores on
// the same file in one process: flock belongs to the open file), held from
// the read of the file to the rename of its successor so that two writers
// merge their keys instead of overwriting each other's.
class FileLock {
public:
    explicit FileLock(const QString& path)
    {
        m_fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throwIo(QStringLiteral("cannot open the preferences lock"), path, errno);
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(m_fd);
            throwIo(QStringLiteral("cannot lock the preferences"), path, error);
        }
    }
    ~FileLock() { ::close(m_fd); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

bool isBlank(const std::string& bytes)
{
    return bytes.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

struct Prefs::State {
    QString folder;
    QString path;
    const Clock* clock = nullptr;
    Json root = Json::object();

    QString lockPath() const { return path + QLatin1String(".lock"); }

    const Json* find(const QString& key) const
    {
        const auto found = root.find(storedKey(key));
        return found == root.end() ? nullptr : &*found;
    }

    // The object the file holds now: empty when it is missing or blank. A
    // file that holds no JSON object is moved aside and reads as none. Only
    // under the lock, so that no other writer's file is moved aside.
    std::optional<Json> readLocked() const
    {
        std::string bytes;
        if (!readFile(path, bytes) || isBlank(bytes))
            return Json::object();
        std::string problem;
        try {
            Json parsed = Json::parse(bytes);
            if (parsed.is_object())
                return parsed;
            problem = "it holds no JSON object";
        } catch (const Json::exception& error) {
            problem = error.what();
        }
        moveAside(problem);
        return std::nullopt;
    }

    // Kept rather than overwritten by the next write: it may be the only copy
    // of the user's settings. It may hold a token of an earlier installation
    // in clear, so only its owner may read it.
    void moveAside(const std::string& problem) const
    {
        const Instant::Fields t = clock->nowUtc().fields();
        const QString stamp =
            QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
        const QFileInfo info(path);
        QString aside;
        for (int attempt = 0;; ++attempt) {
            const QString suffix = attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt);
            const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
            aside = info.dir().filePath(
                QStringLiteral("%1.corrupt-%2%3%4").arg(info.completeBaseName(), stamp, suffix, extension));
            if (!QFileInfo::exists(aside))
                break;
        }
        if (::chmod(native(path).constData(), 0600) != 0)
            throwIo(QStringLiteral("cannot make the corrupt preferences private"), path, errno);
        if (::rename(native(path).constData(), native(aside).constData()) != 0)
            throwIo(QStringLiteral("cannot move the corrupt preferences aside to"), aside, errno);
        syncFolder(folder);
        qDebug().noquote() << QStringLiteral("preferences: moved a corrupt file aside to %1 (%2)")
                                  .arg(aside, QString::fromStdString(problem));
    }

    // Applies the edit to what the file holds now and writes the result, all
    // under the lock. The edit says whether it changed anything; when it did
    // not, nothing is written. A corrupt file is moved aside and the edit
    // applies to what this store last read or wrote.
    template <typename Edit>
    void change(Edit edit)
    {
        if (!QDir().mkpath(folder))
            throw IoError(QStringLiteral("cannot create the preferences folder %1").arg(folder));
        const FileLock lock(lockPath());
        Json next = readLocked().value_or(root);
        if (edit(next))
            replaceFile(folder, path, next.dump());
        root = std::move(next);
    }

    void write(const QString& key, Json value)
    {
        change([&](Json& next) {
            next[storedKey(key)] = std::move(value);
            return true;
        });
    }
};

Prefs::Prefs(QString folder, const Clock& clock, QString fileName) : m_state(std::make_unique<State>())
{
    m_state->folder = std::move(folder);
    m_state->path = QDir(m_state->folder).filePath(fileName);
    m_state->clock = &clock;

    std::string bytes;
    if (!readFile(m_state->path, bytes) || isBlank(bytes))
        return;
    try {
        Json parsed = Json::parse(bytes);
        if (parsed.is_object()) {
            m_state->root = std::move(parsed);
            return;
        }
    } catch (const Json::exception&) {
    }
    // Looked at again under the lock: another writer may have replaced it.
    const FileLock lock(m_state->lockPath());
    m_state->root = m_state->readLocked().value_or(Json::object());
}

Prefs::~Prefs() = default;

const QString& Prefs::filePath() const { return m_state->path; }

bool Prefs::contains(const QString& key) const { return m_state->find(key) != nullptr; }

std::optional<bool> Prefs::getBool(const QString& key) const
{
    const Json* value = m_state->find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> Prefs::getInt(const QString& key) const
{
    const Json* value = m_state->find(key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return qint64(value->get<std::uint64_t>());
    return std::nullopt;
}

std::optional<double> Prefs::getDouble(const QString& key) const
{
    const Json* value = m_state->find(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QString> Prefs::getString(const QString& key) const
{
    const Json* value = m_state->find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return fromUtf8(value->get_ref<const std::string&>());
}

std::optional<QStringList> Prefs::getStringList(const QString& key) const
{
    const Json* value = m_state->find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const Json& item : *value) {
        if (!item.is_string())
            return std::nullopt;
        list.append(fromUtf8(item.get_ref<const std::string&>()));
    }
    return list;
}

void Prefs::setBool(const QString& key, bool value) { m_state->write(key, value); }

void Prefs::setInt(const QString& key, qint64 value) { m_state->write(key, value); }

void Prefs::setDouble(const QString& key, double value)
{
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("preference \"%1\" cannot hold %2: JSON has no such number")
                                .arg(key, QString::number(value)));
    m_state->write(key, value);
}

void Prefs::setString(const QString& key, const QString& value) { m_state->write(key, utf8(value)); }

void Prefs::setStringList(const QString& key, const QStringList& value)
{
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(utf8(item));
    m_state->write(key, std::move(list));
}

void Prefs::remove(const QString& key)
{
    m_state->change([&](Json& next) { return next.erase(storedKey(key)) > 0; });
}

} // namespace qm
