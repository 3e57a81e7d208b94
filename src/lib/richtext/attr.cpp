// qvTextAttr: construction, the accessors with their enable rules, and resolving the font
// and pooling the graphic text attribute through the graphic source.
#include "lib/richtext/attr.h"

#include "lib/graphics/font.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/attr_source.h"

qvTextAttr::qvTextAttr() { Default(0); }

qvTextAttr::qvTextAttr(int complete) { Default(complete); }

qvTextAttr::qvTextAttr(const qvTextAttr& o) : qvArchObj(o), source_(o.source_) {
  Default(0);
  qvTextAtSrcCopy(*this, o, qvTextAtSrcCopy::Copy);
}

qvTextAttr::qvTextAttr(const qvTextAttr& o, const qvTextGfxSource& source) : qvArchObj(o), source_(source) {
  Default(0);
  qvTextAtSrcCopy(*this, o, qvTextAtSrcCopy::Copy);
}

qvTextAttr::qvTextAttr(const qvRegObj&) {
  Default(0);
  qvObj::Register(this);
}

qvTextAttr::~qvTextAttr() {
  if (inPool_ && source_.TextAttrPool()) source_.TextAttrPool()->RemoveCompletely(this);
  try {
    CleanupAllGfx();
  } catch (...) {  // a pool that lost the object first: nothing is left to release
  }
}

qvTextAttr& qvTextAttr::operator=(const qvTextAttr& o) {
  if (this == &o) return *this;
  // Font and graphic attribute must go back to the pool they came from, so this runs before
  // source_ is replaced.
  CleanupAllGfx();
  // An attribute held in a text pool takes o's values but not o's source; its source is built
  // again from its own pool.
  qvTextAttrPool* pool = inPool_ ? source_.TextAttrPool() : nullptr;
  source_ = o.source_;
  if (pool) source_ = qvTextGfxSource(pool);
  qvTextAtSrcCopy(*this, o, qvTextAtSrcCopy::Copy);
  return *this;
}

// A refs_ of 2 drops to 1 and the object stays; at 1 or 0 it is deleted, so it must come from new
// and the caller may not touch it afterwards.
void qvTextAttr::RemoveRef() const {
  if (refs_ > 1) --refs_;
  else delete this;
}

const qvTextAttr& qvTextAttr::DefaultAttr(int complete, unsigned) {
  static const qvTextAttr full(1);
  static const qvTextAttr empty(0);
  return complete ? full : empty;
}

const qvTextTabList& qvTextAttr::DefaultTabs() {
  static const qvTextTabList tabs;
  return tabs;
}

// The member is cleared before the pool is called, so a throw or a second call cannot release the
// same font twice.
void qvTextAttr::CleanupFont() {
  const qvGfxFont* f = font_;
  font_ = nullptr;
  if (f && source_.Pool()) source_.Pool()->RemoveAttr(*f);
}

void qvTextAttr::CleanupGfxTextAttr() {
  const qvGfxTextAttr* p = pooledGfx_;
  pooledGfx_ = nullptr;
  if (p && source_.Pool()) source_.Pool()->RemoveAttr(*p);
}

void qvTextAttr::Font(const qvGfxFont* f) {
  if (f != font_) UpdateFont(source_.ReconcileFont(f));
}

// Turning off drops the resolved font but keeps the stored typeface, size, weight and the rest;
// turning on does nothing by itself.
void qvTextAttr::FontEnable(int on) {
  if (!on) UpdateFont(static_cast<const qvGfxFont*>(nullptr));
}

void qvTextAttr::TypefaceEnable(int on) {
  if (on) return;
  const qvString none;
  UpdateFont(&none, nullptr, nullptr, nullptr, nullptr);
}

// Unlike the typeface, an empty encoding does not stop the mapping, so a font may be found again,
// and its encoding then replaces the empty one.
void qvTextAttr::EncodingEnable(int on) {
  if (on) return;
  const qvString none;
  UpdateFont(nullptr, nullptr, nullptr, nullptr, &none);
}

void qvTextAttr::SizeEnable(int on) {
  if (on) return;
  const qvUnitSpan none(qvUnitSpan::DefaultUnits(), -1);
  UpdateFont(nullptr, &none, nullptr, nullptr, nullptr);
}

void qvTextAttr::WeightEnable(int on) {
  if (on) return;
  const int none = 0;
  UpdateFont(nullptr, nullptr, &none, nullptr, nullptr);
}

// Italic needs its own flag because 0 means upright, a real value. Turning on maps again with the
// values at hand; turning off drops the font but keeps italic_.
void qvTextAttr::ItalicEnable(int on) {
  if (on) {
    italicEnable_ = 1;
    UpdateFont(nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  italicEnable_ = 0;
  UpdateFont(static_cast<const qvGfxFont*>(nullptr));
}

// Null arguments mean no change. Values start from the held font, or from the members when there
// is none. With a font of weight 400 held and only weight 700 given, Map is asked for the same
// name, size, italic and encoding at 700. An incomplete set stays in the members with no font.
void qvTextAttr::UpdateFont(const qvString* typeface, const qvUnitSpan* size, const int* weight, const int* italic,
                            const qvString* encoding) {
  qvString t = font_ ? font_->Name() : typeface_;
  qvString e = font_ ? font_->TextEncoding() : encoding_;
  qvUnitSpan s = font_ ? font_->Height() : size_;
  int w = font_ ? font_->Weight() : weight_;
  int i = font_ ? font_->Italic() : italic_;
  if (typeface) typeface_ = t = *typeface;
  if (encoding) encoding_ = e = *encoding;
  if (size) size_ = s = *size;
  if (weight) weight_ = w = *weight;
  if (italic) italic_ = i = *italic, italicEnable_ = 1;
  const qvGfxFont* f = nullptr;
  if (!t.IsEmpty() && s.Value() >= 0 && w != 0 && italicEnable_ && source_.Mapper())
    f = source_.Mapper()->Map(t, s, w, i, e);
  UpdateFont(f);
}

// Takes over a reference the caller already holds: nothing is added here, and CleanupFont gives it
// back later. The members copy what the font reports, even where it differs from what was asked.
void qvTextAttr::UpdateFont(const qvGfxFont* f) {
  CleanupFont();
  font_ = f;
  if (!f) return;
  typeface_ = f->Name();
  encoding_ = f->TextEncoding();
  size_ = f->Height();
  weight_ = f->Weight();
  italic_ = f->Italic();
  italicEnable_ = 1;
}

void qvTextAttr::UpdateFont(unsigned id) {
  const qvGfxFont* f = nullptr;
  if (source_.Pool()) source_.Pool()->AddRef(id, f);
  UpdateFont(f);
  if (f) return;
  // An id that gives no font clears the stored values too, whereas UpdateFont with a null font
  // would leave them.
  typeface_.Empty(), encoding_.Empty();
  DisableSpan(0, size_);
  weight_ = 0, italic_ = 0, italicEnable_ = 0;
}

int qvTextAttr::GfxTextAttrEnable() const {
  return UnderlineEnable() && OverlineEnable() && StrikeoutEnable() && ColourEnable() && ColourBgEnable() &&
         StyleEnable() && ShadeEnable() && ShadeScaleEnable();
}

int qvTextAttr::AnyGfxEnable() const {
  return UnderlineEnable() || OverlineEnable() || StrikeoutEnable() || ColourEnable() || ColourBgEnable() ||
         StyleEnable() || ShadeEnable() || ShadeScaleEnable();
}

// Gives back the old pooled attribute and adds gfx_ as it now is. With one of the eight parts
// disabled nothing is pooled, and the values stay in gfx_.
void qvTextAttr::PoolGfxTextAttr() {
  if (!source_.Pool()) return;
  CleanupGfxTextAttr();
  if (GfxTextAttrEnable()) UpdateGfxTextAttr(source_.Pool()->AddAttr(gfx_));
}

// Null arguments leave their part as it is. Underline, overline, strikeout and style carry an
// unset value of their own, so colours and shades alone need enable flags.
void qvTextAttr::UpdateGfxTextAttr(const UnderCode* under, const qvGfxColour* colour, const qvGfxColour* background,
                                   const StyleCode* style, const long* shade, const long* shadeScale,
                                   const StrikeoutCode* strike, const OverCode* over) {
  if (under) gfx_.Underline(*under);
  if (colour) gfx_.Colour(*colour), colourEnable_ = 1;
  if (background) gfx_.ColourBg(*background), colourBgEnable_ = 1;
  if (style) gfx_.Style(*style);
  if (shadeScale) {
    // The shade is read before the scale is set and put back after, so a new scale leaves it
    // unchanged. A shade given in the same call is applied below, on top of this.
    const long kept = gfx_.Shade();
    gfx_.ShadeScale(*shadeScale);
    gfx_.Shade(kept);
    shadeScaleEnable_ = 1;
  }
  if (shade) gfx_.Shade(*shade), shadeEnable_ = 1;
  if (strike) gfx_.Strikeout(*strike);
  if (over) gfx_.Overline(*over);
  PoolGfxTextAttr();
}

// Null disables all eight parts, though the old colours and shades remain in gfx_. As with fonts,
// a non-null p brings a reference that CleanupGfxTextAttr later gives back.
void qvTextAttr::UpdateGfxTextAttr(const qvGfxTextAttr* p) {
  CleanupGfxTextAttr();
  pooledGfx_ = p;
  if (p) {
    // A pooled attribute is held only with all eight components enabled.
    gfx_ = *p;
    colourEnable_ = colourBgEnable_ = shadeEnable_ = shadeScaleEnable_ = 1;
    return;
  }
  gfx_.Underline(qvGfxTextAttr::UnderUnset);
  gfx_.Overline(qvGfxTextAttr::OverUnset);
  gfx_.Strikeout(qvGfxTextAttr::StrikeUnset);
  gfx_.Style(qvGfxAttr::StyleUnset);
  colourEnable_ = colourBgEnable_ = shadeEnable_ = shadeScaleEnable_ = 0;
}

void qvTextAttr::UpdateGfxTextAttr(unsigned id, unsigned long flags) {
  const qvGfxTextAttr* p = nullptr;
  if (source_.Pool()) source_.Pool()->AddRef(id, p);
  if (flags & qvTextBit::kColour) colourEnable_ = 1;
  if (flags & qvTextBit::kColourBg) colourBgEnable_ = 1;
  if (flags & qvTextBit::kShade) shadeEnable_ = 1;
  if (flags & qvTextBit::kShadeScale) shadeScaleEnable_ = 1;
  UpdateGfxTextAttr(p);
}

void qvTextAttr::UnderlineEnable(int on) {
  // Enabling keeps a value already set and otherwise starts from UnderNone; UnderUnset is the mark
  // for disabled.
  UnderCode c = on ? (UnderlineEnable() ? Underline() : qvGfxTextAttr::UnderNone) : qvGfxTextAttr::UnderUnset;
  Underline(c);
}

void qvTextAttr::OverlineEnable(int on) {
  OverCode c = on ? (OverlineEnable() ? Overline() : qvGfxTextAttr::OverNone) : qvGfxTextAttr::OverUnset;
  Overline(c);
}

void qvTextAttr::StrikeoutEnable(int on) {
  StrikeoutCode c =
      on ? (StrikeoutEnable() ? Strikeout() : qvGfxTextAttr::StrikeNone) : qvGfxTextAttr::StrikeUnset;
  Strikeout(c);
}

void qvTextAttr::StyleEnable(int on) {
  StyleCode c = on ? (StyleEnable() ? Style() : qvGfxAttr::StyleSolid) : qvGfxAttr::StyleUnset;
  Style(c);
}

void qvTextAttr::ColourEnable(int on) {
  // The colour itself stays in gfx_, so enabling again brings it back. Disabling makes the set
  // incomplete, so the call below gives back the pooled attribute and adds none.
  colourEnable_ = on != 0;
  PoolGfxTextAttr();
}

void qvTextAttr::ColourBgEnable(int on) {
  colourBgEnable_ = on != 0;
  PoolGfxTextAttr();
}

void qvTextAttr::ShadeEnable(int on) {
  shadeEnable_ = on != 0;
  PoolGfxTextAttr();
}

void qvTextAttr::ShadeScaleEnable(int on) {
  shadeScaleEnable_ = on != 0;
  PoolGfxTextAttr();
}

void qvTextAttr::JustifyVEnable(int on) {
  justVEnable_ = on != 0;
  if (!on) justV_ = JustVUnset;
}

void qvTextAttr::JustifyHEnable(int on) {
  justHEnable_ = on != 0;
  if (!on) justH_ = JustHUnset;
}

const qvTextTabList& qvTextAttr::Tabs() const { return tabs_ ? *tabs_ : DefaultTabs(); }

void qvTextAttr::Tabs(const qvTextTabList& t) { tabs_ = std::make_unique<qvTextTabList>(t); }

void qvTextAttr::TabsEnable(int on) {
  if (!on) tabs_.reset();
  else if (!tabs_) tabs_ = std::make_unique<qvTextTabList>(DefaultTabs());
}

// The font is found in the new source first, while font_ and the old source are still in place.
// Old references are then released to the old pool, and only after that does source_ change;
// another order would give them back to the wrong pool.
void qvTextAttr::GfxSource(const qvTextGfxSource& source) {
  const qvGfxFont* f = nullptr;
  if (font_) {
    f = source.ReconcileFont(font_);
  } else if (source.Mapper() && !typeface_.IsEmpty() && SizeEnable() && weight_ != 0 && italicEnable_) {
    f = source.Mapper()->Map(typeface_, size_, weight_, italic_, encoding_);
  }
  CleanupAllGfx();
  source_ = source;
  if (source_.Pool() && GfxTextAttrEnable()) pooledGfx_ = source_.Pool()->AddAttr(gfx_);
  UpdateFont(f);
}

void qvTextAttr::FontMapper(qvGfxFontMapper* m) {
  if (m != source_.Mapper()) GfxSource(qvTextGfxSource(m));
}

void qvTextAttr::AttrPool(qvGfxAttrPool* p) {
  if (p != source_.Pool()) GfxSource(qvTextGfxSource(p));
}

void qvTextAttr::TextAttrPool(qvTextAttrPool* pool) {
  // Only the text pool changes: the mapper and graphic pool the attribute is bound to stay.
  qvGfxFontMapper* m = source_.Mapper();
  qvGfxAttrPool* p = source_.Pool();
  // The mapper and pool are saved above and put back below, so they hold whatever this setter does
  // to them.
  source_.TextAttrPool(pool);
  source_.Mapper(m);
  source_.Pool(p);
  inPool_ = pool != nullptr;
}

void qvTextAttr::Default(int complete) {
  CleanupAllGfx();
  typeface_.Empty(), encoding_.Empty();
  DisableSpan(0, size_);
  weight_ = 0, italic_ = 0, italicEnable_ = 0;
  UpdateGfxTextAttr(static_cast<const qvGfxTextAttr*>(nullptr));
  transparent_ = 0, transparentEnable_ = 0;
  DisableSpan(0, spacing_), DisableSpan(0, baseline_), DisableSpan(0, marginL_), DisableSpan(0, marginR_);
  DisableSpan(0, spaceAfter_);
  justV_ = JustVUnset, justVEnable_ = 0, justH_ = JustHUnset, justHEnable_ = 0;
  tabs_.reset();
  specialEnable_ = 0, spaceBeforeEnable_ = 0, invisibleEnable_ = 0, invisCharEnable_ = 0;
  wierdWrapEnable_ = 0, shiftEnable_ = 0;
  shift_ = qvBaselineShift();
  // With complete 0 everything is left unset, the start the copy constructors need before values
  // are copied in.
  if (!complete) return;
  const qvString face(qvTextMsg::kDefaultTypeface), none(u"none");
  const qvUnitSpan twelve(qvUnitSpan::UnitPoint, 12000);
  const int normal = 400, upright = 0;
  UpdateFont(&face, &twelve, &normal, &upright, &none);
  const UnderCode under = qvGfxTextAttr::UnderNone;
  const StyleCode solid = qvGfxAttr::StyleSolid;
  const long hundred = 100;
  const StrikeoutCode strike = qvGfxTextAttr::StrikeNone;
  const OverCode over = qvGfxTextAttr::OverNone;
  UpdateGfxTextAttr(&under, &qvGfxColour::Black(), &qvGfxColour::White(), &solid, &hundred, &hundred, &strike, &over);
  Transparent(0);
  const qvUnitSpan& zero = qvUnitSpan::Zero();
  Spacing(zero), BaseLine(zero), MarginL(zero), MarginR(zero);
  JustifyV(JustVTop), JustifyH(JustHLeft);
  Tabs(DefaultTabs());
  Special(zero), SpaceBefore(zero), SpaceAfter(zero);
  Invisible(0), InvisChar(32), WierdWrap(0);
  BaselineShift(qvBaselineShift());
}
