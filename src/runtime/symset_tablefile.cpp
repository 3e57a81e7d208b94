#include "runtime/symset_tablefile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/pathutil.h"
#include "runtime/symset_internal.h"

namespace {

// What each byte is to a table file: a hexadecimal digit's value, kWhite, or kOther. A
// table of a few hundred pairs is read by every job that converts text.
constexpr signed char kWhite = -2, kOther = -1;
constexpr std::array<signed char, 256> kCharKinds = [] {
  std::array<signed char, 256> kinds{};
  kinds.fill(kOther);
  for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) kinds[static_cast<unsigned char>(c)] = kWhite;
  for (int d = 0; d < 10; ++d) kinds[static_cast<unsigned char>('0' + d)] = static_cast<signed char>(d);
  for (int d = 0; d < 6; ++d) {
    kinds[static_cast<unsigned char>('a' + d)] = static_cast<signed char>(10 + d);
    kinds[static_cast<unsigned char>('A' + d)] = static_cast<signed char>(10 + d);
  }
  return kinds;
}();

signed char KindOf(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }
bool IsWhite(char c) { return KindOf(c) == kWhite; }

// The next white-space separated word as a code; nothing when there is none or it is not
// one to four hexadecimal digits.
std::optional<uint16_t> NextCode(std::string_view text, std::size_t& pos) {
  // Walked with a local index and pointer: through the reference, every byte read (a char,
  // which may alias anything) would reload the position and every step store it.
  const char* const s = text.data();
  const std::size_t size = text.size();
  std::size_t at = pos;
  while (at < size && IsWhite(s[at])) ++at;
  const std::size_t start = at;
  unsigned value = 0;
  for (; at < size; ++at) {
    const int d = KindOf(s[at]);
    if (d == kWhite) break;
    if (d < 0 || at - start == 4) {
      pos = at;
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(d);
  }
  pos = at;
  if (at == start) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// A pair as the shipped tables write each: one white-space character, four digits, one
// white-space character, four digits, then white space or the end. What two NextCode
// calls give for such a text, a tenth of their work; false (pos unmoved) for any other.
bool NextPairOfFourDigits(std::string_view text, std::size_t& pos, SymSetPair& pair) {
  constexpr std::size_t kLength = 10;
  if (text.size() - pos < kLength) return false;
  const char* const p = text.data() + pos;
  if (!IsWhite(p[0]) || !IsWhite(p[5]) || (text.size() - pos > kLength && !IsWhite(p[kLength]))) return false;
  unsigned source = 0, target = 0;
  for (std::size_t i = 1; i <= 4; ++i) {
    const int s = KindOf(p[i]), t = KindOf(p[i + 5]);
    if ((s | t) < 0) return false;  // white space or no digit
    source = source * 16 + static_cast<unsigned>(s);
    target = target * 16 + static_cast<unsigned>(t);
  }
  pair = {static_cast<uint16_t>(source), static_cast<uint16_t>(target)};
  pos += kLength;
  return true;
}

// The smallest pair text is "0 0" and a separator.
constexpr std::size_t kMinPairText = 4;

}  // namespace

int SymSetTableFileCount(std::string_view text, std::size_t& pos) {
  constexpr std::string_view kItems = "Items:";
  pos = 0;
  if (text.substr(0, kItems.size()) != kItems) return -1;
  pos = kItems.size();
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  std::size_t start = pos;
  long long count = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    count = count * 10 + (text[pos] - '0');
    if (count > static_cast<long long>(text.size())) return -1;
    ++pos;
  }
  if (pos == start) return -1;
  if (static_cast<std::size_t>(count) > (text.size() - pos + 1) / kMinPairText + 1) return -1;
  return static_cast<int>(count);
}

bool SymSetReadTableFile(std::string_view text, std::size_t pos, int count, std::vector<SymSetPair>& pairs,
                         std::string& error) {
  pairs.clear();
  pairs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    SymSetPair pair;
    if (NextPairOfFourDigits(text, pos, pair)) {
      pairs.push_back(pair);
      continue;
    }
    auto source = NextCode(text, pos);
    auto target = source ? NextCode(text, pos) : std::nullopt;
    if (!target) {
      error = "pair " + std::to_string(i + 1) + " of " + std::to_string(count) +
              " is missing or not two hexadecimal codes of up to four digits";
      pairs.clear();
      return false;
    }
    pairs.push_back({*source, *target});
  }
  return true;
}

bool SymSetParseTableFile(std::string_view text, std::vector<SymSetPair>& pairs, std::string& error) {
  std::size_t pos = 0;
  int count = SymSetTableFileCount(text, pos);
  if (count < 0) {
    error = "the first line is not \"Items:\" and a count the file can hold";
    return false;
  }
  if (!SymSetReadTableFile(text, pos, count, pairs, error)) return false;
  // Sorted by source, and by target among equal sources so that the smallest is kept. The
  // shipped tables list each source once, in order: nothing to do for them.
  if (std::adjacent_find(pairs.begin(), pairs.end(), [](const SymSetPair& a, const SymSetPair& b) {
        return a.source >= b.source;
      }) == pairs.end())
    return true;
  std::sort(pairs.begin(), pairs.end(), [](const SymSetPair& a, const SymSetPair& b) {
    return a.source != b.source ? a.source < b.source : a.target < b.target;
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const SymSetPair& a, const SymSetPair& b) { return a.source == b.source; }),
              pairs.end());
  return true;
}

bool SymSetLoadTableFile(const std::string& name, SymSetId from, SymSetId to, std::vector<SymSetPair>& pairs) {
  std::string dir = SymSetKeysDirectory();
  std::string tried[] = {name, dir + name, dir + std::string(PathFindFileName(name))};
  std::optional<std::string> text;
  std::string found;
  for (const std::string& candidate : tried) {
    if (candidate.empty()) continue;
    // Key files written on Windows may name a table in another case than the file has.
    // Where neither the name nor another case of it is there, there is nothing to open:
    // the key files name their tables relative to the current directory first, which at
    // every job is a look that fails.
    std::optional<std::string> path = port::FindIgnoringCase(port::MapPath(candidate));
    if (!path) continue;
    port::File f = port::File::Open(*path, "r");
    if (!f) continue;
    found = *path;
    // Read at most one byte past the limit, so that an oversized file is told apart.
    std::string content;
    char buf[65536];
    std::size_t n;
    while (content.size() <= kSymSetMaxTableFile && (n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
      content.append(buf, n);
    if (!std::ferror(f.get())) text = std::move(content);
    break;
  }
  if (found.empty()) {
    SymSetReport(kSymSetMsgOpen, name.c_str(), dir.c_str());
    return false;
  }
  std::string error;
  if (!text) error = "it cannot be read";
  else if (text->size() > kSymSetMaxTableFile) error = "it is larger than a translation table can be";
  if (!error.empty() || !SymSetParseTableFile(*text, pairs, error)) {
    std::string detail = "not a translation table: " + error;
    SymSetReport(kSymSetMsgOpen, found.c_str(), detail.c_str());
    pairs.clear();
    return false;
  }
  char msg[400];
  std::snprintf(msg, sizeof msg, "VORLKEYS: Loaded tablefile (%s) for %d to %d translation.", found.c_str(), from, to);
  SymSetReport(kSymSetMsgInfo, msg, nullptr);
  return true;
}
