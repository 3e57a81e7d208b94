// The environment's preference look-ups go through its preference map; without a map (or
// without a default environment) each answers its fallback, or none.
#include "lib/platform/environment.h"

#include "lib/core/qvunitspan.h"
#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefmap.h"

// Two layers of the same look-ups: the instance methods ask prefMap_, and the static Default ones
// hand the call to their instance counterpart on Default(). A static call therefore passes two
// null tests, first for the environment and then for its map, and both give the same answer when
// they fail. Nothing is cached or changed here.
qvPreference* qvEnvironment::Pref(uint16_t id) const { return prefMap_ ? prefMap_->Lookup(id) : nullptr; }
// The fallback also goes to the map, so this method uses it directly only when there is no map;
// the answer for an id the map lacks is up to LookupBool.
int qvEnvironment::PrefBool(uint16_t id, int fallback) const {
  return prefMap_ ? prefMap_->LookupBool(id, fallback) : fallback;
}
int32_t qvEnvironment::PrefNum(uint16_t id, int32_t fallback) const {
  return prefMap_ ? prefMap_->LookupNum(id, fallback) : fallback;
}
qvString qvEnvironment::PrefString(uint16_t id) const {
  return prefMap_ ? prefMap_->LookupString(id) : qvString::EmptyString();
}
qvString qvEnvironment::PrefString(uint16_t id, const qvString& fallback) const {
  return prefMap_ ? prefMap_->LookupString(id, fallback) : fallback;
}
// Without a fallback the result alone can't show that the map was absent; the overload below lets
// the caller choose a value that stands out.
qvUnitSpan qvEnvironment::PrefUnitSpan(uint16_t id) const {
  return prefMap_ ? prefMap_->LookupUnitSpan(id) : qvUnitSpan::Zero();
}
qvUnitSpan qvEnvironment::PrefUnitSpan(uint16_t id, const qvUnitSpan& fallback) const {
  return prefMap_ ? prefMap_->LookupUnitSpan(id, fallback) : fallback;
}
qvPrefBinValue qvEnvironment::PrefBinary(uint16_t id) const {
  return prefMap_ ? prefMap_->LookupBinary(id) : qvPrefBinValue();
}
const qvPrefSet* qvEnvironment::PrefSet(uint16_t id) const { return prefMap_ ? prefMap_->LookupSet(id) : nullptr; }
const qvPrefPage* qvEnvironment::PrefPage(uint16_t id) const { return prefMap_ ? prefMap_->LookupPage(id) : nullptr; }

qvPrefMap* qvEnvironment::DefaultPrefMap() { return Default() ? Default()->PrefMap() : nullptr; }
// Null may mean no default environment, no map, or the map's own answer, so callers test the
// pointer before using it.
qvPreference* qvEnvironment::DefaultPref(uint16_t id) { return Default() ? Default()->Pref(id) : nullptr; }
int qvEnvironment::DefaultPrefBool(uint16_t id, int fallback) {
  return Default() ? Default()->PrefBool(id, fallback) : fallback;
}
int32_t qvEnvironment::DefaultPrefNum(uint16_t id, int32_t fallback) {
  return Default() ? Default()->PrefNum(id, fallback) : fallback;
}
qvString qvEnvironment::DefaultPrefString(uint16_t id) {
  return Default() ? Default()->PrefString(id) : qvString::EmptyString();
}
qvString qvEnvironment::DefaultPrefString(uint16_t id, const qvString& fallback) {
  return Default() ? Default()->PrefString(id, fallback) : fallback;
}
qvUnitSpan qvEnvironment::DefaultPrefUnitSpan(uint16_t id) {
  return Default() ? Default()->PrefUnitSpan(id) : qvUnitSpan::Zero();
}
// When the default environment exists but has no map, the test here succeeds and the instance
// method returns the fallback.
qvUnitSpan qvEnvironment::DefaultPrefUnitSpan(uint16_t id, const qvUnitSpan& fallback) {
  return Default() ? Default()->PrefUnitSpan(id, fallback) : fallback;
}
qvPrefBinValue qvEnvironment::DefaultPrefBinary(uint16_t id) {
  return Default() ? Default()->PrefBinary(id) : qvPrefBinValue();
}
const qvPrefSet* qvEnvironment::DefaultPrefSet(uint16_t id) { return Default() ? Default()->PrefSet(id) : nullptr; }
const qvPrefPage* qvEnvironment::DefaultPrefPage(uint16_t id) {
  return Default() ? Default()->PrefPage(id) : nullptr;
}
