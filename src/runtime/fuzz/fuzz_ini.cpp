// Any bytes as an INI text: look-ups and listings must stay inside their buffers and end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first line names the section and key to look for.
  std::size_t nl = text.find('\n');
  std::string head = text.substr(0, nl == std::string::npos ? 0 : nl);
  std::size_t eq = head.find('=');
  std::string section = head.substr(0, eq);
  std::string key = eq == std::string::npos ? "Key" : head.substr(eq + 1);
  for (std::size_t size2 : {1u, 2u, 7u, 256u}) {
    std::string buf(size2, '\x7f');
    bool found = false;
    int n = ProfileLookupText(text, section, key.c_str(), buf.data(), buf.size(), found);
    if (n < 0 || static_cast<std::size_t>(n) >= size2 || buf[static_cast<std::size_t>(n)] != '\0') __builtin_trap();
    n = ProfileLookupText(text, section, nullptr, buf.data(), buf.size(), found);
    if (n >= static_cast<int>(size2)) __builtin_trap();
  }
  return 0;
}
