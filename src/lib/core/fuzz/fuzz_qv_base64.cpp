// Any bytes as Base64 text and as encoded-string lines: the decoders stay inside their
// room and refuse bad text with 16777; what decodes encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto n = static_cast<uint32_t>(size);
  const auto* text = reinterpret_cast<const char*>(data);
  for (uint32_t room : {Base64DecodeLength(n), 3u}) {
    std::string out(room, '\0');
    uint32_t got = room;
    try {
      Base64Decode(out.data(), got, text, n);
      if (got > room) __builtin_trap();
      std::string back(Base64EncodeLength(got, 0), '\0');
      Base64Encode(back.data(), out.data(), got, 0);
      uint32_t again = Base64DecodeLength(static_cast<uint32_t>(back.size()));
      std::string twice(again, '\0');
      Base64Decode(twice.data(), again, back.data(), static_cast<uint32_t>(back.size()));
      if (twice.substr(0, again) != out.substr(0, got)) __builtin_trap();
    } catch (const qvExFull& e) {
      if (e.FirstResId() != 16777) __builtin_trap();
    }
  }
  // The same bytes as the lines of an encoded string, widened unit by unit.
  std::u16string wide(text, text + size);
  qvEncodedString encoded(qvString(wide.c_str(), n), 0);
  for (int32_t max : {0, 7, 4096}) {
    std::string out(static_cast<size_t>(max), '\0');
    int32_t got = -1;
    try {
      encoded.GetBinary(max, out.data(), &got);
      if (got < 0 || got > max) __builtin_trap();
    } catch (const qvExFull& e) {
      if (e.FirstResId() != 16777) __builtin_trap();
    }
  }
  return 0;
}
