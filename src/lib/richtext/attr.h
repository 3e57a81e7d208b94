// qvTextAttr: the attribute set of a run of rich text, each attribute set (enabled) or not:
// the character attributes (font components and the resolved font, the graphic text
// attribute, transparency, invisibility, wrapping, line spacing, baseline, baseline shift)
// and the paragraph attributes (margins, justifications, tabs, first-line indent, space
// before and after). It is bound to a graphic source, through whose font mapper the font
// components resolve into a font and through whose graphic attribute pool the font and the
// graphic text attribute are shared by reference. Shared attributes count their holders
// (AddRef/RemoveRef). The archive record is described in attr_archive.cpp.
//
// A span enabled by its sign is disabled by the value -1 in the process's default unit.
#pragma once
#include <cstdint>
#include <memory>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/colour.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/tab.h"
#include "lib/richtext/text_ids.h"
#include "lib/textlayout/gfx_source.h"

// Holds a sparse set of text attributes in which each value also says, by itself or through a flag
// beside it, whether it is set. Strings use emptiness, most spans their sign, weight and several
// codes zero, and the remaining values a separate flag. Setters for font and graphic components
// all pass through UpdateFont and UpdateGfxTextAttr, so that the resolved font and the pooled
// attribute can follow the change, while the other setters store directly. For archiving, a helper
// reads the set through its public getters and, on loading, replays the record through the same
// setters.
class qvGfxFont;
class qvGfxFontMapper;
class qvGfxFontSelect;
class qvGfxAttrPool;
class qvTextAttrPool;

// Copying has to be written by hand: font_ and pooledGfx_ are raw pointers to counted objects, so
// a memberwise copy would add a holder without counting it, and tabs_ is a unique_ptr, which
// cannot be copied at all.
class qvTextAttr : public qvArchObj {
 public:
  // The numbers go into the archive record as they are, so renumbering would change the meaning of
  // stored text. Zero must stay the unset code, because JustifyV derives its enable flag from it.
  enum JustVCode : uint32_t { JustVUnset = 0, JustVTop = 1, JustVMiddle = 2, JustVBottom = 3 };
  enum JustHCode : uint32_t {
    JustHUnset = 0, JustHLeft = 1, JustHCenter = 2, JustHRight = 3, JustHJustify = 4, JustHJustifyAll = 5
  };
  using UnderCode = qvGfxTextAttr::UnderCode;
  using OverCode = qvGfxTextAttr::OverCode;
  using StrikeoutCode = qvGfxTextAttr::StrikeoutCode;
  using StyleCode = qvGfxAttr::StyleCode;

  qvTextAttr();
  explicit qvTextAttr(int complete);
  qvTextAttr(const qvTextAttr& o);
  qvTextAttr(const qvTextAttr& o, const qvTextGfxSource& source);
  explicit qvTextAttr(const qvRegObj&);
  ~qvTextAttr() override;
  qvTextAttr& operator=(const qvTextAttr& o);

  qvObj* NewInstance() const override { return new qvTextAttr(); }
  uint16_t Type() const override { return qvTextType::kAttr; }
  // Calls the base class first, then writes with pool use allowed: a resolved font goes out as its
  // id alone, and a complete graphic text attribute does so if a pooled one is held.
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // Writes font and graphic components by value, so the record needs no pool to be read. The base
  // class part is left out, so Deserialize, which does not read that part either, can start
  // directly at the version.
  void SerializeNoPool(qvStreamFile* f) const;
  // Drops the font and graphic state before reading, because the record is replayed through update
  // calls in which an absent component means no change, and old components could otherwise mix
  // with the new ones.
  void Deserialize(qvStreamFile* f) override;

  void AddRef() const { ++refs_; }
  void RemoveRef() const;
  uint32_t RefCount() const { return refs_; }

  static const qvTextAttr& DefaultAttr(int complete, unsigned = 0);

  // Font and its components.
  const qvGfxFont* Font() const { return font_; }
  void Font(const qvGfxFont* f);
  // Tells whether a resolved font is held, not whether components are set: a typeface alone can be
  // enabled while this is still 0.
  int FontEnable() const { return font_ != nullptr; }
  void FontEnable(int on);
  // Encoding is not counted, so a set with nothing but an encoding gives 0 here.
  int AnyFontEnable() const { return TypefaceEnable() || SizeEnable() || WeightEnable() || ItalicEnable(); }
  const qvString& Typeface() const { return typeface_; }
  void Typeface(const qvString& t) { UpdateFont(&t, nullptr, nullptr, nullptr, nullptr); }
  int TypefaceEnable() const { return !typeface_.IsEmpty(); }
  void TypefaceEnable(int on);
  const qvString& Encoding() const { return encoding_; }
  void Encoding(const qvString& e) { UpdateFont(nullptr, nullptr, nullptr, nullptr, &e); }
  int EncodingEnable() const { return !encoding_.IsEmpty(); }
  void EncodingEnable(int on);
  const qvUnitSpan& Size() const { return size_; }
  void Size(const qvUnitSpan& s) { UpdateFont(nullptr, &s, nullptr, nullptr, nullptr); }
  // Zero counts as a set size; only a negative value means unset.
  int SizeEnable() const { return size_.Value() >= 0; }
  void SizeEnable(int on);
  int Weight() const { return weight_; }
  void Weight(int w) { UpdateFont(nullptr, nullptr, &w, nullptr, nullptr); }
  // Weight 0 is the unset mark and so cannot be used as a real weight.
  int WeightEnable() const { return weight_ != 0; }
  void WeightEnable(int on);
  int Italic() const { return italic_; }
  void Italic(int i) { UpdateFont(nullptr, nullptr, nullptr, &i, nullptr); }
  // Needs its own flag because 0 is a real value here, meaning explicitly not italic, which
  // differs from having no opinion.
  int ItalicEnable() const { return italicEnable_; }
  void ItalicEnable(int on);

  // The graphic text attribute and its eight components.
  const qvGfxTextAttr* GfxTextAttr() const { return pooledGfx_ ? pooledGfx_ : &gfx_; }
  // Null when no pooled attribute is held. The archive writer tests this before it replaces the
  // components by an id, since having all components enabled does not prove that there is an id.
  const qvGfxTextAttr* PooledGfxTextAttr() const { return pooledGfx_; }
  int GfxTextAttrEnable() const;
  int AnyGfxEnable() const;
  // Component getters read gfx_ even while GfxTextAttr() returns the pooled object, so the two
  // must hold equal values whenever pooledGfx_ is set.
  UnderCode Underline() const { return gfx_.Underline(); }
  void Underline(UnderCode c) { UpdateGfxTextAttr(&c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
  int UnderlineEnable() const { return gfx_.Underline() != 0; }
  void UnderlineEnable(int on);
  OverCode Overline() const { return gfx_.Overline(); }
  // Overline is the last argument and strikeout the one before it, unlike the order of the
  // accessors here; a pointer in the wrong place may still compile if the types convert.
  void Overline(OverCode c) { UpdateGfxTextAttr(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &c); }
  int OverlineEnable() const { return gfx_.Overline() != 0; }
  void OverlineEnable(int on);
  StrikeoutCode Strikeout() const { return gfx_.Strikeout(); }
  void Strikeout(StrikeoutCode c) { UpdateGfxTextAttr(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &c, nullptr); }
  int StrikeoutEnable() const { return gfx_.Strikeout() != 0; }
  void StrikeoutEnable(int on);
  // Returns the stored colour whether or not it is enabled, so check ColourEnable() before relying
  // on it.
  const qvGfxColour& Colour() const { return gfx_.Colour(); }
  void Colour(const qvGfxColour& c) { UpdateGfxTextAttr(nullptr, &c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
  int ColourEnable() const { return colourEnable_; }
  void ColourEnable(int on);
  const qvGfxColour& ColourBg() const { return gfx_.ColourBg(); }
  void ColourBg(const qvGfxColour& c) { UpdateGfxTextAttr(nullptr, nullptr, &c, nullptr, nullptr, nullptr, nullptr, nullptr); }
  int ColourBgEnable() const { return colourBgEnable_; }
  void ColourBgEnable(int on);
  StyleCode Style() const { return gfx_.Style(); }
  void Style(StyleCode s) { UpdateGfxTextAttr(nullptr, nullptr, nullptr, &s, nullptr, nullptr, nullptr, nullptr); }
  int StyleEnable() const { return gfx_.Style() != qvGfxAttr::StyleUnset; }
  void StyleEnable(int on);
  // Unlike the colour getters, this hides a disabled value: with 50 stored and the flag at 0 it
  // returns -1.
  long Shade() const { return shadeEnable_ ? gfx_.Shade() : -1; }
  void Shade(long s) { UpdateGfxTextAttr(nullptr, nullptr, nullptr, nullptr, &s, nullptr, nullptr, nullptr); }
  int ShadeEnable() const { return shadeEnable_; }
  void ShadeEnable(int on);
  long ShadeScale() const { return shadeScaleEnable_ ? gfx_.ShadeScale() : -1; }
  void ShadeScale(long s) { UpdateGfxTextAttr(nullptr, nullptr, nullptr, nullptr, nullptr, &s, nullptr, nullptr); }
  int ShadeScaleEnable() const { return shadeScaleEnable_; }
  void ShadeScaleEnable(int on);

  // The other character attributes.
  int Transparent() const { return transparent_; }
  // Keeps the number as given, but the archive reduces it to a flag: 5 is written as 1 and comes
  // back as 1.
  void Transparent(int t) { transparent_ = t, transparentEnable_ = 1; }
  int TransparentEnable() const { return transparentEnable_; }
  // Changes only the flag, so the stored value survives: after Transparent(1), switching off and
  // on again yields 1 once more. Span attributes marked by sign do not behave this way.
  void TransparentEnable(int on) { transparentEnable_ = on != 0; }
  const qvUnitSpan& Spacing() const { return spacing_; }
  // There is no separate flag to set, so storing a negative span is the same as disabling the
  // attribute.
  void Spacing(const qvUnitSpan& s) { spacing_ = s; }
  int SpacingEnable() const { return spacing_.Value() >= 0; }
  // Can only switch off. A nonzero argument leaves the span alone, so a disabled one stays
  // disabled until a value of zero or more is stored.
  void SpacingEnable(int on) { DisableSpan(on, spacing_); }
  const qvUnitSpan& BaseLine() const { return baseline_; }
  void BaseLine(const qvUnitSpan& s) { baseline_ = s; }
  int BaseLineEnable() const { return baseline_.Value() >= 0; }
  void BaseLineEnable(int on) { DisableSpan(on, baseline_); }
  int Invisible() const { return invisible_; }
  void Invisible(int v) { invisible_ = v, invisibleEnable_ = 1; }
  int InvisibleEnable() const { return invisibleEnable_; }
  void InvisibleEnable(int on) { invisibleEnable_ = on != 0; }
  uint16_t InvisChar() const { return invisChar_; }
  void InvisChar(uint16_t c) { invisChar_ = c, invisCharEnable_ = 1; }
  int InvisCharEnable() const { return invisCharEnable_; }
  void InvisCharEnable(int on) { invisCharEnable_ = on != 0; }
  int WierdWrap() const { return wierdWrap_; }
  void WierdWrap(int w) { wierdWrap_ = w, wierdWrapEnable_ = 1; }
  int WierdWrapEnable() const { return wierdWrapEnable_; }
  void WierdWrapEnable(int on) { wierdWrapEnable_ = on != 0; }
  const qvBaselineShift& BaselineShift() const { return shift_; }
  void BaselineShift(const qvBaselineShift& s) { shift_ = s, shiftEnable_ = 1; }
  int BaselineShiftEnable() const { return shiftEnable_; }
  void BaselineShiftEnable(int on) { shiftEnable_ = on != 0; }

  // The paragraph attributes.
  const qvUnitSpan& MarginL() const { return marginL_; }
  void MarginL(const qvUnitSpan& s) { marginL_ = s; }
  int MarginLEnable() const { return marginL_.Value() >= 0; }
  void MarginLEnable(int on) { DisableSpan(on, marginL_); }
  const qvUnitSpan& MarginR() const { return marginR_; }
  void MarginR(const qvUnitSpan& s) { marginR_ = s; }
  int MarginREnable() const { return marginR_.Value() >= 0; }
  void MarginREnable(int on) { DisableSpan(on, marginR_); }
  JustVCode JustifyV() const { return justV_; }
  // Passing JustVUnset disables the attribute, so the setter doubles as a reset.
  void JustifyV(JustVCode c) { justV_ = c, justVEnable_ = c != 0; }
  int JustifyVEnable() const { return justVEnable_; }
  void JustifyVEnable(int on);
  JustHCode JustifyH() const { return justH_; }
  void JustifyH(JustHCode c) { justH_ = c, justHEnable_ = c != 0; }
  int JustifyHEnable() const { return justHEnable_; }
  void JustifyHEnable(int on);
  const qvTextTabList& Tabs() const;
  void Tabs(const qvTextTabList& t);
  // The presence of the list object decides, so a list without entries is still enabled and
  // differs from having no list.
  int TabsEnable() const { return tabs_ != nullptr; }
  void TabsEnable(int on);
  const qvUnitSpan& Special() const { return special_; }
  // Uses a flag instead of the sign because an indent may be negative, as in a hanging first line:
  // Special with -1 stays enabled, whereas MarginL with -1 becomes disabled.
  void Special(const qvUnitSpan& s) { special_ = s, specialEnable_ = 1; }
  int SpecialEnable() const { return specialEnable_; }
  void SpecialEnable(int on) { specialEnable_ = on != 0; }
  const qvUnitSpan& SpaceBefore() const { return spaceBefore_; }
  // Enabled by flag, unlike SpaceAfter: a span of -3 is kept as a set value here but counts as
  // unset there.
  void SpaceBefore(const qvUnitSpan& s) { spaceBefore_ = s, spaceBeforeEnable_ = 1; }
  int SpaceBeforeEnable() const { return spaceBeforeEnable_; }
  void SpaceBeforeEnable(int on) { spaceBeforeEnable_ = on != 0; }
  const qvUnitSpan& SpaceAfter() const { return spaceAfter_; }
  void SpaceAfter(const qvUnitSpan& s) { spaceAfter_ = s; }
  int SpaceAfterEnable() const { return spaceAfter_.Value() >= 0; }
  void SpaceAfterEnable(int on) { DisableSpan(on, spaceAfter_); }

  // The graphic source and pool membership.
  const qvTextGfxSource& GfxSource() const { return source_; }
  void GfxSource(const qvTextGfxSource& source);
  qvGfxFontMapper* FontMapper() const { return source_.Mapper(); }
  void FontMapper(qvGfxFontMapper* m);
  // May be null; the archive writer checks for that and then writes the graphic components by
  // value.
  qvGfxAttrPool* AttrPool() const { return source_.Pool(); }
  void AttrPool(qvGfxAttrPool* p);
  void TextAttrPool(qvTextAttrPool* pool);
  int IsInTextAttrPool() const { return inPool_; }
  uint32_t Id() const { return id_; }
  void Id(uint32_t id) { id_ = id; }

  // Resolving and pooling; a null pointer leaves that component as it is.
  void UpdateFont(const qvGfxFont* f);
  // The archive passes a bare id with no pool beside it, so the graphic source should be bound
  // before a record holding ids is read.
  void UpdateFont(unsigned id);
  // Pointers let a caller tell "no change" from real values such as italic 0. The archive reader
  // hands over all the components it found in one call, so the font is not resolved from a
  // half-updated set.
  void UpdateFont(const qvString* typeface, const qvUnitSpan* size, const int* weight, const int* italic,
                  const qvString* encoding);
  void UpdateGfxTextAttr(const qvGfxTextAttr* p);
  // The archive reader passes the record's whole bit set as flags, not just the graphic bits.
  void UpdateGfxTextAttr(unsigned id, unsigned long flags);
  // On reading, the overline pointer is given only for a nonzero code, because a zero there merely
  // fills the place next to a transparency value.
  void UpdateGfxTextAttr(const UnderCode* under, const qvGfxColour* colour, const qvGfxColour* background,
                         const StyleCode* style, const long* shade, const long* shadeScale,
                         const StrikeoutCode* strike, const OverCode* over);

  // Everything disabled (0) or every attribute at its default (1).
  void Default(int complete);
  void Override(const qvTextAttr& o);
  void AddDisabled(const qvTextAttr& o);
  void DropDiff(const qvTextAttr& o);
  void DropSame(const qvTextAttr& o, int usePool);
  void IsolatePara(int para);
  // Disables every attribute that mask leaves unset (the font goes with its components).
  void KeepFieldsOf(const qvTextAttr& mask);
  int IsEmpty() const;
  int IsComplete() const;
  int HasParaAttrs() const;
  bool operator==(const qvTextAttr& o) const;
  bool operator!=(const qvTextAttr& o) const { return !(*this == o); }

  void ApplyToFontSelect(qvGfxFontSelect& select, int reconcile) const;
  void SetFromFontSelect(const qvGfxFontSelect& select);

 private:
  static const qvTextTabList& DefaultTabs();
  // Replaces value and unit together, so the old span is lost: a margin of 20 becomes -1 when on
  // is 0, and a later call with 1 leaves it at -1.
  static void DisableSpan(int on, qvUnitSpan& s) {
    if (!on) s = qvUnitSpan(qvUnitSpan::DefaultUnits(), -1);
  }
  void CleanupFont();
  void CleanupGfxTextAttr();
  void CleanupAllGfx() { CleanupFont(), CleanupGfxTextAttr(); }
  // The graphic text attribute from the pool when all eight components are enabled.
  void PoolGfxTextAttr();

  qvTextGfxSource source_;
  int inPool_ = 0;
  uint32_t id_ = 0;
  // Null while no font is resolved, even if some of the components below are set.
  const qvGfxFont* font_ = nullptr;
  qvString typeface_;
  qvString encoding_;
  qvUnitSpan size_{qvUnitSpan::DefaultUnits(), -1};
  int weight_ = 0;
  int italic_ = 0;
  int italicEnable_ = 0;
  // Null, or the shared counterpart of gfx_, which keeps the working copy that the component
  // getters read.
  const qvGfxTextAttr* pooledGfx_ = nullptr;
  qvGfxTextAttr gfx_;
  // Only these four graphic components need flags; underline, overline, strikeout and style have
  // an unset code inside gfx_ itself.
  int colourEnable_ = 0, colourBgEnable_ = 0, shadeEnable_ = 0, shadeScaleEnable_ = 0;
  int transparent_ = 0;
  int transparentEnable_ = 0;
  qvUnitSpan spacing_{qvUnitSpan::DefaultUnits(), -1};
  qvUnitSpan baseline_{qvUnitSpan::DefaultUnits(), -1};
  qvUnitSpan marginL_{qvUnitSpan::DefaultUnits(), -1};
  qvUnitSpan marginR_{qvUnitSpan::DefaultUnits(), -1};
  qvBaselineShift shift_;
  JustVCode justV_ = JustVUnset;
  int justVEnable_ = 0;
  JustHCode justH_ = JustHUnset;
  int justHEnable_ = 0;
  std::unique_ptr<qvTextTabList> tabs_;
  // Needs no -1 start value, unlike the spans judged by sign, because specialEnable_ alone decides
  // whether it counts.
  qvUnitSpan special_;
  int specialEnable_ = 0;
  qvUnitSpan spaceBefore_;
  int spaceBeforeEnable_ = 0;
  qvUnitSpan spaceAfter_{qvUnitSpan::DefaultUnits(), -1};
  int invisible_ = 0;
  int invisibleEnable_ = 0;
  uint16_t invisChar_ = 32;
  int invisCharEnable_ = 0;
  int wierdWrap_ = 0;
  int wierdWrapEnable_ = 0;
  int shiftEnable_ = 0;
  // Starts at 1, so the creator is a holder before any AddRef, and is mutable so that holders of a
  // const attribute can still be counted.
  mutable uint32_t refs_ = 1;
};
