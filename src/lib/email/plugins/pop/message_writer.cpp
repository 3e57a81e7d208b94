// The SMTP message file: header lines, the Date line, the MIME and the plain layouts.
#include <cstdlib>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/email/plugins/pop/mime_decode.h"
#include "lib/email/plugins/pop/smtp_client.h"

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// The longest line a text part may have in "7bit" (RFC 5322's 998 bytes before CR LF).
constexpr std::size_t kMax7bitLine = 998;
// Quoted-printable lines hold at most 76 characters, the soft break's "=" included.
constexpr std::size_t kQpLine = 76;

std::string IsoCodePage() { return qvEmTextToBytes(qvCharConverter::Default()->ISOCodePage()); }

// Text with LF line ends only (a CR before a LF is dropped).
std::string LfText(const qvString& text) {
  const std::string bytes = qvEmTextToBytes(text);
  std::string out;
  out.reserve(bytes.size() + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

bool Is7bit(const std::string& text) {
  std::size_t column = 0;
  for (unsigned char c : text) {
    if (c >= 128 || c == 0) return false;
    column = c == '\n' ? 0 : column + 1;
    if (column > kMax7bitLine) return false;
  }
  return true;
}

void TextPart(std::string& out, const std::string& text) {
  const bool plain = Is7bit(text);
  out += "Content-Type: text/plain;\n\tcharset=\"" + IsoCodePage() + "\"\n";
  out += plain ? "Content-Transfer-Encoding: 7bit\n\n" : "Content-Transfer-Encoding: quoted-printable\n\n";
  out += plain ? text : qvEmQuotedPrintableEncode(text);
  out += '\n';
}

// An attachment's name as a header parameter or "begin" line holds it: a double quote or
// a control character would end or break the line, and becomes "_".
std::string HeaderName(const qvString& name) {
  std::string out = qvEmTextToBytes(name);
  for (char& c : out)
    if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  return out;
}

}  // namespace

std::string qvEmQuotedPrintableEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  std::size_t column = 0;
  auto put = [&](std::string_view piece) {
    if (column + piece.size() > kQpLine - 1) {
      out += "=\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      out += '\n';
      column = 0;
      continue;
    }
    // A blank before a line end (or the end) would be lost in transport: encoded.
    const bool lineEnds = i + 1 == bytes.size() || bytes[i + 1] == '\n';
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds)) {
      const char one = static_cast<char>(c);
      put(std::string_view(&one, 1));
    } else {
      const char three[3] = {'=', kHex[c >> 4], kHex[c & 0xF]};
      put(std::string_view(three, 3));
    }
  }
  return out;
}

std::string qvEmDateText(std::time_t when, const char* zoneVariable) {
  // RFC 5322 3.3: "Fri, 25 Dec 2026 08:05:50 +0000". A zone text of the form +HHMM or -HHMM
  // gives the time in that zone; anything else (the old "UT" among them, which the RFC says
  // must not be written) gives UTC as +0000.
  int offsetMinutes = 0;
  const std::string zone = zoneVariable ? zoneVariable : "";
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && zone.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int hours = std::stoi(zone.substr(1, 2)), minutes = std::stoi(zone.substr(3, 2));
    if (hours <= 23 && minutes <= 59) offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  const std::time_t local = when + static_cast<std::time_t>(offsetMinutes) * 60;
  std::tm t{};
  gmtime_r(&local, &t);
  const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[t.tm_wday], t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, offsetMinutes < 0 ? '-' : '+',
                absolute / 60, absolute % 60);
  return text;
}

std::string qvEmSubjectText(const qvString& subject) {
  bool plain = true;
  for (uint32_t i = 0; i < subject.Length(); ++i) plain = plain && subject[i] >= 32 && subject[i] < 128;
  const std::string bytes = qvEmTextToBytes(subject);
  if (plain) return bytes;
  return "=?" + IsoCodePage() + "?B?" + qvEmBase64Encode(bytes, false) + "?=";
}

std::string qvEmMessageText(const qvEmMailRecord& message, int mime, std::time_t when) {
  std::string out;
  out += "Subject: " + qvEmSubjectText(message.subject) + "\n";
  out += "From: " + qvEmTextToBytes(message.sender) + "\n";
  out += "Date: " + qvEmDateText(when, std::getenv("NON_RFC2822_COMPLIANT_UT_TIME_ZONE")) + "\n";
  for (const auto& r : message.to) out += "To: " + qvEmTextToBytes(r) + "\n";
  for (const auto& r : message.cc) out += "Cc: " + qvEmTextToBytes(r) + "\n";
  const std::string text = LfText(message.text);
  if (!mime) {
    out += "\n" + text + "\n";
    for (const auto& a : message.attachments)
      out += "begin 600 " + HeaderName(a.name) + "\n" + qvEmUuencode(a.contents) + "end\n";
    return out;
  }
  out += "MIME-Version: 1.0\n";
  if (message.attachments.empty()) {
    TextPart(out, text);
    return out;
  }
  const std::string boundary = "----=_NextPart_000_" + std::to_string(static_cast<long long>(when));
  out += "Content-Type: multipart/mixed;\n\tboundary=\"" + boundary + "\"\n\n";
  out += "This is a multi-part message in MIME format.\n\n--" + boundary + "\n";
  TextPart(out, text);
  out += "\n--" + boundary;
  for (const auto& a : message.attachments) {
    const std::string name = HeaderName(a.name);
    out += "\nContent-Type: application/octet-stream;\n\tname=\"" + name + "\"\n";
    out += "Content-Transfer-Encoding: base64\n";
    out += "Content-Disposition: attachment;\n\tfilename=\"" + name + "\"\n\n";
    out += qvEmBase64Encode(a.contents, true) + "\n";
    out += "\n--" + boundary;
  }
  out += "--\n";
  return out;
}
