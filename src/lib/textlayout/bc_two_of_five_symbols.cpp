/*
 * Turns raw text into the digits of a 2 of 5 symbol, and those digits into narrow and wide bars
 * and spaces. TwoOfFiveValid comes first; TwoOfFiveElements looks up each character it encodes
 * without filtering, so its input must hold digits only.
 */
#include "lib/textlayout/bc_two_of_five_symbols.h"

#include <string>

#include "symbology/two_of_five.h"

namespace qvbc {

namespace {

constexpr uint8_t kN = 0, kW = 1;

bool TwoOfFiveWide(char16_t digit, int element) {
  return ((symbology::kTwoOfFivePatterns[DigitValue(digit)] >> (4 - element)) & 1) != 0;
}

// Widths alternate from a bar, so a list of even length ends in a space and the next digit can
// begin with a bar.
void AddTwoOfFive(Elements& out, std::initializer_list<uint8_t> widths) {
  int e = 0;
  for (uint8_t w : widths) out.push_back({e++ % 2 == 0 ? Element::kBar : Element::kSpace, w});
}

}  // namespace

bool TwoOfFiveValidChar(char16_t c) { return IsDigit16(c); }

std::u16string TwoOfFiveCheck(std::u16string_view digits) {
  std::string narrow(digits.begin(), digits.end());
  return std::u16string(1, static_cast<char16_t>(u'0' + symbology::Mod10Weighted31(narrow)));
}

std::u16string TwoOfFiveValid(TwoOfFiveKind kind, std::u16string_view data, bool checksum) {
  std::u16string valid = KeepValid(data, TwoOfFiveValidChar);
  // The check digit is counted before it exists. "123" without one becomes "0123"; with one, 3 + 1
  // is even, so no zero is added and the result is "1236".
  if (kind == TwoOfFiveKind::kInterleaved && (valid.size() + (checksum ? 1 : 0)) % 2 != 0) valid.insert(0, 1, u'0');
  if (checksum) valid += TwoOfFiveCheck(valid);
  return valid;
}

Elements TwoOfFiveElements(TwoOfFiveKind kind, std::u16string_view valid) {
  Elements out;
  switch (kind) {
    case TwoOfFiveKind::kIndustrial:
      AddTwoOfFive(out, {kW, kN, kW, kN, kN, kN});
      for (char16_t d : valid)
        for (int e = 0; e < 5; ++e) out.insert(out.end(), {{Element::kBar, TwoOfFiveWide(d, e) ? kW : kN}, {Element::kSpace, kN}});
      AddTwoOfFive(out, {kW, kN, kN, kN, kW});
      break;
    case TwoOfFiveKind::kInterleaved:
      AddTwoOfFive(out, {kN, kN, kN, kN});
      // Each pair shares five bar and space couples: the first digit sets the bars, the second the
      // spaces. A last digit without a partner is not encoded.
      for (std::size_t i = 0; i + 1 < valid.size(); i += 2)
        for (int e = 0; e < 5; ++e)
          out.insert(out.end(), {{Element::kBar, TwoOfFiveWide(valid[i], e) ? kW : kN},
                                 {Element::kSpace, TwoOfFiveWide(valid[i + 1], e) ? kW : kN}});
      AddTwoOfFive(out, {kW, kN, kN});
      break;
    case TwoOfFiveKind::kMatrix:
      AddTwoOfFive(out, {kW, kN, kN, kN, kN, kN});
      for (char16_t d : valid) {
        AddWidePattern(out, symbology::kTwoOfFivePatterns[DigitValue(d)], 5);
        // Separates the digit's five elements from the next digit or the stop.
        out.push_back({Element::kSpace, kN});
      }
      AddTwoOfFive(out, {kW, kN, kN, kN, kN});
      break;
  }
  return out;
}

}  // namespace qvbc
