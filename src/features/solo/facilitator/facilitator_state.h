#pragma once
// The state of the current follow-up of the card play screen's facilitator
// panel, and the counters of the run.

#include "domain/models/enum_names.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

enum class FacilitatorPhase {
    idle,      // nothing asked for the current card
    thinking,  // waiting for the service, or its question is streaming in
    asking,    // a follow-up question is shown
    answered,  // the player replied to it
    silent,    // the service said nothing, failed, or was dismissed
};

template <>
struct EnumNames<FacilitatorPhase> {
    static constexpr std::string_view typeName = "FacilitatorPhase";
    static constexpr std::array<EnumEntry<FacilitatorPhase>, 5> entries{{
        {FacilitatorPhase::idle, "idle"},
        {FacilitatorPhase::thinking, "thinking"},
        {FacilitatorPhase::asking, "asking"},
        {FacilitatorPhase::answered, "answered"},
        {FacilitatorPhase::silent, "silent"},
    }};
};

class FacilitatorState {
public:
    struct Fields {
        FacilitatorPhase phase = FacilitatorPhase::idle;
        std::optional<QString> cardId;
        QString question;
        std::optional<QStringList> options;
        QString answer;
        int askedCount = 0;
        int silentCount = 0;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What copyWith may change besides the phase; a value not given stays.
    struct Changes {
        std::optional<QString> cardId;
        std::optional<QString> question;
        std::optional<QStringList> options;
        std::optional<QString> answer;
        std::optional<int> askedCount;
        std::optional<int> silentCount;
        // Removes the options whatever options says.
        bool clearOptions = false;
    };

    FacilitatorState() = default;
    explicit FacilitatorState(Fields fields) : m_fields(std::move(fields)) {}

    FacilitatorPhase phase() const { return m_fields.phase; }
    const std::optional<QString>& cardId() const { return m_fields.cardId; }
    const QString& question() const { return m_fields.question; }
    const std::optional<QStringList>& options() const { return m_fields.options; }
    const QString& answer() const { return m_fields.answer; }
    int askedCount() const { return m_fields.askedCount; }
    int silentCount() const { return m_fields.silentCount; }
    const Fields& fields() const { return m_fields; }

    FacilitatorState copyWith(FacilitatorPhase phase, const Changes& changes) const;
    FacilitatorState copyWith(FacilitatorPhase phase) const;

    friend bool operator==(const FacilitatorState&, const FacilitatorState&) = default;

private:
    Fields m_fields;
};

} // namespace qm
