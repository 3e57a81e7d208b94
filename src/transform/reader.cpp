// The look-ahead queue, split points and the text search of the report reader.
#include "transform/reader.h"

#include <cstdlib>
#include <cstring>

#include "runtime/profile.h"

namespace {

// Set numbers are matched as whole comma-delimited entries, so a blank next to a number would keep
// it from being found.
constexpr char kDefaultMbcsSets[] = "932,936,949,950,10,11,12,13,14,15,20,21,22,30,32,33,34,35,36,37,108";

// A "0x" prefix selects base 16 and other text is read in base 10, so "0xA1" and "161" both give
// 161 and a plain leading zero does not mean octal.
unsigned ParseLeadByte(const std::string& s) {
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  return static_cast<unsigned>(std::strtoul(s.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10));
}

bool IsLead(const TransContext& c, unsigned char b) {
  for (const TransLeadRange& r : c.leadRanges)
    if (b >= r.low && b <= r.high) return true;
  return false;
}

}  // namespace

void TransSetupMbcs(TransContext& c) {
  c.mbcsMode = 0;
  c.leadRanges.clear();
  // The added commas let the first and last entries match like the others and stop partial hits:
  // 93 is not found inside "932".
  const std::string sets = "," + ProfileGetString("MBCS", "SymbolSets", kDefaultMbcsSets, 1024) + ",";
  if (sets.find("," + std::to_string(c.symbolSet) + ",") == std::string::npos) return;
  c.mbcsMode = 1;
  const std::string key = "LeadBytes_" + std::to_string(c.symbolSet);
  const std::string ranges = ProfileGetString("MBCS", key, c.symbolSet == 108 ? "192:253" : "161:254", 1024);
  std::size_t pos = 0;
  while (pos <= ranges.size() && c.leadRanges.size() < 10) {
    std::size_t end = ranges.find(',', pos);
    if (end == std::string::npos) end = ranges.size();
    std::string entry = ranges.substr(pos, end - pos);
    while (!entry.empty() && entry[0] == ' ') entry.erase(0, 1);
    const std::size_t colon = entry.find(':');
    if (!entry.empty() && entry[0] >= '0' && entry[0] <= '9' && colon != std::string::npos)
      c.leadRanges.push_back({ParseLeadByte(entry.substr(0, colon)), ParseLeadByte(entry.substr(colon + 1))});
    pos = end + 1;
  }
}

std::size_t TransFindText(const TransContext& c, std::string_view line, std::string_view text, std::size_t from) {
  if (from > line.size()) return std::string_view::npos;
  if (c.mbcsMode == 0 || c.symbolSet == 108) return line.find(text, from);
  // Walk characters from the line's start so that a trail byte is never a start.
  std::size_t i = 0;
  // Whether a byte is a trail byte depends on the bytes before it, so the walk cannot begin at
  // from. With a lead byte at 0 and "A" as its trail byte at 1, i goes from 0 to 2 and that "A" is
  // not reported.
  while (i < line.size()) {
    const bool lead = IsLead(c, static_cast<unsigned char>(line[i]));
    if (i >= from && line.compare(i, text.size(), text) == 0) return i;
    i += lead ? 2 : 1;
  }
  return std::string_view::npos;
}

// Columns count from 1 and the last is inclusive: "ABC" with first column 5 is searched from
// offset 4, and found there it ends at 7, so lastColumn must be at least 7.
bool TransRecognizes(const TransContext& c, const TransRecognizer& r, std::string_view line) {
  const std::size_t at = TransFindText(c, line, r.text, r.firstColumn - 1);
  return at != std::string_view::npos && at + r.text.size() <= r.lastColumn;
}

namespace {

// Reads one line into the queue and sets the split marks it causes.
int FillOne(TransContext& c) {
  std::string text;
  const std::size_t max = c.recordSize > 2 ? static_cast<std::size_t>(c.recordSize - 2) : 0;
  const int rc = c.input.ReadLine(text, max);
  if (rc == 3) {
    // The end is queued behind the lines already read, so those are handed out before the caller
    // sees 3.
    c.queue.push_back(TransLine{TransLine::kEnd, {}});
    return 0;
  }
  if (rc != 0) return rc;
  c.queue.push_back(TransLine{TransLine::kOrdinary, std::move(text)});
  const TransRecognizer* match = nullptr;
  for (const TransRecognizer& r : c.splits)
    if (TransRecognizes(c, r, c.queue.back().text)) {
      match = &r;
      break;
    }
  if (match == nullptr) {
    // An offset of 2 marks the second line after the match: the countdown goes to 1 on the next
    // line and to 0 on the one after. A line that matches a recogniser does not count down.
    if (c.splitCountdown > 0 && --c.splitCountdown == 0) c.queue.back().kind = TransLine::kSplit;
    return 0;
  }
  const int n = match->lineOffset;
  if (n <= 0 && c.firstSplit) {
    c.firstSplit = false;
    return 0;
  }
  if (n > 0) {
    c.splitCountdown = n;
    return 0;
  }
  // An offset of -2 with five lines queued marks index 2. The line must still be queued, so
  // lookAhead has to be greater than the distance back.
  const std::size_t back = static_cast<std::size_t>(-n);
  if (back >= c.queue.size()) return 232;
  c.queue[c.queue.size() - 1 - back].kind = TransLine::kSplit;
  return 0;
}

}  // namespace

int TransReadInputLine(TransContext& c, std::string& line) {
  // Filling up before a line is handed out gives later lines the chance to mark the head as a
  // split. The end entry stops the filling and stays queued, so further calls return 3 again.
  while (static_cast<int32_t>(c.queue.size()) < c.lookAhead && (c.queue.empty() || c.queue.back().kind != TransLine::kEnd))
    if (int rc = FillOne(c); rc != 0) return rc;
  TransLine& head = c.queue.front();
  if (head.kind == TransLine::kSplit) {
    head.kind = TransLine::kOrdinary;
    return -1;
  }
  if (head.kind == TransLine::kEnd) return 3;
  line = std::move(head.text);
  c.queue.pop_front();
  ++c.linesTaken;
  return 0;
}
