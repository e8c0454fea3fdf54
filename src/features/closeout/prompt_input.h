#pragma once
// The ready-made first prompt of a BUILD or TEST close-out: the five canvas
// inputs it cannot do without, their checks, and the 22-line template.

#include "domain/models/enum_names.h"
#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// Each value's name is also the name of the canvas field that holds the input,
// so a value is written to the canvas with Opportunity::withField.
enum class PromptInput { problem, aiRole, data, risk, successMetric };

template <>
struct EnumNames<PromptInput> {
    static constexpr std::string_view typeName = "PromptInput";
    static constexpr std::array<EnumEntry<PromptInput>, 5> entries{{
        {PromptInput::problem, "problem"},
        {PromptInput::aiRole, "aiRole"},
        {PromptInput::data, "data"},
        {PromptInput::risk, "risk"},
        {PromptInput::successMetric, "successMetric"},
    }};
};

// The canvas value of an input.
QString promptInputValue(const Opportunity& canvas, PromptInput input);

// Why the text is not good enough for the input (Thai), or none.
std::optional<QString> promptInputBlocker(PromptInput input, const QString& text);

// The inputs whose canvas value is blocked, in declared order.
QList<PromptInput> missingPromptInputs(const Opportunity& canvas);
bool canComposePrompt(const Opportunity& canvas);

// 22 lines joined by line feeds, no final line feed; a blank value becomes its
// bracketed placeholder. Only the example comes from the next action.
QString composePrompt(const Opportunity& canvas, const NextAction& action);

} // namespace qm
