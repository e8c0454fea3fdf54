#include "features/solo/closeout/prompt_flow.h"

#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/canvas/canvas_controller.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/prompt_record.h"
#include "features/solo/screens/summary_screen.h"
#include "features/solo/summary/markdown_export.h"
#include "features/solo/summary/prompt_diff.h"

#include "qm/errors.h"

#include <QDebug>
#include <QPointer>

#include <chrono>

namespace qm {

namespace {

QCoro::Task<> storePrompt(SummaryScreen& screen)
{
    qm::ProviderContainer* container = &screen.container();
    const QString sessionId = screen.sessionId();
    const Insight record = ReservedRecords::record<PromptCodec>(ReservedInsight::promptId(sessionId), sessionId,
                                                                screen.prompt().text, screen.clock().now());
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await repository->saveInsight(record);
}

} // namespace

PromptInputCopy promptInputCopy(PromptInput input)
{
    switch (input) {
    case PromptInput::problem:
        return {QStringLiteral("โจทย์คืออะไร — ใครเจออะไร เสียอะไร"), QStringLiteral("เซลส์ไล่โทรลีด 200 รายต่อสัปดาห์ด้วยมือ"),
                deckPrinciple(DeckId::see)};
    case PromptInput::aiRole:
        return {QStringLiteral("AI ทำอะไร — เป็นลำดับกริยา"), QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"),
                deckPrinciple(DeckId::think)};
    case PromptInput::data:
        return {QStringLiteral("AI จะได้อ่านข้อมูลอะไร อยู่ที่ไหน"), QStringLiteral("ไฟล์ export จาก CRM ย้อนหลัง 90 วัน"),
                deckPrinciple(DeckId::see)};
    case PromptInput::risk:
        return {QStringLiteral("AI ต้องไม่ทำอะไร (บรรทัด \"Never:\")"),
                QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ"), deckPrinciple(DeckId::prove)};
    case PromptInput::successMetric:
        return {QStringLiteral("รู้ได้ยังไงว่าได้ผล — ตัวเลขหรือเกณฑ์"), QStringLiteral("ติดต่อลูกค้าใหม่ภายใน 1 วัน"),
                deckPrinciple(DeckId::see)};
    }
    return {};
}

QString PromptFlow::savedPrompt(const QList<Insight>& insights)
{
    const auto first = ReservedRecords::first<PromptCodec>(insights);
    return first && !first->value.trimmed().isEmpty() ? first->value : QString();
}

void PromptFlow::prepareInput(SummaryScreen& screen)
{
    const std::optional<Opportunity> canvas = screen.opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        return;
    const QList<PromptInput> missing = missingPromptInputs(*canvas);
    if (missing.isEmpty()) {
        screen.setFocusedPromptInput(std::nullopt, screen.promptInputText());
        return;
    }
    const PromptInput first = missing.first();
    // Already asked: the field keeps what the player typed.
    if (screen.focusedPromptInput() == first)
        return;
    QString value = promptInputValue(*canvas, first).trimmed();
    if (value.isEmpty())
        value = inputSuggestion(screen, first);
    screen.prompt().inputError.reset();
    screen.setFocusedPromptInput(first, value);
}

QString PromptFlow::inputSuggestion(const SummaryScreen& screen, PromptInput input)
{
    const std::optional<Opportunity> canvas = screen.opportunity();
    if (!canvas)
        return {};
    const QString problem = screen.session() ? screen.session()->problem() : QString();
    // Proposed as though the field were blank, so that a too-short value of
    // the player's own does not hide the proposal.
    const QList<PromptInputSeed> seeds = promptInputSeeds(canvas->withField(valueName(input), QString()),
                                                          screen.currentAction(), screen.answers(), problem);
    for (const PromptInputSeed& seed : seeds) {
        if (seed.input == input)
            return seed.value;
    }
    return {};
}

QCoro::Task<> PromptFlow::saveInput(SummaryScreen& screen, PromptInput input)
{
    QPointer<SummaryScreen> self(&screen);
    const QString typed = screen.promptInputText();
    if (std::optional<QString> message = promptInputBlocker(input, typed)) {
        screen.prompt().inputError = std::move(message);
        screen.notifyChanged();
        co_return;
    }
    qm::ProviderContainer* container = &screen.container();
    const QString sessionId = screen.sessionId();
    co_await container->notifier(canvasControllerProvider(sessionId)).setField(valueName(input), typed);
    if (!self)
        co_return;
    if (screen.missingInputs().isEmpty()) {
        co_await screen.finishDraft();
        if (!self)
            co_return;
    }
    screen.setFocusedPromptInput(std::nullopt, screen.promptInputText());
    prepareInput(screen);
    screen.prompt().inputError.reset();
    screen.notifyChanged();
}

void PromptFlow::hydrate(SummaryScreen& screen, const Opportunity& canvas, const QList<Insight>& insights)
{
    SummaryPromptState& prompt = screen.prompt();
    if (prompt.hydrated)
        return;
    prompt.hydrated = true;
    prompt.drafted = composePrompt(canvas, screen.currentAction());
    const QString saved = savedPrompt(insights);
    prompt.text = saved.isEmpty() ? prompt.drafted : saved;
}

QCoro::Task<> PromptFlow::save(SummaryScreen& screen)
{
    QPointer<SummaryScreen> self(&screen);
    const QString text = screen.prompt().text;
    co_await storePrompt(screen);
    if (!self)
        co_return;
    Clipboard::setText(text);
    SummaryPromptState& prompt = screen.prompt();
    const std::optional<QString> nudge = exampleIoNudge(text, screen.currentAction().exampleIo());
    prompt.lastDiff = promptDiff(prompt.drafted, text);
    // Shown after the first save that has one; every later save clears it.
    prompt.exampleNudge = nudge && !prompt.exampleNudgeShown ? nudge : std::nullopt;
    if (nudge)
        prompt.exampleNudgeShown = true;
    screen.notifyChanged();
}

QCoro::Task<bool> PromptFlow::readyToLeave(SummaryScreen& screen)
{
    const std::optional<Opportunity> canvas = screen.opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        co_return true;
    if (!missingPromptInputs(*canvas).isEmpty())
        co_return false;
    const auto read = screen.container().read(insightsForSessionProvider(screen.sessionId()));
    const QList<Insight> insights = read.valueOrNull() ? *read.valueOrNull() : QList<Insight>();
    if (!savedPrompt(insights).isEmpty())
        co_return true;
    hydrate(screen, *canvas, insights);
    co_await storePrompt(screen);
    co_return true;
}

QString PromptFlow::markdown(const SummaryScreen& screen, const Opportunity& canvas, const QList<Insight>& insights)
{
    OpportunityMarkdownOptions options;
    options.insights = insights;
    options.session = screen.session();
    return buildOpportunityMarkdown(screen.currentAction(), canvas, screen.clock().now(), options);
}

QCoro::Task<> PromptFlow::copy(SummaryScreen& screen, QString markdown)
{
    Clipboard::setText(markdown);
    hideCurrentSnackBar(&screen);
    showSnackBar(&screen, kCopied, std::chrono::seconds(4));
    co_return;
}

QCoro::Task<> PromptFlow::exportMarkdown(SummaryScreen& screen, QString markdown)
{
    QPointer<SummaryScreen> self(&screen);
    const std::shared_ptr<ShareService> service = screen.container().read(shareServiceProvider);
    ShareRequest request;
    request.text = markdown;
    request.subject = kSubject;
    request.anchor = shareAnchorOf(&screen);
    ShareOutcome outcome = ShareOutcome::unavailable;
    try {
        outcome = co_await service->share(std::move(request));
    } catch (...) {
        qDebug().noquote() << "share summary failed:" << qm::errorText(std::current_exception());
    }
    if (outcome == ShareOutcome::unavailable && self)
        co_await copy(*self, markdown);
}

} // namespace qm
