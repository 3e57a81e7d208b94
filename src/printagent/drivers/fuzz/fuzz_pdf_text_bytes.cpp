// libFuzzer target for the in-place writers of a PDF text object's string: a field's text
// is the data's, any bytes of any length. The text and the room written to are each held
// in a block of exactly their size, so that a word read or written past either end shows
// under the address sanitizer, and the string made is the one a byte-by-byte escaper makes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "printagent/drivers/pdf_text_bytes.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string EscapedByByte(std::string_view text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto text = std::make_unique_for_overwrite<char[]>(size);
  if (size > 0) std::memcpy(text.get(), data, size);
  const std::string_view given(text.get(), size);

  const std::size_t room = drivers::PdfStringRoom(size);
  const auto escaped = std::make_unique_for_overwrite<char[]>(room);
  const char* end = drivers::PutPdfString(escaped.get(), given);
  Check(end >= escaped.get() && end <= escaped.get() + room);
  Check(std::string_view(escaped.get(), static_cast<std::size_t>(end - escaped.get())) == EscapedByByte(given));

  const auto copy = std::make_unique_for_overwrite<char[]>(size);
  Check(drivers::PutText(copy.get(), given) == copy.get() + size);
  Check(std::string_view(copy.get(), size) == given);
  return 0;
}
