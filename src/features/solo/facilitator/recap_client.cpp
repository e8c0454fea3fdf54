/*
 * Sends the answers of a sprint to the service and reads the reply into a RecapResult, a map from
 * field name to text, confidence and sources. recapProvider drives it: it waits for the
 * availability check, takes the client from recapClientProvider and awaits recap, which builds the
 * body, posts it and parses the reply. Parsing is lenient, since a malformed part falls back to an
 * empty or low-confidence value instead of failing the whole recap. The canonical key list then
 * decides what filled and missing report, and in which order.
 */
#include "features/solo/facilitator/recap_client.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/service_transport.h"
#include "features/solo/facilitator/facilitator_controller.h"

#include <QDebug>

namespace qm {

namespace {

QByteArray recapRequestBody(const QList<RecapAnswerInput>& answers, const QString& problem, const QString& sessionId)
{
    qm::Json list = qm::Json::array();
    for (const RecapAnswerInput& answer : answers)
        list.push_back(answer.toJson());
    qm::Json body = qm::Json::object();
    body["session_id"] = sessionId.toStdString();
    body["problem"] = problem.toStdString();
    body["answers"] = std::move(list);
    return qm::toJsonText(body).toUtf8();
}

} // namespace

qm::Json RecapAnswerInput::toJson() const
{
    qm::Json json = qm::Json::object();
    json["card_question"] = cardQuestion.toStdString();
    json["answer"] = answer.toStdString();
    json["deck"] = deck.toStdString();
    return json;
}

RecapRequestArgs::RecapRequestArgs(QString sessionId, QString problem, QList<RecapAnswerInput> answers)
    : m_sessionId(std::move(sessionId)), m_problem(std::move(problem)), m_answers(std::move(answers))
{
}

bool operator==(const RecapRequestArgs& a, const RecapRequestArgs& b)
{
    return a.m_sessionId == b.m_sessionId && a.m_problem == b.m_problem && a.m_answers.size() == b.m_answers.size();
}

// Must cover no more than operator== compares, or equal keys could land in different buckets. Two
// keys with five answers each, one of them reworded, are equal and hash alike; a sixth answer
// makes a different key.
std::size_t RecapRequestArgs::hash() const
{
    return hashValues(m_sessionId, m_problem, m_answers.size());
}

RecapField::RecapField(QString text, RecapConfidence confidence, QStringList from)
    : m_text(std::move(text)), m_confidence(confidence), m_from(std::move(from))
{
}

// Each part is read on its own, so one of the wrong type does not spoil the others: {"text": 5,
// "confidence": "HIGH"} gives an empty text with high confidence.
RecapField RecapField::fromJson(const qm::Json& json)
{
    if (!json.is_object())
        return {};
    const auto text = json.find("text");
    const QString value = text != json.end() && text->is_string() ? qm::textOf(*text).trimmed() : QString();
    const auto confidence = json.find("confidence");
    // Case is ignored but spaces are not trimmed. Anything other than "high", a missing value
    // included, counts as low, so a field with text then asks to be confirmed.
    const bool high = confidence != json.end() && confidence->is_string()
        && qm::textOf(*confidence).toLower() == QLatin1String("high");
    QStringList from;
    const auto sources = json.find("from");
    if (sources != json.end() && sources->is_array()) {
        for (const qm::Json& source : *sources) {
            if (!source.is_string())
                continue;
            const QString trimmed = qm::textOf(source).trimmed();
            if (!trimmed.isEmpty())
                from.append(trimmed);
        }
    }
    return RecapField(value, high ? RecapConfidence::high : RecapConfidence::low, std::move(from));
}

// The list is built on the first call and shared afterwards. Its order is the order of filled and
// missing, and its length is what totalFields gives for an empty recap.
const QStringList& RecapResult::canonicalKeys()
{
    static const QStringList keys = {
        QStringLiteral("problemStatement"), QStringLiteral("user"),        QStringLiteral("currentWorkflow"),
        QStringLiteral("aiOpportunity"),    QStringLiteral("solution"),    QStringLiteral("aiRole"),
        QStringLiteral("humanRole"),        QStringLiteral("assumptions"), QStringLiteral("risks"),
        QStringLiteral("mvp"),              QStringLiteral("successMetric"), QStringLiteral("nextAction"),
    };
    return keys;
}

RecapResult RecapResult::fromJson(const qm::Json& json)
{
    if (!json.is_object())
        return {};
    const auto fields = json.find("fields");
    if (fields == json.end() || !fields->is_object())
        return {};
    QMap<QString, RecapField> read;
    for (const auto& [key, value] : fields->items()) {
        // Keys are not checked against canonicalKeys: an unknown one is stored and counted by
        // totalFields, but filled and missing pass over it. A value that is not an object is not
        // stored at all.
        if (value.is_object())
            read.insert(QString::fromStdString(key), RecapField::fromJson(value));
    }
    return RecapResult(std::move(read));
}

RecapField RecapResult::fieldFor(const QString& key) const
{
    return m_fields.value(key);
}

// Together with missing this splits the canonical keys in two: with nine fields filled, missing
// returns the other three.
QList<std::pair<QString, RecapField>> RecapResult::filled() const
{
    QList<std::pair<QString, RecapField>> out;
    for (const QString& key : canonicalKeys()) {
        RecapField field = fieldFor(key);
        if (!field.text().isEmpty())
            out.append({key, std::move(field)});
    }
    return out;
}

QStringList RecapResult::missing() const
{
    QStringList out;
    for (const QString& key : canonicalKeys()) {
        if (fieldFor(key).text().isEmpty())
            out.append(key);
    }
    return out;
}

// Blank fields count as well: a reply with ten fields, two of them without text, gives 10 and not
// 8.
int RecapResult::totalFields() const
{
    return m_fields.isEmpty() ? static_cast<int>(canonicalKeys().size()) : static_cast<int>(m_fields.size());
}

RecapClient::RecapClient(QString baseUrl, qm::Scheduler& scheduler, std::chrono::milliseconds timeout)
    : m_baseUrl(baseUrl), m_timeout(timeout), m_transport(std::make_unique<ServiceTransport>(baseUrl, scheduler))
{
}

RecapClient::~RecapClient() = default;

void RecapClient::close()
{
    m_transport->close();
}

QCoro::Task<RecapResult> RecapClient::recap(QList<RecapAnswerInput> answers, QString problem, QString sessionId)
{
    if (answers.size() < 2)
        co_return RecapResult();
    try {
        // Everything the request needs is made before the await.
        const QByteArray body = recapRequestBody(answers, problem, sessionId);
        const ServiceReply reply = co_await m_transport->postJson(QStringLiteral("/recap"), body, m_timeout);
        // Another status ends quietly in the empty recap; only exceptions reach the log line
        // below.
        if (reply.status != 200)
            co_return RecapResult();
        const qm::Json json = qm::parseJson(decodeUtf8(reply.body));
        co_return json.is_object() ? RecapResult::fromJson(json) : RecapResult();
    } catch (...) {
        qDebug().noquote() << "recap unavailable:" << qm::errorText(std::current_exception());
    }
    co_return RecapResult();
}

const qm::Provider<std::shared_ptr<RecapClient>> recapClientProvider(
    [](qm::Ref& ref) -> std::shared_ptr<RecapClient> {
        // The base URL is fixed when the client is made, so a changed configuration needs a new
        // client. The dispose callback shares ownership and can therefore still close the old one.
        auto client = std::make_shared<RecapClient>(ref.watch(apiConfigProvider).baseUrl(), ref.scheduler());
        ref.onDispose([client] { client->close(); });
        return client;
    },
    {.name = "recapClientProvider"});

const qm::FutureProviderFamily<RecapResult, RecapRequestArgs> recapProvider(
    [](qm::Ref& ref, const RecapRequestArgs& args) -> QCoro::Task<RecapResult> {
        // The key is copied: the coroutine outlives the call.
        const RecapRequestArgs key = args;
        // Watched rather than read, so a change in availability makes the provider fetch again
        // instead of keeping an empty recap.
        if (!co_await ref.watchFuture(facilitatorAvailableProvider))
            co_return RecapResult();
        // The local pointer keeps the client alive across the await below.
        const std::shared_ptr<RecapClient> client = ref.watch(recapClientProvider);
        co_return co_await client->recap(key.answers(), key.problem(), key.sessionId());
    },
    {.name = "recapProvider"});

} // namespace qm
