// The text of one text log line and the severity words of both logs.
//
//   YYYY/MM/DD HH:MM:SS PROGRAM: [ID] SEVERITY: TEXT[ (CONTEXT)]
//
// The date and the time are those of one instant shown in local time: the entry's date-time
// text carries its zone, so a message made just before midnight in another zone still gets
// the date that belongs to its time.
#include <ctime>
#include <string>

#include "lib/core/iso_date.h"
#include "lib/formsvc/agent/message_handlers.h"

namespace {

constexpr int64_t kMillisPerDay = 86400000;

// Control characters of a text become blanks.
qvString logBlanked(const qvString& text) {
  std::u16string out;
  out.reserve(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    out.push_back(c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 ? u' ' : c);
  }
  return qvString(out.c_str(), static_cast<uint32_t>(out.size()));
}

// "YYYY/MM/DD HH:MM:SS" of the date-time text in local time; the text itself when it does
// not read as a date and a time.
qvString logLocalInstant(const qvString& dateTime) {
  uint32_t at = 0;
  if (!dateTime.CharInString(u'T', at, 0)) return dateTime;
  const ISODate date(dateTime.Substring(0, at));
  const ISOTime time(dateTime.Substring(at + 1, dateTime.Length() - at - 1));
  if (!date.isValid() || !time.isValid()) return dateTime;
  static const int32_t unixDay = ISODate(qvString(u"1970-01-01")).dayNumber();
  const int64_t millis = int64_t{date.dayNumber() - unixDay} * kMillisPerDay + time.value() - 1;
  const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
  // TZ may have changed since the last line.
  tzset();
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return dateTime;
  char text[32];
  if (!std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local)) return dateTime;
  return qvString(text);
}

}  // namespace

qvString qvTextLogSeverity(uint32_t severity) {
  switch (severity) {
    case qvMessage::kInformation: return qvString(u"information");
    case qvMessage::kWarning: return qvString(u"warning");
    case qvMessage::kFatalError: return qvString(u"fatal error");
    default: return qvString(u"");
  }
}

qvString qvXmlLogSeverity(uint32_t severity) {
  switch (severity) {
    case qvMessage::kInformation: return qvString(u"INFORMATION");
    case qvMessage::kWarning: return qvString(u"WARNING");
    case qvMessage::kFatalError: return qvString(u"FATAL_ERROR");
    default: return qvString(u"");
  }
}

qvString qvTextLogLine(const qvMessageData& data, const qvString& program, const qvString& context) {
  qvString text = logBlanked(data.getText());
  if (!context.IsEmpty()) text += qvString(u" (") + logBlanked(context) + qvString(u")");
  // Joined rather than formatted, so that a "%" in a text is only a character.
  qvString id;
  id.Number(data.getId());
  return logLocalInstant(data.getDateTime()) + qvString(u" ") + logBlanked(program) + qvString(u": [") + id +
         qvString(u"] ") + qvTextLogSeverity(data.getSeverity()) + qvString(u": ") + text;
}
