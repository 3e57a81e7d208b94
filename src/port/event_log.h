// The event log, as syslog datagrams: one record per report, all its lines in the one
// datagram (LF between them), sent to the local syslog socket ($QV_SYSLOG_SOCKET, else
// /dev/log, a Unix datagram socket) in the form of RFC 3164 without a time stamp, which
// the local daemon adds:
//
//   <PRI>IDENT[PID]: TEXT
//
//   PRI    facility * 8 + severity (daemon = 3: an error is <27>)
//   IDENT  the program's event source name, as given by the caller
//   PID    this process's id
//
// A record longer than kSyslogMaxRecord bytes is cut there (at a UTF-8 character
// boundary). Sending never waits longer than kSyslogSendWaitMs for a daemon that does not
// read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace port {

enum class SyslogSeverity { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };

inline constexpr int kSyslogFacilityDaemon = 3;
inline constexpr std::size_t kSyslogMaxRecord = 64 * 1024;
inline constexpr int kSyslogSendWaitMs = 2000;

// $QV_SYSLOG_SOCKET when set and not empty, else "/dev/log".
std::string SyslogSocketPath();

// The datagram's bytes for one record (see above), cut to kSyslogMaxRecord.
std::string SyslogRecord(std::string_view ident, SyslogSeverity severity, std::string_view text,
                         int facility = kSyslogFacilityDaemon);

// Sends one record. False, with errno saying why, when the socket cannot be reached or did
// not take the record in time (EAGAIN).
bool SyslogSend(std::string_view ident, SyslogSeverity severity, std::string_view text,
                int facility = kSyslogFacilityDaemon);

}  // namespace port
