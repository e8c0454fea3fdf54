/*
 * Builds the argument array Qt expects, then shows one main window and runs the event loop until
 * it ends.
 */
#include "app.h"

#include <QApplication>
#include <QMainWindow>

#include <vector>

namespace quill {

int runApplication(const QStringList& arguments)
{
    // QApplication keeps argc and argv for its whole life: hold them here.
    std::vector<QByteArray> storage;
    storage.push_back(QByteArrayLiteral("Vesk"));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    // By reference: data() must point into storage, not into a copy that ends with the loop step.
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());

    QApplication application(argc, argv.data());
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Declared after the application, so it is destroyed before it, as Qt requires of widgets.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vesk"));
    window.resize(420, 760);
    window.show();
    return application.exec();
}

} // namespace quill
