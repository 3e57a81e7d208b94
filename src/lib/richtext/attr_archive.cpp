// The archive record of qvTextAttr, written and read by qvTextAtSrcSerial.
//
// record { [type id 0x4936 when flags bit 0] | version 0 (u) | version 0 (u) | flags (u) | fields }
// (u unsigned, s signed variable-length numbers; spans, strings and colours as their records)
//
//  bit        field                         encoding
//  0x2        font id in the graphic pool   u                      (then 0x4-0x20 are clear)
//  0x4        typeface                      qvString record
//  0x8        size                          qvUnitSpan record
//  0x10       weight                        s
//  0x20       italic                        s, a flag
//  0x1 and all of 0x1FC0: graphic text attribute id in the graphic pool (u), in place of:
//  0x40       underline                     u
//  0x1000     overline                      u (0: not set)
//  0x80       colour                        qvGfxColour record
//  0x100      background colour             qvGfxColour record
//  0x200      style                         u
//  0x400      shade                         s
//  0x800      shade scale                   s
//  0x1000     transparent                   s, a flag (-1: not set)
//  0x2000     spacing                       qvUnitSpan record
//  0x2000000  baseline                      qvUnitSpan record
//  0x4000     margin left                   qvUnitSpan record
//  0x8000     margin right                  qvUnitSpan record
//  0x10000    justify V                     u
//  0x20000    justify H                     u
//  0x40000    tabs                          qvTextTabList record, no type id
//  0x80000    first-line indent             qvUnitSpan record
//  0x400000   space before                  qvUnitSpan record
//  0x800000   space after                   qvUnitSpan record
//  0x100000   invisible                     s, a flag
//  0x200000   invisible character           u, 16 bits
//  0x1000000  wierd wrap                    s, a flag
//  0x4000000  baseline shift                qvBaselineShift fields
//
// Fields follow in the order of this table but for baseline, which comes after spacing.
// Bit 0x1000 stands for overline and transparency both: when it is set both fields are
// written, overline 0 and transparency -1 for the one that is not set. Ids mean something
// only beside the graphic attribute pool their owner archives. Encoding and strikeout are
// not archived. A longer record is read to its end and the rest skipped.
#include "lib/graphics/devobj_record.h"
#include "lib/graphics/font.h"
#include "lib/graphics/pool.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr_source.h"

using namespace qvTextBit;

namespace {

uint32_t ReadU(qvStreamFile* f) {
  uint32_t v = 0;
  f->ReadNum(&v);
  return v;
}

int32_t ReadS(qvStreamFile* f) {
  int32_t v = 0;
  f->ReadNum(&v);
  return v;
}

qvUnitSpan ReadSpan(qvStreamFile* f) {
  qvUnitSpan s;
  GfxReadSpan(s, f);
  return s;
}

}  // namespace

void qvTextAttr::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  qvTextAtSrcSerial(*this, f, 1);
  f->EndSerialize();
}

void qvTextAttr::SerializeNoPool(qvStreamFile* f) const {
  f->BeginSerialize();
  RecordVersion(f, 0);
  qvTextAtSrcSerial(*this, f, 0);
  f->EndSerialize();
}

void qvTextAttr::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  CleanupAllGfx();
  qvTextAtSrcSerial(f, *this);
  f->EndDeserialize();
}

qvTextAtSrcSerial::qvTextAtSrcSerial(const qvTextAttr& a, qvStreamFile* f, int usePool)
    : qvTextAttrSource(const_cast<qvTextAttr&>(a)) {
  const bool pooled = usePool && a.GfxSource().Pool();
  uint32_t bits = 0;
  if (usePool && a.Font()) {
    bits |= kFont;
  } else {
    if (a.TypefaceEnable()) bits |= kTypeface;
    if (a.SizeEnable()) bits |= kSize;
    if (a.WeightEnable()) bits |= kWeight;
    if (a.ItalicEnable()) bits |= kItalic;
  }
  if (a.UnderlineEnable()) bits |= kUnderline;
  if (a.OverlineEnable() || a.TransparentEnable()) bits |= kOverTrans;
  if (a.ColourEnable()) bits |= kColour;
  if (a.ColourBgEnable()) bits |= kColourBg;
  if (a.StyleEnable()) bits |= kStyle;
  if (a.ShadeEnable()) bits |= kShade;
  if (a.ShadeScaleEnable()) bits |= kShadeScale;
  if (a.SpacingEnable()) bits |= kSpacing;
  if (a.BaseLineEnable()) bits |= kBaseLine;
  if (a.MarginLEnable()) bits |= kMarginL;
  if (a.MarginREnable()) bits |= kMarginR;
  if (a.JustifyVEnable()) bits |= kJustV;
  if (a.JustifyHEnable()) bits |= kJustH;
  if (a.TabsEnable()) bits |= kTabs;
  if (a.SpecialEnable()) bits |= kSpecial;
  if (a.SpaceBeforeEnable()) bits |= kSpaceBefore;
  if (a.SpaceAfterEnable()) bits |= kSpaceAfter;
  if (a.InvisibleEnable()) bits |= kInvisible;
  if (a.InvisCharEnable()) bits |= kInvisChar;
  if (a.WierdWrapEnable()) bits |= kWierdWrap;
  if (a.BaselineShiftEnable()) bits |= kShift;
  // The id shortcut only for a pooled graphic text attribute held; bit 0x1 is left out when
  // the graphic bits would announce an id that is not there.
  const bool allGfx = (bits & kGfxGroup) == kGfxGroup;
  const bool shortcut = pooled && allGfx && a.PooledGfxTextAttr();
  if (pooled && (!allGfx || shortcut)) bits |= kPooled;

  f->WriteNum(uint32_t{0});  // the second version
  f->WriteNum(bits);
  if (bits & kFont) f->WriteNum(a.Font()->Id());
  if (bits & kTypeface) a.Typeface().Serialize(f, 0);
  if (bits & kSize) a.Size().Serialize(f, 0);
  if (bits & kWeight) f->WriteNum(static_cast<int32_t>(a.Weight()));
  if (bits & kItalic) f->WriteNum(static_cast<int32_t>(a.Italic()));
  if (shortcut) {
    f->WriteNum(a.PooledGfxTextAttr()->Id());
  } else {
    if (bits & kUnderline) f->WriteNum(static_cast<uint32_t>(a.Underline()));
    if (bits & kOverTrans) f->WriteNum(static_cast<uint32_t>(a.Overline()));
    if (bits & kColour) a.Colour().Serialize(f, 0);
    if (bits & kColourBg) a.ColourBg().Serialize(f, 0);
    if (bits & kStyle) f->WriteNum(static_cast<uint32_t>(a.Style()));
    if (bits & kShade) f->WriteNum(static_cast<int32_t>(a.Shade()));
    if (bits & kShadeScale) f->WriteNum(static_cast<int32_t>(a.ShadeScale()));
  }
  if (bits & kOverTrans) f->WriteNum(static_cast<int32_t>(a.TransparentEnable() ? (a.Transparent() != 0) : -1));
  if (bits & kSpacing) a.Spacing().Serialize(f, 0);
  if (bits & kBaseLine) a.BaseLine().Serialize(f, 0);
  if (bits & kMarginL) a.MarginL().Serialize(f, 0);
  if (bits & kMarginR) a.MarginR().Serialize(f, 0);
  if (bits & kJustV) f->WriteNum(static_cast<uint32_t>(a.JustifyV()));
  if (bits & kJustH) f->WriteNum(static_cast<uint32_t>(a.JustifyH()));
  if (bits & kTabs) a.Tabs().Serialize(f, 0);
  if (bits & kSpecial) a.Special().Serialize(f, 0);
  if (bits & kSpaceBefore) a.SpaceBefore().Serialize(f, 0);
  if (bits & kSpaceAfter) a.SpaceAfter().Serialize(f, 0);
  if (bits & kInvisible) f->WriteNum(static_cast<int32_t>(a.Invisible()));
  if (bits & kInvisChar) f->WriteNum(static_cast<uint32_t>(a.InvisChar()));
  if (bits & kWierdWrap) f->WriteNum(static_cast<int32_t>(a.WierdWrap()));
  if (bits & kShift) a.BaselineShift().Serialize(f, 0);
}

qvTextAtSrcSerial::qvTextAtSrcSerial(qvStreamFile* f, qvTextAttr& t) : qvTextAttrSource(t) {
  ReadU(f);  // the second version, ignored
  const uint32_t bits = ReadU(f);
  const auto has = [&](uint32_t b) { return (bits & b) != 0; };

  if (has(kFont)) {
    t.UpdateFont(static_cast<unsigned>(ReadU(f)));
    Mark(kFontGroup);
  } else {
    qvString face;
    qvUnitSpan size;
    int weight = 0, italic = 0;
    if (has(kTypeface)) face.Deserialize(f);
    if (has(kSize)) size = ReadSpan(f);
    if (has(kWeight)) weight = ReadS(f);
    if (has(kItalic)) italic = ReadS(f) != 0;
    Mark(bits & (kTypeface | kSize | kWeight | kItalic));
    if (Marked(kTypeface | kSize | kWeight | kItalic)) Mark(kFont);
    if (bits & (kTypeface | kSize | kWeight | kItalic))
      t.UpdateFont(has(kTypeface) ? &face : nullptr, has(kSize) ? &size : nullptr, has(kWeight) ? &weight : nullptr,
                   has(kItalic) ? &italic : nullptr, nullptr);
  }

  if (has(kPooled) && (bits & kGfxGroup) == kGfxGroup) {
    t.UpdateGfxTextAttr(static_cast<unsigned>(ReadU(f)), bits);
    Mark(kGfxGroup | kMarkOverline);
  } else {
    auto under = static_cast<qvTextAttr::UnderCode>(0);
    auto over = static_cast<qvTextAttr::OverCode>(0);
    auto style = static_cast<qvTextAttr::StyleCode>(0);
    qvGfxColour colour, background;
    long shade = 0, scale = 0;
    if (has(kUnderline)) under = static_cast<qvTextAttr::UnderCode>(ReadU(f));
    if (has(kOverTrans)) over = static_cast<qvTextAttr::OverCode>(ReadU(f));
    if (has(kColour)) colour.Deserialize(f);
    if (has(kColourBg)) background.Deserialize(f);
    if (has(kStyle)) style = static_cast<qvTextAttr::StyleCode>(ReadU(f));
    if (has(kShade)) shade = ReadS(f);
    if (has(kShadeScale)) scale = ReadS(f);
    const bool overSet = has(kOverTrans) && over != 0;
    Mark((bits & (kUnderline | kColour | kColourBg | kStyle | kShade | kShadeScale)) | (overSet ? kMarkOverline : 0));
    if ((bits & (kGfxGroup & ~kOverTrans)) != 0 || overSet)
      t.UpdateGfxTextAttr(has(kUnderline) ? &under : nullptr, has(kColour) ? &colour : nullptr,
                          has(kColourBg) ? &background : nullptr, has(kStyle) ? &style : nullptr,
                          has(kShade) ? &shade : nullptr, has(kShadeScale) ? &scale : nullptr, nullptr,
                          overSet ? &over : nullptr);
  }
  if (has(kOverTrans)) {
    const int32_t transparent = ReadS(f);
    if (transparent != -1) t.Transparent(transparent != 0), Mark(kMarkTransparent);
  }
  if (has(kSpacing)) t.Spacing(ReadSpan(f)), Mark(kSpacing);
  if (has(kBaseLine)) t.BaseLine(ReadSpan(f)), Mark(kBaseLine);
  if (has(kMarginL)) t.MarginL(ReadSpan(f)), Mark(kMarginL);
  if (has(kMarginR)) t.MarginR(ReadSpan(f)), Mark(kMarginR);
  if (has(kJustV)) t.JustifyV(static_cast<qvTextAttr::JustVCode>(ReadU(f))), Mark(kJustV);
  if (has(kJustH)) t.JustifyH(static_cast<qvTextAttr::JustHCode>(ReadU(f))), Mark(kJustH);
  if (has(kTabs)) {
    qvTextTabList tabs;
    tabs.Deserialize(f);
    t.Tabs(tabs), Mark(kTabs);
  }
  if (has(kSpecial)) t.Special(ReadSpan(f)), Mark(kSpecial);
  if (has(kSpaceBefore)) t.SpaceBefore(ReadSpan(f)), Mark(kSpaceBefore);
  if (has(kSpaceAfter)) t.SpaceAfter(ReadSpan(f)), Mark(kSpaceAfter);
  if (has(kInvisible)) t.Invisible(ReadS(f) != 0), Mark(kInvisible);
  if (has(kInvisChar)) {
    uint16_t c = 0;
    f->ReadNum(&c);
    t.InvisChar(c), Mark(kInvisChar);
  }
  if (has(kWierdWrap)) t.WierdWrap(ReadS(f) != 0), Mark(kWierdWrap);
  if (has(kShift)) {
    qvBaselineShift shift;
    shift.Deserialize(f);
    t.BaselineShift(shift), Mark(kShift);
  }
  Finish(0);
}
