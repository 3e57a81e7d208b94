// Barcode data texts come from client programs and archives: any text must validate and
// build its elements in every symbology without a crash or a read past a table, and every
// element must name an entry its symbology's tables have.
//
// Input: byte 0 the symbology (its value modulo 14), byte 1 bit 0 the checksum flag, then
// the data text as UTF-16 little-endian code units.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/textlayout/bc_code128_symbols.h"
#include "lib/textlayout/bc_code39_codabar_symbols.h"
#include "lib/textlayout/bc_postal_symbols.h"
#include "lib/textlayout/bc_two_of_five_symbols.h"
#include "lib/textlayout/bc_upcean_symbols.h"

namespace {

// Every element within 0..maxIndex (and Code 128's at least 1).
void CheckIndices(const qvbc::Elements& elements, unsigned minIndex, unsigned maxIndex) {
  for (const qvbc::Element& e : elements)
    if (e.kind != qvbc::Element::kMark && (e.index < minIndex || e.index > maxIndex)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned kind = data[0] % 14;
  const bool checksum = (data[1] & 1) != 0;
  std::u16string text;
  for (std::size_t i = 2; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  if (kind < 4) {
    const qvbc::Code128Set set = kind == 0 ? qvbc::Code128Set::A : kind == 1 ? qvbc::Code128Set::B : qvbc::Code128Set::C;
    std::u16string valid;
    for (char16_t c : text)
      if (qvbc::Code128ValidChar(set, c)) valid.push_back(c);
    if (kind == 3) valid += qvbc::Ucc128Check(valid);
    CheckIndices(qvbc::Code128Elements(qvbc::Code128Values(set, valid, kind == 3)), 1, 4);
    if (kind == 3) (void)qvbc::Ucc128Shown(valid);
  } else if (kind < 7) {
    const auto k = static_cast<qvbc::TwoOfFiveKind>(kind - 4);
    CheckIndices(qvbc::TwoOfFiveElements(k, qvbc::TwoOfFiveValid(k, text, checksum)), 0, 1);
  } else if (kind == 7) {
    CheckIndices(qvbc::Code39Elements(qvbc::Code39Valid(text, checksum)), 0, 1);
  } else if (kind == 8) {
    CheckIndices(qvbc::CodabarElements(qvbc::CodabarValid(text)), 0, 1);
  } else if (kind < 12) {
    const auto k = static_cast<qvbc::UpcEanKind>(kind - 9);
    CheckIndices(qvbc::UpcEanElements(k, qvbc::UpcEanValid(k, text)), 0, 3);
  } else {
    const auto k = kind == 12 ? qvbc::PostalKind::kZip4 : qvbc::PostalKind::kDeliveryPoint;
    CheckIndices(qvbc::PostalElements(qvbc::PostalValid(k, text)), 0, 1);
  }
  return 0;
}
