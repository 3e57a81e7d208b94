// qvDateTime: a date with a time of day; carries between the two, local display.
#include <atomic>
#include <ctime>

#include "lib/core/qvdate.h"
#include "lib/core/qvexception.h"
#include "lib/platform/stream_file.h"
#include "port/clock.h"

namespace {

// One switch for the whole process, read by the Format overload that has no asLocal argument. It
// is atomic because threads may format while another one sets it.
std::atomic<int> g_formatAsLocal{0};

}  // namespace

qvDateTime::qvDateTime() { CurrentDateTime(1); }

qvDateTime::qvDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                       int32_t ms)
    : date_(year, month, day), time_(hour, minute, second, ms) {}

qvDateTime::qvDateTime(time_t time, int local) : date_(time, local), time_(time, local) {}

void qvDateTime::Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     int32_t ms) {
  date_.Set(year, month, day);
  time_.Set(hour, minute, second, ms);
}

void qvDateTime::CurrentDateTime(int local) {
  // One reading of the clock for both parts, so that midnight cannot fall between them.
  const auto now = port::Now();
  date_.Set(port::Clock::to_time_t(now), local);
  time_.CurrentTime(local);
  const time_t again = port::Clock::to_time_t(port::Now());
  if (again != port::Clock::to_time_t(now)) date_.Set(again, local);
}

// The time counts only when the dates are equal. Difference relies on the parts comparing as
// exactly -1, 0 or 1.
int qvDateTime::Compare(const qvDateTime& o) const {
  const int d = date_.Compare(o.date_);
  return d != 0 ? d : time_.Compare(o.time_);
}

void qvDateTime::Add(int32_t years, int32_t months, int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                     int32_t ms) {
  // The time goes first because it returns the days it ran over, which the date must then take in.
  // 23:30 plus 45 minutes leaves 00:15 and a carry of 1.
  const int32_t carry = time_.Add(hours, minutes, seconds, ms);
  date_.Add(years, months, days + carry);
}

void qvDateTime::Subtract(int32_t years, int32_t months, int32_t days, int32_t hours, int32_t minutes,
                          int32_t seconds, int32_t ms) {
  // The borrow is added to the days to take away: 00:15 minus 30 minutes leaves 23:45 and one more
  // day to subtract.
  const int32_t borrow = time_.Subtract(hours, minutes, seconds, ms);
  date_.Subtract(years, months, days + borrow);
}

// The seven outputs give the distance without a sign, and the return value gives the direction: -1
// when this one is earlier, 1 when it is later, 0 when both are equal.
int qvDateTime::Difference(const qvDateTime& other, int32_t& years, int32_t& months, int32_t& days, int32_t& hours,
                           int32_t& minutes, int32_t& seconds, int32_t& ms) const {
  const int dc = date_.Compare(other.date_);
  const int tc = time_.Compare(other.time_);
  // Copies, because lending a day changes a date and neither operand may change.
  qvDate mine(date_), theirs(other.date_);
  // When the times run against the dates, the later date lends a day to the times.
  const bool borrowed = (tc == 1 && dc == -1) || (tc == -1 && dc == 1);
  if (tc == 1 && dc == -1) --theirs;
  if (tc == -1 && dc == 1) --mine;
  mine.Difference(theirs, years, months, days);
  time_.Difference(other.time_, hours, minutes, seconds, ms);
  if (borrowed) {
    // With a day lent, the time part is what remains of 24 hours. From the 10th at 08:00 to the
    // 12th at 06:00, the later date drops to the 11th, giving 1 day; the times differ by 2 hours,
    // and midnight minus 2 hours gives 22 hours.
    qvTime midnight(0, 0, 0, 0);
    midnight.Subtract(hours, minutes, seconds, ms);
    hours = midnight.Hour();
    minutes = midnight.Minute();
    seconds = midnight.Second();
    ms = midnight.Millisec();
  }
  return dc != 0 ? dc : tc;
}

qvString qvDateTime::Format(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst, int asLocal) const {
  qvDate d(date_);
  qvTime t(time_);
  // A zero date names no day that could be converted, so it is formatted as stored.
  if (asLocal && date_.Number() != 0) {
    // The stored value is UTC: its calendar fields as seconds since the epoch, broken down
    // again as local time.
    std::tm utc{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    utc.tm_year = date_.Year() - 1900;
    utc.tm_mon = date_.Month() - 1;
    utc.tm_mday = date_.Day();
    utc.tm_hour = time_.Hour();
    utc.tm_min = time_.Minute();
    utc.tm_sec = time_.Second();
    // timegm reads the fields as UTC; mktime would read them as local time and lose the shift.
    const time_t at = timegm(&utc);
    std::tm local{};
    // If either conversion fails, d and t keep the stored values and the text shows those.
    // localtime_r fills a buffer of the caller's, so threads do not share a result.
    if (at != -1 && localtime_r(&at, &local)) {
      d.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
      // std::tm has no milliseconds, so they come from the stored time.
      t.Set(local.tm_hour, local.tm_min, local.tm_sec, time_.Millisec());
    }
  }
  const qvString dateText = d.Format(dateFmt), timeText = t.Format(timeFmt);
  qvString out(timeFirst ? timeText : dateText);
  out += u' ';
  out += timeFirst ? dateText : timeText;
  return out;
}

qvString qvDateTime::Format(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst) const {
  return Format(dateFmt, timeFmt, timeFirst, g_formatAsLocal.load());
}

qvString qvDateTime::FormatAsLocal(qvDate::qvDateFmt dateFmt, qvTime::qvTimeFmt timeFmt, int timeFirst) const {
  return Format(dateFmt, timeFmt, timeFirst, 1);
}

// Sets the process-wide default, unlike the overload above, which formats one value as local time
// whatever the switch says.
void qvDateTime::FormatAsLocal(int on) { g_formatAsLocal = on; }

// Writes the version, the date and the time in this order. Deserialize reads them back in the same
// order, so both must change together.
void qvDateTime::Serialize(qvStreamFile* s, unsigned long flags) const {
  s->BeginSerialize();
  s->WriteNum(uint32_t{1});
  date_.Serialize(s, flags);
  time_.Serialize(s, flags);
  s->EndSerialize();
}

void qvDateTime::Deserialize(qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  s->ReadNum(&version);
  date_.Deserialize(s);
  time_.Deserialize(s);
  s->EndDeserialize();
}
