#pragma once
// HTTP/1.1 requests and responses as the development server reads and writes them.

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace devserver {

using Json = nlohmann::ordered_json;
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;            // as sent, "GET"
    QByteArray target;            // as sent, "/rooms/a%20b?x=1"
    QByteArray version;           // "HTTP/1.1"
    QStringList segments;         // the path split at "/" and each piece percent-decoded
    QByteArray query;             // the raw text after "?", without it
    HeaderList headers;           // names as sent
    QByteArray body;
    QHostAddress peer;            // the client's machine: every loopback address is one

    // The first header of that name (compared without case), or none.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The percent-decoded value of a query parameter, or none.
    std::optional<QString> queryValue(const QString& name) const;
    // "/" and the decoded segments joined by "/": for messages only.
    QString path() const;
    // Whether the connection stays open after this request.
    bool keepAlive() const;
    // An "Upgrade: websocket" request.
    bool isWebSocketUpgrade() const;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;           // Content-Length and Connection are added when sent
    QByteArray body;

    static HttpResponse json(int status, const Json& value);
    // {"error": message}
    static HttpResponse error(int status, const QString& message);
    static HttpResponse raw(int status, QByteArray contentType, QByteArray body);
    static HttpResponse noContent();

    std::optional<QByteArray> header(QByteArrayView name) const;
};

// "OK", "Not Found", ...; "Unknown" for a status without a phrase.
QByteArray reasonPhrase(int status);

// The bytes of a response on the wire.
QByteArray serialize(const HttpResponse& response, bool keepAlive);

// How the body after a head is delimited: by Content-Length (the response's
// own body), as chunks that follow, or by closing the connection.
enum class BodyFraming { Length, Chunked, Close };
// The status line and headers alone.
QByteArray serializeHead(const HttpResponse& response, bool keepAlive, BodyFraming framing);

// Reading one request from the front of a buffer.
struct ParseResult {
    enum class State { NeedMore, Complete, Invalid };
    State state = State::NeedMore;
    HttpRequest request;          // Complete: the request, body included
    qsizetype consumed = 0;       // Complete: bytes taken from the buffer
    int errorStatus = 400;        // Invalid: the status to answer with
    QString errorMessage;         // Invalid: why
    bool headStarted = false;     // NeedMore: some of a request has arrived
    bool expectsContinue = false; // NeedMore: the head is in and asks for "100 Continue"
};

struct ParseLimits {
    qsizetype maxHeadBytes = 16 * 1024;
    qsizetype maxBodyBytes = 1024 * 1024;
};

ParseResult parseRequest(const QByteArray& buffer, const ParseLimits& limits = {});

// What a JSON text the server reads may hold. The JSON library copies,
// compares and frees values recursively, so a deeper text could exhaust the
// stack; it looks a key up among those of its object before inserting it, so
// an object of n keys costs n squared, and every value an allocation. No
// request of the clients nests past a few levels nor holds more than a few
// hundred values.
struct JsonLimits {
    int maxDepth = 64;
    int maxKeys = 256;         // of one object
    int maxArrayValues = 1024; // of one array
    int maxValues = 4096;      // in the whole text, an object's key and its value counting once
};
// Why the text is past the limits ("JSON nested deeper than 64 levels"),
// or none; read byte by byte without parsing (brackets, commas and colons
// inside strings do not count), so that a refusal costs no more than reading.
std::optional<QString> jsonShapeProblem(QByteArrayView text, const JsonLimits& limits = {});

} // namespace devserver
