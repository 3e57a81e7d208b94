// Any bytes as UTF-8 and UTF-16: the decoders stay inside input and output, measuring
// agrees with converting, and UCS-2 that came from UTF-8 goes back to the bytes it came
// from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);  // 0-terminated copy
  const auto n = static_cast<uint32_t>(size);
  const uint32_t units = ConvertFromUTF8(nullptr, 0, bytes.c_str(), n);
  std::u16string ucs(units, u'\0');
  if (ConvertFromUTF8(ucs.data(), units, bytes.c_str(), n) != units) __builtin_trap();
  const uint32_t length = ConvertToUTF8(nullptr, 0, ucs.c_str(), units);
  std::string back(length, '\0');
  if (ConvertToUTF8(back.data(), length, ucs.c_str(), units) != length) __builtin_trap();
  // What decoded is the front of the input (a leading mark skipped), byte for byte.
  const size_t from = n > 3 && qvIsUTF8(bytes.c_str()) ? 3 : 0;
  if (bytes.compare(from, back.size(), back) != 0) __builtin_trap();
  if (qvUTF8strlen(bytes.c_str(), n) > n || qvUTF8ByteLen(bytes.c_str(), n) > n) __builtin_trap();
  for (eEndianType order : {qvBigEndian, qvLittleEndian, qvUnmarked}) {
    const uint32_t wide = ConvertFromUTF16(nullptr, 0, bytes.c_str(), n, order);
    std::u16string w(wide + 1, u'\0');
    if (ConvertFromUTF16(w.data(), wide, bytes.c_str(), n, order) != wide || wide > n / 2) __builtin_trap();
    if (qvUTF16strlen(bytes.c_str(), order, static_cast<int>(n)) > n / 2) __builtin_trap();
    char16_t unit = 0;
    if (qvUTF16toUCS(unit, bytes.c_str(), n, order) > static_cast<int>(n)) __builtin_trap();
  }
  char16_t unit = 0;
  if (qvUTF8toUCS(unit, bytes.c_str(), n) > static_cast<int>(n)) __builtin_trap();
  return 0;
}
