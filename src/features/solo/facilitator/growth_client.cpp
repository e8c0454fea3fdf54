/*
 * Posts the opportunity canvas, the next action and the player's line to the service as JSON and
 * reads suggestions from the reply. loadGrowthPaths is the way in: it builds the offline
 * suggestions first, takes a client from growthClientProvider when the service is available, and
 * merges what suggest returned with them. growthRequestBody and parseGrowthSuggestions handle the
 * JSON on either side of the await. A failed request becomes an empty list, so the merge still
 * runs on the offline ones.
 */
#include "features/solo/facilitator/growth_client.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/service_transport.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/summary/growth_paths.h"

#include <QDebug>

namespace qm {

namespace {

// Counted in UTF-16 units, as QString::size does: a text of 240 passes, one of 241 is dropped
// whole rather than cut.
constexpr qsizetype kMaxSuggestionLength = 240;

// A blank value leaves its key out: "  " adds nothing, " a " is stored as "a".
void putTrimmed(qm::Json& object, const char* key, const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        object[key] = trimmed.toStdString();
}

} // namespace

GrowthClient::GrowthClient(QString baseUrl, qm::Scheduler& scheduler, std::chrono::milliseconds timeout)
    : m_baseUrl(baseUrl), m_timeout(timeout), m_transport(std::make_unique<ServiceTransport>(baseUrl, scheduler))
{
}

GrowthClient::~GrowthClient() = default;

void GrowthClient::close()
{
    m_transport->close();
}

qm::Json growthRequestBody(const NextAction& action, const Opportunity& opportunity, const QString& playerLine,
                           const QString& sessionId)
{
    qm::Json canvas = qm::Json::object();
    for (const CanvasField& field : opportunity.canvasFields())
        putTrimmed(canvas, field.key.toStdString().c_str(), field.value);
    qm::Json next = qm::Json::object();
    putTrimmed(next, "experiment", action.experiment());
    putTrimmed(next, "metric", action.metric());
    putTrimmed(next, "ai_role", action.aiRole());

    qm::Json body = qm::Json::object();
    // Unlike the canvas values, these two are sent as they are, even when empty.
    body["session_id"] = sessionId.toStdString();
    body["player_line"] = playerLine.toStdString();
    body["canvas"] = std::move(canvas);
    body["next_action"] = std::move(next);
    return body;
}

QList<GrowthSuggestion> parseGrowthSuggestions(const qm::Json& reply)
{
    QList<GrowthSuggestion> kept;
    if (!reply.is_object())
        return kept;
    const auto list = reply.find("suggestions");
    if (list == reply.end() || !list->is_array())
        return kept;
    // A bad element costs only itself: of three with the second unreadable, the first and third
    // are kept.
    for (const qm::Json& element : *list) {
        const auto suggestion = GrowthSuggestion::fromJson(element);
        if (!suggestion || suggestion->text().size() > kMaxSuggestionLength)
            continue;
        // Rebuilt so that the ai flag is true whatever fromJson read.
        kept.append(GrowthSuggestion(suggestion->horizon(), suggestion->text(), true));
    }
    return kept;
}

QCoro::Task<QList<GrowthSuggestion>> GrowthClient::suggest(NextAction action, Opportunity opportunity,
                                                           QString playerLine, QString sessionId)
{
    try {
        // Everything the request needs is made before the await.
        const QByteArray body = qm::toJsonText(growthRequestBody(action, opportunity, playerLine, sessionId)).toUtf8();
        // The transport belongs to this client, so the caller must keep the client alive until the
        // task ends.
        const ServiceReply reply = co_await m_transport->postJson(QStringLiteral("/growth"), body, m_timeout);
        if (reply.status != 200)
            co_return QList<GrowthSuggestion>();
        const qm::Json json = qm::parseJson(decodeUtf8(reply.body));
        co_return json.is_object() ? parseGrowthSuggestions(json) : QList<GrowthSuggestion>();
    } catch (...) {
        qDebug().noquote() << "growth paths unavailable:" << qm::errorText(std::current_exception());
    }
    co_return QList<GrowthSuggestion>();
}

const qm::Provider<std::shared_ptr<GrowthClient>> growthClientProvider(
    [](qm::Ref& ref) -> std::shared_ptr<GrowthClient> {
        // Watching the configuration ties the client to its base URL: a change makes a new client,
        // and the dispose callback closes the old one.
        auto client = std::make_shared<GrowthClient>(ref.watch(apiConfigProvider).baseUrl(), ref.scheduler());
        ref.onDispose([client] { client->close(); });
        return client;
    },
    {.name = "growthClientProvider"});

QCoro::Task<QList<GrowthSuggestion>> loadGrowthPaths(qm::ProviderAccess ref, NextAction action,
                                                     Opportunity opportunity, QString playerLine, QString sessionId)
{
    const QList<GrowthSuggestion> offline = fallbackGrowthPaths(opportunity, action);
    QList<GrowthSuggestion> remote;
    try {
        if (co_await ref.readFuture(facilitatorAvailableProvider)) {
            // Held here so that the client outlives the request even if the provider drops it
            // meanwhile.
            const std::shared_ptr<GrowthClient> client = ref.read(growthClientProvider);
            remote = co_await client->suggest(action, opportunity, playerLine, sessionId);
        }
    } catch (...) {
        qDebug().noquote() << "growth paths failed:" << qm::errorText(std::current_exception());
        remote.clear();
    }
    co_return mergeGrowthPaths(remote, offline);
}

} // namespace qm
