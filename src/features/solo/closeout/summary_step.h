#pragma once

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/closeout/close_out_step_view.h"
#include "features/summary/prompt_diff.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qm {

class GrowingTextField;
class KitButton;
class KitText;
class CloseOutFlow;
class PromptInputCard;
class RecapSection;
class ValidationLine;

// The last close-out step: what the session produced (headline, decision,
// recap, canvas fields, next action), for BUILD and TEST the prompt inputs
// still missing and then the first prompt, and the Markdown's copy and
// export with the links onwards. Everything it changes lives in the
// close-out's state.
class SummaryStep : public CloseOutStepView {
    Q_OBJECT
public:
    SummaryStep(qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state,
                QWidget* parent = nullptr);

    PromptInputCard* inputCard() const { return m_card; }
    GrowingTextField* promptEditor() const { return m_editor; }
    void render(const CloseOutState& state) override;

private:
    void syncContent(const CloseOutState& state, const Opportunity& canvas, const NextAction& action);
    void syncPrompt(const CloseOutState& state, const Opportunity& canvas, bool buildOrTest);
    void syncDiff(const CloseOutPromptState& prompt);

    CloseOutFlow& m_flow;
    KitText* m_headline = nullptr;
    QVBoxLayout* m_banner = nullptr;
    std::optional<std::optional<Decision>> m_bannerFor;
    RecapSection* m_recap = nullptr;
    QVBoxLayout* m_content = nullptr;
    std::optional<std::pair<Opportunity, NextAction>> m_contentFor;
    QVBoxLayout* m_gate = nullptr;
    PromptInputCard* m_card = nullptr;
    QWidget* m_editorBlock = nullptr;
    GrowingTextField* m_editor = nullptr;
    QVBoxLayout* m_diff = nullptr;
    std::optional<std::optional<PromptDiff>> m_diffFor;
    ValidationLine* m_nudge = nullptr;
    KitButton* m_opportunityCanvas = nullptr;
};

} // namespace qm
