// Tab stops: qvTextTab (a position and an alignment type) and qvTextTabList (sorted
// explicit stops, then uniform stops every fixed interval counted from 0).
//
// Records (u: an unsigned variable-length number):
//   qvTextTab      { [type id 0x4940] | version 0 (u, ignored) | type (u) | stop's qvUnitSpan record }
//   qvTextTabList  { [type id 0x494A] | version 0 (u, ignored) | uniform tab's record |
//                    count (u) | each explicit tab's record, in ascending order }
// Records are length-prefixed (qvStreamFile::BeginSerialize); nested tabs carry no type id.
// A span of a unit the core does not know is refused where it is read.
#pragma once
#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/text_ids.h"

class qvTextTab : public qvArchObj {
 public:
  enum TypeCode : uint32_t { Left = 0, Center = 1, Right = 2, Decimal = 3 };

  qvTextTab() = default;
  qvTextTab(const qvUnitSpan& stop, TypeCode type) : type_(type), stop_(stop) {}
  qvTextTab(const qvTextTab&) = default;
  explicit qvTextTab(const qvRegObj&) { qvObj::Register(this); }
  qvTextTab& operator=(const qvTextTab&) = default;

  qvObj* NewInstance() const override { return new qvTextTab(); }
  uint16_t Type() const override { return qvTextType::kTab; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  TypeCode TabType() const { return type_; }
  void TabType(TypeCode t) { type_ = t; }
  const qvUnitSpan& TabStop() const { return stop_; }
  void TabStop(const qvUnitSpan& s) { stop_ = s; }
  long Value() const { return stop_.Value(); }

  bool operator==(const qvTextTab& o) const { return type_ == o.type_ && stop_ == o.stop_; }
  bool operator!=(const qvTextTab& o) const { return !(*this == o); }
  bool operator<(const qvTextTab& o) const { return stop_ < o.stop_; }
  bool operator<=(const qvTextTab& o) const { return stop_ <= o.stop_; }
  bool operator>(const qvTextTab& o) const { return stop_ > o.stop_; }
  bool operator>=(const qvTextTab& o) const { return stop_ >= o.stop_; }
  bool operator==(const qvUnitSpan& s) const { return stop_ == s; }
  bool operator!=(const qvUnitSpan& s) const { return stop_ != s; }
  bool operator<(const qvUnitSpan& s) const { return stop_ < s; }
  bool operator<=(const qvUnitSpan& s) const { return stop_ <= s; }
  bool operator>(const qvUnitSpan& s) const { return stop_ > s; }
  bool operator>=(const qvUnitSpan& s) const { return stop_ >= s; }

 private:
  TypeCode type_ = Left;
  qvUnitSpan stop_;
};

class qvTextTabList : public qvArchObj {
 public:
  qvTextTabList();
  qvTextTabList(const qvTextTabList& o);
  explicit qvTextTabList(const qvRegObj&);
  qvTextTabList& operator=(const qvTextTabList& o);
  ~qvTextTabList() override;

  qvObj* NewInstance() const override { return new qvTextTabList(); }
  uint16_t Type() const override { return qvTextType::kTabList; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  unsigned Size() const { return stops_.Count(); }
  void Set(const qvTextTab& tab);
  void Clear(const qvTextTab& tab);
  void ClearAll();
  const qvTextTab& Uniform() const;
  void Uniform(const qvTextTab& tab);
  int NoUniform() const { return uniform_.Value() == 0; }
  void NoUniform(int on);

  // The stop after pos, before pos, and the n-th counted from 1 (0: the zero tab). The
  // reference is the list's own tab, a shared tab, or the shared result tab, which keeps
  // its value until the next such call on any list.
  const qvTextTab& Next(const qvUnitSpan& pos) const;
  const qvTextTab& Prev(const qvUnitSpan& pos) const;
  const qvTextTab& operator[](unsigned n) const;

  bool operator==(const qvTextTabList& o) const;
  bool operator!=(const qvTextTabList& o) const { return !(*this == o); }

  // The shared tabs: left at 0, left at 0.5 inch.
  static const qvTextTab& ZeroTab();
  static const qvTextTab& DefaultTab();

 private:
  void CopyFrom(const qvTextTabList& o);
  void Insert(const qvTextTab& tab) { stops_.Insert(tab.TabStop(), tab); }
  void RemoveAt(const qvUnitSpan& pos);

  qvLookupMap<qvUnitSpan, qvTextTab> stops_;
  qvTextTab uniform_;
};
