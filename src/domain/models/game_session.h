#pragma once
// One team session of a room. Its card list never changes after decoding.

#include "domain/models/session_phase.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class GameSession {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString roomId;
        QString hostId;
        QString problem;
        SessionPhase phase = SessionPhase::lobby;
        std::optional<QString> currentSessionCardId;
        int currentRound = 0;
        QStringList cardIds;
        qm::Instant startedAt;
        std::optional<qm::Instant> finishedAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    GameSession() = default;
    explicit GameSession(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static GameSession fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& roomId() const { return m_fields.roomId; }
    const QString& hostId() const { return m_fields.hostId; }
    const QString& problem() const { return m_fields.problem; }
    SessionPhase phase() const { return m_fields.phase; }
    const std::optional<QString>& currentSessionCardId() const { return m_fields.currentSessionCardId; }
    int currentRound() const { return m_fields.currentRound; }
    const QStringList& cardIds() const { return m_fields.cardIds; }
    const qm::Instant& startedAt() const { return m_fields.startedAt; }
    const std::optional<qm::Instant>& finishedAt() const { return m_fields.finishedAt; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const GameSession&, const GameSession&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::GameSession)
