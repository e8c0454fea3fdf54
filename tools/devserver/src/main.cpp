// quillmere-devserver: the team server's contract in memory on 127.0.0.1, for
// development on one machine and for the client's tests.
//
//   quillmere-devserver [--port N] [--cards FOLDER]
//
// Port 8080 by default (the client's development address); 0 picks a free one.

#include "devserver/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmere-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Development team server for Quillmere (in memory, 127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption cardsOption(
        QStringLiteral("cards"), QStringLiteral("Folder of the deck files (see.json ... prove.json)."),
        QStringLiteral("folder"), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/cards")));
    parser.addOption(portOption);
    parser.addOption(cardsOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "quillmere-devserver: invalid port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    devserver::DevServerOptions options;
    try {
        options.cards = devserver::CardCatalog::load(parser.value(cardsOption));
    } catch (const devserver::CardCatalogError& error) {
        std::fprintf(stderr, "quillmere-devserver: %s\n", error.what());
        return 1;
    }

    const qm::SystemClock clock;
    devserver::DevServer server(std::move(options), clock);
    if (!server.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "quillmere-devserver: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }
    std::printf("quillmere-devserver listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
