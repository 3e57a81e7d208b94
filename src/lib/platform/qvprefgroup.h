// Preferences that hold preferences. A group is an ordered array of members loaded and
// saved together under one section: a group with an id gives each member that id as its
// section, a group named by text gives the section "<its section name>\<its name>". A
// group holds one reference on each member.
//
// A page is a group bound to the program's map: members are connected to the map when
// added and loaded on their first access. A set is the whole section named by its own
// name: one member per key, each a clone of the set's prototype.
#pragma once

#include <cstdint>

#include "lib/core/ptr_array.h"
#include "lib/platform/qvpref.h"

class qvPrefMap;

class qvPrefGroup : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16580;

  explicit qvPrefGroup(uint16_t id) : qvPreference(id, id) {}
  explicit qvPrefGroup(const qvString& name) : qvPreference(name, 0) {}
  qvPrefGroup(const qvPrefGroup& o) : qvPreference(o) { GroupCopy(o); }
  ~qvPrefGroup() override { GroupClear(); }

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return 0; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString&) const override {}
  void SetPrefString(const qvString&) override {}
  // Each member under Name() (SectionName() when the group has no name).
  void Load(qvPrefHandler& h) override;
  void Load(qvPrefHandler& h, const qvString& section) override;
  // Each member under Name() when the group has an id, else under SectionName().
  void Save(qvPrefHandler& h) const override;
  void Save(qvPrefHandler& h, const qvString& section) const override;
  virtual qvPreference* Array(uint32_t i) const { return members_[i]; }

  // The first member of that id or name; none otherwise.
  qvPreference* Lookup(uint16_t id) const;
  qvPreference* Lookup(const qvString& name) const;
  // The member's text and 1; without such a member an empty text and 0.
  int GetPrefString(uint16_t id, qvString& out) const;
  int GetPrefString(const qvString& name, qvString& out) const;
  void SetPrefString(uint16_t id, const qvString& text);
  void SetPrefString(const qvString& name, const qvString& text);
  uint32_t Size() const { return members_.Count(); }
  int IsEnabled(uint32_t i) const { return Array(i)->IsEnabled(); }
  using qvPreference::IsEnabled;

  // Access by index, trusting that member i is of the kind named; i below Size().
  qvPrefBool* PrefBool(uint32_t i) const { return static_cast<qvPrefBool*>(Array(i)); }
  qvPrefNum* PrefNum(uint32_t i) const { return static_cast<qvPrefNum*>(Array(i)); }
  qvPrefString* PrefString(uint32_t i) const { return static_cast<qvPrefString*>(Array(i)); }
  qvPrefUnitSpan* PrefUnitSpan(uint32_t i) const { return static_cast<qvPrefUnitSpan*>(Array(i)); }
  qvPrefGroup* PrefGroup(uint32_t i) const { return static_cast<qvPrefGroup*>(Array(i)); }
  int PrefBoolGet(uint32_t i) const { return PrefBool(i)->Pref(); }
  int32_t PrefNumGet(uint32_t i) const { return PrefNum(i)->Pref(); }
  const qvString& PrefStringGet(uint32_t i) const { return PrefString(i)->Pref(); }
  const qvUnitSpan& PrefUnitSpanGet(uint32_t i) const { return PrefUnitSpan(i)->Pref(); }
  void PrefBoolSet(uint32_t i, int v) { PrefBool(i)->Pref(v); }
  void PrefNumSet(uint32_t i, int32_t v) { PrefNum(i)->Pref(v); }
  void PrefStringSet(uint32_t i, const qvString& s) { PrefString(i)->SetPrefString(s); }
  void PrefUnitSpanSet(uint32_t i, const qvUnitSpan& s) { PrefUnitSpan(i)->Pref(s); }

 protected:
  // Takes over the caller's reference on p and gives p the group's section.
  uint32_t GroupAdd(qvPreference* p);
  // Takes the first member of that id or name out and releases it.
  void GroupRemove(uint16_t id);
  void GroupRemove(const qvString& name);
  void GroupClear();
  void GroupCopy(const qvPrefGroup& o);
  qvPrefGroup& operator=(const qvPrefGroup& o);
  // The same number of members, each equivalent to the other's at its index.
  bool operator==(const qvPrefGroup& o) const;
  bool operator!=(const qvPrefGroup& o) const { return !(*this == o); }

 private:
  void RemoveAt(uint32_t i);

  qvPtrArray<qvPreference*> members_;
};

class qvPrefPage : public qvPrefGroup {
 public:
  static constexpr uint16_t kTypeId = 16581;

  qvPrefPage(uint16_t id, qvPrefMap* map) : qvPrefGroup(id), map_(map) {}
  qvPrefPage(const qvString& name, qvPrefMap* map) : qvPrefGroup(name), map_(map) {}
  // A page of the other's id without a map; its members are clones of the other's,
  // brought to loaded first.
  qvPrefPage(const qvPrefPage& o);

  qvObj* NewInstance() const override { return new qvPrefPage(uint16_t{0}, nullptr); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPrefGroup::IsDerivedFrom(t); }
  // Member i, loaded through the map's handler on its first access.
  qvPreference* Array(uint32_t i) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefPage(*this); }
  int Loaded() const override;
  void Loaded(int v) override;
  int ChangedSinceLastSave() const override;
  void ChangedSinceLastSave(int) override {}
  void ConditionalLoad(qvPrefHandler& h) override;
  void ConditionalSave(qvPrefHandler& h) override;

  // Connects p to the map (also as resId when that is not 0), then adds it.
  uint32_t Add(qvPreference* p, uint16_t resId);

 private:
  qvPrefMap* map_;
};

class qvPrefSet : public qvPrefGroup {
 public:
  static constexpr uint16_t kTypeId = 16583;

  qvPrefSet() : qvPrefGroup(uint16_t{0}) {}
  qvPrefSet(uint16_t id, const qvPreference& prototype) : qvPrefGroup(id), prototype_(prototype.Clone()) {}
  qvPrefSet(const qvPrefSet& o);
  ~qvPrefSet() override;

  qvObj* NewInstance() const override { return new qvPrefSet(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPrefGroup::IsDerivedFrom(t); }
  int IsEnabled() const override { return setEnabled_; }
  using qvPrefGroup::IsEnabled;
  // One member per key of the section Name(), in the store's order; s is not used. A set
  // without a prototype loads no members.
  void Load(qvPrefHandler& h, const qvString& s) override;
  // The members under Name(), then the removal of every other key of that section; only
  // while the set is enabled. s is not used.
  void Save(qvPrefHandler& h, const qvString& s) const override;
  using qvPrefGroup::Load;
  using qvPrefGroup::Save;
  void Update(const qvPreference* other) override;
  void Loaded(int v) override;
  using qvPrefGroup::Loaded;
  qvPreference* Clone() const override { return new qvPrefSet(*this); }

  uint32_t Add(qvPreference* p) { return GroupAdd(p); }
  void Remove(uint16_t id) { GroupRemove(id); }
  void Remove(const qvString& name) { GroupRemove(name); }
  void Clear() { GroupClear(); }
  qvPrefSet& operator=(const qvPrefSet& o);
  bool operator==(const qvPrefSet& o) const { return setEnabled_ == o.setEnabled_ && qvPrefGroup::operator==(o); }
  bool operator!=(const qvPrefSet& o) const { return !(*this == o); }

 private:
  int setEnabled_ = 1;
  qvPreference* prototype_ = nullptr;
};
