#pragma once
// The summary step's copy of each prompt input it asks for, and the
// session's Markdown copied or shared (the prompt itself is CloseOutPrompt's).

#include "features/closeout/prompt_input.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace qm {

class ShareService;

// What the prompt-input card asks for an input.
struct PromptInputCopy {
    QString question;
    QString hint;
    QString principle;
};
PromptInputCopy promptInputCopy(PromptInput input);

struct PromptFlow {
    PromptFlow() = delete;

    static inline const QString kSubject = QStringLiteral("AI Opportunity");
    static inline const QString kCopied = QStringLiteral("Copied to clipboard as Markdown");

    // To the clipboard, with the snack bar of the view's window.
    static QCoro::Task<> copy(QPointer<QWidget> view, QString markdown);
    // To the share sheet; the clipboard when there is none or it fails.
    static QCoro::Task<> exportMarkdown(QPointer<QWidget> view, std::shared_ptr<ShareService> service,
                                        QString markdown);
};

} // namespace qm
