#include "qm/markdown_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace qm {

namespace {

bool isLineBreak(QChar c)
{
    // LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
    return c == u'\n' || c == u'\x0b' || c == u'\x0c' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// A line feed for every line break; the other control characters but tab
// dropped (a NUL or an escape has no business in a shared document).
QString cleaned(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLineBreak(c)) {
            out += u'\n';
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\t' || c.category() != QChar::Other_Control) {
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

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Readers differ on whether symbols (→, +, $) count as punctuation next to
// an emphasis run, so both answers are asked for.
bool isPunctuation(QChar c, bool symbolsToo)
{
    if (isAsciiPunctuation(c))
        return true;
    switch (c.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: return true;
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other: return symbolsToo;
    default: return false;
    }
}

bool isWhitespace(QChar c)
{
    return c == u'\t' || c == u'\n' || c.category() == QChar::Separator_Space;
}

// "&amp;", "&#38;" or "&#x26;" at the position: a reader would turn it
// into the character it names.
bool opensCharacterReference(const QString& text, qsizetype at)
{
    static const QRegularExpression reference(
        QStringLiteral("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    return reference.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// A paragraph of the user's words, its lines joined by line feeds, and
// what each character needs to read as itself. Only what could start
// markup where it stands is touched, so ordinary sentences, URLs and code
// words come out as typed.
class Escaper {
public:
    explicit Escaper(QString text) : m_text(std::move(text)), m_escape(m_text.size(), false) {}

    QString escaped(const QString& lineBreak)
    {
        for (qsizetype start = 0; start <= m_text.size();) {
            qsizetype end = m_text.indexOf(u'\n', start);
            if (end < 0)
                end = m_text.size();
            lineStart(start, end);
            lineEnd(start, end);
            start = end + 1;
        }
        codeSpans();
        for (const QChar c : {QChar(u'*'), QChar(u'_'), QChar(u'~')})
            emphasis(c);
        links();
        wholeRuns();

        QString out;
        out.reserve(m_text.size() + 8);
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c == u'\n') {
                out += lineBreak;
            } else if (c == u'<' && opensTag(i)) {
                // A character reference rather than "\<": readers older than
                // CommonMark do not know the escape and would pass the tag on.
                out += QStringLiteral("&lt;");
            } else if (c == u'&' && opensCharacterReference(m_text, i)) {
                out += QStringLiteral("&amp;");
            } else {
                if (m_escape[size_t(i)] || (c == u'\\' && escapesNext(i)))
                    out += u'\\';
                out += c;
            }
        }
        return out;
    }

private:
    QChar at(qsizetype i) const { return i >= 0 && i < m_text.size() ? m_text.at(i) : QChar(u'\n'); }

    bool endsToken(qsizetype i, qsizetype end) const { return i >= end || m_text.at(i) == u' ' || m_text.at(i) == u'\t'; }

    void lineStart(qsizetype start, qsizetype end)
    {
        if (start >= end)
            return;
        const QStringView line = QStringView(m_text).mid(start, end - start);
        const QChar first = line.front();
        // A heading: one to six "#" and a space or the end of the line.
        qsizetype hashes = 0;
        while (hashes < line.size() && line.at(hashes) == u'#')
            ++hashes;
        // A list item: its marker and a space or the end of the line.
        qsizetype digits = 0;
        while (digits < line.size() && isAsciiDigit(line.at(digits)))
            ++digits;
        if ((hashes >= 1 && hashes <= 6 && endsToken(start + hashes, end)) || first == u'>'
            || ((first == u'-' || first == u'+' || first == u'*') && endsToken(start + 1, end)) || isRule(line)
            || isFence(line) || isTableDelimiterRow(line)) {
            m_escape[size_t(start)] = true;
        } else if (digits >= 1 && digits <= 9 && digits < line.size()
                   && (line.at(digits) == u'.' || line.at(digits) == u')') && endsToken(start + digits + 1, end)) {
            m_escape[size_t(start + digits)] = true;
        }
    }

    // A thematic break ("---", "* * *") or a setext underline ("===", "--").
    static bool isRule(QStringView line)
    {
        static const QRegularExpression rule(QStringLiteral("^(?:([-*_])(?:[ \\t]*\\1){2,}[ \\t]*|=+[ \\t]*|-+[ \\t]*)$"));
        return rule.match(line.toString()).hasMatch();
    }

    static bool isFence(QStringView line)
    {
        return line.startsWith(u"```") || line.startsWith(u"~~~");
    }

    // "|---|:--:|" and the like: under a line of cells it makes a table.
    static bool isTableDelimiterRow(QStringView line)
    {
        static const QRegularExpression row(QStringLiteral("^[-|: \\t]*-[-|: \\t]*$"));
        return (line.contains(u'|') || line.contains(u':')) && row.match(line.toString()).hasMatch();
    }

    void lineEnd(qsizetype start, qsizetype end)
    {
        // A closing "#" run would be taken off the end of a heading.
        qsizetype hashes = end;
        while (hashes > start && m_text.at(hashes - 1) == u'#')
            --hashes;
        if (hashes < end && hashes > start && (m_text.at(hashes - 1) == u' ' || m_text.at(hashes - 1) == u'\t'))
            m_escape[size_t(hashes)] = true;
    }

    // "<" that opens a tag, a comment, an instruction or an autolink: in a
    // line only with a ">" after it ("a<b" is text), at a line's start
    // always, since an HTML block ("<div", "<!--") needs no ">" there.
    bool opensTag(qsizetype i) const
    {
        const QChar next = at(i + 1);
        if (!isAsciiLetter(next) && next != u'/' && next != u'!' && next != u'?')
            return false;
        return i == 0 || m_text.at(i - 1) == u'\n' || m_text.indexOf(u'>', i + 1) >= 0;
    }

    // A backslash that a reader would take as an escape or, at the end of a
    // line, as a hard break.
    bool escapesNext(qsizetype i) const
    {
        const QChar next = at(i + 1);
        return next == u'\n' || isAsciiPunctuation(next);
    }

    struct Run {
        qsizetype start;
        qsizetype length;
    };

    std::vector<Run> runsOf(QChar c) const
    {
        std::vector<Run> runs;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text.at(i) != c)
                continue;
            qsizetype j = i;
            while (j < m_text.size() && m_text.at(j) == c)
                ++j;
            runs.push_back({i, j - i});
            i = j - 1;
        }
        return runs;
    }

    void mark(const Run& run)
    {
        for (qsizetype i = run.start; i < run.start + run.length; ++i)
            m_escape[size_t(i)] = true;
    }

    // A backtick run opens code only when a run as long follows it.
    void codeSpans()
    {
        const std::vector<Run> runs = runsOf(u'`');
        for (const Run& run : runs) {
            const auto same = std::count_if(runs.begin(), runs.end(),
                                            [&run](const Run& other) { return other.length == run.length; });
            if (same > 1)
                mark(run);
        }
    }

    // Emphasis (and strikethrough for "~") needs a run that can open and a
    // later one that can close; lone runs ("3.5 * 2", "~/projects",
    // "snake_case") stay as typed.
    void emphasis(QChar c)
    {
        const std::vector<Run> runs = runsOf(c);
        std::vector<std::pair<bool, bool>> sides;
        bool opened = false;
        bool paired = false;
        for (const Run& run : runs) {
            const QChar before = at(run.start - 1);
            const QChar after = at(run.start + run.length);
            bool canOpen = false;
            bool canClose = false;
            for (const bool symbolsToo : {false, true}) {
                const bool beforeSpace = isWhitespace(before);
                const bool afterSpace = isWhitespace(after);
                const bool beforePunct = isPunctuation(before, symbolsToo);
                const bool afterPunct = isPunctuation(after, symbolsToo);
                const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
                const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
                if (c == u'_') {
                    canOpen = canOpen || (left && (!right || beforePunct));
                    canClose = canClose || (right && (!left || afterPunct));
                } else {
                    canOpen = canOpen || left;
                    canClose = canClose || right;
                }
            }
            paired = paired || (opened && canClose);
            opened = opened || canOpen;
            sides.emplace_back(canOpen, canClose);
        }
        if (!paired)
            return;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (sides[i].first || sides[i].second)
                mark(runs[i]);
        }
    }

    // "[" opens a link, an image or a reference only when a "]" after it
    // is followed by "(", "[" or ":"; "[draft]" alone is text, since no
    // reference is ever defined.
    void links()
    {
        qsizetype lastOpening = -1;
        for (qsizetype i = 0; i + 1 < m_text.size(); ++i) {
            const QChar next = m_text.at(i + 1);
            if (m_text.at(i) == u']' && (next == u'(' || next == u'[' || next == u':'))
                lastOpening = i;
        }
        for (qsizetype i = 0; i < lastOpening; ++i) {
            if (m_text.at(i) == u'[')
                m_escape[size_t(i)] = true;
        }
    }

    // A delimiter run escaped in part would still be a shorter run.
    void wholeRuns()
    {
        for (const QChar c : {QChar(u'*'), QChar(u'_'), QChar(u'~'), QChar(u'`')}) {
            for (const Run& run : runsOf(c)) {
                for (qsizetype i = run.start; i < run.start + run.length; ++i) {
                    if (m_escape[size_t(i)]) {
                        mark(run);
                        break;
                    }
                }
            }
        }
    }

    QString m_text;
    std::vector<bool> m_escape;
};

} // namespace

QString plainLine(const QString& text)
{
    return linesOf(text).join(u' ');
}

QString markdownLine(const QString& text)
{
    return Escaper(plainLine(text)).escaped(QString());
}

QString markdownLines(const QString& text, int indent)
{
    return Escaper(linesOf(text).join(u'\n')).escaped(u'\n' + QString(indent, u' '));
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
