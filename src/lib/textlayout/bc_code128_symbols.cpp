/*
 * Turns a text into the Code 128 symbol values, then into bars and spaces. Code128Values builds
 * the value list and closes it with check and stop; Code128Elements looks each value up in the
 * pattern table, so it expects a finished list. The two Ucc128 functions work on the digits alone
 * and produce text, not values. No state is kept between calls.
 */
#include "lib/textlayout/bc_code128_symbols.h"

#include "symbology/code128.h"
#include "symbology/two_of_five.h"

namespace qvbc {

namespace {

constexpr uint8_t kCode128Fnc1 = 102;
// The start value is this plus the set's position in Code128Set, so A, B and C give 103, 104 and
// 105; reordering the enum would change the start drawn.
constexpr uint8_t kCode128StartA = 103;
using symbology::kCode128CodeA;
using symbology::kCode128CodeB;
using symbology::kCode128Shift;

// These three helpers know just A and B and treat C as B; Code128Values calls them on its A/B
// branch alone.
bool InSet(Code128Set set, char16_t c) { return set == Code128Set::A ? symbology::Code128InA(c) : symbology::Code128InB(c); }
uint8_t ValueIn(Code128Set set, char16_t c) { return set == Code128Set::A ? symbology::Code128ValueA(c) : symbology::Code128ValueB(c); }
Code128Set Other(Code128Set set) { return set == Code128Set::A ? Code128Set::B : Code128Set::A; }

std::string Code128Digits(std::u16string_view text) {
  std::string d;
  for (char16_t c : text)
    if (IsDigit16(c)) d.push_back(static_cast<char>(c));
  return d;
}

}  // namespace

bool Code128ValidChar(Code128Set set, char16_t c) { return set == Code128Set::C ? IsDigit16(c) : c < 128; }

std::vector<uint8_t> Code128Values(Code128Set set, std::u16string_view valid, bool ucc) {
  std::vector<uint8_t> values = {static_cast<uint8_t>(kCode128StartA + static_cast<int>(set))};
  if (ucc) values.insert(values.end(), {kCode128Fnc1, 0});
  if (set == Code128Set::C) {
    std::size_t i = 0;
    // Testing i + 1 keeps the empty text out of the loop and leaves i on an unpaired last digit:
    // "123" gives 105, 12, then 100 and 19.
    for (; i + 1 < valid.size(); i += 2) values.push_back(static_cast<uint8_t>(DigitValue(valid[i]) * 10 + DigitValue(valid[i + 1])));
    if (i < valid.size()) values.insert(values.end(), {kCode128CodeB, symbology::Code128ValueB(u'0' + DigitValue(valid[i]))});
  } else {
    // A character of the other subset goes out after SHIFT when it stands alone, after a
    // code change when the next one is of that subset too.
    Code128Set in = set;
    for (std::size_t i = 0; i < valid.size(); ++i) {
      const char16_t c = valid[i];
      if (!Code128ValidChar(set, c)) continue;
      if (InSet(in, c)) {
        values.push_back(ValueIn(in, c));
        continue;
      }
      // The look-ahead skips characters that will not be drawn, so they cannot split a run. From
      // set B, U+0001 before U+0002 gives 101, 65, 66; before "b" it gives 98, 65 and the set
      // stays B.
      std::size_t next = i + 1;
      while (next < valid.size() && !Code128ValidChar(set, valid[next])) ++next;
      if (next < valid.size() && !InSet(in, valid[next])) {
        values.push_back(in == Code128Set::A ? kCode128CodeB : kCode128CodeA);
        in = Other(in);
        values.push_back(ValueIn(in, c));
      } else {
        values.insert(values.end(), {kCode128Shift, ValueIn(Other(in), c)});
      }
    }
  }
  // The check is computed over start and data, so it has to come before the stop is appended.
  values.push_back(symbology::Code128Check(values));
  values.push_back(symbology::kCode128Stop);
  return values;
}

Elements Code128Elements(const std::vector<uint8_t>& values) {
  Elements out;
  out.reserve(values.size() * 6 + 1);
  for (uint8_t v : values) {
    const std::string_view pattern = symbology::kCode128Patterns[v];
    // Patterns open with a bar, so even positions are bars and odd ones spaces; the digit '2'
    // becomes index 2.
    for (std::size_t e = 0; e < pattern.size(); ++e)
      out.push_back({e % 2 == 0 ? Element::kBar : Element::kSpace, static_cast<uint8_t>(pattern[e] - '0')});
  }
  out.push_back({Element::kBar, 2});
  return out;
}

std::u16string Ucc128Check(std::u16string_view valid) {
  return std::u16string(1, static_cast<char16_t>(u'0' + symbology::Mod10Weighted31(Code128Digits(valid))));
}

std::u16string Ucc128Shown(std::u16string_view valid) {
  std::u16string shown(valid);
  // Inserting from the right keeps the positions further left valid. A shorter text gets the space
  // at its end instead of raising out_of_range.
  for (std::size_t at : {17u, 8u, 1u}) shown.insert(at < shown.size() ? at : shown.size(), 1, u' ');
  return u"(00) " + shown;
}

}  // namespace qvbc
