// The EAN and UPC barcodes' symbology: digits only, the check digit over the data length
// (EAN-13 12 digits, EAN-8 7, UPC-A 11; short data filled with zeros, digits past it
// dropped, so a supplied check digit is replaced by the right one), and the element
// sequences with their guard bars and the marks the digit groups are centred between.
// Width index n - 1 is an element of n modules.
#pragma once

#include <string>
#include <string_view>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

enum class UpcEanKind { kEan13, kEan8, kUpcA };

bool UpcEanValidChar(char16_t c);
std::u16string UpcEanValid(UpcEanKind kind, std::u16string_view data);
// EAN-13 and UPC-A start and UPC-A ends with three 4-module spaces (room for the digits
// printed outside the bars).
Elements UpcEanElements(UpcEanKind kind, std::u16string_view valid);

}  // namespace qvbc
