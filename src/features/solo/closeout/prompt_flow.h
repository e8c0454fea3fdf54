#pragma once
// The prompt flow, copy and export of the summary step, run on the summary
// screen's state: the prompt inputs a BUILD or TEST canvas still lacks, asked
// one at a time and written into the canvas; the first prompt composed from
// the canvas, saved as the session's "__prompt__" record and copied; the
// session's Markdown copied or shared.

#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "features/closeout/prompt_input.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace qm {

class SummaryScreen;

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

    // The text of the session's saved prompt, or "" (a blank one counts as none).
    static QString savedPrompt(const QList<Insight>& insights);

    // Picks the first missing input to ask (keeping the typed text when it is
    // already the one asked) and fills the card's field: the canvas value, or
    // the proposal when the canvas has none. Does not notify.
    static void prepareInput(SummaryScreen& screen);
    // The proposed value for the input, or "".
    static QString inputSuggestion(const SummaryScreen& screen, PromptInput input);
    // Checks the typed value, writes it into the canvas and asks the next one;
    // the last one finishes the close draft.
    static QCoro::Task<> saveInput(SummaryScreen& screen, PromptInput input);

    // Fills the editor once per screen: the saved prompt, else the prompt
    // composed from the canvas (which is kept as the draft either way).
    static void hydrate(SummaryScreen& screen, const Opportunity& canvas, const QList<Insight>& insights);
    // Stores the editor's text as the prompt record, copies it, and compares
    // it with the draft.
    static QCoro::Task<> save(SummaryScreen& screen);
    // Whether the summary step may be left; stores the editor's text first
    // when the session has no saved prompt.
    static QCoro::Task<bool> readyToLeave(SummaryScreen& screen);

    static QString markdown(const SummaryScreen& screen, const Opportunity& canvas, const QList<Insight>& insights);
    static QCoro::Task<> copy(SummaryScreen& screen, QString markdown);
    // To the share sheet; the clipboard when there is none or it fails.
    static QCoro::Task<> exportMarkdown(SummaryScreen& screen, QString markdown);
};

} // namespace qm
