#pragma once

#include "features/closeout/prompt_input.h"

#include <QWidget>

namespace qm {

class CloseOutFlow;
struct CloseOutState;
class GrowingTextField;
class ValidationLine;

// One prompt input the canvas still lacks: its question, the field, the
// error line, the principle and the save button.
//
// Keys: prompt_input_gate, prompt_input_count, prompt_input_question,
// prompt_input_field, prompt_input_error, prompt_input_save.
class PromptInputCard : public QWidget {
    Q_OBJECT
public:
    PromptInputCard(CloseOutFlow& flow, const CloseOutState& state, PromptInput input, int missingCount,
                    QWidget* parent = nullptr);

    PromptInput input() const { return m_input; }
    int missingCount() const { return m_missingCount; }
    void sync(const CloseOutState& state);

private:
    PromptInput m_input;
    int m_missingCount;
    GrowingTextField* m_field = nullptr;
    ValidationLine* m_error = nullptr;
};

} // namespace qm
