// Test support for fuzz targets: a directory of the target's own in the temporary
// directory ($TMPDIR, else /tmp), made on the first call and removed with all it holds
// when the process ends (libFuzzer ends a timed run with exit), and the working directory
// for a while only: libFuzzer reads and writes the corpus by the path it was given, which
// a target that moved elsewhere for good would make a path of another directory.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qvtest {

// Never destroyed (a plain pointer): the removal at exit may run after the program's
// static objects are gone.
inline std::string*& FuzzScratchDirSlot() {
  static std::string* dir = nullptr;
  return dir;
}

// The directory, "<prefix>-XXXXXX" in the temporary directory; the process ends at once
// when it cannot be made.
inline const std::string& FuzzScratchDir(const char* prefix) {
  std::string*& dir = FuzzScratchDirSlot();
  if (!dir) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) __builtin_trap();
    dir = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*FuzzScratchDirSlot(), ignored);
    });
  }
  return *dir;
}

// The working directory is dir while this lives, the one before again after it.
class FuzzWorkingDir {
 public:
  explicit FuzzWorkingDir(const std::string& dir) : here_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (here_ < 0 || ::chdir(dir.c_str()) != 0) __builtin_trap();
  }
  ~FuzzWorkingDir() {
    if (::fchdir(here_) != 0) __builtin_trap();
    ::close(here_);
  }
  FuzzWorkingDir(const FuzzWorkingDir&) = delete;
  FuzzWorkingDir& operator=(const FuzzWorkingDir&) = delete;

 private:
  int here_;
};

}  // namespace qvtest
