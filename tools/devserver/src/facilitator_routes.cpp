/*
 * Matches the path and the HTTP method, checks the JSON body field by field and builds a canned
 * reply from what it holds. The checks throw BadBody from whatever depth they run at, and
 * facilitatorRoute() is the one place that turns it into a 400, so the handlers need no error
 * paths of their own.
 */
#include "facilitator_routes.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace devserver {

namespace {

// A refused body: answered with 400 and the message.
class BadBody : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString kQuestion = QStringLiteral("ลองยกตัวอย่างจริง หนึ่งครั้ง ที่มีตัวเลข — เกิดขึ้นเมื่อไร กี่ครั้ง?");
const QStringList kOptions = {QStringLiteral("ยกตัวอย่างจากสัปดาห์นี้"), QStringLiteral("ยังไม่มีตัวเลข — จะไปนับก่อน")};

// The limits on nesting and counts are checked on the raw bytes first, so the parser builds no
// tree for a body that exceeds them. The result is an object, which the lookups below rely on.
Json bodyObject(const HttpRequest& request)
{
    if (const auto problem = jsonShapeProblem(request.body))
        throw BadBody(problem->toStdString());
    Json body;
    try {
        body = Json::parse(request.body.constData(), request.body.constData() + request.body.size());
    } catch (const Json::exception&) {
        throw BadBody("malformed JSON body");
    }
    if (!body.is_object())
        throw BadBody("request body must be a JSON object");
    return body;
}

// The last parameter is both the type test and the wording of the error: "a string" and "an array"
// are recognised, and other wording demands an object. The result refers into the given object and
// lives only as long as that does.
const Json& field(const Json& object, const char* key, const char* what)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw BadBody(std::string("missing field \"") + key + "\"");
    const Json& value = *found;
    // Wrapped in string_view so that the characters are compared; two plain pointers would compare
    // addresses.
    const bool ok = std::string_view(what) == "a string" ? value.is_string()
        : std::string_view(what) == "an array"           ? value.is_array()
                                                         : value.is_object();
    if (!ok)
        throw BadBody(std::string("field \"") + key + "\" must be " + what);
    return value;
}

QString text(const Json& object, const char* key)
{
    return QString::fromStdString(field(object, key, "a string").get<std::string>());
}

// Every value a string (the canvas and the next action).
Json stringObject(const Json& object, const char* key)
{
    const Json& value = field(object, key, "an object");
    for (const auto& [name, entry] : value.items()) {
        if (!entry.is_string())
            throw BadBody(std::string("field \"") + key + "." + name + "\" must be a string");
    }
    return value;
}

// Thai digits count like ASCII ones: "๓ ครั้ง" and "3 times" both name a number, "three times"
// does not.
bool namesNumber(const QString& answer)
{
    static const QRegularExpression digit(QStringLiteral("[0-9๐-๙]"));
    return digit.match(answer).hasMatch();
}

// Lenient where text() is strict: a missing key gives an empty string, which the callers use to
// choose a fallback.
QString stringIn(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The blank line ends the event. dump() writes one line and escapes line breaks inside strings, so
// a value cannot split its event in two.
QByteArray dataLine(const Json& value)
{
    return "data: " + QByteArray::fromStdString(value.dump()) + "\n\n";
}

HttpResponse health()
{
    return HttpResponse::json(200, Json{{"status", "ok"}, {"facilitator", true}});
}

HttpResponse facilitate(const HttpRequest& request)
{
    const Json body = bodyObject(request);
    // Calls whose result is dropped still matter: they refuse a body in which that field is
    // missing or not a string.
    text(body, "session_id");
    text(body, "problem");
    text(body, "card_question");
    const QString answer = text(body, "answer");
    text(body, "deck");
    for (const Json& prior : field(body, "prior_answers", "an array")) {
        if (!prior.is_string())
            throw BadBody("field \"prior_answers\" must hold strings");
    }

    // A line that begins with a colon is a comment to an event-stream reader and yields no event.
    QByteArray events = ": facilitator\n\n";
    Json closing = Json::object();
    closing["type"] = "final";
    if (namesNumber(answer)) {
        closing["should_follow_up"] = false;
    } else {
        // A question "a b c" would go out as "a", "a b" and "a b c", so a reader replaces the text
        // it shows instead of appending to it.
        QString sofar;
        for (const QString& word : kQuestion.split(u' ')) {
            sofar = sofar.isEmpty() ? word : sofar + u' ' + word;
            events += dataLine(Json{{"type", "partial"}, {"text", sofar.toStdString()}});
        }
        closing["should_follow_up"] = true;
        closing["question"] = kQuestion.toStdString();
        Json options = Json::array();
        for (const QString& option : kOptions)
            options.push_back(option.toStdString());
        closing["options"] = std::move(options);
    }
    events += dataLine(closing);
    return HttpResponse::raw(200, "text/event-stream; charset=utf-8", events);
}

HttpResponse growth(const HttpRequest& request)
{
    const Json body = bodyObject(request);
    text(body, "session_id");
    const QString line = text(body, "player_line").trimmed();
    const Json canvas = stringObject(body, "canvas");
    const Json next = stringObject(body, "next_action");

    const QString workflow = stringIn(canvas, "currentWorkflow");
    const QString solution = stringIn(canvas, "solution");
    const QString problem = stringIn(canvas, "problem");
    const QString experiment = stringIn(next, "experiment");
    // The most specific text wins: the solution, else the problem, else the player's own line,
    // which may itself be empty.
    const QString subject = !solution.isEmpty() ? solution : !problem.isEmpty() ? problem : line;

    // The limit counts UTF-16 units of the whole sentence, lead-in included, so a long field loses
    // its tail.
    const auto suggestion = [](const char* horizon, const QString& text) {
        return Json{{"horizon", horizon}, {"text", text.left(240).toStdString()}, {"ai", true}};
    };
    Json suggestions = Json::array();
    suggestions.push_back(suggestion("self", QStringLiteral("ใช้เองทุกวันหนึ่งสัปดาห์: ")
                                                 + (experiment.isEmpty() ? line : experiment)));
    suggestions.push_back(suggestion("team", QStringLiteral("ชวนเพื่อนร่วมทีม 3 คนที่ทำ ")
                                                 + (workflow.isEmpty() ? QStringLiteral("งานเดียวกัน") : workflow)
                                                 + QStringLiteral(" มาลองใช้")));
    suggestions.push_back(suggestion("product", QStringLiteral("ถามลูกค้า 5 คนว่าจะจ่ายเท่าไรเพื่อ ") + subject));
    return HttpResponse::json(200, Json{{"suggestions", std::move(suggestions)}});
}

HttpResponse recap(const HttpRequest& request)
{
    const Json body = bodyObject(request);
    text(body, "session_id");
    const QString problem = text(body, "problem").trimmed();
    const Json& answers = field(body, "answers", "an array");

    // The first answer of each deck fills that deck's field.
    static const std::pair<const char*, const char*> kDeckField[] = {
        {"see", "currentWorkflow"}, {"think", "aiRole"}, {"imagine", "solution"}, {"build", "mvp"}, {"prove", "risks"},
    };
    Json fields = Json::object();
    // The source list is empty because this text comes from the problem field and not from one of
    // the answers.
    if (!problem.isEmpty())
        fields["problemStatement"] = Json{{"text", problem.toStdString()}, {"confidence", "high"}, {"from", Json::array()}};
    for (const Json& entry : answers) {
        if (!entry.is_object())
            throw BadBody("field \"answers\" must hold objects");
        text(entry, "card_question");
        const QString answer = text(entry, "answer").trimmed();
        const QString deck = text(entry, "deck");
        // Two "see" entries answered "" and "5 a day" show the rule: the empty one is skipped, the
        // second fills currentWorkflow with high confidence, and a third would find the field
        // taken. A deck without a row here adds nothing, though its entry is still checked.
        for (const auto& [name, key] : kDeckField) {
            if (deck != QLatin1String(name) || fields.contains(key) || answer.isEmpty())
                continue;
            fields[key] = Json{{"text", answer.toStdString()},
                               {"confidence", namesNumber(answer) ? "high" : "low"},
                               {"from", Json::array({answer.toStdString()})}};
        }
    }
    return HttpResponse::json(200, Json{{"fields", std::move(fields)}});
}

} // namespace

// An unknown path is left to the caller, while a known path with the wrong method is answered here
// with 405. The path is rebuilt from the decoded segments, so "/health/" matches like "/health".
// Exceptions other than BadBody pass through to the caller.
std::optional<HttpResponse> facilitatorRoute(const HttpRequest& request)
{
    const QString path = request.path();
    const bool isHealth = path == QLatin1String("/health");
    const bool isStream = path == QLatin1String("/facilitate/stream");
    const bool isGrowth = path == QLatin1String("/growth");
    const bool isRecap = path == QLatin1String("/recap");
    if (!isHealth && !isStream && !isGrowth && !isRecap)
        return std::nullopt;
    if (request.method != (isHealth ? "GET" : "POST"))
        return HttpResponse::error(405, QStringLiteral("method not allowed"));
    try {
        if (isHealth)
            return health();
        if (isStream)
            return facilitate(request);
        if (isGrowth)
            return growth(request);
        return recap(request);
    } catch (const BadBody& refused) {
        return HttpResponse::error(400, QString::fromStdString(refused.what()));
    }
}

} // namespace devserver
