// Any bytes as a command line, with "@file" words resolved against a few files of the
// corpus' own making: expansion must end and splitting must not read past the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/cmdline.h"

namespace {
struct Files {
  Files() {
    char tmpl[] = "/tmp/qvfuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
    std::ofstream("a") << "-x \"quoted arg\" @b";
    std::ofstream("b") << "'single' @a";  // a and b include each other
    std::ofstream("c") << "";
  }
  ~Files() { std::filesystem::remove_all(dir); }
  std::string dir;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Files files;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (std::string expanded = text; CmdLineExpandIndirect(expanded) == 0) {
    if (expanded.size() > kCmdLineMaxText) __builtin_trap();
  }
  std::vector<std::string> args;
  if (CmdLineTokenize(text, args) != 0) __builtin_trap();
  for (const auto& a : args)
    if (a.size() > text.size()) __builtin_trap();
  return 0;
}
