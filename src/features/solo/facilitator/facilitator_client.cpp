/*
 * Turns the service's HTTP replies into a yes or no for the health check and into a stream of
 * frames for a follow-up. stream creates a StreamRun, starts the produce coroutine on the reply
 * and returns without waiting for it. produce first waits for the status, then decodes the body
 * chunk by chunk, splits it into lines and lets readLine turn them into frames. The run is the
 * state both sides share: a cancel sets its flag and wakes the waiting coroutine, which sees the
 * flag at its next loop check.
 */
#include "features/solo/facilitator/facilitator_client.h"

#include "data/remote/service_transport.h"

#include "qm/errors.h"
#include "qm/json.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <optional>

namespace qm {

namespace {

// The status attribute stays invalid until the headers are in, so this also tells a connection
// that failed early from a reply with an error status.
bool hasHead(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString milliseconds(std::chrono::milliseconds span)
{
    return QString::number(span.count()) + QStringLiteral(" ms");
}

// Splits text into lines ending at LF, CR or CRLF, also when the two halves
// of a CRLF arrive in different chunks.
class LineSplitter {
public:
    // Returns the lines completed by this chunk and keeps the rest for the next call. Fed "ab\r"
    // and then "\ncd\n", it returns "ab" first; the LF that opens the second chunk is dropped as
    // the other half of the CRLF, and "cd" follows. Blank lines come out as empty strings.
    QStringList feed(QStringView text)
    {
        QStringList lines;
        for (const QChar c : text) {
            if (c == u'\n') {
                // Reading the flag also clears it, so one CR swallows at most one LF; a second LF
                // ends an empty line.
                if (std::exchange(m_afterCr, false))
                    continue;
                lines.append(std::exchange(m_line, {}));
            } else if (c == u'\r') {
                lines.append(std::exchange(m_line, {}));
                m_afterCr = true;
            } else {
                m_afterCr = false;
                m_line.append(c);
            }
        }
        return lines;
    }

    // The unterminated rest of the body, if any.
    std::optional<QString> finish()
    {
        if (m_line.isEmpty())
            return std::nullopt;
        return std::exchange(m_line, {});
    }

private:
    QString m_line;
    bool m_afterCr = false;
};

// One running exchange. The producing coroutine owns it; the stream's cancel
// hook reaches it through a weak pointer.
struct StreamRun {
    qm::StreamController<FacilitatorFrame> frames{qm::StreamMode::SingleListener};
    bool cancelled = false;
    // The producer's watch while it waits, so that a cancel wakes it.
    ReplyWatch* watch = nullptr;

    void cancel()
    {
        // Set before the wake, so that the coroutine finds the flag when it resumes.
        cancelled = true;
        if (watch)
            watch->wake();
    }

    // Frames that come after a cancel or after the end are dropped here, so callers need not check
    // first.
    void emitFrame(FacilitatorFrame frame)
    {
        if (!cancelled && !frames.isClosed())
            frames.add(std::move(frame));
    }

    void end()
    {
        if (!frames.isClosed())
            frames.close();
    }
};

enum class LineResult { skipped, partial, final };

// Handles one line of the body. A line data: {"type":"partial","text":"Why"} emits the partial
// frame "Why"; a JSON object without the type "partial" is taken as the final reply, so data: {}
// ends the exchange in silence. Lines without the prefix, without data or with JSON that is not an
// object are skipped.
LineResult readLine(const QString& line, StreamRun& run)
{
    if (!line.startsWith(QLatin1String("data:")))
        return LineResult::skipped;
    const QString data = line.mid(5).trimmed();
    if (data.isEmpty())
        return LineResult::skipped;
    const qm::Json json = qm::parseJson(data);  // a malformed line ends the exchange
    if (!json.is_object())
        return LineResult::skipped;
    const auto type = json.find("type");
    if (type != json.end() && type->is_string() && type->get_ref<const std::string&>() == "partial") {
        const auto text = json.find("text");
        const QString partial = text != json.end() && text->is_string() ? qm::textOf(*text).trimmed() : QString();
        if (partial.isEmpty())
            return LineResult::skipped;
        run.emitFrame(FacilitatorFrame::partial(partial));
        return LineResult::partial;
    }
    run.emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::fromJson(json)));
    return LineResult::final;
}

QCoro::Task<> produce(std::shared_ptr<StreamRun> run, QNetworkReply* started, qm::Scheduler& scheduler,
                      FacilitatorTimeouts timeouts)
{
    ReplyHolder reply(started);
    ReplyWatch watch(started, scheduler);
    // The watch is a local of this coroutine, so each way out below sets the pointer back to null
    // before the watch is destroyed; a later cancel would otherwise wake a dead object.
    run->watch = &watch;

    watch.arm(timeouts.head);
    // The conditions are tested again after each wake-up, because a wake may mean progress, a
    // time-out, a cancel or a closed client.
    while (!run->cancelled && reply && !hasHead(reply.get()) && !reply->isFinished() && !watch.expired())
        co_await watch.next();
    if (run->cancelled) {
        run->watch = nullptr;
        co_return;
    }
    // The head is tested rather than the time limit, so a head that arrives together with the
    // time-out still counts.
    if (!reply || !hasHead(reply.get())) {
        const QString cause = !reply ? QStringLiteral("the HTTP client was closed")
            : reply->isFinished()    ? reply->errorString()
                                     : QStringLiteral("no reply within ") + milliseconds(timeouts.head);
        qDebug().noquote() << "facilitator stream unavailable:" << cause;
        run->emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::silent()));
        run->watch = nullptr;
        run->end();
        co_return;
    }
    if (statusOf(reply.get()) != 200) {
        run->emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::silent()));
        run->watch = nullptr;
        run->end();
        co_return;
    }

    bool finalSent = false;
    try {
        // Kept across chunks: a character of several bytes that is cut at a chunk border is
        // completed by the next chunk.
        QStringDecoder decoder(QStringConverter::Utf8);
        LineSplitter lines;
        const auto handle = [&](const QStringList& completed) {
            for (const QString& line : completed) {
                // Each line handled restarts the gap limit, even a blank or skipped one. Lines
                // after the final reply are ignored.
                watch.arm(timeouts.lineGap);
                if (readLine(line, *run) == LineResult::final) {
                    finalSent = true;
                    return;
                }
            }
        };
        watch.arm(timeouts.lineGap);
        while (!run->cancelled && !finalSent) {
            // Waiting bytes are read before the end of the reply or the time limit is looked at,
            // so data that arrives along with either is not lost.
            if (reply && reply->bytesAvailable() > 0) {
                const QString text = decoder.decode(reply->readAll());
                if (decoder.hasError())
                    throw qm::DecodeError(QStringLiteral("the reply is not valid UTF-8"));
                handle(lines.feed(text));
                continue;
            }
            if (!reply || reply->isFinished()) {
                if (!reply)
                    throw qm::IoError(QStringLiteral("the HTTP client was closed"));
                if (reply->error() != QNetworkReply::NoError)
                    throw qm::IoError(reply->errorString());
                // A last line without a line ending still counts, so a body may stop right after
                // the final reply's closing brace.
                if (const auto rest = lines.finish())
                    handle({*rest});
                break;
            }
            if (watch.expired())
                throw qm::IoError(QStringLiteral("no line within ") + milliseconds(timeouts.lineGap));
            co_await watch.next();
        }
    } catch (...) {
        // A failure after the final frame or after a cancel no longer matters to the listener.
        // Otherwise the silent reply takes the place of the final frame, and setting finalSent
        // prevents a second one below.
        if (!finalSent && !run->cancelled) {
            qDebug().noquote() << "facilitator stream failed:" << qm::errorText(std::current_exception());
            run->emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::silent()));
            finalSent = true;
        }
    }
    // The body ended without a final reply, so silence is sent in its place; after a cancel
    // emitFrame drops it.
    if (!finalSent)
        run->emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::silent()));
    run->watch = nullptr;
    reply.release();
    run->end();
}

QByteArray requestBody(const FacilitatorRequest& request)
{
    // Created as an array, so that no prior answers are sent as [] and not as null.
    qm::Json prior = qm::Json::array();
    for (const QString& answer : request.priorAnswers)
        prior.push_back(answer.toStdString());
    qm::Json body = qm::Json::object();
    body["session_id"] = request.sessionId.toStdString();
    body["problem"] = request.problem.toStdString();
    body["card_question"] = request.cardQuestion.toStdString();
    body["answer"] = request.answer.toStdString();
    body["prior_answers"] = std::move(prior);
    body["deck"] = request.deck.toStdString();
    return qm::toJsonText(body).toUtf8();
}

} // namespace

FacilitatorClient::FacilitatorClient(QString baseUrl, qm::Scheduler& scheduler, FacilitatorTimeouts timeouts)
    : m_baseUrl(baseUrl), m_timeouts(timeouts), m_transport(std::make_unique<ServiceTransport>(baseUrl, scheduler))
{
}

FacilitatorClient::~FacilitatorClient() = default;

void FacilitatorClient::close()
{
    m_transport->close();
}

QCoro::Task<bool> FacilitatorClient::isAvailable()
{
    try {
        // Nothing of the client is used once the request is out.
        const ServiceReply reply = co_await m_transport->get(QStringLiteral("/health"), m_timeouts.health);
        if (reply.status != 200)
            co_return false;
        const qm::Json body = qm::parseJson(decodeUtf8(reply.body));
        if (!body.is_object())
            co_return false;
        const auto flag = body.find("facilitator");
        // The type is checked before the value is read: a missing flag, or a text such as "true",
        // counts as unavailable.
        co_return flag != body.end() && flag->is_boolean() && flag->get<bool>();
    } catch (const std::exception&) {
        co_return false;
    }
}

qm::Stream<FacilitatorFrame> FacilitatorClient::stream(FacilitatorRequest request)
{
    auto run = std::make_shared<StreamRun>();
    // The hook is stored inside the run's own controller. A shared pointer there would make the
    // run keep itself alive.
    const std::weak_ptr<StreamRun> weak = run;
    run->frames.setOnCancel([weak] {
        if (const auto live = weak.lock())
            live->cancel();
    });
    // Taken now, because run is moved into produce below.
    qm::Stream<FacilitatorFrame> frames = run->frames.stream();

    const QString path = QStringLiteral("/facilitate/stream");
    // Tested before the closed client, so a bad address is reported as an error even after close.
    if (m_transport->url(path).isEmpty()) {
        run->frames.addError(std::make_exception_ptr(
            qm::ArgumentError(QStringLiteral("not a valid facilitator address: \"%1\"").arg(m_baseUrl))));
        run->end();
        return frames;
    }
    if (m_transport->isClosed()) {
        qDebug().noquote() << "facilitator stream unavailable: the HTTP client was closed";
        run->emitFrame(FacilitatorFrame::finalReply(FacilitatorReply::silent()));
        run->end();
        return frames;
    }

    QNetworkReply* reply = m_transport->openStream(path, requestBody(request));
    // Runs on by itself until the exchange ends: it owns everything it uses,
    // catches its own failures and reports its end through the stream.
    auto producing = produce(std::move(run), reply, m_transport->scheduler(), m_timeouts);
    return frames;
}

} // namespace qm
