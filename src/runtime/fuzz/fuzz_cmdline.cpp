// Any bytes as a command line, with "@file" words resolved against a few files of the
// corpus' own making: expansion must end and splitting must not read past the text. The
// files are made for an input that can name one, in a directory of their own that is the
// working directory only while the input expands, and removed after it: the fuzzer runs
// from any working directory (a relative corpus path stays valid) and leaves nothing. The
// bytes split at NUL are also an argument vector that a join and a split give back.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/cmdline.h"

namespace {

// The files "a", "b" (which include each other) and "c" (empty), the working directory
// while it lives.
class Files {
 public:
  Files() {
    std::error_code ec;
    const std::string tmpl = (std::filesystem::temp_directory_path(ec) / "qvfuzz-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) __builtin_trap();
    dir_ = name.data();
    std::ofstream(dir_ / "a") << "-x \"quoted arg\" @b";
    std::ofstream(dir_ / "b") << "'single' @a";
    std::ofstream(dir_ / "c") << "";
    here_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here_ < 0 || ::chdir(dir_.c_str()) != 0) __builtin_trap();
  }
  ~Files() {
    if (::fchdir(here_) != 0) __builtin_trap();
    ::close(here_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

 private:
  std::filesystem::path dir_;
  int here_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('@') != std::string::npos) {
    Files files;
    if (std::string expanded = text; CmdLineExpandIndirect(expanded) == 0) {
      if (expanded.size() > kCmdLineMaxText) __builtin_trap();
    }
  }
  std::vector<std::string> args;
  if (CmdLineTokenize(text, args) != 0) __builtin_trap();
  for (const auto& a : args)
    if (a.size() > text.size()) __builtin_trap();
  // The same bytes as an argument vector (split at NUL): joined and split again, it comes
  // back as it was, when it can be written at all (no empty argument, no white space
  // beyond blank, tab and line feed, no doubled quote, not both kinds of quote in one).
  std::vector<std::string> given;
  for (std::size_t at = 0;;) {
    const std::size_t nul = text.find('\0', at);
    given.push_back(text.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
    if (nul == std::string::npos) break;
    at = nul + 1;
  }
  bool writable = given.size() >= 2;
  for (const std::string& a : given)
    writable = writable && !a.empty() && a.find_first_of("\r\v\f") == std::string::npos &&
               a.find("\"\"") == std::string::npos && a.find("''") == std::string::npos &&
               (a.find('"') == std::string::npos || a.find('\'') == std::string::npos);
  if (writable) {
    std::vector<std::string> back;
    if (CmdLineTokenize(CmdLineJoin(given), back) != 0 || back != given) __builtin_trap();
  }
  return 0;
}
