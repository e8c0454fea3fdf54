/*
 * Exports an unmangled C entry point that decodes the arguments as UTF-8 and returns
 * runApplication's result unchanged.
 */
#include "app/app.h"
#include "module_entry.h"

#include <QStringList>

extern "C" __attribute__((visibility("default"))) int quillmere_module_main(int argc, const char* const* argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return qm::runApplication(arguments);
}
