/*
 * Builds the validated digit string and, from it, the tall and short bars between the frame bars.
 */
#include "lib/textlayout/bc_postal_symbols.h"

#include <vector>

#include "symbology/postnet.h"

namespace qvbc {

bool PostalValidChar(char16_t c) { return IsDigit16(c); }

std::u16string PostalValid(PostalKind kind, std::u16string_view data) {
  std::u16string valid = KeepValid(data, PostalValidChar);
  const std::size_t fill = kind == PostalKind::kZip4 ? 9 : kind == PostalKind::kDeliveryPoint ? 11 : 0;
  // Fills at the end and never shortens: for ZIP+4, 12345 becomes 123450000, and with check digit
  // 5 the result is 1234500005.
  if (valid.size() < fill) valid.resize(fill, u'0');
  std::vector<int> digits;
  for (char16_t c : valid) digits.push_back(static_cast<int>(DigitValue(c)));
  valid.push_back(static_cast<char16_t>(u'0' + symbology::PostnetCheck(digits)));
  return valid;
}

Elements PostalElements(std::u16string_view valid) {
  Elements out = {{Element::kBar, 1}, {Element::kSpace, 0}};
  for (char16_t c : valid) {
    // DigitValue gives 0 for a character that is no digit, so the table index stays within 0 to 9.
    const uint8_t pattern = symbology::kPostnetPatterns[DigitValue(c)];
    for (int e = 0; e < 5; ++e) out.insert(out.end(), {{Element::kBar, static_cast<uint8_t>((pattern >> (4 - e)) & 1)}, {Element::kSpace, 0}});
  }
  out.push_back({Element::kBar, 1});
  return out;
}

}  // namespace qvbc
