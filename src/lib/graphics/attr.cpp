// qvGfxAttr and its subclasses: colours kept as codes or copies, shades, comparison and
// the records.
#include "lib/graphics/attr.h"

#include "lib/core/qvgeometry.h"
#include "lib/graphics/devobj_record.h"

// The shade goes through its setter, so it is clamped to the default scale still in force here:
// 150 is stored as 100 and -5 as 0.
qvGfxAttr::qvGfxAttr(StyleCode style, long shade, const qvGfxColour& foreground, const qvGfxColour& background)
    : style_(style) {
  Shade(shade);
  Colour(foreground);
  ColourBg(background);
}

// Each attribute owns its custom colours, so a held colour is duplicated through SetColour and
// never shared. For a standard colour only the code is taken, and any copy the target held is
// dropped.
qvGfxAttr& qvGfxAttr::operator=(const qvGfxAttr& o) {
  if (this == &o) return *this;
  qvGfxDevObj::operator=(o);
  style_ = o.style_, shadeScale_ = o.shadeScale_, shade_ = o.shade_;
  auto copy = [](qvGfxColour::StandardColour from, const std::unique_ptr<qvGfxColour>& fromHeld,
                 qvGfxColour::StandardColour& to, std::unique_ptr<qvGfxColour>& toHeld) {
    if (from == qvGfxColour::StdNone && fromHeld) {
      SetColour(*fromHeld, to, toHeld);
    } else {
      toHeld.reset();
      to = from;
    }
  };
  copy(o.fgCode_, o.fg_, fgCode_, fg_);
  copy(o.bgCode_, o.bg_, bgCode_, bg_);
  return *this;
}

// Keeps the shade's proportion when the scale changes: shade 25 of 100 becomes 50 when the scale
// is set to 200. A scale of zero or less is ignored, and one above INT32_MAX is cut to it so that
// the cast holds.
void qvGfxAttr::ShadeScale(long n) {
  if (n <= 0) return;
  if (n > INT32_MAX) n = INT32_MAX;
  shade_ = QvRound(static_cast<double>(shade_) / shadeScale_ * static_cast<double>(n));
  shadeScale_ = static_cast<int32_t>(n);
}

// The result may refer to the owned copy, so it must not be kept across a later change of that
// colour.
const qvGfxColour& qvGfxAttr::Held(qvGfxColour::StandardColour code, const std::unique_ptr<qvGfxColour>& held) {
  if (code == qvGfxColour::StdNone && held) return *held;
  return qvGfxColour::GetStandardColour(code);
}

void qvGfxAttr::SetColour(const qvGfxColour& c, qvGfxColour::StandardColour& code, std::unique_ptr<qvGfxColour>& held) {
  // The code is worked out before the held copy is touched, because c may itself be a reference to
  // that copy.
  const qvGfxColour::StandardColour standard = qvGfxColour::GetStandardColourCode(c);
  if (standard == qvGfxColour::StdNone) {
    if (!held || !held->Equivalent(c)) held = std::make_unique<qvGfxColour>(c);
  } else {
    held.reset();
  }
  code = standard;
}

// Mixes each component as background + (foreground - background) * t. With foreground 0,
// background 200 and shade 25 of 100, the result is 150.
qvGfxColour qvGfxAttr::ShadeColour() const {
  // Deserialize stores the scale unchecked, so one that is not positive gives the plain foreground
  // instead of a division by zero.
  const double t = shadeScale_ > 0 ? static_cast<double>(shade_) / shadeScale_ : 1.0;
  const qvGfxColour& fg = Colour();
  qvGfxColour bg = ColourBg();
  // Both colours must be on one scale before their components are mixed; bg is a local copy, so
  // the stored background keeps its own.
  bg.Scale(fg.Scale());
  auto mix = [t](long f, long b) { return QvRound(static_cast<double>(f - b) * t + static_cast<double>(b)); };
  qvGfxColour out;
  out.SetRGB(mix(fg.R(), bg.R()), mix(fg.G(), bg.G()), mix(fg.B(), bg.B()), fg.Scale());
  return out;
}

// Shade and scale are compared as stored, so 50 of 100 does not match 100 of 200. The codes are
// known to be equal before the colours are looked at, so only custom colours need comparing.
int qvGfxAttr::Equivalent(const qvGfxAttr& o) const {
  if (style_ != o.style_ || shadeScale_ != o.shadeScale_ || shade_ != o.shade_) return 0;
  if (fgCode_ != o.fgCode_ || bgCode_ != o.bgCode_) return 0;
  if (fgCode_ == qvGfxColour::StdNone && !Colour().Equivalent(o.Colour())) return 0;
  if (bgCode_ == qvGfxColour::StdNone && !ColourBg().Equivalent(o.ColourBg())) return 0;
  return 1;
}

void qvGfxAttr::Serialize(qvStreamFile* f, unsigned long) const {
  f->BeginSerialize();
  qvGfxDevObj::Serialize(f, 0);
  RecordVersion(f, 0);
  f->WriteNum(static_cast<uint32_t>(style_));
  f->WriteNum(shadeScale_);
  f->WriteNum(shade_);
  // Foreground comes first, then background, the order in which Deserialize reads them.
  for (auto [code, held] : {std::pair{fgCode_, fg_.get()}, std::pair{bgCode_, bg_.get()}}) {
    // A code 5 without a held copy cannot arise from the setters; it is written as black.
    if (code == qvGfxColour::StdNone && !held) code = qvGfxColour::StdBlack;
    f->WriteNum(static_cast<uint32_t>(code));
    if (code == qvGfxColour::StdNone) held->Serialize(f, 0);
  }
  f->EndSerialize();
}

void qvGfxAttr::ReadColour(qvStreamFile* f, qvGfxColour::StandardColour& code, std::unique_ptr<qvGfxColour>& held) {
  uint32_t c = 0;
  f->ReadNum(&c);
  // Any earlier copy goes first, so a standard code read here leaves no old custom colour behind.
  held.reset();
  if (c == qvGfxColour::StdNone) {
    held = std::make_unique<qvGfxColour>();
    held->Deserialize(f);
  }
  // A code outside 0 to 5 names no colour: it reads as black.
  code = c <= qvGfxColour::StdNone ? static_cast<qvGfxColour::StandardColour>(c) : qvGfxColour::StdBlack;
}

void qvGfxAttr::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvGfxDevObj::Deserialize(f);
  CheckVersion(f, 0);
  uint32_t style = StyleSolid;
  f->ReadNum(&style);
  style_ = static_cast<StyleCode>(style);
  int32_t scale = 100, shade = 100;
  f->ReadNum(&scale);
  f->ReadNum(&shade);
  // Assigned directly, since ShadeScale() would rescale the shade held before the read.
  shadeScale_ = scale, shade_ = shade;
  ReadColour(f, fgCode_, fg_);
  ReadColour(f, bgCode_, bg_);
  f->EndDeserialize();
}

// The width is written by the callback, as the part of the record that belongs to the line alone.
void qvGfxLineAttr::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxAttr>(*this, f, flags, [&] { width_.Serialize(f, 0); });
}

void qvGfxLineAttr::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxAttr>(*this, f, [&] { GfxReadSpan(width_, f); });
}

// The fill record has its version before the attribute record.
void qvGfxFillAttr::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  // The base step is called here directly with the caller's flags; the nested attribute record
  // then gets 0.
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  qvGfxAttr::Serialize(f, 0);
  f->EndSerialize();
}

void qvGfxFillAttr::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  // The version is checked before the attribute record is read, matching Serialize; line and text
  // records have these two the other way round.
  CheckVersion(f, 0);
  qvGfxAttr::Deserialize(f);
  f->EndDeserialize();
}

void qvGfxTextAttr::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxAttr>(*this, f, flags, [&] { f->WriteNum(static_cast<uint32_t>(under_)); });
}

void qvGfxTextAttr::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxAttr>(*this, f, [&] {
    uint32_t under = UnderNone;
    f->ReadNum(&under);
    under_ = static_cast<UnderCode>(under);
  });
}
