#include "qm/graphemes.h"

#include <QTextBoundaryFinder>

namespace qm {

namespace {

char32_t codePointAt(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

char32_t codePointBefore(const QString& text, qsizetype at)
{
    const QChar c = text.at(at - 1);
    if (c.isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), c);
    return c.unicode();
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isPictographic(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF)
        || c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || (c >= 0x2B00 && c <= 0x2BFF);
}

// What joins the character before it: marks, variation selectors, skin
// tones, emoji tags and the zero width joiner.
bool extendsBefore(char32_t c)
{
    if (c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// Qt's finder is right about most texts, but after Thai (whose word breaks
// it works out apart) it puts a boundary between every two code units, even
// inside a surrogate pair or an emoji sequence. A boundary it gives is kept
// only where the rules for marks, joiners and flags allow one.
bool isBoundary(const QString& text, qsizetype at)
{
    if (text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        return false;
    const char32_t after = codePointAt(text, at);
    const char32_t before = codePointBefore(text, at);
    if (before == u'\r' && after == u'\n')
        return false;
    if (extendsBefore(after) && before != u'\n' && before != u'\r')
        return false;
    if (before == 0x200D && isPictographic(after))
        return false;
    if (isRegionalIndicator(before) && isRegionalIndicator(after)) {
        // Flags pair from the start of their run.
        int run = 0;
        for (qsizetype i = at; i > 0 && isRegionalIndicator(codePointBefore(text, i)); i -= 2)
            ++run;
        return run % 2 == 0;
    }
    return true;
}

} // namespace

std::vector<qsizetype> graphemeBoundaries(const QString& text)
{
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (next == text.size() || isBoundary(text, next))
            bounds.push_back(next);
    }
    return bounds;
}

int graphemeCount(const QString& text)
{
    return int(graphemeBoundaries(text).size()) - 1;
}

QString firstGraphemes(const QString& text, int limit)
{
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    if (limit < 0 || size_t(limit) + 1 >= bounds.size())
        return text;
    return text.left(bounds[size_t(limit)]);
}

} // namespace qm
