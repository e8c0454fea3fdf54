// Writes the keys "<name>.0" to "<name>.<count - 1>" into the preferences in
// a folder, one write each, and says how many writes failed. The preferences
// tests run two of these at once on one file.
//
//   prefs_writer <folder> <name> <count>

#include "qm/errors.h"
#include "qm/prefs.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: prefs_writer <folder> <name> <count>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const qm::SystemClock clock;
    int failed = 0;
    try {
        qm::Prefs prefs(folder, clock);
        for (int i = 0; i < count; ++i) {
            try {
                prefs.setInt(QStringLiteral("%1.%2").arg(name).arg(i), i);
            } catch (const qm::Error& error) {
                if (failed++ == 0)
                    std::fprintf(stderr, "%s\n", qPrintable(error.text()));
            }
        }
    } catch (const qm::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    if (failed > 0) {
        std::fprintf(stderr, "%d of %d writes failed\n", failed, count);
        return 1;
    }
    return 0;
}
