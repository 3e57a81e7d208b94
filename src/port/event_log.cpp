#include "port/event_log.h"

#include <unistd.h>

#include <cstdlib>

#include "port/datagram.h"

namespace port {

std::string SyslogSocketPath() {
  if (const char* s = std::getenv("QV_SYSLOG_SOCKET"); s && *s) return s;
  return "/dev/log";
}

std::string SyslogRecord(std::string_view ident, SyslogSeverity severity, std::string_view text, int facility) {
  std::string record = "<" + std::to_string(facility * 8 + static_cast<int>(severity)) + ">";
  record += ident;
  record += "[" + std::to_string(::getpid()) + "]: ";
  record += text;
  if (record.size() > kSyslogMaxRecord) {
    // Cut before a UTF-8 continuation byte's lead, so the record stays valid text.
    std::size_t cut = kSyslogMaxRecord;
    while (cut > 0 && (static_cast<unsigned char>(record[cut]) & 0xC0) == 0x80) --cut;
    record.resize(cut);
  }
  return record;
}

bool SyslogSend(std::string_view ident, SyslogSeverity severity, std::string_view text, int facility) {
  return SendDatagram(SyslogSocketPath(), SyslogRecord(ident, severity, text, facility), kSyslogSendWaitMs);
}

}  // namespace port
