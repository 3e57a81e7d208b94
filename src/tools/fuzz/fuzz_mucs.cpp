// Fuzz target: the translation table utility's text tables in every notation, and table
// files read back. The count line always equals the pairs written, and what is written
// reads back as the same pairs.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/symset_tablefile.h"
#include "tools/mucs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (MucsNotation n : {MucsNotation::kHex, MucsNotation::kUnicode, MucsNotation::kDecimal, MucsNotation::kBytes,
                         MucsNotation::kCmap}) {
    MucsOptions options;
    options.notation = n;
    options.reverse = size % 2 == 1;
    const std::vector<SymSetPair> pairs = MucsTextPairs(text, options);
    const std::string table = MucsTableFileText(pairs);
    std::size_t pos = 0;
    std::vector<SymSetPair> back;
    std::string error;
    const int count = SymSetTableFileCount(table, pos);
    if (count != static_cast<int>(pairs.size()) || !SymSetReadTableFile(table, pos, count, back, error))
      __builtin_trap();
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (back[i].source != pairs[i].source || back[i].target != pairs[i].target) __builtin_trap();
  }
  // The input as a table file, turned into text in each notation.
  std::size_t pos = 0;
  const int count = SymSetTableFileCount(text, pos);
  std::vector<SymSetPair> pairs;
  std::string error;
  if (count >= 0 && SymSetReadTableFile(text, pos, count, pairs, error)) {
    MucsOptions options;
    for (const SymSetPair& p : pairs) (void)MucsPairLine(p, options);
  }
  return 0;
}
