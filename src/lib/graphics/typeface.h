// qvGfxTypeface: a type design as a device offers it: name, family, style, pitch, whether
// it scales, its metrics at one height and, for proportional designs, a width table.
//
// Record: [type id] | base record | version 0 (u) | name (string) | family, italic, weight,
//         pitch (s each) | flags (u: bit 0 scaleable, bit 1 no-print) | height, ascent,
//         descent, width, spacing (spans) | width table present (s) | [width table record]
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvunitspan.h"
#include "lib/graphics/charwidth.h"
#include "lib/graphics/devobj.h"

class qvGfxTypeface : public qvGfxDevObj {
 public:
  enum FamilyCode : uint32_t { FamilyAny = 0, FamilyDecorative, FamilyModern, FamilyRoman, FamilyScript, FamilySwiss };
  enum PitchCode : uint32_t { PitchAny = 0, PitchFixed, PitchVariable };

  qvGfxTypeface() = default;
  qvGfxTypeface(const qvGfxTypeface& o) : qvGfxDevObj(o) { Copy(o); }
  explicit qvGfxTypeface(const qvRegObj&) { qvObj::Register(this); }
  qvGfxTypeface& operator=(const qvGfxTypeface& o);

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxTypeface(); }
  uint16_t Type() const override { return qvGfxType::kTypeface; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;
  // The spacing when set, else 1.35 times the height (a shared span: copy it at once).
  virtual const qvUnitSpan& Spacing() const;
  void Spacing(const qvUnitSpan& s) { spacing_ = s; }

  const qvString& Name() const { return name_; }
  void Name(const qvString& n) { name_ = n; }
  FamilyCode Family() const { return family_; }
  void Family(FamilyCode f) { family_ = f; }
  int Italic() const { return italic_; }
  void Italic(int i) { italic_ = i; }
  int Weight() const { return weight_; }
  void Weight(int w) { weight_ = w; }
  PitchCode Pitch() const { return pitch_; }
  void Pitch(PitchCode p) { pitch_ = p; }
  int Scaleable() const { return scaleable_; }
  void Scaleable(int s) { scaleable_ = s; }
  int NoPrint() const { return noPrint_; }
  void NoPrint(int n) { noPrint_ = n; }
  const qvUnitSpan& Height() const { return height_; }
  void Height(const qvUnitSpan& h) { height_ = h; }
  const qvUnitSpan& Ascent() const { return ascent_; }
  void Ascent(const qvUnitSpan& a) { ascent_ = a; }
  const qvUnitSpan& Descent() const { return descent_; }
  void Descent(const qvUnitSpan& d) { descent_ = d; }
  const qvUnitSpan& Width() const { return width_; }
  void Width(const qvUnitSpan& w) { width_ = w; }
  const qvString& TextEncoding() const { return encoding_; }
  void TextEncoding(const qvString& e) { encoding_ = e; }
  int Proportional() const { return pitch_ == PitchVariable; }
  const qvGfxCharWidth* CharWidths() const { return widths_.get(); }

  // A proportional typeface's table answer (-1: unknown), else the average width.
  const qvUnitSpan& CharWidth(uint16_t ch) const;
  void CharWidth(uint16_t ch, const qvUnitSpan& width);
  // 100 points in unit code 3.
  static const qvUnitSpan& NominalHeight();

  // The argument is the requested typeface: its family 0 and pitch 0 match any.
  int Equivalent(const qvGfxTypeface& r) const;
  int Match(const qvGfxTypeface& r) const;
  // 0 for another name; else 1 to 42 by how many properties agree (family weighs 10).
  int Score(const qvGfxTypeface& r) const;
  bool operator==(const qvGfxTypeface& o) const;
  bool operator!=(const qvGfxTypeface& o) const { return !(*this == o); }

 private:
  void Copy(const qvGfxTypeface& o);
  void CleanupCharWidth() { widths_.reset(); }

  qvThreadSafeString name_;
  FamilyCode family_ = FamilyModern;
  int32_t italic_ = 0;
  int32_t weight_ = 400;
  PitchCode pitch_ = PitchFixed;
  int32_t scaleable_ = 0;
  int32_t noPrint_ = 0;
  qvUnitSpan height_{qvUnitSpan::UnitInch, 10000};
  qvUnitSpan ascent_{qvUnitSpan::UnitInch, 8000};
  qvUnitSpan descent_{qvUnitSpan::UnitInch, 2000};
  qvUnitSpan width_{qvUnitSpan::UnitInch, 8000};
  qvThreadSafeString encoding_;
  qvUnitSpan spacing_{qvUnitSpan::UnitInch, 0};
  std::unique_ptr<qvGfxCharWidth> widths_;
};
