/*
 * Supplies the wording for each prompt input and gets the finished markdown out of the app, by
 * clipboard or by the share service. Sharing falls back to copying when the service is unavailable
 * or throws. The view is held through a QPointer, as it may be destroyed while a share is pending.
 */
#include "features/solo/closeout/prompt_flow.h"

#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "features/closeout/bridge_line.h"

#include "qm/errors.h"

#include <QDebug>

#include <chrono>

namespace qm {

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
    // Reached only by a value outside the listed inputs; the caller then gets empty texts.
    return {};
}

QCoro::Task<> PromptFlow::copy(QPointer<QWidget> view, QString markdown)
{
    // Done before the view check, so the text is copied even when no view is left to show the
    // message.
    Clipboard::setText(markdown);
    if (!view)
        co_return;
    hideCurrentSnackBar(view);
    showSnackBar(view, kCopied, std::chrono::seconds(4));
}

QCoro::Task<> PromptFlow::exportMarkdown(QPointer<QWidget> view, std::shared_ptr<ShareService> service,
                                         QString markdown)
{
    ShareRequest request;
    // Copied, not moved, because the fallback below still needs the text.
    request.text = markdown;
    request.subject = kSubject;
    request.anchor = shareAnchorOf(view);
    // Starting from unavailable means a throw leads to the clipboard fallback as well.
    ShareOutcome outcome = ShareOutcome::unavailable;
    try {
        outcome = co_await service->share(std::move(request));
    } catch (...) {
        qDebug().noquote() << "share summary failed:" << qm::errorText(std::current_exception());
    }
    // Checked again after the wait: if the view has gone, nothing is copied. Other outcomes end
    // silently.
    if (outcome == ShareOutcome::unavailable && view)
        co_await copy(view, markdown);
}

} // namespace qm
