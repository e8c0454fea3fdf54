/*
 * Sends JSON requests to the server with the stored token attached and turns the replies into JSON
 * values or exceptions. The public calls go through send(), which checks the address, reads the
 * token, waits for the reply, handles a 401 and decodes the text before it looks at the status.
 * Failures split in two: ApiError for what went wrong with the server or the way to it,
 * ArgumentError and TypeError for a bad address or an unexpected shape. The token store is shared
 * with sign-in, so its content may change while a request is out.
 */
#include "data/remote/http_api_transport.h"

#include "data/remote/api_error.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

namespace qm {

namespace {

// Deletion is left to the event loop: the coroutine may be resumed from a signal of this very
// reply, and destroying the sender in the middle of its signal is not allowed.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The two parts are joined as text, not resolved: a base ending in "/api" and the path "/rooms"
// give "/api/rooms", where URL resolution would drop "/api".
QUrl uriOf(const QString& baseUrl, const QString& path)
{
    const QString text = baseUrl + path;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw qm::ArgumentError(QStringLiteral("not a valid request address: \"%1\" (%2)").arg(text, url.errorString()));
    return url;
}

ApiError malformed(const QString& cause)
{
    return ApiError(502, QStringLiteral("malformed response from the server (") + cause + QLatin1Char(')'));
}

// The reply text in the character set its Content-Type names; JSON without
// one is UTF-8, anything else without one Latin-1.
QString decodeText(const QByteArray& bytes, const QByteArray& contentType)
{
    // Part 0 is the media type, so the search for parameters starts at 1. Given several charset
    // parameters, the last one counts.
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            // The length test keeps a lone quote character from passing as both the opening and
            // the closing one.
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        charset = mime == "application/json" ? QByteArray("UTF-8") : QByteArray("ISO-8859-1");

    // Stateless makes a character cut off at the end of the reply an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw malformed(QStringLiteral("unknown character set \"%1\"").arg(QString::fromLatin1(charset)));
    // decode() gives a lazy result that runs on conversion to QString, so hasError() means
    // something only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw malformed(QStringLiteral("reply is not valid %1").arg(QString::fromLatin1(charset)));
    return text;
}

// The text form of an "error" entry: a JSON text as it is, anything else as JSON.
QString errorMessage(const qm::Json& entry)
{
    return entry.is_string() ? qm::textOf(entry) : qm::toJsonText(entry);
}

} // namespace

HttpApiTransport::HttpApiTransport(ApiConfig config, std::shared_ptr<TokenStore> tokens, QNetworkAccessManager& http)
    : m_config(std::move(config)), m_tokens(std::move(tokens)), m_http(http)
{
}

QCoro::Task<std::optional<qm::Json>> HttpApiTransport::send(QByteArray method, QString path,
                                                            std::optional<QByteArray> body, Unauthorized unauthorized)
{
    const QUrl url = uriOf(m_config.baseUrl(), path);

    std::optional<QString> token;
    // An unreadable token store ends the request as offline; it does not go out without a token.
    try {
        token = co_await m_tokens->read();
    } catch (...) {
        throw ApiError::offline(qm::errorText(std::current_exception()));
    }

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    QNetworkReply* started = nullptr;
    if (method == "GET")
        started = m_http.get(request);
    else if (method == "POST")
        started = m_http.post(request, body.value_or(QByteArray()));
    else
        started = m_http.sendCustomRequest(request, method, body.value_or(QByteArray()));
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(started);
    co_await reply.get();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer arrived, for instance because the host was unreachable. A 404
    // or 500 has one and goes on below, although Qt counts it as a network error too.
    if (!statusAttribute.isValid())
        throw ApiError::offline(reply->errorString());
    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();

    if (status == 401 && unauthorized == Unauthorized::ClearsToken) {
        // Clear only the token this request carried: a sign-in that stored a
        // new one while the request was out keeps it.
        try {
            if (co_await m_tokens->read() == token)
                co_await m_tokens->clear();
        } catch (...) {
            // Logged and dropped, so that the caller still gets the outcome of the 401 itself.
            qDebug().noquote() << "clearing the token after a 401 reply failed:"
                               << qm::errorText(std::current_exception());
        }
    }

    const QString text = decodeText(bytes, reply->rawHeader("Content-Type"));
    std::optional<qm::Json> value;
    if (!text.trimmed().isEmpty()) {
        try {
            value = qm::parseJson(text);
        } catch (const qm::DecodeError& error) {
            throw malformed(error.message());
        }
    }

    if (status >= 200 && status <= 299)
        co_return value;
    // A 409 with {"error": "full"} throws ApiError(409, "full"); without a usable entry the text
    // is "request failed (409)".
    if (value && value->is_object()) {
        const auto entry = value->find("error");
        if (entry != value->end() && !entry->is_null())
            throw ApiError(status, errorMessage(*entry));
    }
    throw ApiError(status, QStringLiteral("request failed (%1)").arg(status));
}

QCoro::Task<qm::Json> HttpApiTransport::getJson(QString path)
{
    const auto value = co_await send("GET", path, std::nullopt, Unauthorized::ClearsToken);
    co_return value && value->is_object() ? *value : qm::Json::object();
}

// Stricter than getJson(): an empty reply counts as an empty list, but an object or a plain value
// throws instead of being replaced.
QCoro::Task<qm::Json> HttpApiTransport::getJsonList(QString path)
{
    const auto value = co_await send("GET", path, std::nullopt, Unauthorized::ClearsToken);
    if (!value)
        co_return qm::Json::array();
    if (!value->is_array())
        throw qm::TypeError(QStringLiteral("expected a JSON list in the reply to GET %1, got %2")
                                .arg(path, QString::fromLatin1(value->type_name())));
    co_return *value;
}

QCoro::Task<qm::Json> HttpApiTransport::post(QString path, std::optional<qm::Json> body, Unauthorized unauthorized)
{
    // A missing body goes out as {}, so the request matches its JSON content type.
    const QByteArray bytes = qm::toJsonText(body.value_or(qm::Json::object())).toUtf8();
    const auto value = co_await send("POST", path, bytes, unauthorized);
    co_return value && value->is_object() ? *value : qm::Json::object();
}

QCoro::Task<qm::Json> HttpApiTransport::patch(QString path, qm::Json body)
{
    const auto value = co_await send("PATCH", path, qm::toJsonText(body).toUtf8(), Unauthorized::ClearsToken);
    co_return value && value->is_object() ? *value : qm::Json::object();
}

} // namespace qm
