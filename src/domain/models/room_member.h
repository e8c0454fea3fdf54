#pragma once
// One member of a team room. It has no id of its own: room and user identify it.

#include "domain/models/room_role.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class RoomMember {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString roomId;
        QString userId;
        QString displayName;
        std::optional<QString> avatarUrl;
        RoomRole role = RoomRole::player;
        bool isReady = false;
        bool isConnected = true;
        qm::Instant joinedAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    RoomMember() = default;
    explicit RoomMember(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static RoomMember fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& roomId() const { return m_fields.roomId; }
    const QString& userId() const { return m_fields.userId; }
    const QString& displayName() const { return m_fields.displayName; }
    const std::optional<QString>& avatarUrl() const { return m_fields.avatarUrl; }
    RoomRole role() const { return m_fields.role; }
    bool isReady() const { return m_fields.isReady; }
    bool isConnected() const { return m_fields.isConnected; }
    const qm::Instant& joinedAt() const { return m_fields.joinedAt; }
    const Fields& fields() const { return m_fields; }

    // playerLabel of the display name.
    QString label() const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const RoomMember&, const RoomMember&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::RoomMember)
