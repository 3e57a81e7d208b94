// The SMTP message file: header lines, the Date line, the MIME and the plain layouts.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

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

// An attachment's name as a header parameter or "begin" line holds it: a control
// character would break the line, and becomes "_" (a double quote or a backslash stays:
// the parameter writes such a name in its RFC 2231 form).
std::string HeaderName(const qvString& name) {
  std::string out = qvEmTextToBytes(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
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

namespace {

// Encoded words (RFC 2047: at most 75 characters each, whole characters in each) of bytes
// in the code page, one after another with the fold between them; the first line has a
// field name of nameLength before it.
std::string EncodedWords(const std::string& bytes, std::size_t nameLength) {
  const std::string charset = IsoCodePage();
  const std::string open = "=?" + charset + "?B?";
  // Base64 of at most this many bytes keeps the word within 75 characters (and the first
  // line within 78).
  const std::size_t most = (75 - open.size() - 2) / 4 * 3;
  const std::size_t first = (std::min<std::size_t>(75, 78 - std::min<std::size_t>(nameLength, 40)) - open.size() - 2) / 4 * 3;
  const bool utf8 = charset == "utf-8" || charset == "UTF-8";
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t n = std::min(at == 0 ? first : most, bytes.size() - at);
    // A UTF-8 character is not split between two words.
    while (utf8 && at + n < bytes.size() && n > 1 && (static_cast<unsigned char>(bytes[at + n]) & 0xC0) == 0x80) --n;
    if (!out.empty()) out += "\n ";
    out += open + qvEmBase64Encode(std::string_view(bytes).substr(at, n), false) + "?=";
    at += n;
  }
  return out;
}

// Plain words folded before a blank so that no line is longer than 78 characters after a
// field name of nameLength; empty when the text cannot go plain (a word too long for a
// line, a character outside printable ASCII, or what would read as an encoded word).
std::string FoldedPlain(const std::string& text, std::size_t nameLength) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) return {};
  if (text.find("=?") != std::string::npos) return {};
  std::string out;
  std::size_t column = nameLength;
  std::size_t at = 0;
  while (at < text.size()) {
    // A word with the blanks before it.
    std::size_t wordStart = text.find_first_not_of(' ', at);
    if (wordStart == std::string::npos) wordStart = text.size();
    std::size_t wordEnd = text.find(' ', wordStart);
    if (wordEnd == std::string::npos) wordEnd = text.size();
    const std::string piece = text.substr(at, wordEnd - at);
    if (piece.size() + 1 > 78 - 1) return {};
    if (column + piece.size() > 78 && at > 0 && wordStart > at) {
      out += "\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
    at = wordEnd;
  }
  return out;
}

// A header field's value: folded plain text, else encoded words.
std::string FieldText(const std::string& bytes, std::size_t nameLength) {
  std::string plain = FoldedPlain(bytes, nameLength);
  if (!plain.empty() || bytes.empty()) return plain;
  return EncodedWords(bytes, nameLength);
}

// One address of a To or Cc field: an address as it stands, a display name before "<"
// as encoded words when it is not printable ASCII.
std::string AddressText(const qvString& entry) {
  const std::string bytes = qvEmTextToBytes(entry);
  const std::size_t angle = bytes.rfind('<');
  bool ascii = true;
  for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
  if (ascii || angle == std::string::npos || angle == 0) return bytes;
  std::string name = bytes.substr(0, angle);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return EncodedWords(name, 4) + " " + bytes.substr(angle);
}

// The addresses as one field, comma-separated, an address a line after the first.
std::string AddressField(const char* field, const std::vector<qvString>& entries) {
  if (entries.empty()) return {};
  std::string out = std::string(field) + ": ";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? ",\n " : "") + AddressText(entries[i]);
  return out + "\n";
}

// A file name parameter: name="..." for a short printable ASCII name, else the RFC 2231
// sections name*0*=charset''%XX..; name*1*=... of at most 60 characters each.
std::string NameParameter(const char* parameter, const std::string& name) {
  bool ascii = name.size() <= 60;
  for (const char c : name)
    ascii = ascii && static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127 && c != '"' && c != '\\';
  if (ascii) return std::string(parameter) + "=\"" + name + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> sections(1, IsoCodePage() + "''");
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool safe = std::isalnum(u) || std::strchr("!#$&+-.^_`|~", c) != nullptr;
    std::string piece = safe ? std::string(1, c) : std::string{'%', kHex[u >> 4], kHex[u & 0xF]};
    // A UTF-8 character stays within one section.
    const bool continues = (u & 0xC0) == 0x80;
    if (sections.back().size() + piece.size() > 60 && !continues) sections.emplace_back();
    sections.back() += piece;
  }
  std::string out;
  for (std::size_t i = 0; i < sections.size(); ++i)
    out += (i ? ";\n\t" : "") + std::string(parameter) + "*" + std::to_string(i) + "*=" + sections[i];
  return out;
}

// The Message-ID: the time, the process, random bits, at the sender's domain.
std::string MessageId(const qvEmMailRecord& message, std::time_t when) {
  const std::string sender = qvEmTextToBytes(message.sender);
  const std::size_t at = sender.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : sender.substr(at + 1);
  while (!domain.empty() && (domain.back() == '>' || domain.back() == ' ')) domain.pop_back();
  bool good = !domain.empty();
  for (const char c : domain) good = good && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-');
  if (!good) domain = "localhost";
  std::random_device random;
  char id[96];
  std::snprintf(id, sizeof id, "<%lld.%ld.%08x%08x@", static_cast<long long>(when), static_cast<long>(::getpid()),
                random(), random());
  return id + domain + ">";
}

}  // namespace

std::string qvEmSubjectText(const qvString& subject) { return FieldText(qvEmTextToBytes(subject), 9); }

std::string qvEmMessageText(const qvEmMailRecord& message, int mime, std::time_t when) {
  std::string out;
  out += "Subject: " + qvEmSubjectText(message.subject) + "\n";
  out += "From: " + AddressText(message.sender) + "\n";
  out += "Date: " + qvEmDateText(when, std::getenv("NON_RFC2822_COMPLIANT_UT_TIME_ZONE")) + "\n";
  out += "Message-ID: " + MessageId(message, when) + "\n";
  out += AddressField("To", message.to);
  out += AddressField("Cc", message.cc);
  const std::string text = LfText(message.text);
  if (!mime) {
    std::string body = text + "\n";
    for (const auto& a : message.attachments)
      body += "begin 600 " + HeaderName(a.name) + "\n" + qvEmUuencode(a.contents) + "end\n";
    // Text that is not 7-bit says its character set; a line over 998 bytes goes
    // quoted-printable (uuencoded lines among it, which decoding gives back as they were).
    if (!Is7bit(text)) {
      bool longLine = false;
      std::size_t column = 0;
      for (const char c : body) {
        column = c == '\n' ? 0 : column + 1;
        longLine = longLine || column > kMax7bitLine;
      }
      out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=\"" + IsoCodePage() + "\"\n";
      out += longLine ? "Content-Transfer-Encoding: quoted-printable\n" : "Content-Transfer-Encoding: 8bit\n";
      if (longLine) body = qvEmQuotedPrintableEncode(body);
    }
    out += "\n" + body;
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
    out += "\nContent-Type: application/octet-stream;\n\t" + NameParameter("name", name) + "\n";
    out += "Content-Transfer-Encoding: base64\n";
    out += "Content-Disposition: attachment;\n\t" + NameParameter("filename", name) + "\n\n";
    out += qvEmBase64Encode(a.contents, true) + "\n";
    out += "\n--" + boundary;
  }
  out += "--\n";
  return out;
}
