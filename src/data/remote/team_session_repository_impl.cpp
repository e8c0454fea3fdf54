/*
 * Maps each step of a team session onto one HTTP request and decodes the reply where the operation
 * has a result. byId, sessionState and opportunity turn an ApiError that isHiddenOrGone() accepts
 * into an empty optional, while roomRoles and teamNotes turn only a 404 into a default-built
 * value. Session state and timer replies are decoded together with the injected device clock.
 * Nothing is cached here, so a change made by one call is seen only in its own reply or in a later
 * read.
 */
#include "data/remote/team_session_repository_impl.h"

#include "data/remote/api_error.h"
#include "data/remote/remote_path.h"

#include <cmath>

namespace qm {

namespace {

// An empty tail addresses the session itself. Any other tail must start with a slash and is
// appended without pathSegment, so ids and user text do not belong in it.
QString sessionPath(const QString& sessionId, const char* tail = "")
{
    return QStringLiteral("/sessions/") + pathSegment(sessionId) + QLatin1String(tail);
}

// The tail has no default because each card request here addresses an action or a list beneath the
// card, not the card itself.
QString cardPath(const QString& sessionCardId, const char* tail)
{
    return QStringLiteral("/session-cards/") + pathSegment(sessionCardId) + QLatin1String(tail);
}

QString roomRolesPath(const QString& roomId)
{
    return QStringLiteral("/rooms/") + pathSegment(roomId) + QStringLiteral("/roles");
}

// A reply in which presentValue finds no roles gives an empty map instead of an error. Reading and
// setting roles both decode through here, so they treat such a reply alike.
TeamRoleMap rolesOf(const qm::Json& reply)
{
    const qm::Json* roles = qm::json::presentValue(reply, "roles");
    return roles ? rolesFromJson(*roles) : TeamRoleMap();
}

// Record needs a static fromJson that takes a JSON object. The order of the reply is kept, and an
// exception on one element discards the records decoded before it.
template <typename Record>
QList<Record> decodeList(const qm::Json& list)
{
    QList<Record> records;
    for (const qm::Json& element : list)
        records.append(Record::fromJson(qm::json::requireObject(element)));
    return records;
}

} // namespace

TeamSessionRepositoryImpl::TeamSessionRepositoryImpl(std::shared_ptr<ApiTransport> transport, const qm::Clock& clock)
    : m_transport(std::move(transport)), m_clock(clock)
{
}

QCoro::Task<GameSession> TeamSessionRepositoryImpl::startSession(QString roomId, Recipe recipe)
{
    // Starting from an explicit object sends an empty recipe as {}; a default-built Json would be
    // null. Counts are assigned by wire name, so each name appears once in the body.
    qm::Json counts = qm::Json::object();
    for (const auto& [deck, count] : recipe)
        counts[wireName(deck).toStdString()] = count;
    qm::Json body = qm::Json::object();
    body["room_id"] = qm::json::toJson(roomId);
    body["recipe"] = std::move(counts);
    co_return GameSession::fromJson(co_await m_transport->post(QStringLiteral("/sessions"), std::move(body)));
}

QCoro::Task<std::optional<GameSession>> TeamSessionRepositoryImpl::byId(QString sessionId)
{
    // Lives outside the try so that the catch covers the request alone; a record that fails to
    // decode is not mistaken for an absent session.
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId));
    } catch (const ApiError& error) {
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    co_return GameSession::fromJson(reply);
}

QCoro::Task<std::optional<TeamSessionState>> TeamSessionRepositoryImpl::sessionState(QString sessionId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId, "/state"));
    } catch (const ApiError& error) {
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    // m_clock is read through this after the await, so the repository must still exist when the
    // reply arrives. The same holds for the timer calls below.
    co_return TeamSessionState::fromJson(reply, m_clock);
}

QCoro::Task<> TeamSessionRepositoryImpl::advancePhase(QString sessionId, SessionPhase phase)
{
    // forceOpenVoting patches the same address with an added force flag; here the server gets the
    // phase alone.
    co_await m_transport->patch(sessionPath(sessionId, "/phase"), oneFieldBody("phase", qm::json::toJson(wireName(phase))));
}

QCoro::Task<SessionCard> TeamSessionRepositoryImpl::drawNextCard(QString sessionId)
{
    // The request does not say which card is wanted; the caller learns it from the reply.
    co_return SessionCard::fromJson(co_await m_transport->post(sessionPath(sessionId, "/draw"), qm::Json::object()));
}

QCoro::Task<SessionCard> TeamSessionRepositoryImpl::redrawCard(QString sessionId)
{
    co_return SessionCard::fromJson(co_await m_transport->post(sessionPath(sessionId, "/redraw"), qm::Json::object()));
}

// Decodes the reply as an Opportunity, whereas opportunity() reads a CanvasSnapshot from its own
// address, so the two results are not interchangeable.
QCoro::Task<Opportunity> TeamSessionRepositoryImpl::finishSession(QString sessionId)
{
    co_return Opportunity::fromJson(co_await m_transport->post(sessionPath(sessionId, "/finish"), qm::Json::object()));
}

QCoro::Task<> TeamSessionRepositoryImpl::updateCanvasField(QString sessionId, QString field, QString value)
{
    // Sends one field as a name and value pair, so an edit does not resend the rest of the canvas.
    // The field name is passed on as given.
    qm::Json body = qm::Json::object();
    body["field"] = qm::json::toJson(field);
    body["value"] = qm::json::toJson(value);
    co_await m_transport->patch(sessionPath(sessionId, "/canvas"), std::move(body));
}

QCoro::Task<std::optional<CanvasSnapshot>> TeamSessionRepositoryImpl::opportunity(QString sessionId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId, "/opportunity"));
    } catch (const ApiError& error) {
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    co_return CanvasSnapshot::fromJson(reply);
}

QCoro::Task<QList<TeamAnswer>> TeamSessionRepositoryImpl::answers(QString sessionCardId)
{
    co_return decodeList<TeamAnswer>(co_await m_transport->getJsonList(cardPath(sessionCardId, "/answers")));
}

QCoro::Task<> TeamSessionRepositoryImpl::submitAnswer(QString sessionCardId, QString content)
{
    qm::Json body = qm::Json::object();
    body["content"] = qm::json::toJson(content);
    body["content_type"] = "text";
    // The address is singular here, while answers() reads from the plural "/answers".
    co_await m_transport->post(cardPath(sessionCardId, "/answer"), std::move(body));
}

// Locking and revealing are separate requests, and this class keeps no order between them; the
// caller decides when each is sent.
QCoro::Task<> TeamSessionRepositoryImpl::lockAnswers(QString sessionCardId)
{
    co_await m_transport->post(cardPath(sessionCardId, "/lock"), qm::Json::object());
}

QCoro::Task<> TeamSessionRepositoryImpl::revealAnswers(QString sessionCardId)
{
    co_await m_transport->post(cardPath(sessionCardId, "/reveal"), qm::Json::object());
}

QCoro::Task<QList<Reaction>> TeamSessionRepositoryImpl::reactions(QString sessionCardId)
{
    co_return decodeList<Reaction>(co_await m_transport->getJsonList(cardPath(sessionCardId, "/reactions")));
}

QCoro::Task<> TeamSessionRepositoryImpl::react(QString answerId, QString reaction)
{
    // Built by hand because the path starts from the answer's id, which neither sessionPath nor
    // cardPath covers.
    co_await m_transport->post(QStringLiteral("/answers/") + pathSegment(answerId) + QStringLiteral("/react"),
                               oneFieldBody("reaction", qm::json::toJson(reaction)));
}

QCoro::Task<> TeamSessionRepositoryImpl::submitVote(QString sessionId, QString sessionCardId, QString targetId,
                                                    VoteType type)
{
    // The path names only the session, so the card travels in the body. The type is spelled by
    // wireName, the same spelling voteTally puts in its query.
    qm::Json body = qm::Json::object();
    body["session_card_id"] = qm::json::toJson(sessionCardId);
    body["target_id"] = qm::json::toJson(targetId);
    body["vote_type"] = qm::json::toJson(wireName(type));
    co_await m_transport->post(sessionPath(sessionId, "/votes"), std::move(body));
}

QCoro::Task<> TeamSessionRepositoryImpl::submitFinalVote(QString sessionId, Decision decision)
{
    co_await m_transport->post(sessionPath(sessionId, "/final-vote"),
                               oneFieldBody("decision", qm::json::toJson(wireName(decision))));
}

QCoro::Task<std::map<QString, int>> TeamSessionRepositoryImpl::voteTally(QString sessionId,
                                                                         std::optional<QString> sessionCardId,
                                                                         VoteType type)
{
    // vote_type is part of each query, so the optional card id can simply follow with "&":
    // "?vote_type=<type>&session_card_id=<card>". Without a card that parameter is left out.
    QString path = sessionPath(sessionId, "/votes/tally") + QStringLiteral("?vote_type=") + queryValue(wireName(type));
    if (sessionCardId)
        path += QStringLiteral("&session_card_id=") + queryValue(*sessionCardId);
    const qm::Json reply = co_await m_transport->getJson(path);
    std::map<QString, int> tally;
    // The reply maps a target to its count: {"x": 2, "y": 0} gives two entries, with y kept at
    // zero. A target the reply does not mention has no entry at all.
    for (const auto& [target, count] : reply.items()) {
        // A null or text count is reported under its target's name before optionalInt, with its
        // fallback of 0, gets to see it.
        if (!count.is_number())
            qm::json::wrongType(target, "a number", count);
        tally[QString::fromStdString(target)] = qm::json::optionalInt(reply, target, 0);
    }
    co_return tally;
}

QCoro::Task<> TeamSessionRepositoryImpl::pinInsight(QString sessionId, QString answerId)
{
    co_await m_transport->post(sessionPath(sessionId, "/pin"), oneFieldBody("answer_id", qm::json::toJson(answerId)));
}

QCoro::Task<SharedClock> TeamSessionRepositoryImpl::startTimer(QString sessionId, int seconds)
{
    const qm::Json reply = co_await m_transport->post(sessionPath(sessionId, "/timer/start"), oneFieldBody("seconds", seconds));
    // The clock is built from the reply and not computed from seconds, so the caller should show
    // this result instead of its own request.
    co_return SharedClock::fromJson(reply, m_clock);
}

QCoro::Task<SharedClock> TeamSessionRepositoryImpl::addTime(QString sessionId, int seconds)
{
    const qm::Json reply = co_await m_transport->post(sessionPath(sessionId, "/timer/add"), oneFieldBody("seconds", seconds));
    co_return SharedClock::fromJson(reply, m_clock);
}

QCoro::Task<SharedClock> TeamSessionRepositoryImpl::pauseTimer(QString sessionId)
{
    const qm::Json reply = co_await m_transport->post(sessionPath(sessionId, "/timer/pause"), qm::Json::object());
    co_return SharedClock::fromJson(reply, m_clock);
}

QCoro::Task<SharedClock> TeamSessionRepositoryImpl::resumeTimer(QString sessionId)
{
    const qm::Json reply = co_await m_transport->post(sessionPath(sessionId, "/timer/resume"), qm::Json::object());
    co_return SharedClock::fromJson(reply, m_clock);
}

QCoro::Task<bool> TeamSessionRepositoryImpl::setReactionsMuted(QString sessionId, bool muted)
{
    const qm::Json reply = co_await m_transport->post(sessionPath(sessionId, "/mute-reactions"), oneFieldBody("muted", muted));
    const qm::Json* value = qm::json::presentValue(reply, "reactions_muted");
    // The order matters: the pointer is tested before it is used, and the type before get<bool>(),
    // which throws on other types. A missing or non-boolean value reads as false, so the result
    // can differ from muted.
    co_return value && value->is_boolean() && value->get<bool>();
}

QCoro::Task<TeamRoleMap> TeamSessionRepositoryImpl::roomRoles(QString roomId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(roomRolesPath(roomId));
    } catch (const ApiError& error) {
        // Compares the status itself instead of asking isHiddenOrGone(), so a 403, for instance,
        // still throws. An empty map can therefore mean a 404 or a reply without roles.
        if (error.statusCode() == 404)
            co_return TeamRoleMap();
        throw;
    }
    co_return rolesOf(reply);
}

QCoro::Task<TeamRoleMap> TeamSessionRepositoryImpl::setRoomRoles(QString roomId, TeamRoleAssignments roles)
{
    qm::Json body = oneFieldBody("roles", rolesToJson(roles));
    const qm::Json reply = co_await m_transport->post(roomRolesPath(roomId), std::move(body));
    // Returns the roles found in the reply, not the assignments that were sent; callers should
    // carry on with the returned map.
    co_return rolesOf(reply);
}

QCoro::Task<TeamNotes> TeamSessionRepositoryImpl::teamNotes(QString sessionId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId, "/team-notes"));
    } catch (const ApiError& error) {
        // A 404 gives default-built notes, so a caller polling for notes needs no special case for
        // it.
        if (error.statusCode() == 404)
            co_return TeamNotes();
        throw;
    }
    co_return TeamNotes::fromJson(reply);
}

QCoro::Task<> TeamSessionRepositoryImpl::postDissent(QString sessionCardId, QString body,
                                                     std::optional<QString> targetAnswerId)
{
    qm::Json request = oneFieldBody("body", qm::json::toJson(body));
    // Without a target the key is left out, not sent as null. The answer's id is called
    // "target_id" here but "answer_id" in pinInsight.
    if (targetAnswerId)
        request["target_id"] = qm::json::toJson(*targetAnswerId);
    co_await m_transport->post(cardPath(sessionCardId, "/dissent"), std::move(request));
}

QCoro::Task<> TeamSessionRepositoryImpl::postMinorityReason(QString sessionId, QString body)
{
    qm::Json request = oneFieldBody("body", qm::json::toJson(body));
    co_await m_transport->post(sessionPath(sessionId, "/minority"), std::move(request));
}

QCoro::Task<> TeamSessionRepositoryImpl::forceOpenVoting(QString sessionId)
{
    qm::Json request = qm::Json::object();
    // The phase is written as a literal instead of going through wireName, so it must be kept in
    // step by hand with the name the server expects.
    request["phase"] = "voting";
    request["force"] = true;
    co_await m_transport->patch(sessionPath(sessionId, "/phase"), std::move(request));
}

} // namespace qm
