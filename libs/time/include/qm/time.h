#pragma once
// Instants in time and the clock that tells the current one.
//
// An Instant is a point in time with microsecond precision plus a flag saying
// whether it is viewed in UTC or in the local time zone. The flag changes how
// the instant reads (its calendar fields, its ISO-8601 text), never which
// moment it denotes. Two instants are equal only when they denote the same
// moment and carry the same flag; ordering looks at the moment alone.
//
// Local time is the process time zone (the TZ environment variable, else the
// system's zone). After changing TZ at run time call tzset(), as
// qm::test::ScopedTimeZone does.
//
// No code reads the system time directly: it asks a Clock, which tests
// replace with a FakeClock.

#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>

namespace qm {

class Instant {
public:
    // The Unix epoch, 1970-01-01T00:00:00Z.
    Instant() = default;

    static Instant fromMicrosecondsSinceEpoch(std::int64_t microseconds, bool isUtc);
    static Instant fromMillisecondsSinceEpoch(std::int64_t milliseconds, bool isUtc);

    // From calendar fields in UTC or in local time. Fields outside their range
    // carry over (month 13 is January of the next year, day 0 the last day of
    // the previous month, hour 24 midnight of the next day).
    //
    // Local wall-clock times that the zone skips (a spring-forward gap) move
    // forward by the length of the gap: 02:30 on a night that jumps from 02:00
    // to 03:00 becomes 03:30. Times that occur twice (a fall-back overlap) take
    // the earlier of the two moments.
    static Instant utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                       int second = 0, int millisecond = 0, int microsecond = 0);
    static Instant local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                         int second = 0, int millisecond = 0, int microsecond = 0);

    // Reads an ISO-8601 date or date-time:
    //   date:      YYYY-MM-DD or YYYYMMDD; the year may carry a sign and up to six digits
    //   separator: "T", "t" or one blank
    //   time:      HH, HH:MM, HH:MM:SS, HHMM or HHMMSS, seconds with an optional
    //              fraction after "." or "," (digits past the sixth are dropped)
    //   zone:      "Z"/"z", or an offset +HH:MM, +HHMM or +HH (or with "-")
    // A text with a zone designator gives a UTC instant (the offset applied);
    // one without, or a date alone, gives local time (a date alone at midnight).
    // Leading and trailing blanks are ignored. Anything else, including fields out
    // of range (month 13, 30 February, minute 60), gives none.
    static std::optional<Instant> parseIso8601(QStringView text);

    bool isUtc() const noexcept { return m_isUtc; }
    // The same moment viewed in UTC / in local time.
    Instant toUtc() const noexcept { return {m_micros, true}; }
    Instant toLocal() const noexcept { return {m_micros, false}; }

    std::int64_t microsecondsSinceEpoch() const noexcept { return m_micros; }
    // Rounded toward negative infinity, so that moments before 1970 keep their
    // calendar second.
    std::int64_t millisecondsSinceEpoch() const noexcept;

    // Calendar fields in the instant's own view (UTC or local).
    struct Fields {
        int year = 1970;
        int month = 1;        // 1 to 12
        int day = 1;          // 1 to 31
        int hour = 0;         // 0 to 23
        int minute = 0;
        int second = 0;
        int millisecond = 0;  // 0 to 999
        int microsecond = 0;  // 0 to 999, the part below the millisecond
        int weekday = 4;      // 1 Monday to 7 Sunday
        friend bool operator==(const Fields&, const Fields&) = default;
    };
    Fields fields() const;
    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int millisecond() const { return fields().millisecond; }
    int microsecond() const { return fields().microsecond; }
    int weekday() const { return fields().weekday; }

    // Offset of the instant's view from UTC: zero for UTC, the zone's offset at
    // this moment (daylight saving included) for local time.
    std::chrono::seconds utcOffset() const;

    // "2025-03-07T09:05:00.000" for local time, "2025-03-07T02:05:00.000Z" for UTC;
    // three more digits of microseconds only when they are not zero
    // ("...00.000250"). Years outside 0..9999 are written with a sign and six digits.
    QString toIso8601() const;

    // Moves the moment; the view (UTC or local) stays.
    Instant operator+(std::chrono::microseconds delta) const noexcept
    {
        return {m_micros + delta.count(), m_isUtc};
    }
    Instant operator-(std::chrono::microseconds delta) const noexcept
    {
        return {m_micros - delta.count(), m_isUtc};
    }
    Instant& operator+=(std::chrono::microseconds delta) noexcept
    {
        m_micros += delta.count();
        return *this;
    }
    Instant& operator-=(std::chrono::microseconds delta) noexcept
    {
        m_micros -= delta.count();
        return *this;
    }
    // Time from other to this.
    std::chrono::microseconds operator-(const Instant& other) const noexcept
    {
        return std::chrono::microseconds(m_micros - other.m_micros);
    }

    // Equal: same moment and same view.
    friend bool operator==(const Instant&, const Instant&) = default;
    // Ordered by moment alone: a UTC and a local view of one moment are
    // equivalent for ordering but not equal.
    friend std::weak_ordering operator<=>(const Instant& a, const Instant& b) noexcept
    {
        return a.m_micros <=> b.m_micros;
    }
    bool isAtSameMomentAs(const Instant& other) const noexcept { return m_micros == other.m_micros; }
    bool isBefore(const Instant& other) const noexcept { return m_micros < other.m_micros; }
    bool isAfter(const Instant& other) const noexcept { return m_micros > other.m_micros; }

    std::size_t hash() const noexcept;

private:
    Instant(std::int64_t micros, bool isUtc) : m_micros(micros), m_isUtc(isUtc) {}

    std::int64_t m_micros = 0;
    bool m_isUtc = true;
};

inline std::size_t qHash(const Instant& instant, std::size_t seed = 0) noexcept
{
    return instant.hash() ^ seed;
}

// Lets test failures print instants as their ISO-8601 text.
void PrintTo(const Instant& instant, std::ostream* out);

// Tells the current time. Inject it wherever code needs "now".
class Clock {
public:
    virtual ~Clock() = default;
    // The current moment in local time.
    virtual Instant now() const = 0;
    // The current moment in UTC.
    Instant nowUtc() const { return now().toUtc(); }
};

// The real clock of the machine.
class SystemClock final : public Clock {
public:
    Instant now() const override;
};

// A clock that stands still until told to move.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = Instant()) : m_now(start) {}
    // now() gives this moment in local time, however it was given.
    Instant now() const override { return m_now.toLocal(); }
    void set(Instant moment) { m_now = moment; }
    void advance(std::chrono::microseconds delta) { m_now += delta; }

private:
    Instant m_now;
};

} // namespace qm

template <>
struct std::hash<qm::Instant> {
    std::size_t operator()(const qm::Instant& instant) const noexcept { return instant.hash(); }
};
