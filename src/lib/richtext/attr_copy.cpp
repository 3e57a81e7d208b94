// qvTextAtSrcCopy: one attribute copied onto another (copy, override, or fill what the
// target has disabled), and the finishing step of every attribute source.
#include "lib/graphics/font.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr_source.h"

using namespace qvTextBit;

// Runs after a source has set and marked its values. Whatever lacks a mark is switched off, so a
// value set without its mark would be lost here.
void qvTextAttrSource::Finish(int unbitted) {
  qvTextAttr& t = *target_;
  // qvTextAtSrcCopy marks kFont when the font came whole or when typeface, size, weight and italic
  // all came; after a copy of fewer parts the font is disabled here.
  if (!Marked(kFont)) t.FontEnable(0);
  if (!Marked(kTypeface)) t.TypefaceEnable(0);
  if (!Marked(kSize)) t.SizeEnable(0);
  if (!Marked(kWeight)) t.WeightEnable(0);
  if (!Marked(kItalic)) t.ItalicEnable(0);
  if (!Marked(kUnderline)) t.UnderlineEnable(0);
  if (!Marked(kMarkOverline)) t.OverlineEnable(0);
  if (!Marked(kColour)) t.ColourEnable(0);
  if (!Marked(kColourBg)) t.ColourBgEnable(0);
  if (!Marked(kStyle)) t.StyleEnable(0);
  if (!Marked(kShade)) t.ShadeEnable(0);
  if (!Marked(kShadeScale)) t.ShadeScaleEnable(0);
  if (!Marked(kMarkTransparent)) t.TransparentEnable(0);
  if (!Marked(kSpacing)) t.SpacingEnable(0);
  if (!Marked(kBaseLine)) t.BaseLineEnable(0);
  if (!Marked(kMarginL)) t.MarginLEnable(0);
  if (!Marked(kMarginR)) t.MarginREnable(0);
  if (!Marked(kJustV)) t.JustifyVEnable(0);
  if (!Marked(kJustH)) t.JustifyHEnable(0);
  if (!Marked(kTabs)) t.TabsEnable(0);
  if (!Marked(kSpecial)) t.SpecialEnable(0);
  if (!Marked(kSpaceBefore)) t.SpaceBeforeEnable(0);
  if (!Marked(kSpaceAfter)) t.SpaceAfterEnable(0);
  if (!Marked(kInvisible)) t.InvisibleEnable(0);
  if (!Marked(kInvisChar)) t.InvisCharEnable(0);
  if (!Marked(kWierdWrap)) t.WierdWrapEnable(0);
  if (!Marked(kShift)) t.BaselineShiftEnable(0);
  if (!unbitted) return;
  if (!Marked(kMarkEncoding)) t.EncodingEnable(0);
  if (!Marked(kMarkStrikeout)) t.StrikeoutEnable(0);
}

// Three steps set values on the target and mark them; Copy and Override take the same attributes
// and differ only in the fourth. If the target has spacing and colour enabled and o only spacing,
// Copy leaves just o's spacing, Override takes o's spacing and keeps the colour, and Fill changes
// nothing.
qvTextAtSrcCopy::qvTextAtSrcCopy(qvTextAttr& target, const qvTextAttr& o, int mode) : qvTextAttrSource(target) {
  qvTextAttr& t = target;
  // An attribute is taken when the other has it enabled and, in fill mode, the target not.
  auto take = [&](int otherOn, int targetOn) { return otherOn && (mode != Fill || !targetOn); };

  // 1. The font whole, or its components.
  const bool wholeFont = o.Font() && (mode != Fill ? o.AnyFontEnable() != 0 : !t.Font() && !t.AnyFontEnable());
  // Outside Fill, one enabled font part in o is enough to take its font whole. Fill does so only
  // if the target has neither a font nor an enabled font part, because the whole font would
  // replace parts that the target is to keep.
  if (wholeFont) {
    t.Font(o.Font());
    // kFontGroup is 0x3E, the sum of 0x2, 0x4, 0x8, 0x10 and 0x20: font, typeface, size, weight
    // and italic. Encoding has a mark of its own, without which Finish(1) would disable it.
    Mark(kFontGroup | kMarkEncoding);
  } else {
    // A null pointer stands for a part that is not taken; the parts then go to UpdateFont in a
    // single call.
    const qvString* face = take(o.TypefaceEnable(), t.TypefaceEnable()) ? &o.Typeface() : nullptr;
    const qvString* enc = take(o.EncodingEnable(), t.EncodingEnable()) ? &o.Encoding() : nullptr;
    const qvUnitSpan* size = take(o.SizeEnable(), t.SizeEnable()) ? &o.Size() : nullptr;
    // Locals give these values an address that lasts until UpdateFont has run.
    const int weight = o.Weight(), italic = o.Italic();
    const int* w = take(o.WeightEnable(), t.WeightEnable()) ? &weight : nullptr;
    const int* i = take(o.ItalicEnable(), t.ItalicEnable()) ? &italic : nullptr;
    Mark((face ? kTypeface : 0) | (size ? kSize : 0) | (w ? kWeight : 0) | (i ? kItalic : 0) |
         (enc ? kMarkEncoding : 0));
    // Marked wants all of the bits given, so three of the four parts leave kFont unmarked.
    // Encoding plays no role in this.
    if (Marked(kTypeface | kSize | kWeight | kItalic)) Mark(kFont);
    if (face || enc || size || w || i) t.UpdateFont(face, size, w, i, enc);
  }

  // 2. The graphic text attribute whole from the shared pool, or its components.
  qvGfxAttrPool* pool = t.GfxSource().Pool();
  // Sharing the object needs both attributes to use the same pool. AddPointer stands last in the
  // chain, so it is called only when the other conditions hold, and a zero result leads to the
  // component path. Fill is kept out because the whole object would replace graphic parts already
  // enabled on the target.
  if (mode != Fill && o.GfxTextAttrEnable() && o.PooledGfxTextAttr() && pool && pool == o.GfxSource().Pool() &&
      pool->AddPointer(o.PooledGfxTextAttr())) {
    t.UpdateGfxTextAttr(o.PooledGfxTextAttr());
    // kGfxGroup contains 0x1000, but Finish tests overline and transparency by their own marks, so
    // overline is marked separately here. Transparency stays unmarked because step 3 decides it.
    Mark(kGfxGroup | kMarkOverline | kMarkStrikeout);
  } else {
    const qvTextAttr::UnderCode under = o.Underline();
    const qvTextAttr::OverCode over = o.Overline();
    const qvTextAttr::StrikeoutCode strike = o.Strikeout();
    const qvTextAttr::StyleCode style = o.Style();
    const long shade = o.Shade(), scale = o.ShadeScale();
    const auto* u = take(o.UnderlineEnable(), t.UnderlineEnable()) ? &under : nullptr;
    const auto* c = take(o.ColourEnable(), t.ColourEnable()) ? &o.Colour() : nullptr;
    const auto* b = take(o.ColourBgEnable(), t.ColourBgEnable()) ? &o.ColourBg() : nullptr;
    const auto* st = take(o.StyleEnable(), t.StyleEnable()) ? &style : nullptr;
    const long* sh = take(o.ShadeEnable(), t.ShadeEnable()) ? &shade : nullptr;
    const long* sc = take(o.ShadeScaleEnable(), t.ShadeScaleEnable()) ? &scale : nullptr;
    const auto* sk = take(o.StrikeoutEnable(), t.StrikeoutEnable()) ? &strike : nullptr;
    const auto* ov = take(o.OverlineEnable(), t.OverlineEnable()) ? &over : nullptr;
    Mark((u ? kUnderline : 0) | (c ? kColour : 0) | (b ? kColourBg : 0) | (st ? kStyle : 0) | (sh ? kShade : 0) |
         (sc ? kShadeScale : 0) | (sk ? kMarkStrikeout : 0) | (ov ? kMarkOverline : 0));
    if (u || c || b || st || sh || sc || sk || ov) t.UpdateGfxTextAttr(u, c, b, st, sh, sc, sk, ov);
  }

  // 3. The rest, each with its bit.
  if (take(o.TransparentEnable(), t.TransparentEnable())) t.Transparent(o.Transparent()), Mark(kMarkTransparent);
  // In these lines the comma keeps the setter and its Mark under one if. Without the mark, a Copy
  // would disable the value again in Finish.
  if (take(o.SpacingEnable(), t.SpacingEnable())) t.Spacing(o.Spacing()), Mark(kSpacing);
  if (take(o.BaseLineEnable(), t.BaseLineEnable())) t.BaseLine(o.BaseLine()), Mark(kBaseLine);
  if (take(o.MarginLEnable(), t.MarginLEnable())) t.MarginL(o.MarginL()), Mark(kMarginL);
  if (take(o.MarginREnable(), t.MarginREnable())) t.MarginR(o.MarginR()), Mark(kMarginR);
  if (take(o.JustifyVEnable(), t.JustifyVEnable())) t.JustifyV(o.JustifyV()), Mark(kJustV);
  if (take(o.JustifyHEnable(), t.JustifyHEnable())) t.JustifyH(o.JustifyH()), Mark(kJustH);
  if (take(o.TabsEnable(), t.TabsEnable())) t.Tabs(o.Tabs()), Mark(kTabs);
  if (take(o.SpecialEnable(), t.SpecialEnable())) t.Special(o.Special()), Mark(kSpecial);
  if (take(o.SpaceBeforeEnable(), t.SpaceBeforeEnable())) t.SpaceBefore(o.SpaceBefore()), Mark(kSpaceBefore);
  if (take(o.SpaceAfterEnable(), t.SpaceAfterEnable())) t.SpaceAfter(o.SpaceAfter()), Mark(kSpaceAfter);
  if (take(o.InvisibleEnable(), t.InvisibleEnable())) t.Invisible(o.Invisible()), Mark(kInvisible);
  if (take(o.InvisCharEnable(), t.InvisCharEnable())) t.InvisChar(o.InvisChar()), Mark(kInvisChar);
  if (take(o.WierdWrapEnable(), t.WierdWrapEnable())) t.WierdWrap(o.WierdWrap()), Mark(kWierdWrap);
  if (take(o.BaselineShiftEnable(), t.BaselineShiftEnable())) t.BaselineShift(o.BaselineShift()), Mark(kShift);

  // 4. A copy leaves nothing of its own behind: encoding, strikeout and transparency too.
  if (mode == Copy) Finish(1);
}

void qvTextAttr::Override(const qvTextAttr& o) { qvTextAtSrcCopy(*this, o, qvTextAtSrcCopy::Override); }

// Values already enabled here win over those of o.
void qvTextAttr::AddDisabled(const qvTextAttr& o) { qvTextAtSrcCopy(*this, o, qvTextAtSrcCopy::Fill); }
