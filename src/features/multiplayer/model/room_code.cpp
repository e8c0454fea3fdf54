#include "features/multiplayer/model/room_code.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace qm {

namespace {

QString asciiDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// Without the Unicode option \s is ASCII white space only, while trimming
// takes every kind (a no-break space from a chat app among them).
const QRegularExpression& whiteSpace()
{
    static const QRegularExpression runs(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return runs;
}

// The value of a link's code parameter; none when the text is no link or has none.
std::optional<QString> codeParameter(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    const QString code = QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

// What a pasted text stands for: the code of the link it is, else of a link
// inside it (the invite message this app shares holds one), else a whole
// room code written in it, else the text itself.
QString codeCandidate(const QString& text)
{
    if (const std::optional<QString> code = codeParameter(text))
        return *code;
    const QStringList words = text.split(whiteSpace(), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return text;
    for (const QString& word : words) {
        if (const std::optional<QString> code = codeParameter(word))
            return *code;
    }
    static const QRegularExpression written(QStringLiteral("(?<![0-9A-Za-z])QM-[0-9]{4}(?![0-9])"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = written.match(text); match.hasMatch())
        return match.captured();
    return text;
}

} // namespace

QString RoomCode::normalize(const QString& text)
{
    const QString candidate = codeCandidate(text.trimmed());
    const QString digits = asciiDigits(candidate);
    if (digits.size() == 4)
        return QStringLiteral("QM-") + digits;
    return candidate.toUpper().remove(whiteSpace());
}

bool RoomCode::isValid(const QString& text)
{
    static const QRegularExpression canonical(QStringLiteral("^QM-[0-9]{4}$"));
    return canonical.match(normalize(text)).hasMatch();
}

QString RoomCode::inviteLink(const QString& code)
{
    return QLatin1String(kInviteBaseUrl) + QStringLiteral("/join?code=") + normalize(code);
}

RoomCodeFormatter::Value RoomCodeFormatter::formatEditUpdate(const Value&, const Value& next)
{
    if (next.text.isEmpty())
        return next;
    QString shown;
    if (next.text.size() > 8 || next.text.contains(u'/') || next.text.contains(u'?')) {
        shown = RoomCode::normalize(next.text);
    } else {
        const QString digits = asciiDigits(next.text).left(4);
        shown = digits.isEmpty() ? QString() : QStringLiteral("QM-") + digits;
    }
    return {shown, static_cast<int>(shown.size())};
}

} // namespace qm
