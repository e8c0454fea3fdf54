/*
 * Reduces typed or pasted text to one canonical room code and builds the invite link from it.
 * Validation and link building both go through normalize(), so they agree on what counts as a
 * code; the edit formatter calls it for long or link-like text and handles short typing itself.
 */
#include "features/multiplayer/widgets/room_code.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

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

// The value of a link's code parameter, or the text itself.
QString codeParameterOr(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return text;
    const QString code = QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    return code.isEmpty() ? text : code;
}

} // namespace

QString RoomCode::normalize(const QString& text)
{
    const QString candidate = codeParameterOr(text.trimmed());
    const QString digits = asciiDigits(candidate);
    // Four digits anywhere are enough: "qm 75 32" becomes "QM-7532". Other counts fall through and
    // never match the canonical pattern.
    if (digits.size() == 4)
        return QStringLiteral("QM-") + digits;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return candidate.toUpper().remove(whiteSpace);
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
    // "QM-7532" has 7 characters, so one digit typed too many still takes the short branch, which
    // drops it.
    if (next.text.size() > 8 || next.text.contains(u'/') || next.text.contains(u'?')) {
        shown = RoomCode::normalize(next.text);
    } else {
        const QString digits = asciiDigits(next.text).left(4);
        // Deleting back to "QM-" leaves no digits and empties the field.
        shown = digits.isEmpty() ? QString() : QStringLiteral("QM-") + digits;
    }
    return {shown, static_cast<int>(shown.size())};
}

} // namespace qm
