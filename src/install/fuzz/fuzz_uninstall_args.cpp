// The uninstall program's command-line splitter on any text: the version never exceeds three
// characters, a parent pid is positive, and nothing it reads runs past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "install/uninstall_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  install::UninstallSettings s = install::ParseUninstallArgs(text);
  if (s.version.size() > 3 || (s.parentPid && *s.parentPid <= 0) || s.programPath.size() > size) std::abort();
  return 0;
}
