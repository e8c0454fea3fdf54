#pragma once

#include <QString>
#include <QWidget>

namespace qm {

// Held by the one running copy of the application for as long as it runs:
// an exclusive lock on "instance.lock" in the application's support folder.
// A second start finds it held; it would find the boxes locked too, so it
// says that the application is already running instead of starting.
class SingleInstanceLock {
public:
    static constexpr const char* kFileName = "instance.lock";

    // Tries once, without waiting. Where the lock file cannot be made at all,
    // nothing is known of another copy: the lock counts as held, with one
    // debug line, and the boxes' own locks still guard the data.
    explicit SingleInstanceLock(const QString& folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another copy holds it.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The window a second start shows instead of the application: the line
// "Quillmere is already running." and a Close button that closes it.
class AlreadyRunningNotice : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("Quillmere is already running.");

    explicit AlreadyRunningNotice(QWidget* parent = nullptr);
};

} // namespace qm
