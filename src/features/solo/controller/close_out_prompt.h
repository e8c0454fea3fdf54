#pragma once
// The summary step's prompt of one solo close-out: the inputs a BUILD or
// TEST canvas still lacks, asked one at a time and written into the canvas
// (the last one finishes the close draft), then the first prompt, composed
// from the canvas once, edited, stored as the session's prompt record and
// compared with what was composed. It is part of its CloseOutFlow, which it
// reads for the canvas, the next action and the session, and which tells
// the step views of every change.

#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "features/closeout/prompt_input.h"
#include "features/summary/prompt_diff.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

class CloseOutFlow;

class CloseOutPrompt {
public:
    explicit CloseOutPrompt(CloseOutFlow& flow) : m_flow(flow) {}
    CloseOutPrompt(const CloseOutPrompt&) = delete;
    CloseOutPrompt& operator=(const CloseOutPrompt&) = delete;

    // --- The inputs the canvas lacks -----------------------------------------------
    // The input being asked and its typed text.
    std::optional<PromptInput> focusedInput() const { return m_focusedInput; }
    const QString& inputText() const { return m_inputText; }
    void setFocusedInput(std::optional<PromptInput> input, const QString& text);
    // Typing clears the error line.
    void setInputText(const QString& text);
    const std::optional<QString>& inputError() const { return m_inputError; }
    // Picks the first missing input to ask (keeping the typed text when it is
    // already the one asked) and fills the card's field: the canvas value, or
    // the proposal when the canvas has none. Does not notify.
    void prepareInput();
    // The proposed value for an input, or "".
    QString suggestion(PromptInput input) const;
    // Checks the typed value, writes it into the canvas and asks the next one;
    // the last one finishes the close draft.
    QCoro::Task<> saveInput(PromptInput input);

    // --- The first prompt -------------------------------------------------------------
    // The editor's text, as typed.
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    bool hydrated() const { return m_hydrated; }
    // The comparison made at the last save.
    const std::optional<PromptDiff>& lastDiff() const { return m_lastDiff; }
    const std::optional<QString>& exampleNudge() const { return m_exampleNudge; }
    // Fills the editor once: the saved prompt, else the prompt composed from
    // the canvas (which is kept as the draft either way).
    void hydrate(const Opportunity& canvas, const QList<Insight>& insights);
    // Stores the editor's text as the prompt record and compares it with the
    // draft; the text stored.
    QCoro::Task<QString> save();
    // Whether the summary step may be left; stores the editor's text first
    // when the session has no saved prompt.
    QCoro::Task<bool> readyToLeave();

private:
    QCoro::Task<> store();

    CloseOutFlow& m_flow;

    std::optional<PromptInput> m_focusedInput;
    QString m_inputText;
    std::optional<QString> m_inputError;

    QString m_text;
    // The prompt as composed from the canvas when the editor was first filled.
    QString m_drafted;
    bool m_hydrated = false;
    std::optional<PromptDiff> m_lastDiff;
    std::optional<QString> m_exampleNudge;
    bool m_exampleNudgeShown = false;
};

} // namespace qm
