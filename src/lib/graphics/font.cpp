// qvGfxFont: generating the metrics from the typeface, character widths, comparison,
// copying, the record and the two default fonts.
#include "lib/graphics/font.h"

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/devobj_record.h"

namespace {

qvUnitSpan& SharedFontSpacing() {
  static qvUnitSpan span;
  return span;
}

// Widths of scaleable proportional fonts are kept on a grid of 6 steps of unit code 3.
const qvUnitSpan kWidthGrid(qvUnitSpan::UnitInch, 6);

// Whether the process code page writes characters in one or two bytes: only the
// double-byte code pages count a character as double, so that an accented letter in UTF-8
// is not measured twice.
int ProcessCodePageIsDoubleByte() {
  const qvCharConverter* c = qvCharConverter::Default();
  if (!c) return 0;
  const int cp = c->CodePageNum();
  return static_cast<int>(cp == 932 || cp == 936 || cp == 949 || cp == 950);
}

}  // namespace

qvGfxFont::qvGfxFont(const qvGfxDevInfo& dev, const qvGfxTypeface* typeface, const qvUnitSpan& height) {
  Generate(dev, typeface, height);
}

qvGfxFont::~qvGfxFont() = default;

const qvGfxTypeface& qvGfxFont::ValidTypeface() const {
  if (!typeface_) QvExThrow(qvGfxMsg::kFontNoTypeface);
  return *typeface_;
}

void qvGfxFont::Typeface(const qvGfxTypeface* t) {
  typeface_ = t;
  if (t && t == unpooled_.get()) static_cast<void>(unpooled_.release());
}

void qvGfxFont::Generate(const qvGfxDevInfo& dev, const qvGfxTypeface* typeface, const qvUnitSpan& height) {
  if (!typeface) QvExThrow(qvGfxMsg::kFontNoTypeface);
  dev_ = dev;
  Typeface(typeface);
  height_ = qvUnitSpan(qvUnitSpan::UnitInch, height.ValueAsUnit(qvUnitSpan::UnitInch));
  Regenerate();
}

void qvGfxFont::Regenerate() {
  CleanupCharWidth();
  const qvGfxTypeface& t = ValidTypeface();
  if (t.Scaleable()) {
    // Ratios of two spans; a typeface of height 0 gives 0.
    ascent_ = height_ * (t.Ascent() / t.Height());
    descent_ = height_ - ascent_;
    spacing_ = height_ * (t.Spacing() / t.Height());
    width_ = height_ * (t.Width() / t.Height());
  } else {
    ascent_ = t.Ascent();
    descent_ = t.Descent();
    width_ = t.Width();
    spacing_ = t.Spacing();
  }
  dev_.AdjustToDots(width_, t.Pitch() != qvGfxTypeface::PitchVariable);
  noPrint_ = t.NoPrint();
}

const qvUnitSpan& qvGfxFont::CharWidth(uint16_t ch) const {
  if (ProcessCodePageIsDoubleByte()) {
    char bytes[2];
    const char16_t in = ch;
    if (qvCharConverter::Default()->ConvertToMB(bytes, sizeof bytes, &in, 1) == 2) {
      doubleWidth_ = width_ * int32_t{2};
      return doubleWidth_;
    }
  }
  const qvGfxTypeface& t = ValidTypeface();
  if (t.Pitch() != qvGfxTypeface::PitchVariable) return width_;
  if (!t.Scaleable()) return t.CharWidth(ch);
  if (!cache_) cache_ = std::make_unique<qvGfxCharWidth>();
  const qvUnitSpan& cached = cache_->Lookup(ch);
  if (cached.Value() >= 0) return cached;
  // A character the typeface does not know stays unknown: negative, and not cached.
  const qvUnitSpan& designed = t.CharWidth(ch);
  if (designed.Value() < 0) return designed;
  qvUnitSpan w = height_ * (designed / t.Height());
  w.Round(kWidthGrid);
  cache_->Set(ch, w);
  return cache_->Lookup(ch);
}

const qvUnitSpan& qvGfxFont::Spacing() const {
  if (spacing_.Value() > 0) return spacing_;
  qvUnitSpan& derived = SharedFontSpacing();
  if (typeface_ && typeface_->Spacing().Value() > 0) {
    const qvUnitSpan typefaceSpacing = typeface_->Spacing();
    derived = typefaceSpacing * (height_ / typeface_->Height());
  } else {
    derived = height_ * 1.35;
  }
  return derived;
}

int qvGfxFont::Equivalent(const qvGfxFont& f) const {
  if (dev_ != f.dev_ || height_ != f.height_ || noPrint_ != f.noPrint_) return 0;
  if (!typeface_ || !f.typeface_) return !typeface_ && !f.typeface_;
  return typeface_->Equivalent(*f.typeface_);
}

void qvGfxFont::Copy(const qvGfxFont& o) {
  dev_ = o.dev_;
  height_ = o.height_, ascent_ = o.ascent_, descent_ = o.descent_, width_ = o.width_;
  spacing_ = o.spacing_;
  noPrint_ = o.noPrint_;
  CleanupCharWidth();
  Typeface(o.typeface_);
}

qvGfxFont& qvGfxFont::operator=(const qvGfxFont& o) {
  if (this == &o) return *this;
  qvGfxDevObj::operator=(o);
  Copy(o);
  return *this;
}

void qvGfxFont::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    dev_.Serialize(f, 0);
    height_.Serialize(f, 0);
  });
}

void qvGfxFont::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    dev_.Deserialize(f);
    GfxReadSpan(height_, f);
  });
}

namespace {

// A default typeface and a font made from it, alive until the library unloads.
struct DefaultFontPair {
  qvGfxTypeface typeface;
  qvGfxFont font;
};

}  // namespace

const qvGfxFont* qvGfxFont::DefaultFont() {
  static const std::unique_ptr<DefaultFontPair> pair = [] {
    auto p = std::make_unique<DefaultFontPair>();
    p->font.Generate(qvGfxDevInfo(), &p->typeface, p->typeface.Height());
    return p;
  }();
  return &pair->font;
}

const qvGfxFont* qvGfxFont::DefaultDesignFont() {
  static const std::unique_ptr<DefaultFontPair> pair = [] {
    auto p = std::make_unique<DefaultFontPair>();
    qvString face;
    face.LoadResource(qvGfxMsg::kDesignFace);
    p->typeface.Name(face);
    p->font.Generate(qvGfxDevInfo(), &p->typeface, qvUnitSpan(qvUnitSpan::UnitPoint, 8000));
    return p;
  }();
  return &pair->font;
}
