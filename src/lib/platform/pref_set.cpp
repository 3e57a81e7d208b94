// qvPrefSet: the keys of one section as clones of a prototype.
#include "lib/core/collection.h"
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefhandler.h"

qvPrefSet::qvPrefSet(const qvPrefSet& o)
    : qvPrefGroup(o), setEnabled_(o.setEnabled_), prototype_(o.prototype_ ? o.prototype_->Clone() : nullptr) {}

qvPrefSet::~qvPrefSet() {
  if (prototype_) prototype_->RemoveRef();
}

qvPrefSet& qvPrefSet::operator=(const qvPrefSet& o) {
  setEnabled_ = o.setEnabled_;
  qvPrefGroup::operator=(o);
  return *this;
}

void qvPrefSet::Load(qvPrefHandler& h, const qvString&) {
  qvArray<qvString> names;
  // The set's own name is the section whose keys are listed, so the section argument is not used.
  setEnabled_ = h.EnumPrefs(Name(), names);
  GroupClear();
  if (!prototype_) return;
  for (uint32_t i = 0; i < names.Count(); ++i) {
    qvPreference* member = prototype_->Clone();
    // The name is the key that Load reads, so it must be set before loading.
    member->Name(names[i]);
    member->Load(h, Name());
    Add(member);
  }
}

void qvPrefSet::Save(qvPrefHandler& h, const qvString&) const {
  // If the last EnumPrefs returned 0, the stored section is neither written nor pruned.
  if (!setEnabled_) return;
  // Writing first and removing what is left keeps the section whole at every moment.
  qvPrefGroup::Save(h, Name());
  qvArray<qvString> names;
  // The keys are listed after writing: with members "a" and "c" and stored keys "a" and "b", the
  // section now has all three and "b" is deleted.
  h.EnumPrefs(Name(), names);
  for (uint32_t i = 0; i < names.Count(); ++i)
    if (!Lookup(names[i])) h.Delete(Name(), names[i]);
}

void qvPrefSet::Update(const qvPreference* other) {
  const auto* o = dynamic_cast<const qvPrefSet*>(other);
  // Equal sets are left unmarked. This also stops an update from itself, where GroupClear would
  // empty the source.
  if (!o || *o == *this) return;
  GroupClear();
  GroupCopy(*o);
  ChangedSinceLastSave(1);
}

void qvPrefSet::Loaded(int v) {
  // Members are dropped because the next Load builds them again from the stored keys.
  if (v == 0) GroupClear();
  qvPrefGroup::Loaded(v);
}
