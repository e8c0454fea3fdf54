// quillmere-devserver: the team server's contract in memory on 127.0.0.1, for
// development on one machine and for the client's tests.
//
//   quillmere-devserver [--port N] [--cards FOLDER] [--no-throttles]
//                       [--stream-gap MS] [--stream-piece BYTES]
//
// Port 8080 by default (the client's development address); 0 picks a free one.
// --no-throttles lifts the per-caller limits (for scripts that make many
// accounts and rooms at once); the connection limits stay. --stream-gap and
// --stream-piece pace "/facilitate/stream" to try a client's time limits.

#include "devserver/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Every setting is checked before the server is built, so a bad value never leaves a half-started
// process. The exit code tells a script what went wrong: 2 for a bad port or pacing value, 1 for
// decks that do not load or a port that cannot be opened.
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
    const QCommandLineOption noThrottlesOption(QStringLiteral("no-throttles"),
                                               QStringLiteral("Lift the per-caller request, sign-in, account and room limits."));
    const QCommandLineOption gapOption(QStringLiteral("stream-gap"),
                                       QStringLiteral("Milliseconds before each event of /facilitate/stream (0: all at once)."),
                                       QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption pieceOption(QStringLiteral("stream-piece"),
                                         QStringLiteral("Send each event of /facilitate/stream in pieces of this many bytes."),
                                         QStringLiteral("bytes"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.addOption(cardsOption);
    parser.addOption(noThrottlesOption);
    parser.addOption(gapOption);
    parser.addOption(pieceOption);
    // Must come after the options are added: process() itself ends the program on an unknown
    // option or on --help.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt() already refuses text, an empty value and a negative number. The upper bound matters
    // because of the later cast to quint16, where 65536 would wrap to 0 and quietly pick a free
    // port.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "quillmere-devserver: invalid port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    bool gapOk = false;
    bool pieceOk = false;
    const int gap = parser.value(gapOption).toInt(&gapOk);
    const int piece = parser.value(pieceOption).toInt(&pieceOk);
    // Parsed as signed numbers so that "-5" reads as a number and is refused by the range check,
    // while "1.5" fails in toInt(). The default 0 passes.
    if (!gapOk || gap < 0 || !pieceOk || piece < 0) {
        std::fprintf(stderr, "quillmere-devserver: --stream-gap and --stream-piece take a whole number from 0\n");
        return 2;
    }

    devserver::DevServerOptions options;
    if (parser.isSet(noThrottlesOption))
        options.throttles = devserver::Throttles::none();
    options.facilitatorStream = {std::chrono::milliseconds(gap), piece};
    try {
        options.cards = devserver::CardCatalog::load(parser.value(cardsOption));
    } catch (const devserver::CardCatalogError& error) {
        std::fprintf(stderr, "quillmere-devserver: %s\n", error.what());
        return 1;
    }

    // Declared ahead of the server, so it is destroyed after it and is there for the server's
    // whole life.
    const qm::SystemClock clock;
    devserver::DevServer server(std::move(options), clock);
    if (!server.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "quillmere-devserver: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }
    // Printed only once listening has succeeded, so a script may wait for this line before it
    // connects.
    std::printf("quillmere-devserver listening on %s\n", qPrintable(server.baseUrl()));
    // A piped stdout is usually buffered in blocks, and without the flush the line could sit
    // unseen for as long as the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
