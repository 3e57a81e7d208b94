// qvTime: setting, parsing, formatting and arithmetic of a packed time of day.
#include "lib/core/qvtime.h"

#include <chrono>
#include <cstdio>

#include "lib/core/qvexception.h"
#include "lib/platform/stream_file.h"
#include "port/clock.h"

namespace {

constexpr uint16_t kAmText = 17244;
constexpr uint16_t kPmText = 17245;
constexpr uint16_t kBadHour = 17234;
constexpr uint16_t kBadMinute = 17235;
constexpr uint16_t kBadSecond = 17236;
constexpr uint16_t kBadMillisecond = 17237;

// Field bases from milliseconds up, for carrying and borrowing.
constexpr int32_t kBases[4] = {1000, 60, 60, 24};

}  // namespace

qvTime::qvTime() { CurrentTime(1); }

qvTime::qvTime(const qvString& text) { Parse(text); }

qvTime::qvTime(int32_t hour, int32_t minute, int32_t second, int32_t ms) { Set(hour, minute, second, ms); }

qvTime::qvTime(time_t time, int local) { Set(time, local); }

void qvTime::Set(int32_t hour, int32_t minute, int32_t second, int32_t ms) {
  if (hour < 0 || hour > 23) QvExThrow(kBadHour);
  if (minute < 0 || minute > 59) QvExThrow(kBadMinute);
  if (second < 0 || second > 59) QvExThrow(kBadSecond);
  if (ms < 0 || ms > 999) QvExThrow(kBadMillisecond);
  // Each field gets its own decimal digits, so 13:05:09.250 packs to 130509250. The checks come
  // first because a field too wide would spill into its neighbour; they also cap the value at
  // 235959999, well inside 32 bits.
  value_ = hour * 10000000 + minute * 100000 + second * 1000 + ms;
}

// A time_t carries whole seconds, so the milliseconds become 0. A null result means the calendar
// parts could not be represented, and is thrown as a bad hour.
void qvTime::Set(time_t time, int local) {
  std::tm parts{};
  if (!(local ? localtime_r(&time, &parts) : gmtime_r(&time, &parts))) QvExThrow(kBadHour);
  Set(parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
}

void qvTime::CurrentTime(int local) {
  const auto now = port::Now();
  const time_t seconds = port::Clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Set stores zero milliseconds, so the fraction has to be added after it. A remainder from
  // before the epoch is negative and is first moved into 0 to 999.
  Set(seconds, local);
  value_ += static_cast<int32_t>(ms < 0 ? ms + 1000 : ms);
}

// Up to four leading numbers fill hour, minute, second and millisecond in order; fields not given
// stay 0, so empty text sets midnight. Where the PM word contains "pm", "3:05 pm" gives
// 15:05:00.000. Returns 0 with the time unchanged if a number cannot be read, while a field out of
// range throws from Set.
int qvTime::Parse(const qvString& text) {
  static const qvThreadSafeString delimiters(u" ,./\\-_;:'");
  int32_t fields[4] = {0, 0, 0, 0};
  int filled = 0;
  qvString token;
  uint32_t pos = 0;
  while (text.GetToken(delimiters, token, pos)) {
    uint32_t digits = 0;
    while (digits < token.Length() && token[digits] >= u'0' && token[digits] <= u'9') ++digits;
    // Digits and letters can share a token, so "3pm" yields the hour and then the word. Numbers
    // after the fourth are skipped.
    if (digits > 0 && filled < 4) {
      int32_t n = 0;
      if (!token.Substring(0, digits).Number(&n)) return 0;
      fields[filled++] = n;
    }
    if (digits < token.Length()) {
      // The first word ends the scan; any part of the PM text marks an afternoon hour.
      const qvString pm(kPmText);
      uint32_t at = 0;
      if (pm.FindNoCase(token.Substring(digits, token.Length() - digits), at) && fields[0] < 12) fields[0] += 12;
      break;
    }
  }
  Set(fields[0], fields[1], fields[2], fields[3]);
  return 1;
}

qvString qvTime::Format(qvTimeFmt fmt) const {
  char buf[40];
  const long h = Hour(), m = Minute(), s = Second(), ms = Millisec();
  // Hours past noon print on the twelve-hour clock; 0 to 12 stay as they are, so that
  // Parse reads every printed text back to the same time.
  const long h12 = h > 12 ? h - 12 : h;
  switch (fmt) {
    case 0: std::snprintf(buf, sizeof buf, "%li%.2li%.2li%.3li", h, m, s, ms); break;
    case 1: std::snprintf(buf, sizeof buf, "%.2li:%.2li:%.2li:%.3li", h, m, s, ms); break;
    case 2: std::snprintf(buf, sizeof buf, "%.2li:%.2li:%.2li", h, m, s); break;
    case 3: std::snprintf(buf, sizeof buf, "%.2li:%.2li", h, m); break;
    case 4: std::snprintf(buf, sizeof buf, "%.2li:%.2li:%.2li:%.3li ", h12, m, s, ms); break;
    case 5: std::snprintf(buf, sizeof buf, "%.2li:%.2li:%.2li ", h12, m, s); break;
    case 6: std::snprintf(buf, sizeof buf, "%.2li:%.2li ", h12, m); break;
    default: std::snprintf(buf, sizeof buf, "%li", static_cast<long>(value_)); break;
  }
  qvString out(buf);
  if (fmt >= 4 && fmt <= 6) out += qvString(h > 12 ? kPmText : kAmText);
  return out;
}

// Negative amounts are refused (they go the other way); the limits keep each amount and
// its field within 32 bits.
void qvTime::CheckAmounts(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms) {
  if (hours < 0 || hours > INT32_MAX - 24) QvExThrow(kBadHour);
  if (minutes < 0 || minutes > INT32_MAX - 60) QvExThrow(kBadMinute);
  if (seconds < 0 || seconds > INT32_MAX - 60) QvExThrow(kBadSecond);
  if (ms < 0 || ms > INT32_MAX - 1000) QvExThrow(kBadMillisecond);
}

// Works from milliseconds up to hours, keeping each remainder and passing the quotient on; what
// leaves the hours is returned as whole days. 23:59:59.900 plus 200 ms sums to 1100, leaves 100
// and carries 1 through the other fields, giving 00:00:00.100 and a result of 1.
int32_t qvTime::Add(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms) {
  CheckAmounts(hours, minutes, seconds, ms);
  const int32_t amounts[4] = {ms, seconds, minutes, hours};
  int32_t fields[4] = {Millisec(), Second(), Minute(), Hour()};
  // The carry out of a large amount can itself be large, so the sums are 64-bit; the days
  // that come out of the largest amounts still fit 32 bits (about 9.3e7).
  int64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t sum = int64_t{fields[i]} + amounts[i] + carry;
    fields[i] = static_cast<int32_t>(sum % kBases[i]);
    carry = sum / kBases[i];
  }
  Set(fields[3], fields[2], fields[1], fields[0]);
  return static_cast<int32_t>(carry);
}

int32_t qvTime::Subtract(int32_t hours, int32_t minutes, int32_t seconds, int32_t ms) {
  CheckAmounts(hours, minutes, seconds, ms);
  const int32_t amounts[4] = {ms, seconds, minutes, hours};
  int32_t fields[4] = {Millisec(), Second(), Minute(), Hour()};
  int64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    // Whole units of the next field are split off first, so 90 seconds borrow 1 minute and take
    // off 30 seconds. The remainder is then below one base, and a single correction brings r back
    // into range.
    const int64_t b = amounts[i] + borrow;
    borrow = b / kBases[i];
    int32_t r = fields[i] - static_cast<int32_t>(b % kBases[i]);
    if (r < 0) {
      r += kBases[i];
      ++borrow;
    }
    fields[i] = r;
  }
  Set(fields[3], fields[2], fields[1], fields[0]);
  // The days crossed backwards: 00:00:00.100 less 200 ms becomes 23:59:59.900 and returns 1.
  return static_cast<int32_t>(borrow);
}

int qvTime::Difference(const qvTime& other, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& ms) const {
  const int result = Compare(other);
  const qvTime& earlier = result < 0 ? *this : other;
  // A copy is reduced, so neither operand changes, and taking the earlier from the later keeps
  // Subtract from borrowing a day. The returned comparison carries the direction, since the four
  // outputs are never negative.
  qvTime later = result < 0 ? other : *this;
  later.Subtract(earlier.Hour(), earlier.Minute(), earlier.Second(), earlier.Millisec());
  hours = later.Hour();
  minutes = later.Minute();
  seconds = later.Second();
  ms = later.Millisec();
  return result;
}

void qvTime::Serialize(qvStreamFile* s, unsigned long) const {
  s->BeginSerialize();
  s->WriteNum(uint32_t{1});
  *s << value_;
  s->EndSerialize();
}

void qvTime::Deserialize(qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  s->ReadNum(&version);
  int32_t v = 0;
  *s >> v;
  s->EndDeserialize();
  // A negative value would divide into negative parts, so it is refused here as a bad hour. Set
  // then checks the parts, as a stored number can unpack to a field out of range: 126000000 gives
  // minute 60.
  if (v < 0) QvExThrow(kBadHour);
  Set(v / 10000000, v % 10000000 / 100000, v % 100000 / 1000, v % 1000);
}
