#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// A place in a screen whose content is made by a build function, anew only
// when the key given with it changes. Screens that render from a session
// that changes every second (timers, presence) key each part by what it
// shows, so a part keeps its entrance, its scroll position and what the user
// typed while nothing it shows has changed. Nothing to show takes no room.
class KeyedSlot : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*()>;

    explicit KeyedSlot(QWidget* parent = nullptr);

    // Shows what build makes unless the key is the one shown; a build that
    // gives null leaves the slot empty (and hidden).
    void present(const QString& key, const Build& build);
    // Empties the slot; the next present builds again.
    void clear();

    QWidget* content() const { return m_content; }
    const std::optional<QString>& key() const { return m_key; }

    // One key made of parts, so that no two different lists of parts give
    // the same key.
    static QString keyOf(const QStringList& parts);

private:
    void replace(QWidget* next);

    std::optional<QString> m_key;
    QWidget* m_content = nullptr;
};

} // namespace qm
