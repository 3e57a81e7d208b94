// The mail reader's text rules: subjects, filter lists, names from mail and senders.
#include <cctype>
#include <fstream>
#include <string_view>

#include "lib/core/pattern_matcher.h"
#include "mail/emsrvr.h"
#include "mail/emt_text.h"

namespace {

bool SameWord(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

// The next token: the text before the next ':' (leading blanks skipped, trimmed); none
// when no ':' follows.
bool NextToken(const std::string& s, size_t& pos, std::string& token) {
  const size_t colon = s.find(':', pos);
  if (colon == std::string::npos) return false;
  token = QvEmtTrim(s.substr(pos, colon - pos));
  pos = colon + 1;
  return true;
}

bool Matches(const std::string& pattern, const std::string& name) {
  qvPatternMatcher matcher(QvEmtText(pattern), 0, 1, 1);
  unsigned start = 0, length = 0;
  return matcher.MatchPattern(QvEmtText(name), start, length) != 0;
}

}  // namespace

qvSrSubject QvEmSrvrParseSubject(const std::string& subject) {
  qvSrSubject out;
  out.control = QvEmtHasControl(subject);
  size_t pos = 0;
  std::string token;
  if (NextToken(subject, pos, token) && SameWord(token, "qvm")) {
    out.packed = true;
    std::string type;
    bool have = NextToken(subject, pos, type);
    while (have && (SameWord(type, "track") || SameWord(type, "returned"))) have = NextToken(subject, pos, type);
    out.type = have ? type : "";
    return out;
  }
  if (subject.size() >= 4 && SameWord(subject.substr(1, 3), "job")) {
    out.jobCard = true;
    out.fieldChar = subject.find(kSrFieldChar) != std::string::npos;
    if (subject.size() > 4 && subject[4] == ' ') {
      size_t a = subject.find_first_not_of(' ', 5);
      if (a != std::string::npos) out.type = subject.substr(a, subject.find(' ', a) - a);
    }
  }
  return out;
}

bool QvEmSrvrValidType(const std::string& type) {
  if (type.empty() || type.size() > 64) return false;
  for (unsigned char c : type)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  // The sections the programs read for themselves.
  for (const char* own : {"settings", "server", "email", "vorlane", "options", "messages", "paths", "files",
                          "special", "message", "emtest", "qvserver"})
    if (SameWord(type, own)) return false;
  return true;
}

std::vector<qvSrFilter> QvEmSrvrParseFilters(const std::string& list) {
  std::vector<qvSrFilter> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = QvEmtTrim(list.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) out.push_back({entry, ""});
    else out.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
  return out;
}

std::optional<std::string> QvEmSrvrMatch(const std::vector<qvSrFilter>& filters, const std::string& name,
                                         const std::string& path, bool tnef) {
  for (const qvSrFilter& f : filters) {
    if (tnef && f.pattern.find_first_of("*?") != std::string::npos) continue;
    if (Matches(f.pattern, name)) return f.directory.empty() ? path : f.directory;
  }
  return std::nullopt;
}

bool QvEmSrvrIsTnef(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  return in.read(head, 4) && std::string_view(head, 4) == std::string_view("\x78\x9F\x3E\x22", 4);
}

std::optional<std::string> QvEmSrvrSafeName(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == "." || base == ".." || QvEmtHasControl(base)) return std::nullopt;
  // Visible: leading dots go, and what is left of a name that was only an extension
  // (".dat", "..dat") is that extension's.
  if (base[0] == '.') {
    base.erase(0, base.find_first_not_of('.'));
    base = base.empty() ? "attachment" : base.find('.') == std::string::npos ? "attachment." + base : base;
  }
  // Short enough for the file system with the suffix of a clash: its stem cut at a
  // character's start, its extension kept (one longer than kSrMaxExtension is no
  // extension but part of the name).
  if (base.size() > kSrMaxName) {
    const size_t dot = base.rfind('.');
    const std::string extension =
        dot != std::string::npos && dot > 0 && base.size() - dot <= kSrMaxExtension ? base.substr(dot) : std::string();
    const size_t room = kSrMaxName - extension.size();
    size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    // Bytes that are no UTF-8 at all are cut where the room ends.
    base = base.substr(0, keep > 0 ? keep : room) + extension;
  }
  return base;
}

bool QvEmSrvrSenderAllowed(const std::string& from, const std::string& patterns) {
  std::string address = from;
  const size_t lt = from.rfind('<');
  if (lt != std::string::npos) {
    const size_t gt = from.find('>', lt);
    address = from.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
  }
  address = QvEmtTrim(address);
  if (address.empty() || QvEmtHasControl(address)) return false;
  for (const qvSrFilter& p : QvEmSrvrParseFilters(patterns))
    if (p.pattern == "*" || Matches(p.pattern, address)) return true;
  return false;
}
