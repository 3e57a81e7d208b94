// LcLocale: name look-up, the thread's locale and the C-library locale objects.
#include "lib/core/lc_locale.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "lib/core/lc_locale_map.h"

namespace {

// The C-library locales, opened once per name and kept until the library goes. A name
// that is not installed is remembered too, as missing, for the locale path it was looked
// for under: setting LOCPATH makes the C library look again.
class LocaleObjects {
 public:
  ~LocaleObjects() {
    // A thread still using one of them would be left with a dangling locale.
    uselocale(LC_GLOBAL_LOCALE);
    for (auto& [key, handle] : open_) {
      if (handle) freelocale(handle);
    }
    if (c_) freelocale(c_);
  }

  // The locale, or the C locale with installed false.
  locale_t Get(const char* name, bool* installed) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!c_) c_ = newlocale(LC_ALL_MASK, "C", nullptr);
    *installed = false;
    if (std::strcmp(name, "C") == 0) return c_;
    const char* path = std::getenv("LOCPATH");
    std::string key = std::string(name) + '\n' + (path ? path : "");
    auto at = open_.find(key);
    if (at == open_.end()) at = open_.emplace(std::move(key), newlocale(LC_ALL_MASK, name, nullptr)).first;
    if (!at->second) return c_;
    *installed = true;
    return at->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, locale_t> open_;
  locale_t c_ = nullptr;
};

LocaleObjects& Objects() {
  static LocaleObjects objects;
  return objects;
}

// Cuts a C-library or tag name down to its language part and reads "_" as "-".
std::string LanguagePart(const char* name, bool cutCodePage) {
  std::string s(name ? name : "");
  if (cutCodePage) s = s.substr(0, s.find_first_of(".@"));
  const auto under = s.find('_');
  if (under != std::string::npos) s[under] = '-';
  return s;
}

uint32_t EnvironmentEntry();

// Each thread starts in the locale the environment names.
thread_local uint32_t t_entry = EnvironmentEntry();

}  // namespace

unsigned LcLocale::searchMap(const char* name) {
  unsigned lo = 1, hi = lc_map::kLast;
  while (lo <= hi) {
    const unsigned mid = (lo + hi) / 2;
    const int c = strcasecmp(name, lc_map::At(mid).name);
    if (c == 0) return mid;
    if (c < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return 0;
}

LcLocale::LcLocale(const char* name) : index_(searchMap(LanguagePart(name, false).c_str())) {}

LcLocale::LcLocale(const qvString& name) {
  const qvString copy(name);
  index_ = searchMap(LanguagePart(static_cast<const char*>(copy), true).c_str());
}

const char* LcLocale::getName() const { return lc_map::At(index_).name; }

const char* LcLocale::getWinName() const { return lc_map::LibraryName(lc_map::At(index_).id); }

unsigned long LcLocale::getWinLCID() const { return lc_map::At(index_).id; }

bool LcLocale::operator==(const LcLocale& o) const { return std::strcmp(getName(), o.getName()) == 0; }

locale_t LcLocale::Handle() const {
  bool installed = false;
  return Objects().Get(getWinName(), &installed);
}

bool LcLocale::Installed() const {
  bool installed = false;
  Objects().Get(getWinName(), &installed);
  return installed;
}

qvString LcLocale::getLocale() {
  const uint32_t id = lc_map::At(t_entry).id;
  // Identifier 0 stands for no locale of the system, so no entry is the thread's.
  if (id != 0) {
    for (uint32_t i = lc_map::kLast; i >= 1; --i) {
      if (lc_map::At(i).id == id) return qvString(lc_map::At(i).name);
    }
  }
  return qvString("");
}

void LcLocale::setLocale(const qvString& name) {
  const LcLocale entry(name);
  t_entry = entry.index_;
  uselocale(entry.Handle());
}

LcLocale LcLocale::UserDefault() {
  LcLocale l;
  l.index_ = EnvironmentEntry();
  return l;
}

namespace {

uint32_t EnvironmentEntry() {
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return LcLocale(qvString(value)).Index();
  }
  return 0;
}

}  // namespace
