// Name tables per locale entry, read once from the C library's locale data.
#include "lib/core/lc_names.h"

#include <langinfo.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "lib/core/charconv.h"
#include "lib/core/lc_locale.h"
#include "lib/core/lc_locale_map.h"

namespace {

std::unique_ptr<LcNames> ReadNames(locale_t loc) {
  auto names = std::make_unique<LcNames>();
  for (int i = 0; i < 12; ++i) {
    names->shortMonths[i] = LcDecodedLocaleText(nl_langinfo_l(ABMON_1 + i, loc), loc);
    names->months[i] = LcDecodedLocaleText(nl_langinfo_l(MON_1 + i, loc), loc);
  }
  // ABDAY_1 and DAY_1 are Sunday.
  for (int i = 0; i < 7; ++i) {
    names->shortDays[i] = LcDecodedLocaleText(nl_langinfo_l(ABDAY_1 + i, loc), loc);
    names->days[i] = LcDecodedLocaleText(nl_langinfo_l(DAY_1 + i, loc), loc);
  }
  names->am = LcDecodedLocaleText(nl_langinfo_l(AM_STR, loc), loc);
  names->pm = LcDecodedLocaleText(nl_langinfo_l(PM_STR, loc), loc);
  if (names->am.IsEmpty()) names->am = "AM";
  if (names->pm.IsEmpty()) names->pm = "PM";
  return names;
}

struct NameCache {
  std::mutex mutex;
  std::unique_ptr<LcNames> entries[lc_map::kEntries];
  std::unique_ptr<LcNames> c;
};

const LcNames& LookUp(const qvString& locale);

}  // namespace

qvString LcDecodedLocaleText(const char* bytes, locale_t loc) {
  const qvString codeSet(nl_langinfo_l(CODESET, loc));
  const qvMsCharConverter conv(static_cast<const char16_t*>(codeSet));
  qvString s(bytes ? bytes : "", &conv);
  if (s.IsNull()) s.Empty();
  return s;
}

const LcNames& LcLocaleNames(const qvString& locale) {
  // Most values of a thread ask for the locale the last one asked for; a change of
  // LOCPATH (a new environment string) makes the look-up run again.
  thread_local qvString lastName;
  thread_local const char* lastPath = nullptr;
  thread_local const LcNames* lastNames = nullptr;
  const char* path = std::getenv("LOCPATH");
  if (lastNames && path == lastPath && lastName.Equals(locale)) return *lastNames;
  const LcNames& names = LookUp(locale);
  lastName = locale;
  lastPath = path;
  lastNames = &names;
  return names;
}

namespace {

const LcNames& LookUp(const qvString& locale) {
  static NameCache cache;
  const LcLocale entry(locale);
  const bool installed = entry.Installed();
  std::lock_guard<std::mutex> hold(cache.mutex);
  // A locale not installed now may be later, so its C stand-in is not kept as its own.
  std::unique_ptr<LcNames>& slot = installed ? cache.entries[entry.Index()] : cache.c;
  if (!slot) slot = ReadNames(entry.Handle());
  return *slot;
}

}  // namespace
