#pragma once
// One solo session, kept in the box "sessions". Its dealt card ids never change
// after construction.

#include "domain/models/session_status.h"
#include "domain/models/solo_mode.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/optional_change.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class SoloSession {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        SoloMode mode = SoloMode{};
        QString problem;
        SessionStatus status = SessionStatus::idle;
        QStringList cardIds;  // in deal order
        int currentIndex = 0;  // position in cardIds of the current card
        qm::Instant startedAt;
        std::optional<qm::Instant> finishedAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    SoloSession() = default;
    explicit SoloSession(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static SoloSession fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    SoloMode mode() const { return m_fields.mode; }
    const QString& problem() const { return m_fields.problem; }
    SessionStatus status() const { return m_fields.status; }
    const QStringList& cardIds() const { return m_fields.cardIds; }
    int currentIndex() const { return m_fields.currentIndex; }
    const qm::Instant& startedAt() const { return m_fields.startedAt; }
    const std::optional<qm::Instant>& finishedAt() const { return m_fields.finishedAt; }
    const Fields& fields() const { return m_fields; }

    int cardCount() const { return static_cast<int>(m_fields.cardIds.size()); }

    // The fields a session may change; id, mode, card ids and start stay.
    struct Changes {
        std::optional<QString> problem;
        std::optional<SessionStatus> status;
        std::optional<int> currentIndex;
        OptionalChange<qm::Instant> finishedAt;  // std::nullopt clears it
    };
    SoloSession copyWith(const Changes& changes) const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const SoloSession&, const SoloSession&) = default;

private:
    Fields m_fields;
};

// The ids of the sessions, in their order.
QList<QString> idsOfSessions(const QList<SoloSession>& sessions);

} // namespace qm

QUILL_STD_HASH(qm::SoloSession)
