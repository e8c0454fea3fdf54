/*
 * Decides whether a canvas holds enough for a first prompt, and renders that prompt.
 * missingPromptInputs takes each input's text through promptInputValue and tests it with
 * promptInputBlocker; canComposePrompt only asks whether that list is empty. composePrompt does
 * not consult these checks and renders any canvas, with placeholders in blank slots, so a caller
 * that wants a complete prompt has to ask canComposePrompt first.
 */
#include "features/closeout/prompt_input.h"

#include "features/closeout/next_action_rules.h"
#include "features/closeout/text_measures.h"

#include <QStringList>

namespace qm {

namespace {

QString slot(const QString& value, const QString& placeholder)
{
    // Only the ends are trimmed: a line break inside a value stays, and takes the prompt past its
    // 22 lines.
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? placeholder : trimmed;
}

} // namespace

QString promptInputValue(const Opportunity& canvas, PromptInput input)
{
    switch (input) {
    case PromptInput::problem: return canvas.problem();
    case PromptInput::aiRole: return canvas.aiRole();
    case PromptInput::data: return canvas.data();
    case PromptInput::risk: return canvas.risk();
    case PromptInput::successMetric: return canvas.successMetric();
    }
    return {};
}

std::optional<QString> promptInputBlocker(PromptInput input, const QString& text)
{
    // The switch has no default, so compilers that check enum switches can point out an input
    // added without a rule here.
    switch (input) {
    case PromptInput::problem:
        // The minimum is in visible characters, where Thai marks count too: "ลูกค้า" measures 6,
        // so two such words just reach 12, while spaces and punctuation add nothing.
        if (visibleLength(text) < 12)
            return QStringLiteral("เขียนสถานการณ์หนึ่งประโยค: ใครเจออะไร และเสียอะไร (เช่น \"เซลส์ไล่โทรลีด 200 "
                                  "รายต่อสัปดาห์ด้วยมือ\") — prompt ที่ไม่มีโจทย์ AI ก็เดาโจทย์เอง");
        return std::nullopt;
    case PromptInput::aiRole:
        return aiRoleBlocker(text);
    case PromptInput::data:
        if (visibleLength(text) < 6)
            return QStringLiteral("AI จะได้อ่านอะไร และข้อมูลนั้นอยู่ที่ไหน");
        return std::nullopt;
    case PromptInput::risk:
        if (visibleLength(text) < 12)
            return QStringLiteral("AI ต้องไม่ทำอะไร — เขียนเป็นประโยค เช่น \"ห้ามส่งอีเมลหาลูกค้าเอง ก่อนมีคนอนุมัติ\" "
                                  "บรรทัดนี้จะเป็น \"Never:\" ใน prompt");
        return std::nullopt;
    case PromptInput::successMetric:
        // Both conditions are needed. "1 วัน" has a digit but measures only 4, and "ลูกค้าพอใจมาก"
        // measures 13 but names no number or threshold; each is blocked.
        if (visibleLength(text) < 10 || !isMeasurable(text))
            return QStringLiteral("ใส่ตัวเลขหรือเกณฑ์ที่บอกว่าได้ผล เช่น \"ติดต่อลูกค้าภายใน 1 วัน\"");
        return std::nullopt;
    }
    return std::nullopt;
}

QList<PromptInput> missingPromptInputs(const Opportunity& canvas)
{
    QList<PromptInput> missing;
    for (PromptInput input : allValues<PromptInput>()) {
        // The condition tests whether a blocker is present, not its text: a filled optional means
        // the input is not good enough yet.
        if (promptInputBlocker(input, promptInputValue(canvas, input)))
            missing.append(input);
    }
    return missing;
}

bool canComposePrompt(const Opportunity& canvas)
{
    return missingPromptInputs(canvas).isEmpty();
}

QString composePrompt(const Opportunity& canvas, const NextAction& action)
{
    // Each empty QString becomes a blank line that sets off the next heading, so removing one
    // merges two sections and changes the line count.
    const QStringList lines{
        QStringLiteral("# Role"),
        QStringLiteral("You are ") + slot(canvas.aiRole(), QStringLiteral("[what the AI does, as verbs]"))
            + QStringLiteral("."),
        QStringLiteral("A human (") + slot(canvas.humanRole(), QStringLiteral("[who checks, and when]"))
            + QStringLiteral(") reviews your output before anything is acted on."),
        QString(),
        QStringLiteral("# Task"),
        QStringLiteral("Problem: ") + slot(canvas.problem(), QStringLiteral("[the situation, not the solution]")),
        QStringLiteral("For: ") + slot(canvas.user(), QStringLiteral("[the person who feels the pain]")),
        QStringLiteral("Today it works like this: ")
            + slot(canvas.currentWorkflow(), QStringLiteral("[current steps, briefly]")),
        QStringLiteral("What should become possible: ")
            + slot(canvas.aiOpportunity(), QStringLiteral("[the capability, not the tool]")),
        QString(),
        QStringLiteral("# Inputs you will receive"),
        slot(canvas.data(), QStringLiteral("[the data, and where it lives]")),
        QString(),
        QStringLiteral("# Constraints"),
        QStringLiteral("- Never: ") + slot(canvas.risk(), QStringLiteral("[worst case / guardrail]")),
        QStringLiteral("- If unsure, say so and hand back to the human instead of guessing."),
        QString(),
        QStringLiteral("# One example"),
        slot(action.exampleIo(), QStringLiteral("[Input: … → Output: …]")),
        QString(),
        QStringLiteral("# Done when"),
        slot(canvas.successMetric(), QStringLiteral("[the one metric that moves]")),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace qm
