// The SMTP client: greeting (with STARTTLS), envelope, data and quit.
#include "lib/email/plugins/pop/smtp_client.h"

#include <cerrno>
#include <charconv>
#include <chrono>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_ids.h"
#include "lib/email/plugins/pop/pop_tempfile.h"
#include "port/net_socket.h"

namespace {

// A reply of more lines or bytes than this is no SMTP reply.
constexpr std::size_t kMaxReplyBytes = 65536;
// Any size works, because SendFile carries its line state from one piece to the next.
constexpr std::size_t kFilePiece = 511;

// Compares the start of the line with each alternative: for "250|251", a "251 ok" line fails the
// first and matches the second.
bool ReplyCodeIs(const std::string& line, const char* codes) {
  for (const char* c = codes; *c;) {
    const char* end = c;
    while (*end && *end != '|') ++end;
    const std::size_t n = static_cast<std::size_t>(end - c);
    if (n && line.size() >= n && qvEmStartsNoCase(line, std::string_view(c, n))) return true;
    c = *end ? end + 1 : end;
  }
  return false;
}

}  // namespace

int qvEmSMTPClient::DefaultPort() {
  const auto port = port::NetServicePort("smtp");
  if (!port) return 25;
  // Network byte order: the high byte first in memory.
  const std::uint16_t net = *port;
  // Reading the bytes in memory order works on any host: port 587 lies there as 2 and 75, and 2 *
  // 256 + 75 = 587.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&net);
  return (bytes[0] << 8) | bytes[1];
}

// reply_ keeps all lines of the reply for Greet and for Connect's failure text, but only the last
// line's code decides.
bool qvEmSMTPClient::Expect(const char* codes) {
  reply_.clear();
  std::string line;
  std::string last;
  // The whole reply within the time-out, however slowly its lines come.
  const auto deadline = qvEmSocket::Clock::now() + std::chrono::milliseconds(limits_.smtpTimeoutMs);
  for (;;) {
    if (!socket_.ReadLine(line, kMaxReplyBytes, deadline)) {
      if (socket_.LastError() == ETIMEDOUT) detail_.LoadResource(kPopTooSlow);
      if (socket_.LastError() == qvEmSocket::kStopped) detail_.LoadResource(kPopStopped);
      return false;
    }
    // A line without its LF was cut at the byte limit; it fails here like a reply whose lines
    // together pass the limit.
    if (reply_.size() + line.size() > kMaxReplyBytes || line.back() != '\n') return false;
    reply_ += line;
    // "NNN-" continues the reply, "NNN " (or "NNN" alone) ends it.
    if (line.size() < 4 || line[3] != '-') {
      last = line;
      break;
    }
  }
  if (ReplyCodeIs(last, codes)) return true;
  // What the server said goes into the failure's text (its last line, printable only).
  std::string said;
  for (char c : last)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) said += c;
  qvFormat answered(kPopSmtpAnswered);
  answered << qvEmBytesToText(said);
  detail_ = answered.GetString();
  return false;
}

bool qvEmSMTPClient::SendCommand(const std::string& line, const char* codes) {
  return socket_.Send(line + "\r\n") >= 0 && Expect(codes);
}

// Each extension stands after the four characters "250-" or "250 ". After a fall back to HELO,
// offersTls stays false.
bool qvEmSMTPClient::Greet(const std::string& name, bool& offersTls) {
  offersTls = false;
  if (SendCommand("EHLO " + name, "250")) {
    std::size_t at = 0;
    while (at < reply_.size()) {
      const std::size_t end = reply_.find('\n', at);
      const std::string_view line(reply_.data() + at, (end == std::string::npos ? reply_.size() : end) - at);
      if (line.size() > 4 && qvEmStartsNoCase(line.substr(4), "STARTTLS")) offersTls = true;
      at = end == std::string::npos ? reply_.size() : end + 1;
    }
    return true;
  }
  return SendCommand("HELO " + name, "250");
}

// A null or empty server means localhost. Each failure once connected drops the socket, so 101
// never leaves a half-greeted connection behind.
int qvEmSMTPClient::Connect(const char* server) {
  Cleanup();
  detail_.Empty();
  std::string host;
  int port = DefaultPort();
  if (!qvEmParseServer(server ? server : "", port, host, port)) return 101;
  if (host.empty()) host = "localhost";
  if (!socket_.Connect(host.c_str(), port, limits_.smtpTimeoutMs)) return 101;
  // The greeting names the server as the settings name it, not this machine.
  bool offersTls = false;
  if (!Expect("220") || !Greet(host, offersTls)) {
    socket_.Drop();
    return 101;
  }
  if (offersTls) {
    std::string why;
    // Once TLS is offered there is no way back to clear text: a refused command or failed
    // handshake ends the connection. The second greeting is needed because the server forgets the
    // first one when TLS starts.
    if (!SendCommand("STARTTLS", "220") || !socket_.StartTls(host, limits_.caFile, why) ||
        !Greet(host, offersTls)) {
      qvString text;
      text.LoadResource(kPopTlsFailed);
      // why is empty when the server refused the command or the second greeting; its reply then
      // explains the failure.
      detail_ = text + qvString(u" ") + qvEmBytesToText(why.empty() ? reply_ : why);
      socket_.Drop();
      return 101;
    }
  } else if (limits_.requireTls) {
    detail_.LoadResource(kPopTlsMissing);
    socket_.Drop();
    return 101;
  } else {
    qvEmWarnClearText();
  }
  return 0;
}

bool qvEmSMTPClient::CheckEnvelope(const qvEmMailRecord& message, qvString& refused) {
  auto bad = [](const qvString& a) {
    const std::string bytes = qvEmTextToBytes(a);
    // 14 is the length of "MAIL From:<", ">" and CR LF, the longer of the two envelope commands.
    // An address of 497 bytes makes a 511-byte line and passes; one of 498 is refused.
    return !qvEmSafeCommandText(bytes, true) || bytes.size() + 14 >= kCommandBytes;
  };
  const char16_t* field = bad(message.sender) ? u"sender" : nullptr;
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    for (const auto& r : *list)
      if (!field && bad(r)) field = u"recipient";
  if (!field) return true;
  refused.LoadResource(kPopBadField);
  refused += qvString(u" ") + qvString(field);
  return false;
}

// Addresses are checked before the first command, so a bad one costs no exchange. The message file
// is made only after all recipients are accepted, and its failures raise instead of giving 101.
int qvEmSMTPClient::Transfer(const qvEmMailRecord& message, int mime) {
  detail_.Empty();
  if (!CheckEnvelope(message, detail_)) return 101;
  if (!SendCommand("MAIL From:<" + qvEmTextToBytes(message.sender) + ">", "250")) return 101;
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    for (const auto& r : *list)
      if (!SendCommand("RCPT To:<" + qvEmTextToBytes(r) + ">", "250|251")) return 101;
  qvEmTempFile file;
  file.Open();
  file.Write(qvEmMessageText(message, mime, std::time(nullptr)));
  return SendFile(file);
}

int qvEmSMTPClient::SendFile(qvEmTempFile& file) {
  if (!SendCommand("DATA", "354")) return 101;
  if (!file.Rewind()) return 101;
  // Every LF goes as CR LF; a "." after a LF (also across pieces) goes twice.
  char piece[kFilePiece];
  // Lives outside the read loop so that a LF ending one piece still doubles a "." opening the
  // next: "a", LF, ".b" goes out as "a", CR LF, "..b".
  bool afterLf = false;
  bool sent = true;
  std::string wire;
  for (;;) {
    const long n = file.Read(piece, sizeof piece);
    if (n < 0) {
      sent = false;
      break;
    }
    if (n == 0) break;
    wire.clear();
    for (long i = 0; i < n; ++i) {
      const char c = piece[i];
      if (c == '\n') {
        wire += "\r\n";
        afterLf = true;
        continue;
      }
      if (c == '.' && afterLf) wire += '.';
      wire += c;
      afterLf = false;
    }
    if (socket_.Send(wire) < 0) {
      sent = false;
      break;
    }
  }
  // The closing "." must stand alone on its line. Text ending in LF has already sent its CR LF;
  // other text, or none, needs one first.
  const char* end = afterLf ? ".\r\n" : "\r\n.\r\n";
  if (!sent) {
    socket_.Send("\r\n.\r\n", 5);
    file.Close();
    return 101;
  }
  if (socket_.Send(end, static_cast<int>(std::char_traits<char>::length(end))) < 0 || !Expect("250")) {
    file.Close();
    return 101;
  }
  file.Close();
  return 0;
}

// A refused or unanswered QUIT leaves the socket open for Cleanup, and Close may raise.
int qvEmSMTPClient::Quit() {
  if (!SendCommand("QUIT", "221")) return 101;
  socket_.Close();
  return 0;
}

// Drops the connection without a QUIT, so it also fits after a failed step; Connect starts with it
// to make the client reusable.
void qvEmSMTPClient::Cleanup() noexcept { socket_.Drop(); }
