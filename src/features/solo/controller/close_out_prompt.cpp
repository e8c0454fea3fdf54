#include "features/solo/controller/close_out_prompt.h"

#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/canvas/canvas_controller.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/prompt_record.h"
#include "features/solo/controller/close_out_flow.h"

#include <QPointer>

namespace qm {

namespace {

QString savedPromptOf(const QList<Insight>& insights)
{
    const auto first = ReservedRecords::first<PromptCodec>(insights);
    return first && !first->value.trimmed().isEmpty() ? first->value : QString();
}

} // namespace

// --- The inputs the canvas lacks ----------------------------------------------------

void CloseOutPrompt::setFocusedInput(std::optional<PromptInput> input, const QString& text)
{
    m_focusedInput = input;
    m_inputText = text;
}

void CloseOutPrompt::setInputText(const QString& text)
{
    m_inputText = text;
    if (m_inputError) {
        m_inputError.reset();
        m_flow.notifyChanged();
    }
}

void CloseOutPrompt::prepareInput()
{
    const std::optional<Opportunity> canvas = m_flow.opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        return;
    const QList<PromptInput> missing = missingPromptInputs(*canvas);
    if (missing.isEmpty()) {
        m_focusedInput.reset();
        return;
    }
    const PromptInput first = missing.first();
    // Already asked: the field keeps what the player typed.
    if (m_focusedInput == first)
        return;
    QString value = promptInputValue(*canvas, first).trimmed();
    if (value.isEmpty())
        value = suggestion(first);
    m_inputError.reset();
    setFocusedInput(first, value);
}

QString CloseOutPrompt::suggestion(PromptInput input) const
{
    const std::optional<Opportunity> canvas = m_flow.opportunity();
    if (!canvas)
        return {};
    const QString problem = m_flow.session() ? m_flow.session()->problem() : QString();
    // Proposed as though the field were blank, so that a too-short value of
    // the player's own does not hide the proposal.
    const QList<PromptInputSeed> seeds = promptInputSeeds(canvas->withField(valueName(input), QString()),
                                                          m_flow.currentAction(), m_flow.answers(), problem);
    for (const PromptInputSeed& seed : seeds) {
        if (seed.input == input)
            return seed.value;
    }
    return {};
}

QCoro::Task<> CloseOutPrompt::saveInput(PromptInput input)
{
    // The prompt lives as long as its flow.
    QPointer<CloseOutFlow> self(&m_flow);
    const QString typed = m_inputText;
    if (std::optional<QString> message = promptInputBlocker(input, typed)) {
        m_inputError = std::move(message);
        m_flow.notifyChanged();
        co_return;
    }
    qm::ProviderContainer* container = &m_flow.container();
    const QString sessionId = m_flow.sessionId();
    co_await container->notifier(canvasControllerProvider(sessionId)).setField(valueName(input), typed);
    if (!self)
        co_return;
    if (m_flow.missingInputs().isEmpty()) {
        co_await m_flow.finishDraft();
        if (!self)
            co_return;
    }
    m_focusedInput.reset();
    prepareInput();
    m_inputError.reset();
    m_flow.notifyChanged();
}

// --- The first prompt ------------------------------------------------------------------

void CloseOutPrompt::hydrate(const Opportunity& canvas, const QList<Insight>& insights)
{
    if (m_hydrated)
        return;
    m_hydrated = true;
    m_drafted = composePrompt(canvas, m_flow.currentAction());
    const QString saved = savedPromptOf(insights);
    m_text = saved.isEmpty() ? m_drafted : saved;
}

QCoro::Task<> CloseOutPrompt::store()
{
    const QString sessionId = m_flow.sessionId();
    const Insight record = ReservedRecords::record<PromptCodec>(ReservedInsight::promptId(sessionId), sessionId, m_text,
                                                                m_flow.clock().now());
    const std::shared_ptr<SessionRepository> repository = m_flow.container().read(sessionRepositoryProvider);
    co_await repository->saveInsight(record);
}

QCoro::Task<QString> CloseOutPrompt::save()
{
    QPointer<CloseOutFlow> self(&m_flow);
    const QString text = m_text;
    co_await store();
    if (!self)
        co_return text;
    const std::optional<QString> nudge = exampleIoNudge(text, m_flow.currentAction().exampleIo());
    m_lastDiff = promptDiff(m_drafted, text);
    // Shown after the first save that has one; every later save clears it.
    m_exampleNudge = nudge && !m_exampleNudgeShown ? nudge : std::nullopt;
    if (nudge)
        m_exampleNudgeShown = true;
    m_flow.notifyChanged();
    co_return text;
}

QCoro::Task<bool> CloseOutPrompt::readyToLeave()
{
    const std::optional<Opportunity> canvas = m_flow.opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        co_return true;
    if (!missingPromptInputs(*canvas).isEmpty())
        co_return false;
    const auto read = m_flow.container().read(insightsForSessionProvider(m_flow.sessionId()));
    const QList<Insight> insights = read.valueOrNull() ? *read.valueOrNull() : QList<Insight>();
    if (!savedPromptOf(insights).isEmpty())
        co_return true;
    hydrate(*canvas, insights);
    co_await store();
    co_return true;
}

} // namespace qm
