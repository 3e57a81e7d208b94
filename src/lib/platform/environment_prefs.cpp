// The environment's preference look-ups while no preference map can be installed: every
// look-up gives what the environment answers without a map.
#include "lib/platform/environment.h"

qvPreference* qvEnvironment::Pref(uint16_t) const { return nullptr; }
int qvEnvironment::PrefBool(uint16_t, int fallback) const { return fallback; }
long qvEnvironment::PrefNum(uint16_t, long fallback) const { return fallback; }
qvString qvEnvironment::PrefString(uint16_t) const { return qvString(u""); }
qvString qvEnvironment::PrefString(uint16_t, const qvString& fallback) const { return fallback; }
const qvPrefSet* qvEnvironment::PrefSet(uint16_t) const { return nullptr; }
const qvPrefPage* qvEnvironment::PrefPage(uint16_t) const { return nullptr; }

qvPrefMap* qvEnvironment::DefaultPrefMap() { return Default() ? Default()->PrefMap() : nullptr; }
qvPreference* qvEnvironment::DefaultPref(uint16_t id) { return Default() ? Default()->Pref(id) : nullptr; }
int qvEnvironment::DefaultPrefBool(uint16_t id, int fallback) { return Default() ? Default()->PrefBool(id, fallback) : fallback; }
long qvEnvironment::DefaultPrefNum(uint16_t id, long fallback) { return Default() ? Default()->PrefNum(id, fallback) : fallback; }
qvString qvEnvironment::DefaultPrefString(uint16_t id) { return Default() ? Default()->PrefString(id) : qvString(u""); }
qvString qvEnvironment::DefaultPrefString(uint16_t id, const qvString& fallback) {
  return Default() ? Default()->PrefString(id, fallback) : fallback;
}
const qvPrefSet* qvEnvironment::DefaultPrefSet(uint16_t id) { return Default() ? Default()->PrefSet(id) : nullptr; }
const qvPrefPage* qvEnvironment::DefaultPrefPage(uint16_t id) { return Default() ? Default()->PrefPage(id) : nullptr; }
