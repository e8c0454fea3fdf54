#pragma once
// The preferences store: every preference in one JSON object in one file.
//
// Each key is stored under the store's own prefix ("qm." + key), so keys of
// any other writer in the same file are left alone. Reads come from memory:
// the file as this store last read or wrote it. Every write takes an
// exclusive lock on <file>.lock, reads the file again, changes its one key
// and replaces the file atomically (temporary file of a unique name, sync,
// rename, folder sync) before it changes what the reads see; so stores in
// several processes on one file keep each other's keys.
//
// A missing or empty file reads as empty; a file that does not hold a JSON
// object (cut short or corrupt) is moved aside, readable by its owner only,
// with one debug line and reads as empty, and the next write starts a sound
// file.
//
// All calls are synchronous and belong to one thread.

#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {

class Prefs {
public:
    static constexpr const char* kKeyPrefix = "qm.";

    // Reads <folder>/<fileName>. Throws IoError when an existing file cannot be
    // read or a corrupt one cannot be moved aside. The clock names the file a
    // corrupt one is moved to; it must outlive the store.
    Prefs(QString folder, const Clock& clock, QString fileName = QStringLiteral("preferences.json"));
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    const QString& filePath() const;

    bool contains(const QString& key) const;

    // Absent when the key is missing or holds a value of another type.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    // Integers read as doubles too.
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    bool getBool(const QString& key, bool fallback) const { return getBool(key).value_or(fallback); }
    qint64 getInt(const QString& key, qint64 fallback) const { return getInt(key).value_or(fallback); }
    double getDouble(const QString& key, double fallback) const { return getDouble(key).value_or(fallback); }
    QString getString(const QString& key, const QString& fallback) const { return getString(key).value_or(fallback); }
    QStringList getStringList(const QString& key, const QStringList& fallback) const
    {
        return getStringList(key).value_or(fallback);
    }

    // Each throws IoError when the file cannot be locked, read or replaced;
    // the stored preferences are then unchanged.
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    // Throws ArgumentError for a value JSON cannot hold (NaN, infinity).
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    // Removing a key the file does not hold writes nothing.
    void remove(const QString& key);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace qm
