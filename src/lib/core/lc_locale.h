// LcLocale: the suite's locale names ("en-us", "fr", "ja") and, for each, a locale
// identifier and the C library's locale that stands behind it. The thread's locale is an
// entry of the map, at first the one the environment names (LC_ALL, LC_TIME or LANG);
// setLocale changes the calling thread's locale only, never the process's, so that a
// program that prints numbers with a full stop keeps doing so in every other thread.
#pragma once

#include <locale.h>

#include <cstdint>

#include "lib/core/qvstring.h"

class LcLocale {
 public:
  // The first "_" reads as "-"; an unknown name gives entry 0 (the C locale).
  explicit LcLocale(const char* name);
  // The same, and the name is cut at its first "." (and "@"), so that "en_US.UTF-8" and
  // "en-US.1252" both name "en-us".
  explicit LcLocale(const qvString& name);

  const char* getName() const;
  // The C library's name of the locale ("fr_FR.UTF-8"; "C" for entries without one).
  const char* getWinName() const;
  unsigned long getWinLCID() const;
  uint32_t Index() const { return index_; }
  bool operator==(const LcLocale& o) const;

  // The C library's locale object of the entry, kept for the process; the C locale when
  // the entry's locale is not installed.
  locale_t Handle() const;
  // Whether Handle() is the entry's own locale rather than the C stand-in.
  bool Installed() const;

  // The name of the calling thread's locale: the last map entry with the thread's
  // identifier ("en-us" for 0x409); the empty name when there is none.
  static qvString getLocale();
  // The calling thread's locale, and its C-library locale (uselocale), become the entry of
  // name.
  static void setLocale(const qvString& name);
  // The entry the environment names (LC_ALL, LC_TIME, LANG), the user's default locale.
  static LcLocale UserDefault();

 protected:
  // Binary search over entries 1 to 140, case-insensitive; 0 when not found.
  static unsigned searchMap(const char* name);

 private:
  LcLocale() = default;
  uint32_t index_ = 0;
};
