#include "qm/markdown_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace qm {

namespace {

// A line feed for every line break; the other control characters but tab
// dropped (a NUL or an escape has no business in a shared document).
QString cleaned(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || c == u'\t' || c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

QStringList linesOf(const QString& text)
{
    QStringList lines;
    for (const QString& line : cleaned(text).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && QStringView(u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "&amp;", "&#38;" or "&#x26;" at the position: a reader would turn it
// into the character it names.
bool opensCharacterReference(const QString& line, qsizetype at)
{
    static const QRegularExpression reference(
        QStringLiteral("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    return reference.match(line, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// One trimmed line, escaped as if it began a line of the document. Emphasis,
// code, links, images, headings, tables and strikethrough are escaped
// wherever they stand; quotes, lists, rules and setext underlines only open
// at the start of a line. "<" and "&" go out as character references rather
// than backslash escapes: readers older than CommonMark do not know "\<" and
// would pass the tag after it through.
QString escapedLine(const QString& line)
{
    static const QStringView everywhere(u"`*_[]#|~");
    static const QStringView atStart(u"-+=>");
    qsizetype digits = 0;
    while (digits < line.size() && isAsciiDigit(line.at(digits)))
        ++digits;
    // The "." or ")" of "1." or "1)", which would open an ordered list.
    const qsizetype listDelimiter =
        digits > 0 && digits < line.size() && (line.at(digits) == u'.' || line.at(digits) == u')') ? digits : -1;

    QString out;
    out.reserve(line.size() + 8);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'<') {
            out += QStringLiteral("&lt;");
            continue;
        }
        if (c == u'&' && opensCharacterReference(line, i)) {
            out += QStringLiteral("&amp;");
            continue;
        }
        const bool escape = everywhere.contains(c) || (i == 0 && atStart.contains(c)) || i == listDelimiter
            || (c == u'\\' && (i + 1 == line.size() || isAsciiPunctuation(line.at(i + 1))));
        if (escape)
            out += u'\\';
        out += c;
    }
    return out;
}

QStringList escapedLines(const QString& text)
{
    QStringList escaped;
    for (const QString& line : linesOf(text))
        escaped.append(escapedLine(line));
    return escaped;
}

} // namespace

QString markdownLine(const QString& text)
{
    return escapedLines(text).join(u' ');
}

QString markdownLines(const QString& text, int indent)
{
    return escapedLines(text).join(u'\n' + QString(indent, u' '));
}

QString markdownCodeBlock(const QString& text)
{
    const QString body = cleaned(text);
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : body) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(std::max<qsizetype>(3, longest + 1), u'`');
    return fence + u'\n' + body + u'\n' + fence;
}

} // namespace qm
