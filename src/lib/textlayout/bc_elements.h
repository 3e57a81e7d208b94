// What the barcode objects' symbology logic hands their element drawers: the validated
// text of a symbol and the sequence of its elements. The bars and spaces of a symbol are
// named by index into the barcode's tables (bar and space widths for the varying-width
// symbologies, bar heights for the postal codes); EAN and UPC also have bars at the
// guard height and the marks their digit groups are centred between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvbc {

struct Element {
  enum Kind : uint8_t {
    kBar,       // a bar of table index `index` (width, or height for the postal codes)
    kSpace,     // a space of table index `index`
    kGuardBar,  // an EAN/UPC bar of width index `index` at the guard height
    kMark,      // EAN/UPC: the current advance becomes guard mark `index` (1 to 4)
  };
  Kind kind;
  uint8_t index;
  bool operator==(const Element&) const = default;
};
using Elements = std::vector<Element>;

// The elements of a narrow/wide pattern, bar first: bit elements - 1 the first element,
// a 1 wide (index 1), a 0 narrow (index 0).
void AddWidePattern(Elements& out, unsigned pattern, int elements);

// The text without the characters validChar refuses (what every barcode's validation does
// first).
template <typename ValidChar>
std::u16string KeepValid(std::u16string_view text, ValidChar validChar) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (validChar(c)) out.push_back(c);
  return out;
}

bool IsDigit16(char16_t c);
// The value of a digit, 0 for any other character (validated texts hold digits only).
unsigned DigitValue(char16_t c);

// A length in inches as barcode units (72,000 an inch), rounded to the nearest unit.
int32_t InchUnits(double inches);

}  // namespace qvbc
