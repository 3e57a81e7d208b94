// qvGfxFont: a typeface at a size for one device. It keeps the device description, the
// (normally pooled) typeface, the requested height in unit code 3 and the metrics scaled
// to it, and answers the width of every character, caching those of scaleable
// proportional typefaces.
//
// Record: [type id] | base record | version 0 (u) | device description's record | height.
// The typeface is not in the record: the attribute pool keeps typefaces apart and builds
// its fonts again from typeface and height.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/graphics/charwidth.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/typeface.h"

class qvGfxFont : public qvGfxDevObj {
 public:
  qvGfxFont() = default;
  qvGfxFont(const qvGfxFont& o) : qvGfxDevObj(o) { Copy(o); }
  // Generates the font (17748 without a typeface).
  qvGfxFont(const qvGfxDevInfo& dev, const qvGfxTypeface* typeface, const qvUnitSpan& height);
  explicit qvGfxFont(const qvRegObj&) { qvObj::Register(this); }
  qvGfxFont& operator=(const qvGfxFont& o);
  ~qvGfxFont() override;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxFont(); }
  uint16_t Type() const override { return qvGfxType::kFont; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;
  // The spacing when set, else the typeface's scaled to the height, else 1.35 times the
  // height (a shared span: copy it at once).
  virtual const qvUnitSpan& Spacing() const;
  void Spacing(const qvUnitSpan& s) { spacing_ = s; }

  void Generate(const qvGfxDevInfo& dev, const qvGfxTypeface* typeface, const qvUnitSpan& height);
  const qvGfxTypeface* Typeface() const { return typeface_; }
  // Pointing at the font's own unpooled typeface hands it over to the caller.
  void Typeface(const qvGfxTypeface* t);
  qvGfxTypeface* UnpooledTypeface() { return unpooled_.get(); }
  void UnpooledTypeface(qvGfxTypeface* t) { unpooled_.reset(t); }
  const qvGfxDevInfo& DevInfo() const { return dev_; }

  // From the typeface; 17748 when the font has none.
  const qvString& Name() const { return ValidTypeface().Name(); }
  qvGfxTypeface::FamilyCode Family() const { return ValidTypeface().Family(); }
  int Italic() const { return ValidTypeface().Italic(); }
  int Weight() const { return ValidTypeface().Weight(); }
  qvGfxTypeface::PitchCode Pitch() const { return ValidTypeface().Pitch(); }
  int Proportional() const { return ValidTypeface().Proportional(); }
  const qvString& TextEncoding() const { return ValidTypeface().TextEncoding(); }

  const qvUnitSpan& Height() const { return height_; }
  const qvUnitSpan& Ascent() const { return ascent_; }
  const qvUnitSpan& Descent() const { return descent_; }
  const qvUnitSpan& Width() const { return width_; }
  int NoPrint() const { return noPrint_; }

  // The advance of one character; negative when the typeface does not know it. Shared
  // spans for proportional characters: copy the answer at once.
  const qvUnitSpan& CharWidth(uint16_t ch) const;

  int Equivalent(const qvGfxFont& f) const;
  bool operator==(const qvGfxFont& o) const { return Equivalent(o) && qvGfxDevObj::operator==(o); }
  bool operator!=(const qvGfxFont& o) const { return !(*this == o); }

  // A 10-point font of the default typeface for a default device (its width rounds to
  // whole inches, so it is 0), and an 8-point font of the design face.
  static const qvGfxFont* DefaultFont();
  static const qvGfxFont* DefaultDesignFont();

 private:
  void Regenerate();
  void Copy(const qvGfxFont& o);
  const qvGfxTypeface& ValidTypeface() const;
  void CleanupCharWidth() const { cache_.reset(); }

  qvGfxDevInfo dev_;
  const qvGfxTypeface* typeface_ = nullptr;
  qvUnitSpan height_{qvUnitSpan::UnitInch, 10000};
  std::unique_ptr<qvGfxTypeface> unpooled_;
  qvUnitSpan ascent_{qvUnitSpan::UnitInch, 8000};
  qvUnitSpan descent_{qvUnitSpan::UnitInch, 2000};
  qvUnitSpan width_{qvUnitSpan::UnitInch, 8000};
  mutable std::unique_ptr<qvGfxCharWidth> cache_;
  qvUnitSpan spacing_{qvUnitSpan::UnitInch, 0};
  int32_t noPrint_ = 0;
  mutable qvUnitSpan doubleWidth_;
};
