// qvPrefGroup: members, their sections, loading and saving them together.
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefhandler.h"

// Takes over one reference from the caller: none is added here, yet RemoveAt and GroupClear
// release one for each member. Duplicates are appended, not refused.
uint32_t qvPrefGroup::GroupAdd(qvPreference* p) {
  if (Id()) {
    p->Section(Id());
  } else {
    // A group without an id gives its members a path as section: section "Mail" and name "Fonts"
    // make "Mail\Fonts".
    qvString section(SectionName());
    section += u'\\';
    section += Name();
    p->Section(section);
  }
  members_.Append(p);
  return members_.Count() - 1;
}

void qvPrefGroup::RemoveAt(uint32_t i) {
  qvPreference* p = members_[i];
  // The member leaves the list before its release, which may delete it, so the list does not hold
  // a dead pointer.
  members_.RemoveAt(i);
  p->RemoveRef();
}

// Removes the first match only. Returning at once also avoids going on with indexes that have
// shifted.
void qvPrefGroup::GroupRemove(uint16_t id) {
  for (uint32_t i = 0; i < members_.Count(); ++i)
    if (members_[i]->Id() == id) return RemoveAt(i);
}

void qvPrefGroup::GroupRemove(const qvString& name) {
  for (uint32_t i = 0; i < members_.Count(); ++i)
    if (members_[i]->Name() == name) return RemoveAt(i);
}

void qvPrefGroup::GroupClear() {
  for (uint32_t i = 0; i < members_.Count(); ++i) members_[i]->RemoveRef();
  members_.SetCount(0);
}

void qvPrefGroup::GroupCopy(const qvPrefGroup& o) {
  // Cloning keeps the two groups from sharing members, and GroupAdd gives each clone the section
  // of this group. Existing members stay, so operator= clears first.
  for (uint32_t i = 0; i < o.members_.Count(); ++i) GroupAdd(o.members_[i]->Clone());
}

qvPrefGroup& qvPrefGroup::operator=(const qvPrefGroup& o) {
  // Assigning a group to itself would otherwise clear the members it is about to copy.
  if (this != &o) {
    GroupClear();
    GroupCopy(o);
  }
  return *this;
}

// Members are compared by position, so the same members in another order are not equal.
bool qvPrefGroup::operator==(const qvPrefGroup& o) const {
  if (Size() != o.Size()) return false;
  for (uint32_t i = 0; i < Size(); ++i)
    if (!members_[i]->IsEquivalent(o.members_[i])) return false;
  return true;
}

// Returns the first match without adding a reference. An id of 0 finds the first member that is
// known by name only.
qvPreference* qvPrefGroup::Lookup(uint16_t id) const {
  for (uint32_t i = 0; i < members_.Count(); ++i)
    if (members_[i]->Id() == id) return members_[i];
  return nullptr;
}

qvPreference* qvPrefGroup::Lookup(const qvString& name) const {
  for (uint32_t i = 0; i < members_.Count(); ++i)
    if (members_[i]->Name() == name) return members_[i];
  return nullptr;
}

namespace {

// A missing member gives 0 and an emptied out, so a caller does not see text left from an earlier
// call.
int MemberText(const qvPreference* p, qvString& out) {
  if (!p) {
    out.Empty();
    return 0;
  }
  p->GetPrefString(out);
  return 1;
}

}  // namespace

int qvPrefGroup::GetPrefString(uint16_t id, qvString& out) const { return MemberText(Lookup(id), out); }
int qvPrefGroup::GetPrefString(const qvString& name, qvString& out) const { return MemberText(Lookup(name), out); }

void qvPrefGroup::SetPrefString(uint16_t id, const qvString& text) {
  if (qvPreference* p = Lookup(id)) p->SetPrefString(text);
}

void qvPrefGroup::SetPrefString(const qvString& name, const qvString& text) {
  if (qvPreference* p = Lookup(name)) p->SetPrefString(text);
}

void qvPrefGroup::Load(qvPrefHandler& h) { Load(h, Name().IsEmpty() ? SectionName() : Name()); }

void qvPrefGroup::Load(qvPrefHandler& h, const qvString& section) {
  for (uint32_t i = 0; i < members_.Count(); ++i) members_[i]->Load(h, section);
}

void qvPrefGroup::Save(qvPrefHandler& h) const { Save(h, Id() ? Name() : SectionName()); }

void qvPrefGroup::Save(qvPrefHandler& h, const qvString& section) const {
  for (uint32_t i = 0; i < members_.Count(); ++i) members_[i]->Save(h, section);
}
