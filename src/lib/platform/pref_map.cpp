// qvPrefMap: entries sorted by id, each holding one reference on its preference.
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefmap.h"
#include "lib/platform/mutex.h"

// The map owns the mutex and deletes it, but not the handler, which must stay alive while
// preferences are loaded or saved.
qvPrefMap::qvPrefMap(qvPrefHandler* handler) : mutex_(qvMutex::NewMutex()), handler_(handler) {}

qvPrefMap::~qvPrefMap() {
  for (uint32_t i = 0; i < entries_.Count(); ++i) entries_[i]->value->RemoveRef();
  delete mutex_;
}

void qvPrefMap::ConnectToPref(qvPreference* p) {
  if (!p) return;
  qvAcquireMutex lock(mutex_);
  // The map takes a reference of its own, so the caller keeps the one it had.
  p->AddRef();
  entries_.Insert(p->Id(), p);
}

void qvPrefMap::ConnectResId(uint16_t newId, uint16_t existingId) {
  qvAcquireMutex lock(mutex_);
  qvPreference* p = entries_.Lookup(existingId)->value;
  if (!p) return;
  // The second id gets its own reference to the same preference, so removing one id leaves the
  // other usable.
  p->AddRef();
  entries_.Insert(newId, p);
}

void qvPrefMap::Remove(uint16_t id) {
  qvAcquireMutex lock(mutex_);
  // The index moves on only past entries that stay, because RemoveAt shifts the next one into
  // place. With the id at positions 2 and 3, both go while i stays 2.
  for (uint32_t i = 0; i < entries_.Count();) {
    auto* item = entries_[i];
    if (item->key != id) {
      ++i;
      continue;
    }
    entries_.RemoveAt(i);
    item->value->RemoveRef();
    delete item;
  }
}

// Takes no lock: the typed lookups and FindHeld hold the mutex around it. The first access loads
// the preference through the handler.
qvPreference* qvPrefMap::Lookup(uint16_t id) const {
  qvPreference* p = entries_.Lookup(id)->value;
  if (p) p->ConditionalLoad(*handler_);
  return p;
}

template <class P>
const P* qvPrefMap::LookupKind(uint16_t id) const {
  // A preference of another kind gives null just like a missing one, so callers return their
  // default for both.
  return dynamic_cast<const P*>(Lookup(id));
}

int qvPrefMap::LookupBool(uint16_t id, int def) const {
  qvAcquireMutex lock(mutex_);
  const qvPrefBool* p = LookupKind<qvPrefBool>(id);
  return p ? p->Pref() : def;
}

int32_t qvPrefMap::LookupNum(uint16_t id, int32_t def) const {
  qvAcquireMutex lock(mutex_);
  const qvPrefNum* p = LookupKind<qvPrefNum>(id);
  return p ? p->Pref() : def;
}

qvString qvPrefMap::LookupString(uint16_t id, const qvString& def) const {
  qvAcquireMutex lock(mutex_);
  const qvPrefString* p = LookupKind<qvPrefString>(id);
  // Returning by value makes the copy while the lock is still held.
  return p ? p->Pref() : def;
}

qvUnitSpan qvPrefMap::LookupUnitSpan(uint16_t id, const qvUnitSpan& def) const {
  qvAcquireMutex lock(mutex_);
  const qvPrefUnitSpan* p = LookupKind<qvPrefUnitSpan>(id);
  return p ? p->Pref() : def;
}

qvPrefBinValue qvPrefMap::LookupBinary(uint16_t id) const {
  qvAcquireMutex lock(mutex_);
  const qvPrefBin* p = LookupKind<qvPrefBin>(id);
  return p ? p->Data() : qvPrefBinValue();
}

// The pointer carries no reference, so it is good only while the map or another owner keeps the
// set.
const qvPrefSet* qvPrefMap::LookupSet(uint16_t id) const {
  qvAcquireMutex lock(mutex_);
  return LookupKind<qvPrefSet>(id);
}

const qvPrefPage* qvPrefMap::LookupPage(uint16_t id) const {
  qvAcquireMutex lock(mutex_);
  return LookupKind<qvPrefPage>(id);
}

void qvPrefMap::SaveChanges() const {
  qvAcquireMutex lock(mutex_);
  // A preference connected under two ids is written once, since its first ConditionalSave clears
  // the changed state.
  for (uint32_t i = 0; i < entries_.Count(); ++i) entries_[i]->value->ConditionalSave(*handler_);
}
