#pragma once
// The close-out plan of a decided session: for BUILD and TEST an experiment
// that somebody can carry out and check, for PARK the condition and date for
// reopening, for KILL the reason. Stored as the session's reserved
// "__next_action__" insight.

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace qm {

class NextAction {
public:
    // Every field by name; a text not given is empty, a date or confidence none.
    struct Fields {
        QString experiment;
        QString owner;
        std::optional<qm::Instant> dueDate;
        QString metric;
        QString notes;
        QString preMortem;
        QString exampleIo;
        std::optional<int> confidence;
        QString basis;
        QString reason;
        QString killedBy;
        QString parkCounter;
        QString aiRole;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // The fields copyWith can replace; notes, confidence, basis, reason and
    // parkCounter are always carried over.
    struct Changes {
        std::optional<QString> experiment;
        std::optional<QString> owner;
        std::optional<qm::Instant> dueDate;
        std::optional<QString> metric;
        std::optional<QString> preMortem;
        std::optional<QString> exampleIo;
        std::optional<QString> killedBy;
        std::optional<QString> aiRole;
        // Removes the due date whatever dueDate says.
        bool clearDueDate = false;
    };

    NextAction() = default;
    explicit NextAction(Fields fields);

    // The one empty next action, given wherever a session has none readable.
    static const NextAction& empty();

    const QString& experiment() const { return m_fields.experiment; }
    const QString& owner() const { return m_fields.owner; }
    const std::optional<qm::Instant>& dueDate() const { return m_fields.dueDate; }
    const QString& metric() const { return m_fields.metric; }
    const QString& notes() const { return m_fields.notes; }
    const QString& preMortem() const { return m_fields.preMortem; }
    const QString& exampleIo() const { return m_fields.exampleIo; }
    std::optional<int> confidence() const { return m_fields.confidence; }
    const QString& basis() const { return m_fields.basis; }
    const QString& reason() const { return m_fields.reason; }
    const QString& killedBy() const { return m_fields.killedBy; }
    const QString& parkCounter() const { return m_fields.parkCounter; }
    const QString& aiRole() const { return m_fields.aiRole; }
    const Fields& fields() const { return m_fields; }

    // Every text but the basis blank and no due date; confidence and basis are
    // not looked at, so an action holding only a confidence is still empty.
    bool isEmpty() const;

    NextAction copyWith(const Changes& changes) const;

    qm::Json toJson() const;
    // Missing or null texts read as empty; a due date that is not a non-empty
    // ISO-8601 text reads as none. A key holding a value of another kind throws
    // qm::TypeError.
    static NextAction fromJson(const qm::Json& json);
    // The JSON text of toJson.
    QString encode() const;
    // The action of a stored text; blank text, malformed JSON and JSON that is
    // not an object give the empty action. Never none.
    static NextAction decode(const QString& text);

    friend bool operator==(const NextAction& a, const NextAction& b);
    std::size_t hash() const;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::NextAction)
