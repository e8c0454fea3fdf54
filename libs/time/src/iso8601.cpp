/*
 * Writes Instants as ISO 8601 text and parses such text back. Parsing runs one Reader through
 * readDate, readTime and readZone in that order; each moves the cursor past what it accepts and
 * fills the shared Parsed, and a false from one of them rejects the whole text. The fields then
 * become a wall-clock count, from which a given offset is subtracted; without one, the count is
 * resolved as local time.
 */
#include "qm/time.h"

#include "calendar.h"

#include <cstdlib>

namespace qm {

using namespace calendar;

namespace {

QString padded(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString yearText(int year)
{
    // Outside 0 to 9999 the year gets a sign and six digits: 12025 becomes +012025 and -1 becomes
    // -000001.
    if (year >= 0 && year <= 9999)
        return padded(year, 4);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::abs(year), 6);
}

// A cursor over the text being parsed.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool takeAnyOf(QStringView set, QChar* taken = nullptr)
    {
        if (atEnd() || !set.contains(peek()))
            return false;
        if (taken)
            *taken = peek();
        ++m_pos;
        return true;
    }
    // Counts the digits ahead without moving the cursor; the length of the run tells the callers
    // which form they are reading.
    qsizetype digitRun() const
    {
        qsizetype n = 0;
        while (m_pos + n < m_text.size() && isDigit(m_text[m_pos + n]))
            ++n;
        return n;
    }
    // Reads exactly count digits.
    std::optional<std::int64_t> digits(qsizetype count)
    {
        // Checked before anything is read, so a failure leaves the cursor where it was. Digits
        // beyond count stay for the next call.
        if (digitRun() < count)
            return std::nullopt;
        std::int64_t value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + (m_text[m_pos + i].unicode() - u'0');
        m_pos += count;
        return value;
    }

private:
    // ASCII digits only, because digits() subtracts '0' to get the value; QChar::isDigit would let
    // other scripts through.
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// The defaults stand for the parts a text leaves out, so a date alone reads as midnight. An unset
// offsetSeconds means local time.
struct Parsed {
    std::int64_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, micros = 0;
    std::optional<std::int64_t> offsetSeconds;
};

bool readDate(Reader& in, Parsed& out)
{
    QChar sign;
    const bool hasSign = in.takeAnyOf(u"+-", &sign);
    const qsizetype run = in.digitRun();
    // YYYY-MM-DD or YYYYMMDD (the year of four to six digits), told apart by
    // the length of the leading run of digits.
    bool extended;
    qsizetype yearDigits;
    // The compact form ends in four digits for month and day, so 20250307 leaves 8 - 4 = 4 for the
    // year. A run of 7 fits neither form.
    if (run >= 8 && run <= 10) {
        extended = false;
        yearDigits = run - 4;
    } else if (run >= 4 && run <= 6) {
        extended = true;
        yearDigits = run;
    } else {
        return false;
    }
    out.year = *in.digits(yearDigits);
    if (hasSign && sign == u'-')
        out.year = -out.year;
    if (extended && !in.take(u'-'))
        return false;
    const auto month = in.digits(2);
    if (!month || (extended && !in.take(u'-')))
        return false;
    const auto day = in.digits(2);
    if (!day)
        return false;
    out.month = *month;
    out.day = *day;
    // The day is checked against its own month, so 2023-02-29 fails here; wallMicros would carry
    // it over to 1 March.
    return out.month >= 1 && out.month <= 12 && out.day >= 1
        && out.day <= daysInMonth(out.year, static_cast<unsigned>(out.month));
}

bool readTime(Reader& in, Parsed& out)
{
    const auto hour = in.digits(2);
    if (!hour)
        return false;
    out.hour = *hour;
    // The first separator fixes the form for the whole time: in 09:0500 the last 00 is not read as
    // seconds, and readZone then rejects it.
    const bool extended = in.peek() == u':';
    auto readPart = [&](std::int64_t& field) {
        if (extended) {
            if (!in.take(u':'))
                return false;
        } else if (in.digitRun() < 2) {
            return false;
        }
        const auto value = in.digits(2);
        if (!value)
            return false;
        field = *value;
        return true;
    };
    bool hasMinute = false;
    if (extended || in.digitRun() >= 2) {
        if (!readPart(out.minute))
            return false;
        hasMinute = true;
    }
    bool hasSecond = false;
    if (hasMinute && (extended ? in.peek() == u':' : in.digitRun() >= 2)) {
        if (!readPart(out.second))
            return false;
        hasSecond = true;
    }
    if (hasSecond && in.takeAnyOf(u".,")) {
        const qsizetype run = in.digitRun();
        if (run == 0)
            return false;
        // Decimals past the sixth are dropped, not rounded, and a shorter fraction is scaled up: 5
        // becomes 500000.
        const qsizetype kept = std::min<qsizetype>(run, 6);
        std::int64_t fraction = *in.digits(kept);
        for (qsizetype i = kept; i < 6; ++i)
            fraction *= 10;
        // Steps over the dropped decimals so that readZone starts behind them.
        in.digits(run - kept);
        out.micros = fraction;
    }
    return out.hour <= 23 && out.minute <= 59 && out.second <= 59;
}

bool readZone(Reader& in, Parsed& out)
{
    if (in.atEnd())
        return true;
    in.take(u' ');
    if (in.takeAnyOf(u"Zz")) {
        out.offsetSeconds = 0;
        return true;
    }
    QChar sign;
    if (!in.takeAnyOf(u"+-", &sign))
        return false;
    const auto hours = in.digits(2);
    if (!hours)
        return false;
    std::int64_t minutes = 0;
    if (in.take(u':')) {
        const auto m = in.digits(2);
        if (!m)
            return false;
        minutes = *m;
    } else if (in.digitRun() > 0) {
        const auto m = in.digits(2);
        if (!m)
            return false;
        minutes = *m;
    }
    if (*hours > 23 || minutes > 59)
        return false;
    const std::int64_t offset = *hours * 3'600 + minutes * 60;
    out.offsetSeconds = sign == u'-' ? -offset : offset;
    return true;
}

} // namespace

QString Instant::toIso8601() const
{
    const Fields f = fields();
    QString text = yearText(f.year) + u'-' + padded(f.month, 2) + u'-' + padded(f.day, 2) + u'T'
        + padded(f.hour, 2) + u':' + padded(f.minute, 2) + u':' + padded(f.second, 2) + u'.'
        + padded(f.millisecond, 3);
    if (f.microsecond != 0)
        text += padded(f.microsecond, 3);
    if (m_isUtc)
        text += u'Z';
    return text;
}

std::optional<Instant> Instant::parseIso8601(QStringView text)
{
    Reader in(text.trimmed());
    Parsed p;
    if (!readDate(in, p))
        return std::nullopt;
    if (!in.atEnd()) {
        if (!in.takeAnyOf(u"Tt "))
            return std::nullopt;
        if (!readTime(in, p) || !readZone(in, p) || !in.atEnd())
            return std::nullopt;
    }
    const std::int64_t wall = wallMicros(p.year, p.month, p.day, p.hour, p.minute, p.second, 0, p.micros);
    // The offset says how far the reading is ahead of UTC, so it is subtracted: 09:05 at +07:00 is
    // 02:05 UTC.
    if (p.offsetSeconds)
        return Instant(wall - *p.offsetSeconds * kMicrosPerSecond, true);
    return Instant(localWallToUtcMicros(wall), false);
}

} // namespace qm
