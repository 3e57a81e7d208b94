// The preference holders.
#include "lib/platform/environment.h"
#include "lib/platform/mutex.h"
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefholder.h"
#include "lib/platform/qvprefmap.h"

namespace {

// The preference of id in the map, loaded, when it is of the kind asked for.
qvPreference* FindHeld(const qvPrefMap* map, uint16_t id, uint16_t type) {
  // Id 0 or a missing map gives null, and the bool and string holders then work on their local
  // value.
  if (!id || !map) return nullptr;
  // Lookup takes no lock itself and may load the preference, so the mutex is held around it.
  qvAcquireMutex lock(map->Mutex());
  qvPreference* p = map->Lookup(id);
  // A preference of another kind counts as missing. The static_casts in the holders rely on this
  // check.
  return p && p->IsDerivedFrom(type) ? p : nullptr;
}

}  // namespace

qvPrefHolder::qvPrefHolder(const qvPrefMap* map, uint16_t id, uint16_t type) : pref_(FindHeld(map, id, type)) {
  // This reference keeps the preference alive for the life of the holder, even if the map drops
  // the id meanwhile.
  if (pref_) pref_->AddRef();
}

qvPrefHolder::~qvPrefHolder() {
  if (pref_) pref_->RemoveRef();
}

int qvPrefHolder::IsEnabled() const { return pref_ && pref_->IsEnabled(); }

qvPrefBoolHolder::qvPrefBoolHolder(const qvPrefMap* map, uint16_t id, int def)
    : qvPrefHolder(map, id, qvPrefBool::kTypeId), local_(def) {}

int qvPrefBoolHolder::Pref() const { return Preference() ? static_cast<qvPrefBool*>(Preference())->Pref() : local_; }

void qvPrefBoolHolder::Pref(int v) {
  // A write reaches the shared preference and marks a real change for the next SaveChanges.
  // Without a preference it stays in this holder.
  if (Preference()) static_cast<qvPrefBool*>(Preference())->Pref(v);
  else local_ = v;
}

qvPrefStringHolder::qvPrefStringHolder(const qvPrefMap* map, uint16_t id, const qvString& def)
    : qvPrefHolder(map, id, qvPrefString::kTypeId), local_(def) {}

// The reference points into the preference or into this holder, so it must not outlive the holder.
const qvString& qvPrefStringHolder::Pref() const {
  return Preference() ? static_cast<qvPrefString*>(Preference())->Pref() : local_;
}

void qvPrefStringHolder::Pref(const qvString& s) {
  if (Preference()) Preference()->SetPrefString(s);
  else local_ = s;
}

qvPrefSetHolder::qvPrefSetHolder(const qvPrefMap* map, uint16_t id) : qvPrefHolder(map, id, qvPrefSet::kTypeId) {}

// The default map is asked for once, at construction. If it is null, the holder keeps def as its
// local value.
qvPrefBoolHolder::qvPrefBoolHolder(uint16_t id, int def) : qvPrefBoolHolder(qvEnvironment::DefaultPrefMap(), id, def) {}
qvPrefStringHolder::qvPrefStringHolder(uint16_t id, const qvString& def)
    : qvPrefStringHolder(qvEnvironment::DefaultPrefMap(), id, def) {}
qvPrefSetHolder::qvPrefSetHolder(uint16_t id) : qvPrefSetHolder(qvEnvironment::DefaultPrefMap(), id) {}
