// qvBaselineShift: the raise or lower of a text run: none, a fraction of a reference length
// (written as a percentage) or a fixed offset. qvTextPrefOpt: the numeric preference of the
// text display's drawing option.
//
// Archive form (no record framing of its own; the fields follow one another in the
// enclosing record, u unsigned and s signed variable-length numbers):
//   version 1 (u, read as 16 bits, ignored) | mode (u, 16 bits) |
//   percentage (s, the factor x 100 rounded to the nearest whole number) |
//   offset's qvUnitSpan record (written with the flags given)
#pragma once
#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/platform/qvpref.h"
#include "lib/richtext/text_ids.h"

class qvBaselineShift : public qvArchObj {
 public:
  enum ModeCode : uint32_t { None = 0, Proportional = 1, Offset = 2 };

  qvBaselineShift() = default;
  explicit qvBaselineShift(double factor) : mode_(Proportional), factor_(factor) {}
  explicit qvBaselineShift(const qvUnitSpan& offset) : mode_(Offset), offset_(offset) {}
  // "baseline"; a percentage n% (factor n/100); otherwise a length with its unit.
  explicit qvBaselineShift(const qvString& text);
  qvBaselineShift(const qvBaselineShift&) = default;
  explicit qvBaselineShift(const qvRegObj&) { qvObj::Register(this); }
  qvBaselineShift& operator=(const qvBaselineShift&) = default;

  qvObj* NewInstance() const override { return new qvBaselineShift(); }
  uint16_t Type() const override { return qvTextType::kBaselineShift; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  ModeCode Mode() const { return mode_; }
  double Factor() const { return factor_; }
  const qvUnitSpan& OffsetSpan() const { return offset_; }
  int IsNeutral() const {
    return mode_ == None || (mode_ == Proportional && factor_ == 0) || (mode_ == Offset && offset_.Value() == 0);
  }

  qvUnitSpan ApplyShift(const qvUnitSpan& position, const qvUnitSpan& reference) const;
  // "baseline", n% with at most two decimals, or the offset with its unit.
  qvString GetString() const;

  bool operator==(const qvBaselineShift& o) const;
  bool operator!=(const qvBaselineShift& o) const { return !(*this == o); }

 private:
  ModeCode mode_ = None;
  qvUnitSpan offset_;
  double factor_ = 0;
};

class qvTextPrefOpt : public qvPrefNum {
 public:
  enum EnumPref : int32_t { OptDefault = 1 };

  qvTextPrefOpt(uint16_t id, int32_t option) : qvPrefNum(id, option, 1) { Pref(option); }
  qvTextPrefOpt(const qvTextPrefOpt&) = default;
  qvTextPrefOpt& operator=(const qvTextPrefOpt& o) {
    Pref(o.Pref());
    return *this;
  }

  qvObj* NewInstance() const override { return new qvTextPrefOpt(0, OptDefault); }
  uint16_t Type() const override { return qvTextType::kPrefOpt; }
  int IsDerivedFrom(uint16_t t) const override { return t == qvTextType::kPrefOpt || qvPrefNum::IsDerivedFrom(t); }
  qvPreference* Clone() const override { return new qvTextPrefOpt(*this); }

  int32_t Opt() const { return Pref(); }
  void Opt(int32_t option) { Pref(option); }
};
