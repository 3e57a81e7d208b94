// qvGfxTypeface: widths, comparisons with a requested typeface, copying and the record.
#include "lib/graphics/typeface.h"

#include "lib/graphics/devobj_record.h"

namespace {

// Answers how a typeface measures, how well it fits a request, and how it is copied and streamed.
// Four comparisons go from strict to loose: operator== covers all members, Equivalent and Match
// treat the argument as a request with wildcards, and Score ranks what is left. Copy serves both
// the copy constructor and assignment. Derived spacings share the single span held here, so each
// one overwrites the last.
qvUnitSpan& SharedTypefaceSpacing() {
  static qvUnitSpan span;
  return span;
}

}  // namespace

const qvUnitSpan& qvGfxTypeface::NominalHeight() {
  static const qvUnitSpan nominal(qvUnitSpan::UnitInch, 100000);
  return nominal;
}

// A spacing of zero or less means not set: a height of 10000 then yields 13500. Two typefaces
// without a spacing return the same object, so comparing their results by reference compares a
// value with itself.
const qvUnitSpan& qvGfxTypeface::Spacing() const {
  if (spacing_.Value() > 0) return spacing_;
  qvUnitSpan& derived = SharedTypefaceSpacing();
  derived = height_ * 1.35;
  return derived;
}

// The table counts only for variable pitch; a fixed typeface answers with its one width even if a
// table exists.
const qvUnitSpan& qvGfxTypeface::CharWidth(uint16_t ch) const {
  if (pitch_ == PitchVariable && widths_) return widths_->Lookup(ch);
  return width_;
}

// The table is created on first use. The pitch is left alone, so a typeface still at the default
// fixed pitch ignores the widths set here.
void qvGfxTypeface::CharWidth(uint16_t ch, const qvUnitSpan& width) {
  if (!widths_) widths_ = std::make_unique<qvGfxCharWidth>();
  widths_->Set(ch, width);
}

// Copies this class's members only; callers handle the base part. A member added later must be
// added here too, or copies will silently lack it.
void qvGfxTypeface::Copy(const qvGfxTypeface& o) {
  name_ = o.name_;
  family_ = o.family_, italic_ = o.italic_, weight_ = o.weight_, pitch_ = o.pitch_;
  scaleable_ = o.scaleable_, noPrint_ = o.noPrint_;
  height_ = o.height_, ascent_ = o.ascent_, descent_ = o.descent_, width_ = o.width_;
  encoding_ = o.encoding_;
  spacing_ = o.spacing_;
  // Each typeface owns its table, so it is duplicated, and a source without one clears the
  // target's.
  widths_ = o.widths_ ? std::make_unique<qvGfxCharWidth>(*o.widths_) : nullptr;
}

qvGfxTypeface& qvGfxTypeface::operator=(const qvGfxTypeface& o) {
  if (this == &o) return *this;
  qvGfxDevObj::operator=(o);
  Copy(o);
  return *this;
}

bool qvGfxTypeface::operator==(const qvGfxTypeface& o) const {
  if (!qvGfxDevObj::operator==(o) || !(name_ == o.name_)) return false;
  if (family_ != o.family_ || italic_ != o.italic_ || weight_ != o.weight_ || pitch_ != o.pitch_ ||
      scaleable_ != o.scaleable_ || noPrint_ != o.noPrint_)
    return false;
  if (height_ != o.height_ || ascent_ != o.ascent_ || descent_ != o.descent_ || width_ != o.width_) return false;
  if (!(encoding_ == o.encoding_) || spacing_ != o.spacing_) return false;
  // Two missing tables are equal, one missing table is not; past this line both can be
  // dereferenced.
  if (!widths_ || !o.widths_) return !widths_ && !o.widths_;
  return *widths_ == *o.widths_;
}

// Not symmetric: only the request's zero family or pitch is a wildcard. Height matters only when
// this typeface does not scale.
int qvGfxTypeface::Equivalent(const qvGfxTypeface& r) const {
  return name_ == r.name_ && (family_ == r.family_ || r.family_ == FamilyAny) && italic_ == r.italic_ &&
         weight_ == r.weight_ && (pitch_ == r.pitch_ || r.pitch_ == PitchAny) && scaleable_ == r.scaleable_ &&
         noPrint_ == r.noPrint_ && encoding_ == r.encoding_ && (scaleable_ || height_ == r.height_);
}

// Looser than Equivalent: a requested weight of 0 fits any, and pitch, scaling and the no-print
// flag are ignored.
int qvGfxTypeface::Match(const qvGfxTypeface& r) const {
  return name_ == r.name_ && (family_ == r.family_ || r.family_ == FamilyAny) && italic_ == r.italic_ &&
         (weight_ == r.weight_ || r.weight_ == 0) && (scaleable_ || height_ == r.height_) && encoding_ == r.encoding_;
}

int qvGfxTypeface::Score(const qvGfxTypeface& r) const {
  if (!(name_ == r.name_)) return 0;
  int score = (family_ == r.family_ || family_ == FamilyAny || r.family_ == FamilyAny) ? 11 : 1;
  // Full agreement gives 11 + 25 + 6 = 42. Two differences here cost as much as another family.
  score += 5 * ((italic_ == r.italic_) + (weight_ == r.weight_) +
                (pitch_ == r.pitch_ || pitch_ == PitchAny || r.pitch_ == PitchAny) + (scaleable_ == r.scaleable_) +
                (noPrint_ == r.noPrint_));
  score += (height_ == r.height_) + (ascent_ == r.ascent_) + (descent_ == r.descent_) + (width_ == r.width_) +
           (spacing_ == r.spacing_) + (encoding_ == r.encoding_);
  return score;
}

void qvGfxTypeface::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    name_.Serialize(f, 0);
    f->WriteNum(static_cast<int32_t>(family_));
    f->WriteNum(italic_);
    f->WriteNum(weight_);
    f->WriteNum(static_cast<int32_t>(pitch_));
    f->WriteNum(static_cast<uint32_t>((scaleable_ ? 1u : 0u) | (noPrint_ ? 2u : 0u)));
    for (const qvUnitSpan* s : {&height_, &ascent_, &descent_, &width_, &spacing_}) s->Serialize(f, 0);
    f->WriteNum(int32_t{widths_ ? 1 : 0});
    if (widths_) widths_->Serialize(f, 0);
  });
}

void qvGfxTypeface::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    qvString name;
    name.Deserialize(f);
    name_ = name;
    // Signed temporaries mirror the writer's casts; the order of reads must follow Serialize
    // exactly.
    int32_t family = 0, italic = 0, weight = 0, pitch = 0;
    f->ReadNum(&family);
    f->ReadNum(&italic);
    f->ReadNum(&weight);
    f->ReadNum(&pitch);
    family_ = static_cast<FamilyCode>(family), italic_ = italic != 0, weight_ = weight;
    pitch_ = static_cast<PitchCode>(pitch);
    uint32_t bits = 0;
    f->ReadNum(&bits);
    scaleable_ = (bits & 1) != 0, noPrint_ = (bits & 2) != 0;
    for (qvUnitSpan* s : {&height_, &ascent_, &descent_, &width_, &spacing_}) GfxReadSpan(*s, f);
    int32_t present = 0;
    f->ReadNum(&present);
    // Dropped before the test, so an object being reused keeps no old table when the record has
    // none.
    CleanupCharWidth();
    if (present) {
      widths_ = std::make_unique<qvGfxCharWidth>();
      widths_->Deserialize(f);
    }
  });
}
