#pragma once
// The signed-in user of the team server: an account or a guest.

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class AuthUser {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        std::optional<QString> email;
        QString displayName;
        std::optional<QString> avatarUrl;
        bool isGuest = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    AuthUser() = default;
    explicit AuthUser(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static AuthUser fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const std::optional<QString>& email() const { return m_fields.email; }
    const QString& displayName() const { return m_fields.displayName; }
    const std::optional<QString>& avatarUrl() const { return m_fields.avatarUrl; }
    bool isGuest() const { return m_fields.isGuest; }
    const Fields& fields() const { return m_fields; }

    // playerLabel of the display name.
    QString label() const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const AuthUser&, const AuthUser&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::AuthUser)
