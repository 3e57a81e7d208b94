// libFuzzer target for the symbol-set readers of outside input: translation table files,
// the UTF-8 and UTF-7 decoders, and conversions between the forms and the built-in
// functions. The first byte picks the reader; nothing may crash, read out of bounds or
// disagree with itself (a conversion always fits the length computed for it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset.h"
#include "runtime/symset_codecs.h"
#include "runtime/symset_convert.h"
#include "runtime/symset_tablefile.h"

namespace {

// Pairs of sets whose conversion needs no key file.
constexpr SymSetId kPairs[][2] = {
    {108, 102}, {107, 102}, {102, 108}, {102, 107}, {118, 117}, {103, 108}, {108, 107},
    {10, 13},   {13, 10},   {36, 35},   {37, 30},   {5, 0},     {40, 2},    {5, -2},
};

void TableFile(std::string_view text) {
  std::vector<SymSetPair> pairs;
  std::string error;
  if (SymSetParseTableFile(text, pairs, error)) {
    for (std::size_t i = 1; i < pairs.size(); ++i)
      if (pairs[i - 1].source >= pairs[i].source) __builtin_trap();  // sorted, one per source
  } else if (error.empty() || !pairs.empty()) {
    __builtin_trap();
  }
}

void Decoders(std::string_view text) {
  // Each byte gives at most one unit.
  std::string out(2 * text.size() + 2, '\0');
  SymSetSink utf8(out.data(), out.size());
  SymSetUtf8Decode(text, utf8);
  SymSetSink utf7(out.data(), out.size());
  SymSetUtf7Decode(text, utf7);
  SymSetSink counter(nullptr, 0);
  SymSetUtf7Encode(std::string_view(out.data(), utf7.used()), counter);
}

void Conversion(uint8_t pick, std::string_view text) {
  const SymSetId* pair = kPairs[pick % std::size(kPairs)];
  std::size_t length = SymSetConvertedLength(pair[0], pair[1], text.data(), text.size());
  std::string out;
  if (SymSetConvertAlloc(pair[0], pair[1], text.data(), text.size(), out) != 0) __builtin_trap();
  if (out.size() != length) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: TableFile(text); break;
    case 1: Decoders(text); break;
    default:
      SymSetInit(nullptr, nullptr, 0, 1, 0);
      Conversion(data[0] / 3, text);
      SymSetTerm();
      break;
  }
  return 0;
}
