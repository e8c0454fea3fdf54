#pragma once
// The opportunity canvas of one session: twelve text blocks, the decision and
// two times. Kept in the box "opportunities"; the team server sends the same form.

#include "domain/models/decision.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/optional_change.h"
#include "qm/time.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace qm {

// One block of the canvas: the name of the Opportunity field that holds it, its
// label ("SUCCESS METRIC") and its value.
struct CanvasField {
    QString key;
    QString label;
    QString value;
    friend bool operator==(const CanvasField&, const CanvasField&) = default;
};

class Opportunity {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        QString problem;
        QString user;
        QString currentWorkflow;
        QString aiOpportunity;
        QString solution;
        QString aiRole;
        QString humanRole;
        QString data;
        QString mvp;
        QString value;
        QString successMetric;
        QString risk;
        std::optional<Decision> decision;
        qm::Instant createdAt;
        qm::Instant updatedAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Opportunity() = default;
    explicit Opportunity(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Opportunity fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const QString& problem() const { return m_fields.problem; }
    const QString& user() const { return m_fields.user; }
    const QString& currentWorkflow() const { return m_fields.currentWorkflow; }
    const QString& aiOpportunity() const { return m_fields.aiOpportunity; }
    const QString& solution() const { return m_fields.solution; }
    const QString& aiRole() const { return m_fields.aiRole; }
    const QString& humanRole() const { return m_fields.humanRole; }
    const QString& data() const { return m_fields.data; }
    const QString& mvp() const { return m_fields.mvp; }
    const QString& value() const { return m_fields.value; }
    const QString& successMetric() const { return m_fields.successMetric; }
    const QString& risk() const { return m_fields.risk; }
    const std::optional<Decision>& decision() const { return m_fields.decision; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const qm::Instant& updatedAt() const { return m_fields.updatedAt; }
    const Fields& fields() const { return m_fields; }

    // Any field may change; decision = std::nullopt clears the decision.
    struct Changes {
        std::optional<QString> id;
        std::optional<QString> sessionId;
        std::optional<QString> problem;
        std::optional<QString> user;
        std::optional<QString> currentWorkflow;
        std::optional<QString> aiOpportunity;
        std::optional<QString> solution;
        std::optional<QString> aiRole;
        std::optional<QString> humanRole;
        std::optional<QString> data;
        std::optional<QString> mvp;
        std::optional<QString> value;
        std::optional<QString> successMetric;
        std::optional<QString> risk;
        OptionalChange<Decision> decision;
        std::optional<qm::Instant> createdAt;
        std::optional<qm::Instant> updatedAt;
    };
    Opportunity copyWith(const Changes& changes) const;

    // The twelve canvas blocks in their fixed order, with the current values.
    QList<CanvasField> canvasFields() const;
    // Blocks whose value is not blank (0 to 12).
    int filledCount() const;
    // filledCount / 12.
    double completeness() const;
    // A copy with the block of that key ("successMetric", the field's name, not
    // its JSON key) set to the value as given; updatedAt stays. An unknown key
    // gives the record back unchanged.
    Opportunity withField(QStringView key, const QString& value) const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Opportunity&, const Opportunity&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Opportunity)
