// The job card handler's rules and its search of the data file (nojob.h).
#include <cctype>
#include <cstring>

#include "runtime/strutil.h"
#include "tools/nojob.h"

namespace {

bool IsRuleBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void SkipRuleBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && IsRuleBlank(line[at])) ++at;
}

// One to three digits; false when there are none.
bool ReadRuleNumber(std::string_view line, std::size_t& at, int& value) {
  SkipRuleBlanks(line, at);
  std::size_t digits = 0;
  value = 0;
  while (at < line.size() && digits < 3 && line[at] >= '0' && line[at] <= '9') {
    value = value * 10 + (line[at] - '0');
    ++at, ++digits;
  }
  return digits > 0;
}

// A text part: a run up to a blank, or a quoted text with "" for a quote. False when
// there is none, its quote is not closed, or it is longer than limit.
bool ReadRuleText(std::string_view line, std::size_t& at, std::size_t limit, std::string& text) {
  SkipRuleBlanks(line, at);
  text.clear();
  if (at >= line.size()) return false;
  if (line[at] != '"') {
    while (at < line.size() && !IsRuleBlank(line[at])) text.push_back(line[at++]);
    return text.size() <= limit;
  }
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') {
      if (at + 1 < line.size() && line[at + 1] == '"') {
        text.push_back('"');
        ++at;
        continue;
      }
      ++at;
      return text.size() <= limit && (at >= line.size() || IsRuleBlank(line[at]));
    }
    text.push_back(line[at]);
  }
  return false;  // no closing quote
}

void ShowRest(std::string_view line, std::size_t at) {
  std::printf("String was `%.*s`\n", static_cast<int>(line.size() - std::min(at, line.size())),
              line.data() + std::min(at, line.size()));
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (StrEqualNoCase(text.substr(i, part.size()), part)) return true;
  return false;
}

}  // namespace

void NoJobSkipByteOrderMark(std::FILE* f) {
  unsigned char bom[3];
  const std::size_t n = std::fread(bom, 1, 3, f);
  if (!(n == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)) std::rewind(f);
}

int NoJobParseRule(std::string_view line, NoJobRule& rule) {
  std::size_t at = 0;
  SkipRuleBlanks(line, at);
  if (at >= line.size()) return 1;
  if (!ReadRuleNumber(line, at, rule.first) || !ReadRuleNumber(line, at, rule.last) || rule.first < 1 ||
      rule.last < rule.first)
    return kNoJobBadLines;
  std::size_t from = at;
  if (!ReadRuleText(line, at, kNoJobMaxSearch, rule.search)) {
    ShowRest(line, from);
    return kNoJobBadSearch;
  }
  from = at;
  // Read up to 4,096 characters: a card of 4,095 or 4,096 is told apart from one whose
  // quoting is wrong or that runs past what any card may hold.
  if (!ReadRuleText(line, at, kNoJobMaxCard + 2, rule.card)) {
    ShowRest(line, from);
    return kNoJobBadCard;
  }
  if (rule.card.size() > kNoJobMaxCard) return kNoJobCardTooLong;
  if (!ContainsNoCase(rule.card, "job")) return kNoJobCardNoJob;
  return 0;
}

int NoJobSearch(std::FILE* data, const NoJobRule& rule, bool& found) {
  found = false;
  std::rewind(data);
  NoJobSkipByteOrderMark(data);
  char piece[kNoJobMaxDataLine + 1];
  for (int number = 1; number <= rule.last; ++number) {
    if (std::fgets(piece, sizeof piece, data) == nullptr) break;
    if (number >= rule.first && ContainsNoCase(piece, rule.search)) {
      found = true;
      return 0;
    }
  }
  return std::ferror(data) ? kNoJobDataRead : 0;
}

int NoJobFindCard(std::FILE* rules, std::FILE* data, std::string& card) {
  // Rule lines are short; one that runs past this cannot be a rule the handler reads.
  constexpr std::size_t kMaxRuleLine = 8192;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(rules)) != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      if (line.size() > kMaxRuleLine) return kNoJobRulesRead;
    }
    if (std::ferror(rules)) return kNoJobRulesRead;
    if (c == EOF && line.empty()) return kNoJobNoMatch;
    NoJobRule rule;
    const int rc = NoJobParseRule(line, rule);
    if (rc == 1) continue;
    if (rc != 0) return rc;
    bool found = false;
    if (int s = NoJobSearch(data, rule, found); s != 0) return s;
    if (found) {
      card = rule.card;
      return 0;
    }
  }
}
