// Any bytes as a pattern (the first line) and a line of text: the token reader and the
// wildcard matcher must stay inside their buffers and end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jobdb/token.h"
#include "jobdb/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t nl = text.find('\n');
  std::string pattern = text.substr(0, nl == std::string::npos ? 0 : nl);
  std::string rest = nl == std::string::npos ? text : text.substr(nl + 1);
  pattern = pattern.c_str();  // the functions read zero-terminated strings
  for (std::size_t bufSize : {1u, 2u, 5u, 1025u}) {
    std::vector<char> line(rest.begin(), rest.end());
    line.push_back('\0');
    const std::size_t length = std::strlen(line.data());
    std::vector<char> buf(bufSize, '\x7f');
    TokenNext(line.data(), buf.data(), buf.size());
    // Every token fits its buffer with its NUL, and reading ends with the line.
    for (std::size_t n = 0; n <= length + 1; ++n) {
      if (std::memchr(buf.data(), '\0', buf.size()) == nullptr) __builtin_trap();
      if (buf[0] == '\0') break;
      TokenNext(nullptr, buf.data(), buf.size());
      if (n == length + 1) __builtin_trap();
    }
    char* at = TokenFind(line.data(), pattern.c_str(), bufSize % 2 == 0);
    if (at) {
      if (at < line.data() || at > line.data() + length) __builtin_trap();
      TokenSkip(at);
      if (std::strlen(line.data()) > length) __builtin_trap();
    }
    WildcardMatch(pattern.c_str(), rest.c_str(), bufSize == 1, bufSize == 2);
  }
  TokenReset();
  return 0;
}
