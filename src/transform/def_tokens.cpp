/*
 * Cuts one definition line into texts and words from left to right and turns words into numbers.
 * Text and Word share the position pos: each skips blanks, takes its token and leaves pos behind
 * it, so the calls must follow the order of the fields in the record. The two parse functions keep
 * no state and accept a word only when the whole of it is a number.
 */
#include "transform/def_tokens.h"

#include <charconv>

namespace {

bool IsTokenEnd(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void TransTokenizer::SkipBlanks() {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

bool TransTokenizer::AtEnd() {
  SkipBlanks();
  return pos >= line.size() || line[pos] == '\n' || line[pos] == '\r';
}

bool TransTokenizer::Text(std::string& out) {
  out.clear();
  SkipBlanks();
  if (pos >= line.size() || line[pos] == '\n') return true;
  if (quote != '\0' && line[pos] == quote) {
    for (++pos; pos < line.size(); ++pos) {
      if (line[pos] == quote) {
        if (pos + 1 < line.size() && line[pos + 1] == quote) {
          out += quote;
          ++pos;
          continue;
        }
        ++pos;
        return out.size() <= 255;
      }
      out += line[pos];
    }
    return false;
  }
  while (pos < line.size() && !IsTokenEnd(line[pos])) out += line[pos++];
  // An unquoted text has to be followed by a blank, tab or line feed. One that runs to the very
  // end of line fails, so line must carry its line feed.
  return pos < line.size() && out.size() <= 255;
}

bool TransTokenizer::Word(std::string& out, std::size_t max) {
  out.clear();
  SkipBlanks();
  while (pos < line.size() && !IsTokenEnd(line[pos]) && line[pos] != '\r') out += line[pos++];
  return !out.empty() && out.size() <= max;
}

bool TransParseInt(std::string_view w, int64_t& value) {
  if (w.empty()) return false;
  // from_chars takes a minus sign but no plus, so a leading plus is stepped over here.
  std::size_t i = (w[0] == '+') ? 1 : 0;
  if (i == w.size()) return false;
  auto [p, ec] = std::from_chars(w.data() + i, w.data() + w.size(), value);
  return ec == std::errc() && p == w.data() + w.size();
}

bool TransParseUnsigned(std::string_view w, uint64_t& value) {
  if (w.empty() || w[0] < '0' || w[0] > '9') return false;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
  return ec == std::errc() && p == w.data() + w.size();
}
