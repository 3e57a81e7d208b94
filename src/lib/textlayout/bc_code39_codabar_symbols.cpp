/*
 * Maps characters to Code 39 and Codabar codes and codes to wide and narrow elements. The Valid
 * functions filter raw data through the same code lookup that the Elements functions use later, so
 * what passes validation has a pattern. Both symbologies share CharsWithGaps and differ in table,
 * element count and the handling of start and stop.
 */
#include "lib/textlayout/bc_code39_codabar_symbols.h"

#include <vector>

#include "symbology/codabar.h"
#include "symbology/code39.h"

namespace qvbc {

namespace {

// One past the last code, serving both as the "no code" result and as the modulus that keeps table
// indexes in range.
constexpr unsigned kNoCode39 = 44;
constexpr unsigned kNoCodabar = 20;
// A character's position is its code: '0' is 0, '-' is 10 and 'a' to 'd' are 16 to 19, so the
// order must match the pattern table.
constexpr std::u16string_view kCodabarSet = u"0123456789-$:/.+abcd";

// Each character with a gap (a narrow space) after it but the last.
template <typename Patterns>
Elements CharsWithGaps(const std::vector<unsigned>& codes, const Patterns& patterns, int elements) {
  Elements out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    AddWidePattern(out, patterns[codes[i]], elements);
    // Characters begin and end with a bar; without the gap two neighbours would merge into one
    // wider bar.
    if (i + 1 < codes.size()) out.push_back({Element::kSpace, 0});
  }
  return out;
}

}  // namespace

unsigned Code39Code(char16_t c) {
  const char16_t upper = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  for (unsigned i = 0; i < kNoCode39; ++i)
    if (static_cast<char16_t>(symbology::kCode39Alphabet[i]) == upper) return i;
  return kNoCode39;
}

bool Code39ValidChar(char16_t c) { return Code39Code(c) != kNoCode39; }

std::u16string Code39Valid(std::u16string_view data, bool checksum) {
  std::u16string valid = KeepValid(data, Code39ValidChar);
  // Stripping follows the filter, so "#*AB*" first becomes "*AB*" and then "AB". A lone "*" is
  // used up here, which is why the next line tests for empty again.
  if (!valid.empty() && valid.front() == u'*') valid.erase(0, 1);
  if (!valid.empty() && valid.back() == u'*') valid.pop_back();
  // Expects raw data, since each call appends a check: "A1" has codes 10 and 1, sum 11, and
  // becomes "A1B".
  if (checksum) {
    std::vector<uint8_t> codes;
    for (char16_t c : valid) codes.push_back(static_cast<uint8_t>(Code39Code(c)));
    valid.push_back(static_cast<char16_t>(symbology::kCode39Alphabet[symbology::Mod43Check(codes)]));
  }
  return valid;
}

Elements Code39Elements(std::u16string_view valid) {
  std::vector<unsigned> codes = {symbology::kCode39StartStop};
  for (char16_t c : valid) codes.push_back(Code39Code(c) % kNoCode39);
  codes.push_back(symbology::kCode39StartStop);
  return CharsWithGaps(codes, symbology::kCode39Patterns, 9);
}

// Only lower-case letters have codes here; 'A' gives 20 and is dropped by validation.
unsigned CodabarCode(char16_t c) {
  const std::size_t at = kCodabarSet.find(c);
  if (at != std::u16string_view::npos) return static_cast<unsigned>(at);
  switch (c) {
    case u't': return symbology::kCodabarA;
    case u'n': return symbology::kCodabarB;
    case u'*': return symbology::kCodabarC;
    case u'e': return symbology::kCodabarD;
    default: return kNoCodabar;
  }
}

bool CodabarValidChar(char16_t c) { return CodabarCode(c) != kNoCodabar; }

std::u16string CodabarValid(std::u16string_view data) { return KeepValid(data, CodabarValidChar); }

Elements CodabarElements(std::u16string_view valid) {
  std::vector<unsigned> codes;
  for (char16_t c : valid) codes.push_back(CodabarCode(c) % kNoCodabar);
  // An empty text counts as code 0 at both ends.
  const bool started = !codes.empty() && codes.front() >= symbology::kCodabarA;
  // Both ends are judged before either is added; otherwise the start inserted into an empty text
  // would pass for its stop. "12" becomes codes 16, 1, 2, 17.
  const bool stopped = !codes.empty() && codes.back() >= symbology::kCodabarA;
  if (!started) codes.insert(codes.begin(), symbology::kCodabarA);
  if (!stopped) codes.push_back(symbology::kCodabarB);
  return CharsWithGaps(codes, symbology::kCodabarPatterns, 7);
}

}  // namespace qvbc
