// The postal barcodes' symbology (POSTNET): digits only, ZIP+4 and delivery point data
// filled with zeros to 9 or 11 digits, the check digit that makes the digit sum a
// multiple of 10, and the bars (height index 1 tall, 0 short) between two tall frame
// bars, one space (index 0) after every bar but the last.
#pragma once

#include <string>
#include <string_view>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

enum class PostalKind { kZip, kZip4, kDeliveryPoint };

bool PostalValidChar(char16_t c);
std::u16string PostalValid(PostalKind kind, std::u16string_view data);
Elements PostalElements(std::u16string_view valid);

}  // namespace qvbc
