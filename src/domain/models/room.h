#pragma once
// A team room as the team server sends it.

#include "domain/models/room_status.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class Room {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString code;
        QString hostId;
        QString problem;
        RoomStatus status = RoomStatus::lobby;
        int maxPlayers = 6;
        bool isLocked = false;
        qm::Instant createdAt;
        std::optional<qm::Instant> expiresAt;
        // The wire name of the session type the host chose ("quick",
        // "standard", "deep"); empty from a server or room that has none.
        QString sessionType;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Room() = default;
    explicit Room(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Room fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& code() const { return m_fields.code; }
    const QString& hostId() const { return m_fields.hostId; }
    const QString& problem() const { return m_fields.problem; }
    RoomStatus status() const { return m_fields.status; }
    int maxPlayers() const { return m_fields.maxPlayers; }
    bool isLocked() const { return m_fields.isLocked; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const std::optional<qm::Instant>& expiresAt() const { return m_fields.expiresAt; }
    const QString& sessionType() const { return m_fields.sessionType; }
    const Fields& fields() const { return m_fields; }

    // True when expiresAt is set and the clock's time is past it.
    bool isExpired(const qm::Clock& clock) const;
    bool isHost(const QString& userId) const { return m_fields.hostId == userId; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Room&, const Room&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Room)
