#pragma once
// The box store: named boxes of text values keyed by text ids, kept in one
// folder across runs.
//
// Each box is three files in the folder: "<name>.box" (the frames, one
// appended per put), "<name>.lock" (locked exclusively while the box is open)
// and, only while a compaction runs, "<name>.compact". A box holds its keys
// and where each value lies in its data file, not the values: a read takes
// them from the file. A put returns once its frame is on the disk.
//
// All calls are synchronous and belong to one thread.

#include "qm/time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qm {

class Box;

class BoxStore {
public:
    // The folder is created when the first box opens. The clock names the
    // file of set-aside damaged bytes; it must outlive the store.
    BoxStore(QString folder, const Clock& clock);

    const QString& folder() const { return m_folder; }

    // Opens a box, creating its files when missing and settling a compacted
    // copy left by an interrupted run. Damaged frames are set aside in
    // "<name>.corrupt-tail-<time>.bin", with one debug line per damaged
    // stretch, and every sound frame around them is kept: a torn tail is cut
    // off, and damage between sound frames has the box compacted at once.
    // Throws IoError when the folder or files cannot be used, or when the box
    // is already open (here or in another process).
    std::unique_ptr<Box> open(const QString& name) const;

    QString dataFilePath(const QString& name) const;
    QString lockFilePath(const QString& name) const;
    QString compactFilePath(const QString& name) const;

private:
    QString m_folder;
    const Clock& m_clock;
};

class Box {
public:
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const;

    // Live keys.
    qsizetype size() const;
    // Frames in the data file that no longer give a live value.
    qsizetype deadEntries() const;

    bool contains(const QString& key) const;
    // Throws IoError when the data file cannot be read or no longer holds
    // what was written (so does values()).
    std::optional<QString> get(const QString& key) const;
    // Every live value, in no particular order.
    QStringList values() const;

    // A live entry as the data file holds it: the key in stored form (its
    // kind and encoding, see storedKey), so that keys of either kind, text or
    // integer, compare equal exactly when they name one entry, and the
    // value's UTF-8 bytes, for owners that decode the values themselves: no
    // conversion, no copy of its own. The key views the box's own copy of it,
    // which holds as long as the box is open; the value views the bytes of
    // the Entries it came with (for the first walk after opening, the data
    // file as the open mapped it, which the box's lock keeps as it is).
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    // The entries of one read of the data file, with the bytes they view.
    class Entries {
    public:
        using const_iterator = std::vector<Entry>::const_iterator;
        const_iterator begin() const { return m_entries.begin(); }
        const_iterator end() const { return m_entries.end(); }
        std::size_t size() const { return m_entries.size(); }

    private:
        friend class Box;
        std::shared_ptr<const void> m_bytes;
        std::vector<Entry> m_entries;
    };
    // Every live entry, in no particular order. Throws IoError when the data
    // file cannot be read or no longer holds what was written.
    Entries entries() const;
    // The stored form of a text key (the form Entry::key holds); empty for a
    // key over 255 UTF-8 bytes, which no entry can have.
    static QByteArray storedKey(const QString& key);

    // Inserts or replaces. Returns once the frame is written and synced,
    // giving the stored key as the box holds it (as Entry::key views it).
    // Throws ArgumentError (writing nothing) for a key over 255 UTF-8 bytes,
    // IoError when the write or the sync fails (the box is then unchanged).
    std::string_view put(const QString& key, const QString& value);

private:
    friend class BoxStore;
    struct State;
    explicit Box(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace qm
