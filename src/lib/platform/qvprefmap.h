// The preference map: a program's preferences by id, over one handler. Each preference
// is loaded on its first lookup and written by SaveChanges when it has changed. Several
// entries may share an id; lookups answer the first one connected. The map's mutex
// (re-entrant) serialises connecting, removing, the typed lookups and SaveChanges;
// Lookup itself takes no lock, so callers on several threads hold Mutex() around it.
//
// The environment's preference look-ups are the typed lookups of the installed map.
#pragma once

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/platform/qvpref.h"

class qvMutex;
class qvPrefHandler;
class qvPrefSet;
class qvPrefPage;

class qvPrefMap {
 public:
  // The handler is not owned and must outlive the map.
  explicit qvPrefMap(qvPrefHandler* handler);
  qvPrefMap(const qvPrefMap&) = delete;
  qvPrefMap& operator=(const qvPrefMap&) = delete;
  ~qvPrefMap();

  qvPrefHandler& Handler() const { return *handler_; }
  qvMutex* Mutex() const { return mutex_; }

  // The map takes a reference of its own.
  void ConnectToPref(qvPreference* p);
  // Makes the preference of existingId reachable as newId too; nothing when existingId is
  // not connected.
  void ConnectResId(uint16_t newId, uint16_t existingId);
  // Removes every entry of id and releases their references.
  void Remove(uint16_t id);

  // The first preference of id, loaded when this is its first lookup; none when id is not
  // connected.
  qvPreference* Lookup(uint16_t id) const;
  // The value of the preference of id, or the default when none of that kind is connected.
  int LookupBool(uint16_t id, int def) const;
  int32_t LookupNum(uint16_t id, int32_t def) const;
  qvString LookupString(uint16_t id) const { return LookupString(id, qvString::EmptyString()); }
  qvString LookupString(uint16_t id, const qvString& def) const;
  qvUnitSpan LookupUnitSpan(uint16_t id) const { return LookupUnitSpan(id, qvUnitSpan::Zero()); }
  qvUnitSpan LookupUnitSpan(uint16_t id, const qvUnitSpan& def) const;
  qvPrefBinValue LookupBinary(uint16_t id) const;
  const qvPrefSet* LookupSet(uint16_t id) const;
  const qvPrefPage* LookupPage(uint16_t id) const;

  // Writes every changed preference, once even when reachable under two ids.
  void SaveChanges() const;

 private:
  template <class P>
  const P* LookupKind(uint16_t id) const;

  qvMutex* mutex_;
  qvPrefHandler* handler_;
  qvLookupMap<uint16_t, qvPreference*> entries_;
};
