// The transport's SMTP client and message writer. One message:
//
//   client                           server
//   (connect)                        220 greeting (may be several "220-" lines)
//   EHLO server-name                 250 (HELO server-name when EHLO is refused)
//   STARTTLS   when offered          220, TLS handshake (certificate and name checked),
//   EHLO server-name                 250 again
//   MAIL From:<sender>               250
//   RCPT To:<each To, Cc, Bcc>       250 (the first refusal ends the message)
//   DATA                             354
//   the message file, LF as CR LF,   250
//   a "." after a LF doubled, CR LF "." CR LF
//   QUIT                             221
//
// Replies are read whole: "NNN-" lines up to the "NNN " line, its code deciding. Every
// step's failure gives 101; Detail() says more where there is more (a refused field, TLS).
//
// The message file (LF line ends; no line over 78 characters in the header but a long
// address):
//   Subject: printable ASCII words folded before a blank, else encoded words
//            =?charset?B?base64?= of at most 75 characters, one a line (RFC 2047)
//   From: sender
//   Date: Day, DD Mon YYYY HH:MM:SS +0000  (RFC 5322; a zone +HHMM/-HHMM in
//                                    NON_RFC2822_COMPLIANT_UT_TIME_ZONE shifts it)
//   Message-ID: <seconds.pid.random@sender's domain>
//   To: every To, comma-separated, one a line / Cc: likewise (Bcc recipients: no line);
//       a display name that is not ASCII as encoded words
//   MIME form:
//     MIME-Version: 1.0
//     [Content-Type: multipart/mixed; boundary="----=_NextPart_000_<seconds>"
//      (blank) This is a multi-part message in MIME format. (blank) --boundary]
//     text part: Content-Type: text/plain; charset="<ISO code page>"
//                Content-Transfer-Encoding: 7bit (ASCII, lines <= 998) | quoted-printable
//     each attachment: application/octet-stream; name="..", base64 in lines of 76,
//                      Content-Disposition: attachment; filename=".." (a name that is
//                      not ASCII or longer than 60: RFC 2231 sections name*0*=charset''..)
//     (blank) --boundary between parts, --boundary-- after the last
//   plain form: (blank) the text, then each attachment as "begin 600 NAME", uuencoded
//     lines, "`", "end"; text that is not 7-bit gets MIME-Version, its charset and 8bit
//     (quoted-printable, the whole body, when a line is over 998 bytes)
#pragma once

#include <ctime>
#include <string>

#include "lib/core/qvstring.h"
#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/pop3_client.h"
#include "lib/email/plugins/pop/pop_socket.h"

class qvEmSMTPClient {
 public:
  static constexpr std::size_t kCommandBytes = 512;

  qvEmSMTPClient() = default;
  explicit qvEmSMTPClient(const qvEmTransportLimits& limits) : limits_(limits) {}
  qvEmSMTPClient(const qvEmSMTPClient&) = delete;
  qvEmSMTPClient& operator=(const qvEmSMTPClient&) = delete;

  int Connect(const char* server);
  int Transfer(const qvEmMailRecord& message, int mime);
  int Quit();
  // Closes whatever is open; never throws.
  void Cleanup() noexcept;
  const qvString& Detail() const { return detail_; }
  bool UsesTls() const { return socket_.IsTls(); }
  // The whole last reply.
  const std::string& Reply() const { return reply_; }

  // Whether every address of the envelope is one line of one address that fits a command;
  // refused names the field that is not.
  static bool CheckEnvelope(const qvEmMailRecord& message, qvString& refused);
  // The default port: the system's "smtp" service, else 25.
  static int DefaultPort();

 private:
  // Reads a whole reply; true when its code begins with one of codes ("250|251").
  bool Expect(const char* codes);
  bool SendCommand(const std::string& line, const char* codes);
  bool Greet(const std::string& name, bool& offersTls);
  int SendFile(class qvEmTempFile& file);

  qvEmTransportLimits limits_;
  qvEmSocket socket_;
  std::string reply_;
  qvString detail_;
};

// The Date line's text for a time (UTC) and the zone text.
std::string qvEmDateText(std::time_t when, const char* zoneVariable);
// The Subject line's text.
std::string qvEmSubjectText(const qvString& subject);
// The whole message file (LF line ends) as the writer makes it.
std::string qvEmMessageText(const qvEmMailRecord& message, int mime, std::time_t when);
// Text as quoted-printable, LF line ends kept.
std::string qvEmQuotedPrintableEncode(std::string_view bytes);
