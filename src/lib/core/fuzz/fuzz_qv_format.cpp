// Random format texts with every kind of argument, and random texts through ParseToken:
// no read outside the text, no unbounded piece, tokens that always shrink the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvformat.h"
#include "lib/core/qvstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  if (size % 2) text += static_cast<char16_t>(data[size - 1]);
  const qvString source(text.c_str(), static_cast<uint32_t>(text.size()));

  qvFormat f(source);
  f << 'c' << static_cast<unsigned char>(200) << "text" << -5 << 7u << static_cast<short>(-3)
    << static_cast<unsigned short>(65535) << -9L << 9UL << 1.5f << -1e300 << source;
  // The text, the last argument (the text again, whole: a string takes no width), and 11
  // pieces of at most 1000 units of padding and 310 digits each.
  if (f.GetString().Length() > 2 * source.Length() + 12 * 1400 + 64) __builtin_trap();

  qvFormatPos p(source);
  p << qvString(u"one") << source;
  if (p.GetString().Length() > source.Length() * (source.Length() + 4) + 8) __builtin_trap();

  qvString rest(source);
  qvString token;
  uint32_t before = rest.Length();
  while (rest.ParseToken(token)) {
    if (rest.Length() >= before) __builtin_trap();
    before = rest.Length();
  }
  return 0;
}
