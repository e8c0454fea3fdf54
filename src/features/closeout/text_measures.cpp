/*
 * Measures free text by its visible characters, looks for signs of a measurable goal, and splits
 * examples and verb chains into parts. splitExampleIo builds on splitAtArrows and withoutLabel,
 * while verbChainSteps has a wider separator pattern and uses visibleLength to drop empty pieces.
 * The patterns and the Thai word list are function-local statics, built on first use and shared by
 * later calls.
 */
#include "features/closeout/text_measures.h"

#include <QRegularExpression>

namespace qm {

namespace {

bool isVisibleCategory(QChar::Category category)
{
    switch (category) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

const QRegularExpression& measurableSign()
{
    static const QRegularExpression pattern(QStringLiteral("[0-9๐-๙%<>≤≥]"));
    return pattern;
}

// Word boundaries stay ASCII (no Unicode properties), so "under" is found in
// "under 5" and "underงาน" but not in "underwhelming".
const QRegularExpression& thresholdEn()
{
    // The optional endings cover "increases" and "increased" but not "increasing"; a new form has
    // to be added to the pattern.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(less than|more than|fewer|under|over|at least|at most|below|above|within|half|"
                       "double|twice|increase[sd]?|reduce[sd]?|per|zero|none|every)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QStringList& thresholdTh()
{
    static const QStringList words{
        QStringLiteral("น้อยกว่า"), QStringLiteral("มากกว่า"), QStringLiteral("ไม่เกิน"),
        QStringLiteral("อย่างน้อย"), QStringLiteral("ภายใน"), QStringLiteral("ลดลง"),
        QStringLiteral("เพิ่มขึ้น"), QStringLiteral("ต่ำกว่า"), QStringLiteral("สูงกว่า"),
        QStringLiteral("ครึ่ง"), QStringLiteral("เท่า"), QStringLiteral("ทุก"),
        QStringLiteral("ไม่มี"),
    };
    return words;
}

const QRegularExpression& arrow()
{
    static const QRegularExpression pattern(QStringLiteral("→|->|=>"));
    return pattern;
}

const QRegularExpression& exampleLabel()
{
    // The label counts only at the start and with its colon: "Input: a" loses it, "inputs a" stays
    // whole.
    static const QRegularExpression pattern(QStringLiteral("^(input|output|อินพุต|เอาต์พุต)\\s*:\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& verbSeparator()
{
    // The two-character arrows are listed beside the bare ">" so that their first character goes
    // too; without them "read -> rank" would leave "read -". The word boundaries keep
    // "authenticate" and "understand" in one piece.
    static const QRegularExpression pattern(
        QStringLiteral("→|->|=>|>|,|;|/|\\+|\\bthen\\b|\\band\\b|แล้ว|และ|จากนั้น"));
    return pattern;
}

QString withoutLabel(const QString& side)
{
    // Trimming comes first because the label pattern is anchored: a leading space would hide the
    // label.
    QString text = side.trimmed();
    const auto match = exampleLabel().match(text);
    if (match.hasMatch())
        text.remove(0, match.capturedLength());
    return text.trimmed();
}

} // namespace

int visibleLength(const QString& text)
{
    int count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t codePoint = text.at(i).unicode();
        // QString holds UTF-16, so a character outside the basic plane takes two units. The pair
        // is joined and counted at most once; a surrogate without its partner keeps its own
        // category, which is not a visible one.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isVisibleCategory(QChar::category(codePoint)))
            ++count;
    }
    return count;
}

bool isMeasurable(const QString& text)
{
    if (text.contains(measurableSign()))
        return true;
    if (text.contains(thresholdEn()))
        return true;
    // Thai is written without spaces between words, so these are looked for as plain substrings,
    // not at word boundaries.
    for (const QString& word : thresholdTh()) {
        if (text.contains(word))
            return true;
    }
    return false;
}

QStringList splitAtArrows(const QString& text)
{
    return text.split(arrow());
}

std::optional<ExampleIo> splitExampleIo(const QString& text)
{
    const QStringList pieces = splitAtArrows(text);
    // Text without an arrow comes back from the split as one piece, which is no example.
    if (pieces.size() < 2)
        return std::nullopt;
    // Later arrows are all written back as "→": "a -> b => c" gives the input "a" and the output
    // "b → c".
    ExampleIo pair{withoutLabel(pieces.first()), withoutLabel(pieces.mid(1).join(QStringLiteral("→")))};
    if (pair.input.isEmpty() || pair.output.isEmpty())
        return std::nullopt;
    return pair;
}

QStringList verbChainSteps(const QString& text)
{
    QStringList steps;
    for (const QString& piece : text.split(verbSeparator())) {
        const QString step = piece.trimmed();
        // A piece of punctuation alone is no step: "read, ... → rank" gives "read" and "rank".
        if (visibleLength(step) > 0)
            steps.append(step);
    }
    return steps;
}

} // namespace qm
