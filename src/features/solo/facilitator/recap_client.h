#pragma once
// The recap of a finished sprint from the facilitator service: the player's
// answers read back as the twelve fields of an AI opportunity canvas, each
// with a confidence and the answers it came from. Nothing here fails towards
// its caller: every problem ends in the empty recap.

#include "domain/models/enum_names.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/scheduler.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <utility>


namespace qm {

class ServiceTransport;

// One answer sent for a recap.
struct RecapAnswerInput {
    QString cardQuestion;  // the card's Thai question
    QString answer;        // trimmed
    QString deck;          // the deck's name, such as "prove"

    qm::Json toJson() const;
    friend bool operator==(const RecapAnswerInput&, const RecapAnswerInput&) = default;
};

// The key of recapProvider. Keys of one session and problem with the same
// number of answers are equal whatever the answers say, so a screen may build
// a new key on every render without fetching again.
class RecapRequestArgs {
public:
    RecapRequestArgs(QString sessionId, QString problem, QList<RecapAnswerInput> answers);

    const QString& sessionId() const { return m_sessionId; }
    const QString& problem() const { return m_problem; }
    const QList<RecapAnswerInput>& answers() const { return m_answers; }

    friend bool operator==(const RecapRequestArgs& a, const RecapRequestArgs& b);
    std::size_t hash() const;

private:
    QString m_sessionId;
    QString m_problem;
    QList<RecapAnswerInput> m_answers;
};

enum class RecapConfidence { high, low };

template <>
struct EnumNames<RecapConfidence> {
    static constexpr std::string_view typeName = "RecapConfidence";
    static constexpr std::array<EnumEntry<RecapConfidence>, 2> entries{{
        {RecapConfidence::high, "high"},
        {RecapConfidence::low, "low"},
    }};
};

class RecapField {
public:
    // The empty field: no text, low confidence, no sources.
    RecapField() = default;
    RecapField(QString text, RecapConfidence confidence, QStringList from);

    static RecapField fromJson(const qm::Json& json);

    const QString& text() const { return m_text; }
    RecapConfidence confidence() const { return m_confidence; }
    // The player's answers the field was drawn from.
    const QStringList& from() const { return m_from; }
    // Filled, but the service was not sure.
    bool needsConfirming() const { return !m_text.isEmpty() && m_confidence == RecapConfidence::low; }

    friend bool operator==(const RecapField&, const RecapField&) = default;

private:
    QString m_text;
    RecapConfidence m_confidence = RecapConfidence::low;
    QStringList m_from;
};

class RecapResult {
public:
    // The empty recap.
    RecapResult() = default;
    explicit RecapResult(QMap<QString, RecapField> fields) : m_fields(std::move(fields)) {}

    // "problemStatement", "user", ..., "nextAction": the twelve in order.
    static const QStringList& canonicalKeys();

    static RecapResult fromJson(const qm::Json& json);

    const QMap<QString, RecapField>& fields() const { return m_fields; }
    // The field of the key, or the empty field.
    RecapField fieldFor(const QString& key) const;
    // The canonical keys with text, in canonical order, with their fields.
    QList<std::pair<QString, RecapField>> filled() const;
    // The canonical keys without text, in canonical order.
    QStringList missing() const;
    // 12 for the empty recap, else the number of fields the service sent.
    int totalFields() const;

    friend bool operator==(const RecapResult&, const RecapResult&) = default;

private:
    QMap<QString, RecapField> m_fields;
};

class RecapClient {
public:
    // The scheduler runs the time limit and must outlive the client.
    RecapClient(QString baseUrl, qm::Scheduler& scheduler, std::chrono::milliseconds timeout = std::chrono::seconds(25));
    ~RecapClient();
    RecapClient(const RecapClient&) = delete;
    RecapClient& operator=(const RecapClient&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }

    // With fewer than two answers, the empty recap without a request.
    QCoro::Task<RecapResult> recap(QList<RecapAnswerInput> answers, QString problem, QString sessionId);

    void close();

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<ServiceTransport> m_transport;
};

extern const qm::Provider<std::shared_ptr<RecapClient>> recapClientProvider;
// Fetched once per distinct key in a run; the empty recap while the service
// is unavailable.
extern const qm::FutureProviderFamily<RecapResult, RecapRequestArgs> recapProvider;

} // namespace qm

QUILL_STD_HASH(qm::RecapRequestArgs)
