/*
 * Compares a prompt draft with its edited form and words the outcome for the player. promptDiff
 * cuts both texts into trimmed, non-blank lines and keeps those that the other side lacks;
 * promptDiffSummary turns the resulting counts into a message. exampleIoNudge is independent of
 * the diff and searches the saved prompt for the example, with case and spacing evened out by
 * norm.
 */
#include "features/summary/prompt_diff.h"

#include "features/closeout/text_measures.h"

#include <QRegularExpression>
#include <QSet>

namespace qm {

namespace {

const QRegularExpression& placeholder()
{
    // Needs at least one character between the brackets, and neither a bracket nor a line feed
    // among them. So "[]" does not count, and "[a [b] c]" counts once, for "[b]".
    static const QRegularExpression pattern(QStringLiteral("\\[[^\\[\\]\\n]+\\]"));
    return pattern;
}

QStringList linesOf(const QString& text)
{
    QStringList lines;
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Keeps the order and the repeats of lines. With the draft lines a, b and the edited lines a, c,
// c, the changed lines are c, c and the replaced line is b.
QStringList missingFrom(const QStringList& lines, const QSet<QString>& others)
{
    QStringList missing;
    for (const QString& line : lines) {
        if (!others.contains(line))
            missing.append(line);
    }
    return missing;
}

// Lower case, every run of white space one space, trimmed.
QString norm(const QString& text)
{
    return text.toLower().simplified();
}

} // namespace

PromptDiff::PromptDiff(QStringList changedLines, QStringList replacedLines, int placeholdersLeft)
    : m_changedLines(std::move(changedLines))
    , m_replacedLines(std::move(replacedLines))
    , m_placeholdersLeft(placeholdersLeft)
{
}

PromptDiff promptDiff(const QString& draft, const QString& edited)
{
    const QStringList draftLines = linesOf(draft);
    const QStringList editedLines = linesOf(edited);
    const QSet<QString> draftSet(draftLines.begin(), draftLines.end());
    const QSet<QString> editedSet(editedLines.begin(), editedLines.end());
    return PromptDiff(missingFrom(editedLines, draftSet), missingFrom(draftLines, editedSet),
                      countPlaceholders(edited));
}

int countPlaceholders(const QString& text)
{
    int count = 0;
    auto matches = placeholder().globalMatch(text);
    while (matches.hasNext()) {
        matches.next();
        ++count;
    }
    return count;
}

QString promptDiffSummary(const PromptDiff& diff)
{
    // Placeholders play no part in isEmpty, so an untouched draft gets this message even with
    // brackets left in it.
    if (diff.isEmpty())
        return QStringLiteral(
            "You kept the draft as it was. Pick the vaguest line and make it something an AI could act on.");
    const QString base = QStringLiteral("%1 line(s) changed, %2 replaced.")
                             .arg(diff.changedLines().size())
                             .arg(diff.replacedLines().size());
    if (diff.placeholdersLeft() > 0)
        return base + QStringLiteral(" %1 placeholder(s) still in brackets.").arg(diff.placeholdersLeft());
    return base + QStringLiteral(" Every placeholder is gone — this prompt can be tried today.");
}

std::optional<QString> exampleIoNudge(const QString& savedPrompt, const QString& exampleIo)
{
    if (exampleIo.trimmed().isEmpty())
        return std::nullopt;
    // Both sides go through norm, so "A  B" and "a b" match, as does text wrapped onto other
    // lines.
    const QString prompt = norm(savedPrompt);
    const std::optional<ExampleIo> pair = splitExampleIo(exampleIo);
    if (!pair) {
        // An example that cannot be split into a pair has to appear as one continuous text.
        if (!prompt.contains(norm(exampleIo)))
            return QStringLiteral(
                "prompt นี้ไม่มีตัวอย่าง input → output ที่คุณเขียนไว้แล้ว ใส่กลับไปหนึ่งคู่ AI จะเดาน้อยลง");
        return std::nullopt;
    }
    // Each half is looked up on its own, so the prompt may hold them in either order and with
    // other text between.
    const bool hasInput = prompt.contains(norm(pair->input));
    const bool hasOutput = prompt.contains(norm(pair->output));
    if (hasInput && hasOutput)
        return std::nullopt;
    // Names just the half that was lost, or both when neither is found.
    QString missing;
    if (hasInput)
        missing = QStringLiteral("output ที่ยอมรับ");
    else if (hasOutput)
        missing = QStringLiteral("input ตัวอย่าง");
    else
        missing = QStringLiteral("ทั้ง input ตัวอย่างและ output ที่ยอมรับ");
    return QStringLiteral("prompt นี้ขาด") + missing
        + QStringLiteral("ที่คุณเขียนไว้ — ตัวอย่างหนึ่งคู่ บอก AI ได้ชัดกว่าคำอธิบายหลายบรรทัด");
}

} // namespace qm
