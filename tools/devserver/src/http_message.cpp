/*
 * Turns bytes into HTTP requests and responses into bytes without touching a socket.
 * parseRequest() works on what has arrived so far and keeps no state between calls: it delivers a
 * request with the number of bytes used, asks for more, or names the status to refuse with, so a
 * caller adds data and calls again from the same start. serializeHead() and serialize() go the
 * other way. jsonShapeProblem() is a separate pass that measures a JSON text before a real parser
 * sees it.
 */
#include "devserver/http_message.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <utility>
#include <vector>

namespace devserver {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match wins. Where a repeated header would be ambiguous, parseRequest() counts the
// occurrences itself.
std::optional<QByteArray> findHeader(const HeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return std::nullopt;
}

// Accepts what HTTP allows in methods and header names. A space fails, so "Host : x" is refused
// rather than read as a header whose name ends in a space.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

ParseResult invalid(int status, QString message)
{
    ParseResult result;
    result.state = ParseResult::State::Invalid;
    result.errorStatus = status;
    result.errorMessage = std::move(message);
    return result;
}

} // namespace

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

// An item without a value gives an empty string and an absent item gives none. Of repeated items
// the first is returned, and a "+" stays a plus, since QUrlQuery does not read it as a space.
std::optional<QString> HttpRequest::queryValue(const QString& name) const
{
    const QUrlQuery items(QString::fromUtf8(query));
    if (!items.hasQueryItem(name))
        return std::nullopt;
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

// Joins the decoded segments, so an encoded slash can no longer be told from a separator: "/a%2Fb"
// gives "/a/b". Code that must tell them apart has to look at the segments. The root, which has no
// segments, gives "/".
QString HttpRequest::path() const
{
    return QStringLiteral("/") + segments.join(QLatin1Char('/'));
}

// The version sets the default: HTTP/1.0 closes unless asked to stay, HTTP/1.1 stays unless asked
// to close. The header may be a list such as "keep-alive, Upgrade", hence the search inside the
// value.
bool HttpRequest::keepAlive() const
{
    const auto connection = header("Connection").value_or(QByteArray()).toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

bool HttpRequest::isWebSocketUpgrade() const
{
    const auto upgrade = header("Upgrade");
    return upgrade && upgrade->toLower().contains("websocket");
}

HttpResponse HttpResponse::json(int status, const Json& value)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));
    response.body = QByteArray::fromStdString(value.dump());
    return response;
}

HttpResponse HttpResponse::error(int status, const QString& message)
{
    Json body = Json::object();
    body["error"] = message.toStdString();
    return json(status, body);
}

// An empty content type leaves the header out altogether.
HttpResponse HttpResponse::raw(int status, QByteArray contentType, QByteArray body)
{
    HttpResponse response;
    response.status = status;
    if (!contentType.isEmpty())
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", std::move(contentType)));
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::noContent()
{
    HttpResponse response;
    response.status = 204;
    return response;
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

// The body is only measured here, not written. Length framing announces its size, chunked framing
// announces chunks, and Close announces neither, because there the end of the connection ends the
// body.
QByteArray serializeHead(const HttpResponse& response, bool keepAlive, BodyFraming framing)
{
    QByteArray out;
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // 1xx and 204 replies carry no body and no length.
    const bool bodyless = response.status == 204 || (response.status >= 100 && response.status < 200);
    if (!bodyless && framing == BodyFraming::Length)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (framing == BodyFraming::Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

QByteArray serialize(const HttpResponse& response, bool keepAlive)
{
    QByteArray out = serializeHead(response, keepAlive, BodyFraming::Length);
    // Must agree with the head, which gives no length for these statuses: a client would take
    // stray body bytes for the start of the next reply.
    if (response.status != 204 && response.status >= 200)
        out += response.body;
    return out;
}

// Scans once and builds no values. None means only that no limit was passed; malformed text is
// left to the parser. For {"a":[1,2]} the count of values is 4: the outer object, the member "a",
// and the array's 1 and 2.
std::optional<QString> jsonShapeProblem(QByteArrayView text, const JsonLimits& limits)
{
    struct Level {
        bool object = false;
        int members = 0;
        bool awaitingMember = true; // after its bracket or a comma
    };
    std::vector<Level> levels;
    levels.reserve(static_cast<std::size_t>(limits.maxDepth));
    bool awaitingRoot = true;
    int values = 0;
    bool inString = false;
    bool escaped = false;
    // A byte that may begin a value: the first of an array's value or of an
    // object's key counts, for its container and for the text (an object's
    // key and value count once, as one member).
    const auto begins = [&]() -> std::optional<QString> {
        if (levels.empty()) {
            if (!std::exchange(awaitingRoot, false))
                return std::nullopt;
        } else {
            Level& level = levels.back();
            // The later characters of a number or literal end here as well, so "120" counts once.
            if (!level.awaitingMember)
                return std::nullopt; // a value after its key, or malformed text the parser refuses
            level.awaitingMember = false;
            if (level.object && ++level.members > limits.maxKeys)
                return QStringLiteral("JSON object with more than %1 keys").arg(limits.maxKeys);
            if (!level.object && ++level.members > limits.maxArrayValues)
                return QStringLiteral("JSON array with more than %1 values").arg(limits.maxArrayValues);
        }
        if (++values > limits.maxValues)
            return QStringLiteral("JSON text with more than %1 values").arg(limits.maxValues);
        return std::nullopt;
    };
    for (const char c : text) {
        // Brackets and commas inside a string must not count. The escape flag keeps the string
        // open at an escaped quote, and after a double backslash it is clear again, so the next
        // quote closes the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':')
            continue;
        if (c == ',') {
            if (!levels.empty())
                levels.back().awaitingMember = true;
            continue;
        }
        // Bracket kinds are not matched against each other, and a surplus one is ignored.
        if (c == ']' || c == '}') {
            if (!levels.empty())
                levels.pop_back();
            continue;
        }
        if (auto problem = begins())
            return problem;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Tested before the push, so exactly maxDepth levels are allowed: with a limit of 2,
            // [[1]] passes and a third opening bracket is refused.
            if (static_cast<int>(levels.size()) == limits.maxDepth)
                return QStringLiteral("JSON nested deeper than %1 levels").arg(limits.maxDepth);
            levels.push_back({c == '{', 0, true});
        }
    }
    return std::nullopt;
}

// The consumed count starts at the front of the buffer and includes skipped blank lines. "GET /
// HTTP/1.1", "Host: a" and the empty line, each ended by CRLF, take 16 + 9 + 2 = 27 bytes; one
// blank line ahead of them makes it 29.
ParseResult parseRequest(const QByteArray& buffer, const ParseLimits& limits)
{
    // Clients may send blank lines between requests; skip them.
    qsizetype start = 0;
    for (;;) {
        if (buffer.mid(start, 2) == "\r\n")
            start += 2;
        else if (buffer.mid(start, 1) == "\n")
            start += 1;
        else
            break;
    }

    // Lines end at LF, and a CR just before it is dropped, so heads ended by
    // CRLF and by a bare LF both end at their first empty line.
    QList<QByteArray> lines;
    qsizetype bodyStart = -1;
    // The head limit counts from the first byte after the blank lines, and it also stops the scan
    // of a head that goes on without an end.
    for (qsizetype pos = start; pos - start <= limits.maxHeadBytes;) {
        const qsizetype lf = buffer.indexOf('\n', pos);
        if (lf < 0)
            break;
        QByteArray line = buffer.mid(pos, lf - pos);
        pos = lf + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // A CR alone could end a line for one reader and not for another.
        if (line.contains('\r'))
            return invalid(400, QStringLiteral("bare CR in the request head"));
        if (line.isEmpty()) {
            bodyStart = pos;
            break;
        }
        lines.append(std::move(line));
    }
    if (bodyStart < 0 || bodyStart - start > limits.maxHeadBytes) {
        // A head that ended beyond the limit takes this branch too, since the buffer reaches at
        // least to where its body starts. A short buffer merely waits.
        if (buffer.size() - start > limits.maxHeadBytes)
            return invalid(431, QStringLiteral("request head too large"));
        ParseResult waiting;
        // Lets the caller tell a silent connection from one that is in the middle of a request.
        waiting.headStarted = buffer.size() > start;
        return waiting;
    }

    ParseResult result;
    HttpRequest& request = result.request;

    // Blank lines were skipped above, so the first line is not the empty one that ends the head,
    // and the list has an entry. A doubled space makes a fourth part and is refused; so is a
    // target that does not begin with "/".
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/')
        || !(parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0"))
        return invalid(400, QStringLiteral("malformed request line"));
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith(' ') || line.startsWith('\t'))
            return invalid(400, QStringLiteral("folded header lines are not supported"));
        const qsizetype colon = line.indexOf(':');
        // Covers both a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0 || !isToken(line.left(colon)))
            return invalid(400, QStringLiteral("malformed header line"));
        request.headers.append(std::pair<QByteArray, QByteArray>(line.left(colon), line.mid(colon + 1).trimmed()));
    }

    const auto count = [&](QByteArrayView name) {
        return std::count_if(request.headers.begin(), request.headers.end(),
                             [&](const auto& header) { return sameName(header.first, name); });
    };
    if (request.version == "HTTP/1.1" && count("Host") == 0)
        return invalid(400, QStringLiteral("missing Host header"));
    if (count("Host") > 1)
        return invalid(400, QStringLiteral("more than one Host header"));
    // Refused whatever its value, which leaves Content-Length as the only source of the body's
    // length.
    if (request.header("Transfer-Encoding"))
        return invalid(501, QStringLiteral("chunked request bodies are not supported"));

    // Exactly one length, in plain digits: two lengths, or one that readers
    // could take differently ("+5", "0x5", "5, 5"), would let a request hide
    // another inside its body.
    qsizetype length = 0;
    if (count("Content-Length") > 1)
        return invalid(400, QStringLiteral("more than one Content-Length header"));
    if (const auto text = request.header("Content-Length")) {
        // Fifteen digits fit in 64 bits, so the conversion below cannot overflow before the size
        // limit is applied.
        static constexpr qsizetype kMaxDigits = 15;
        const bool digits = !text->isEmpty() && text->size() <= kMaxDigits
            && std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return invalid(400, QStringLiteral("malformed Content-Length"));
        const qlonglong value = text->toLongLong();
        // Decided from the announced length, before the body has arrived.
        if (value > limits.maxBodyBytes)
            return invalid(413, QStringLiteral("request body too large"));
        length = static_cast<qsizetype>(value);
    }

    // HTTP/1.0 has no expectations; a 1.1 client may wait for "100 Continue"
    // before it sends the body.
    bool expectsContinue = false;
    if (const auto expect = request.header("Expect"); expect && request.version == "HTTP/1.1") {
        if (expect->toLower() != "100-continue")
            return invalid(417, QStringLiteral("unsupported expectation \"%1\"").arg(QString::fromLatin1(*expect)));
        expectsContinue = true;
    }

    // The head has passed its checks by now, so a bad one is refused without waiting for its body.
    // The next call parses it again from the start.
    if (buffer.size() - bodyStart < length) {
        ParseResult waiting;
        waiting.headStarted = true;
        waiting.expectsContinue = expectsContinue;
        return waiting;
    }
    // This is a copy, as are the lines of the head, so the request stays valid when the caller's
    // buffer changes.
    request.body = buffer.mid(bodyStart, length);
    result.consumed = bodyStart + length;

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    // Split before decoding so that an encoded "/" stays inside its segment.
    const QList<QByteArray> pieces = rawPath.split('/');
    // The piece before the leading "/" is skipped. "/a/b/" gives a and b, "/a//b" keeps an empty
    // segment in the middle, and "/a%2Fb" gives the single segment "a/b".
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (i == pieces.size() - 1 && pieces[i].isEmpty() && i > 1)
            break; // a trailing "/" adds no segment
        request.segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(pieces[i])));
    }
    // The root "/" leaves one empty segment behind; it is cleared so that the root has none.
    if (request.segments.size() == 1 && request.segments.first().isEmpty())
        request.segments.clear();

    result.state = ParseResult::State::Complete;
    return result;
}

} // namespace devserver
