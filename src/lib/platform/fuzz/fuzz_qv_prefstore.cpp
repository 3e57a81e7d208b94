// Random store files through the INI reader: whatever is read writes back to a text that
// reads the same again, so a save never changes what it did not touch.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/platform/ini_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qvIniStore first = qvIniStore::Parse(text);
  const std::string written = first.Text();
  const qvIniStore second = qvIniStore::Parse(written);
  if (second.Text() != written) __builtin_trap();
  if (second.Sections().size() != first.Sections().size()) __builtin_trap();
  for (size_t i = 0; i < first.Sections().size(); ++i) {
    const auto& a = first.Sections()[i];
    const auto& b = second.Sections()[i];
    if (!a.name.Equals(b.name) || a.values.size() != b.values.size()) __builtin_trap();
    for (size_t j = 0; j < a.values.size(); ++j)
      if (!a.values[j].key.Equals(b.values[j].key) || !a.values[j].text.Equals(b.values[j].text)) __builtin_trap();
  }
  return 0;
}
