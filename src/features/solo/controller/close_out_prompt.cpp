/*
 * Takes a CloseOutState by value and hands back the changed copy, so nothing is published or
 * written here. The input card comes first: the first missing field is asked, with the canvas
 * value or else a proposal already in it. When nothing is missing, the editor is filled once, and
 * the draft composed at that moment is what later saves are compared with, so the filling must
 * come before a save.
 */
#include "features/solo/controller/close_out_prompt.h"

#include "data/local/reserved_records.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/prompt_record.h"

namespace qm {

QString savedPromptOf(const QList<Insight>& insights)
{
    const auto first = ReservedRecords::first<PromptCodec>(insights);
    return first && !first->value.trimmed().isEmpty() ? first->value : QString();
}

CloseOutState withInputPrepared(CloseOutState state)
{
    const std::optional<Opportunity> canvas = state.opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        return state;
    const QList<PromptInput> missing = missingPromptInputs(*canvas);
    if (missing.isEmpty()) {
        state.prompt.focusedInput.reset();
        return state;
    }
    const PromptInput first = missing.first();
    // Already asked: the field keeps what the player typed.
    if (state.prompt.focusedInput == first)
        return state;
    // A canvas value of nothing but blanks counts as none, so the proposal takes its place.
    QString value = promptInputValue(*canvas, first).trimmed();
    if (value.isEmpty())
        value = promptSuggestion(state, first);
    state.prompt.inputError.reset();
    state.prompt.focusedInput = first;
    state.prompt.inputText = value;
    return state;
}

QString promptSuggestion(const CloseOutState& state, PromptInput input)
{
    const std::optional<Opportunity> canvas = state.opportunity();
    if (!canvas)
        return {};
    const QString problem = state.session ? state.session->problem() : QString();
    // Proposed as though the field were blank, so that a too-short value of
    // the player's own does not hide the proposal.
    const QList<PromptInputSeed> seeds = promptInputSeeds(canvas->withField(valueName(input), QString()),
                                                          state.currentAction(), state.answers(), problem);
    for (const PromptInputSeed& seed : seeds) {
        if (seed.input == input)
            return seed.value;
    }
    return {};
}

CloseOutState withPromptHydrated(CloseOutState state, const Opportunity& canvas, const QList<Insight>& insights)
{
    // Without this flag a canvas change after the first filling would overwrite what the player
    // typed and move the draft.
    if (state.prompt.hydrated)
        return state;
    state.prompt.hydrated = true;
    state.prompt.drafted = composePrompt(canvas, state.currentAction());
    const QString saved = savedPromptOf(insights);
    state.prompt.text = saved.isEmpty() ? state.prompt.drafted : saved;
    return state;
}

CloseOutState withPromptSaved(CloseOutState state, const QString& saved)
{
    const std::optional<QString> nudge = exampleIoNudge(saved, state.currentAction().exampleIo());
    state.prompt.lastDiff = promptDiff(state.prompt.drafted, saved);
    // The flag is read here and set below: the first save with a nudge shows it, a second one does
    // not, and a save without a nudge leaves the flag for later.
    state.prompt.exampleNudge = nudge && !state.prompt.exampleNudgeShown ? nudge : std::nullopt;
    if (nudge)
        state.prompt.exampleNudgeShown = true;
    return state;
}

} // namespace qm
