#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

// Finds views by key (objectName) on what the user sees on top: the top
// open sheet or dialog of the window, else the visible page. Pages kept
// alive underneath (a stack, other tabs) are hidden and never searched, so a
// key that repeats on them is not found twice.
struct ViewFinder {
    // The top open overlay of the root's window, else the root.
    static QWidget* topLayer(QWidget* root);
    // Every view with the key shown within the top layer, in tree order.
    static QList<QWidget*> findAll(QWidget* root, const QString& key);
    // The one view with the key, or null (also when there are several).
    static QWidget* find(QWidget* root, const QString& key);
    template <typename T>
    static T* find(QWidget* root, const QString& key)
    {
        return qobject_cast<T*>(find(root, key));
    }
    // Whether a view with the key is shown.
    static bool exists(QWidget* root, const QString& key) { return !findAll(root, key).isEmpty(); }
};

// Whether a view that was shown before an awaited step may still act: it
// exists and is visible.
bool stillShown(const QWidget* view);

} // namespace qm
