// The POP3 client: connecting (with STLS), logging in, listing and retrieving.
#include "lib/email/plugins/pop/pop3_client.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>

#include "lib/core/qvexception.h"
#include "lib/email/em_notice.h"
#include "lib/email/plugins/pop/pop_ids.h"

namespace {

constexpr std::size_t kReplyBytes = 4096;
// A reply line longer than this is no POP3 reply: the server is talking nonsense.
constexpr std::size_t kMaxReplyLine = 65536;
constexpr std::size_t kMaxHeaderBytes = qvEmPOP3Client::kMaxHeaderBytes;
constexpr int kConnectionReset = 104;
// A listing has the reply time-out, and one second more for every this many bytes that
// have come: a slow peer that drips lines cannot hold a session for ever.
constexpr std::size_t kBytesPerSecond = 65536;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The number after "+OK " (0 when there is none).
long NumberAfterOk(const std::string& reply, std::size_t skipWords) {
  std::size_t at = 3;
  for (std::size_t w = 0; w <= skipWords; ++w) {
    at = reply.find_first_not_of(' ', at);
    if (at == std::string::npos) return 0;
    if (w < skipWords) at = reply.find(' ', at);
    if (at == std::string::npos) return 0;
  }
  long value = 0;
  std::from_chars(reply.data() + at, reply.data() + reply.size(), value);
  return value;
}

// Removes, from the first place where it begins (case ignored), a line part up to and
// including the next LF.
void RemoveLinePart(qvString& text, const char16_t* start) {
  uint32_t at = 0;
  if (!text.FindNoCase(qvString(start), at)) return;
  uint32_t lf = 0;
  const uint32_t end = text.CharInString(u'\n', lf, at) ? lf + 1 : text.Length();
  text.Swallow(at, end - at);
}



}  // namespace

void qvEmWarnClearText() {
  // Once a process: a reader that polls for days would otherwise say it for every session.
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  qvString text;
  text.LoadResource(kPopClearText);
  qvEmNotice(qvString(u"qvbpop: ") + text);
}

bool qvEmSafeCommandText(std::string_view text, bool address) {
  for (unsigned char c : text)
    if (c < 32 || c == 127 || (address && (c == '<' || c == '>'))) return false;
  return true;
}

qvEmPOP3Client::~qvEmPOP3Client() {
  if (connected_) {
    try {
      Quit();
    } catch (...) {
      // The session is gone either way.
    }
  }
}

int qvEmPOP3Client::Connect(const char* server) {
  socket_.Drop();
  connected_ = loggedIn_ = 0;
  count_ = 0;
  uidlTried_ = sizesTried_ = false;
  uidls_.clear();
  sizes_.clear();
  prefetched_.clear();
  prefetchedBytes_ = 0;
  rawRefs_.clear();
  headerRefs_.clear();
  detail_.Empty();
  int port = kPort;
  if (!qvEmParseServer(server ? server : "", kPort, host_, port)) return 1;
  if (host_.empty()) host_ = "localhost";
  if (!socket_.Connect(host_.c_str(), port, limits_.timeoutMs)) return 1;
  connected_ = 1;
  if (Command("") != 0) {
    socket_.Drop();
    connected_ = 0;
    return 1;
  }
  // What the server offers: STLS is taken whenever it is there.
  std::vector<std::string> caps;
  bool offersTls = false;
  if (Command("CAPA") == 0) {
    if (ReadListing(caps, kMaxHeaderBytes) != 0) {
      socket_.Drop();
      connected_ = 0;
      return 1;
    }
    for (const auto& cap : caps) offersTls = offersTls || qvEmStartsNoCase(cap, "STLS");
  }
  if (offersTls) return StartTls(host_);
  if (limits_.requireTls) {
    detail_.LoadResource(kPopTlsMissing);
    socket_.Drop();
    connected_ = 0;
    return 1;
  }
  qvEmWarnClearText();
  return 0;
}

int qvEmPOP3Client::StartTls(const std::string& host) {
  std::string why;
  if (Command("STLS") != 0 || !socket_.StartTls(host, limits_.caFile, why)) {
    qvString text;
    text.LoadResource(kPopTlsFailed);
    detail_ = text + qvString(u" ") + qvEmBytesToText(why.empty() ? reply_ : why);
    socket_.Drop();
    connected_ = 0;
    return 1;
  }
  return 0;
}

int qvEmPOP3Client::Command(const char* text) {
  if (!connected_) return 3;
  if (!text) return 2;
  if (*text) {
    std::string line(text);
    line += "\r\n";
    if (socket_.Send(line) < 0) return 4;
  }
  // One whole reply line, within the time-out however it arrives; the reply keeps its
  // first 4095 bytes.
  std::string line;
  reply_.clear();
  const auto deadline = qvEmSocket::Clock::now() + std::chrono::milliseconds(limits_.timeoutMs);
  do {
    if (!socket_.ReadLine(line, kMaxReplyLine, deadline)) return 1;
    if (reply_.size() + line.size() > kMaxReplyLine) return 1;
    reply_ += line;
  } while (reply_.back() != '\n');
  if (reply_.size() >= kReplyBytes) reply_.resize(kReplyBytes - 1);
  return StartsWith(reply_, "+OK") ? 0 : 1;
}

int qvEmPOP3Client::ReadListing(std::vector<std::string>& lines, std::size_t maxBytes) {
  lines.clear();
  std::string text;
  if (ReadText(text, maxBytes) != 0) return 1;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return 0;
}

int qvEmPOP3Client::ReadText(std::string& text, std::size_t maxBytes, std::size_t drainBytes) {
  text.clear();
  std::size_t total = 0;
  const auto start = qvEmSocket::Clock::now();
  std::string line, whole;
  // Past maxBytes (with drainBytes) the rest is read to its end and dropped.
  bool over = false;
  for (;;) {
    // Whole lines, however long: the end "." and dot-unstuffing apply only to them.
    whole.clear();
    bool longLine = false;
    do {
      const auto deadline = start + std::chrono::milliseconds(limits_.timeoutMs) +
                            std::chrono::seconds(static_cast<long long>(total / kBytesPerSecond));
      if (!socket_.ReadLine(line, maxBytes + 2, deadline)) {
        if (socket_.LastError() == ETIMEDOUT) detail_.LoadResource(kPopTooSlow);
        return 1;
      }
      total += line.size();
      if (total > maxBytes + 2) {
        if (total > drainBytes + 2) {
          detail_.LoadResource(kPopTooLarge);
          return 1;
        }
        over = true;
      }
      // Only the lines that may still be the end are kept while the rest is dropped.
      longLine = longLine || (over && whole.size() + line.size() > 3);
      if (!longLine) whole += line;
    } while (line.back() != '\n');
    if (longLine) continue;
    whole.pop_back();
    if (!whole.empty() && whole.back() == '\r') whole.pop_back();
    if (whole == ".") return over ? kHeaderTooLarge : 0;
    if (!over) {
      text.append(whole, !whole.empty() && whole[0] == '.' ? 1 : 0, std::string::npos);
      text += "\r\n";
    }
  }
}

int qvEmPOP3Client::Login(const char* user, const char* password) {
  const std::string_view u(user ? user : ""), p(password ? password : "");
  if (u.size() > kMaxCredential || p.size() > kMaxCredential) return 6;
  if (!qvEmSafeCommandText(u, false) || !qvEmSafeCommandText(p, false)) {
    qvString text;
    text.LoadResource(kPopBadField);
    detail_ = text + qvString(qvEmSafeCommandText(u, false) ? u" password" : u" user name");
    return 6;
  }
  if (Command(("user " + std::string(u)).c_str()) != 0) return 4;
  if (Command(("pass " + std::string(p)).c_str()) != 0) return 4;
  loggedIn_ = 1;
  return 0;
}

int qvEmPOP3Client::Open() {
  const std::string server = qvEmTextToBytes(server_), user = qvEmTextToBytes(user_),
                    password = qvEmTextToBytes(password_);
  const int connected = Connect(server.c_str());
  if (connected != 0) return connected;
  const int login = Login(user.c_str(), password.c_str());
  if (login == 6) return 6;
  if (login != 0) return 5;
  int count = 0;
  if (Stat(count) != 0) return 1;
  return 0;
}

int qvEmPOP3Client::Stat(int& count) {
  if (Command("stat") != 0) return 4;
  // "+OK count size": a count that is no number (or out of range) is no empty mailbox.
  const std::size_t at = reply_.find_first_not_of(' ', 3);
  const std::size_t end = at == std::string::npos ? at : reply_.find_first_not_of("0123456789", at);
  const long n = NumberAfterOk(reply_, 0);
  if (at == std::string::npos || end == at || (end != std::string::npos && reply_[end] != ' ' && reply_[end] != '\r' &&
                                               reply_[end] != '\n') ||
      n < 0 || !std::in_range<int>(n)) {
    std::string said;
    for (char c : reply_)
      if (static_cast<unsigned char>(c) >= 32 && c != 127) said += c;
    qvFormat bad(kPopBadStat);
    bad << qvEmBytesToText(said);
    detail_ = bad.GetString();
    count = count_ = 0;
    return 4;
  }
  count = static_cast<int>(n);
  count_ = count;
  return 0;
}

int qvEmPOP3Client::Fetch(int index, std::string& header, std::string& body, int headerOnly) {
  header.clear();
  body.clear();
  const int n = index + 1;
  if (n < 1 || n > count_) return 6;
  std::string text;
  bool tooLarge = false;
  if (headerOnly) {
    if (Command(("top " + std::to_string(n) + " 0").c_str()) != 0) return 4;
    // A header block over its limit is read to its end (up to the largest message taken),
    // so that the session goes on with the next message.
    const int read = ReadText(text, kMaxHeaderBytes, limits_.maxMessage + kMaxHeaderBytes);
    if (read == kHeaderTooLarge) {
      qvFormat why(kPopHeaderTooLarge);
      why << static_cast<unsigned long>(kMaxHeaderBytes);
      detail_ = why.GetString();
      tooLarge = true;
    } else if (read != 0) {
      // The header text read so far stands; the session cannot go on.
      socket_.Drop();
      connected_ = loggedIn_ = 0;
    }
  } else {
    // The size from the session's listing of all sizes, else asked for this message.
    if (!sizesTried_) LoadSizes();
    long size = Size(index);
    if (size < 0) {
      if (Command(("list " + std::to_string(n)).c_str()) != 0) return 4;
      size = NumberAfterOk(reply_, 1);
    }
    if (size < 0 || static_cast<unsigned long>(size) > limits_.maxMessage) {
      detail_.LoadResource(kPopTooLarge);
      return 4;
    }
    if (Command(("retr " + std::to_string(n)).c_str()) != 0) return 4;
    if (ReadText(text, limits_.maxMessage + kMaxHeaderBytes) != 0) return 1;
  }
  // The header lines (folds kept) up to the first empty line, the body after it.
  const std::size_t blank = text.compare(0, 2, "\r\n") == 0 ? 0 : text.find("\r\n\r\n");
  if (blank == std::string::npos) {
    header = std::move(text);
    return tooLarge ? kHeaderTooLarge : 0;
  }
  header = text.substr(0, blank == 0 ? 0 : blank + 2);
  if (!headerOnly) body = text.substr(blank == 0 ? 2 : blank + 4);
  return tooLarge ? kHeaderTooLarge : 0;
}

long qvEmPOP3Client::Size(int index) const {
  const auto found = sizes_.find(index);
  return found == sizes_.end() ? -1 : found->second;
}

void qvEmPOP3Client::LoadSizes() {
  sizesTried_ = true;
  sizes_.clear();
  std::vector<std::string> lines;
  if (Command("list") != 0 || ReadListing(lines, kMaxHeaderBytes * 16) != 0) {
    sizes_.clear();
    return;
  }
  for (const auto& line : lines) {
    long number = 0, size = -1;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (ec != std::errc() || number < 1 || number > count_ || end == line.data() + line.size()) continue;
    const char* at = end;
    while (at < line.data() + line.size() && *at == ' ') ++at;
    auto [end2, ec2] = std::from_chars(at, line.data() + line.size(), size);
    if (ec2 == std::errc() && size >= 0) sizes_[static_cast<int>(number - 1)] = size;
  }
}

int qvEmPOP3Client::LoadUidls() {
  uidlTried_ = true;
  uidls_.clear();
  if (Command("uidl") != 0) return 1;
  std::vector<std::string> lines;
  if (ReadListing(lines, kMaxHeaderBytes * 16) != 0) return 1;
  for (const auto& line : lines) {
    long number = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (ec != std::errc() || number < 1 || number > count_ || end == line.data() + line.size()) continue;
    std::string uidl = line.substr(static_cast<std::size_t>(end - line.data()) + 1);
    if (!uidl.empty()) uidls_[static_cast<int>(number - 1)] = std::move(uidl);
  }
  // Two messages of one id are two messages: the later ones get their place among those
  // of that id (an id holds no blank, so the suffix is no other message's id).
  std::map<std::string, int> seen;
  for (auto& [index, uidl] : uidls_)
    if (const int before = seen[uidl]++; before > 0) uidl += " #" + std::to_string(before + 1);
  return 0;
}

int qvEmPOP3Client::Reference(int index, qvString& text) {
  if (index < 0 || index >= count_) return 6;
  if (!uidlTried_ && LoadUidls() != 0) uidls_.clear();
  if (const auto found = uidls_.find(index); found != uidls_.end()) {
    text = qvString(u"UIDL ") + qvEmBytesToText(found->second);
    return 0;
  }
  // Header references of this session in order: twins (equal header blocks) are told
  // apart by their place among the messages with that block ("#2" for the second).
  while (headerRefs_.size() <= static_cast<std::size_t>(index)) {
    std::string header, body;
    // A header block over its limit is known by the part of it that was read.
    const int fetched = Fetch(static_cast<int>(headerRefs_.size()), header, body, 1);
    if (fetched != 0 && fetched != kHeaderTooLarge) return fetched;
    // A folded line joins the one before it (its blank or tab stays).
    std::string joined;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header.compare(i, 2, "\r\n") == 0 && i + 2 < header.size() && (header[i + 2] == ' ' || header[i + 2] == '\t')) {
        ++i;
        continue;
      }
      joined += header[i];
    }
    qvString raw = qvEmBytesToText(joined);
    RemoveLinePart(raw, u"Status:");
    RemoveLinePart(raw, u"boundary=");
    RemoveLinePart(raw, u"X-MIMETrack");
    int same = 0;
    for (const auto& earlier : rawRefs_) same += earlier == raw;
    rawRefs_.push_back(raw);
    qvString ref = raw;
    if (same) {
      qvString number;
      number.Number(static_cast<int32_t>(same + 1));
      ref += qvString(u"#") + number;
    }
    headerRefs_.push_back(ref);
  }
  text = headerRefs_[static_cast<std::size_t>(index)];
  return 0;
}

int qvEmPOP3Client::Dele(int index) {
  if (index < 0 || index >= count_) return 6;
  return Command(("dele " + std::to_string(index + 1)).c_str()) == 0 ? 0 : 4;
}

int qvEmPOP3Client::DeleteByReference(const qvString& reference, int hint) {
  // The session's count: numbers stay fixed for the whole session. The listed place
  // first, then every message.
  if (hint >= 0 && hint < count_) {
    qvString text;
    if (Reference(hint, text) == 0 && text == reference) return Dele(hint);
  }
  for (int i = 0; i < count_; ++i) {
    qvString text;
    const int got = Reference(i, text);
    if (got != 0) return got;
    if (text == reference) return Dele(i);
  }
  return 0;
}

int qvEmPOP3Client::Quit() {
  if (!connected_) return 3;
  if (Command("quit") != 0 && socket_.LastError() != kConnectionReset) {
    socket_.Drop();
    connected_ = loggedIn_ = 0;
    return 4;
  }
  connected_ = loggedIn_ = 0;
  socket_.Close();
  return 0;
}

int qvEmPOP3Client::Headers(int index, qvEmMailRecord& record) {
  std::string header, body;
  // A small message comes whole at once (one command instead of TOP now and RETR later,
  // in the same session); a large one, or one beyond what the session keeps, by TOP.
  if (!sizesTried_) LoadSizes();
  const long size = Size(index);
  const bool whole = size >= 0 && static_cast<std::size_t>(size) <= kPrefetchMessage &&
                     static_cast<std::size_t>(size) <= limits_.maxMessage && prefetchedBytes_ + size <= kPrefetchSession;
  const int fetched = Fetch(index, header, body, whole ? 0 : 1);
  if (fetched != 0 && fetched != kHeaderTooLarge) return fetched;
  if (whole) {
    prefetchedBytes_ += header.size() + body.size();
    prefetched_[index] = {header, std::move(body)};
  }
  record.Clear();
  record.ParseHeaders(qvEmUnfold(header));
  // The fields read before the limit, and why the message cannot be taken.
  if (fetched == kHeaderTooLarge) record.refused.push_back(qvEmTextToBytes(detail_));
  return 0;
}

int qvEmPOP3Client::Retrieve(int index, qvEmMailRecord& record) {
  std::string header, body;
  if (auto kept = prefetched_.find(index); kept != prefetched_.end()) {
    header = std::move(kept->second.first);
    body = std::move(kept->second.second);
    prefetchedBytes_ -= std::min(prefetchedBytes_, header.size() + body.size());
    prefetched_.erase(kept);
  } else if (const int fetched = Fetch(index, header, body, 0); fetched != 0) {
    return fetched;
  }
  record.Clear();
  header = qvEmUnfold(header);
  record.ParseHeaders(header);
  if (top_.Read(header))
    top_.Process(body, record, limits_.maxAttachment);
  else
    qvEmReadPlainBody(body, record, limits_.maxAttachment);
  return 0;
}
