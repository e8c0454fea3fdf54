#include "app/app.h"

#include "app/quillmere_app.h"

#include <QApplication>

#include <vector>

namespace qm {

int runApplication(const QStringList& arguments)
{
    // QApplication keeps argc and argv for its whole life: hold them here.
    std::vector<QByteArray> storage;
    storage.push_back(QByteArrayLiteral("Vesk"));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());

    QApplication application(argc, argv.data());
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    return runQuillmereApp(application);
}

} // namespace qm
