// The locales the date tests read names and formats from: en_US, fr_FR, de_DE and ja_JP
// in UTF-8, built once per test program with glibc's localedef into a temporary
// directory that LOCPATH then names. Tests skip when localedef or a locale source is
// missing.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace test_locales {

class Directory {
 public:
  Directory() {
    char name[] = "/tmp/qv-locales-XXXXXX";
    if (!mkdtemp(name)) return;
    path_ = name;
    for (const char* l : {"en_US", "fr_FR", "de_DE", "ja_JP"}) {
      const std::string command =
          std::string("localedef -i ") + l + " -f UTF-8 " + path_ + "/" + l + ".UTF-8 >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return;
    }
    ok_ = setenv("LOCPATH", path_.c_str(), 1) == 0;
  }
  ~Directory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

// True when the four locales are built and LOCPATH names them.
inline bool Ready() {
  static Directory dir;
  return dir.ok();
}

// Sets TZ for the scope and puts the old value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace test_locales

#define QV_NEED_LOCALES() \
  if (!test_locales::Ready()) GTEST_SKIP() << "localedef or the locale sources are not installed"
