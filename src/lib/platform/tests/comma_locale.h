// A thread locale whose decimal separator is a comma (de_DE), compiled by localedef into a
// temporary directory, so that tests of locale-independent number texts run on machines
// that have no such locale installed. In force on the constructing thread while it lives.
#pragma once

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// newlocale keeps the list glibc splits LOCPATH into (argz_add_sep) and never frees it:
// not a leak of ours. Weak (not inline, which GCC does not take weak), so that the test files
// of one program may each include this and a test program may define its own suppressions.
extern "C" __attribute__((used, weak)) const char* __lsan_default_suppressions() {
  return "leak:argz_add_sep\n";
}

namespace qvtest {

class CommaLocale {
 public:
  CommaLocale() {
    dir_ = std::filesystem::temp_directory_path() / ("qv_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string command = "localedef -c -i de_DE -f UTF-8 " + (dir_ / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) < 0) return;
    // LOCPATH only while the locale is loaded, then as it was.
    const char* locpath = std::getenv("LOCPATH");
    const std::string before = locpath ? locpath : "";
    setenv("LOCPATH", dir_.c_str(), 1);
    handle_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (locpath) setenv("LOCPATH", before.c_str(), 1);
    else unsetenv("LOCPATH");
    if (handle_) previous_ = uselocale(handle_);
  }
  ~CommaLocale() {
    if (handle_) {
      uselocale(previous_);
      freelocale(handle_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  bool ready() const { return handle_ != nullptr; }

 private:
  std::filesystem::path dir_;
  locale_t handle_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace qvtest
