// qvTextAttr: comparing, merging and isolating attributes, driven by one table of the
// attributes with their enable test, value comparison and disabling.
#include <iterator>

#include "lib/graphics/font.h"
#include "lib/graphics/fontselect.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_source.h"

namespace {

enum Kind { Character, Paragraph, Graphic };

// One attribute's operations. same compares the values without looking at the enable states, so
// callers test enabled on both sides first.
struct AttrOps {
  Kind kind;
  int (*enabled)(const qvTextAttr&);
  bool (*same)(const qvTextAttr&, const qvTextAttr&);
  void (*disable)(qvTextAttr&);
};

// The same argument is pasted as an expression into a lambda whose parameters are a and b, so a
// row has to use those names. The lambdas capture nothing, which lets them convert to the plain
// function pointers of AttrOps.
#define QV_ATTR(kind, name, same)                                            \
  AttrOps {                                                                  \
    kind, [](const qvTextAttr& a) { return a.name##Enable(); },              \
        [](const qvTextAttr& a, const qvTextAttr& b) -> bool { return same; }, \
        [](qvTextAttr& a) { a.name##Enable(0); }                             \
  }

// Two null fonts are equal and a null font differs from a set one; the contents are compared only
// when both pointers are set and differ.
bool SameFont(const qvGfxFont* a, const qvGfxFont* b) { return a == b || (a && b && *a == *b); }

// Every attribute but the font, which is compared and dropped on its own.
const AttrOps kAttrs[] = {
    QV_ATTR(Character, Typeface, a.Typeface() == b.Typeface()),
    QV_ATTR(Character, Encoding, a.Encoding() == b.Encoding()),
    QV_ATTR(Character, Size, a.Size() == b.Size()),
    QV_ATTR(Character, Weight, a.Weight() == b.Weight()),
    QV_ATTR(Character, Italic, (a.Italic() != 0) == (b.Italic() != 0)),
    QV_ATTR(Graphic, Underline, a.Underline() == b.Underline()),
    QV_ATTR(Graphic, Overline, a.Overline() == b.Overline()),
    QV_ATTR(Graphic, Strikeout, a.Strikeout() == b.Strikeout()),
    QV_ATTR(Graphic, Colour, a.Colour().Equivalent(b.Colour()) != 0),
    QV_ATTR(Graphic, ColourBg, a.ColourBg().Equivalent(b.ColourBg()) != 0),
    QV_ATTR(Graphic, Style, a.Style() == b.Style()),
    QV_ATTR(Graphic, Shade, a.Shade() == b.Shade()),
    QV_ATTR(Graphic, ShadeScale, a.ShadeScale() == b.ShadeScale()),
    QV_ATTR(Character, Transparent, (a.Transparent() != 0) == (b.Transparent() != 0)),
    QV_ATTR(Character, Spacing, a.Spacing() == b.Spacing()),
    QV_ATTR(Character, BaseLine, a.BaseLine() == b.BaseLine()),
    QV_ATTR(Paragraph, MarginL, a.MarginL() == b.MarginL()),
    QV_ATTR(Paragraph, MarginR, a.MarginR() == b.MarginR()),
    QV_ATTR(Paragraph, JustifyV, a.JustifyV() == b.JustifyV()),
    QV_ATTR(Paragraph, JustifyH, a.JustifyH() == b.JustifyH()),
    QV_ATTR(Paragraph, Tabs, a.Tabs() == b.Tabs()),
    QV_ATTR(Paragraph, Special, a.Special() == b.Special()),
    QV_ATTR(Paragraph, SpaceBefore, a.SpaceBefore() == b.SpaceBefore()),
    QV_ATTR(Paragraph, SpaceAfter, a.SpaceAfter() == b.SpaceAfter()),
    QV_ATTR(Character, Invisible, (a.Invisible() != 0) == (b.Invisible() != 0)),
    QV_ATTR(Character, InvisChar, a.InvisChar() == b.InvisChar()),
    QV_ATTR(Character, WierdWrap, a.WierdWrap() == b.WierdWrap()),
    QV_ATTR(Character, BaselineShift, a.BaselineShift() == b.BaselineShift()),
};
#undef QV_ATTR

}  // namespace

// Keeps what does not conflict: a value goes only if both sides have it enabled and the values
// differ. An attribute enabled on one side alone leaves this object as it is.
void qvTextAttr::DropDiff(const qvTextAttr& o) {
  if (font_ && o.font_ && !SameFont(font_, o.font_)) FontEnable(0);
  for (const AttrOps& op : kAttrs)
    if (op.enabled(*this) && op.enabled(o) && !op.same(*this, o)) op.disable(*this);
}

// The counterpart of DropDiff: a value enabled and equal on both sides goes, so what remains is
// what o does not already supply.
void qvTextAttr::DropSame(const qvTextAttr& o, int usePool) {
  const bool pooledSame = usePool && source_.Pool() && pooledGfx_ && pooledGfx_ == o.pooledGfx_;
  if (font_ && o.font_ && SameFont(font_, o.font_)) FontEnable(0);
  for (const AttrOps& op : kAttrs) {
    if (pooledSame && op.kind == Graphic) continue;
    if (op.enabled(*this) && op.enabled(o) && op.same(*this, o)) op.disable(*this);
  }
  // One shared pooled object stands for equal graphic values, so these rows are disabled without
  // being compared.
  if (pooledSame)
    for (const AttrOps& op : kAttrs)
      if (op.kind == Graphic) op.disable(*this);
}

// Nonzero para keeps only the paragraph rows, zero removes them. With para 1 the right side is
// false, so a Character row (false == false) is disabled and a Paragraph row stays.
void qvTextAttr::IsolatePara(int para) {
  for (const AttrOps& op : kAttrs)
    if ((op.kind == Paragraph) == (para == 0)) op.disable(*this);
  // The font has no row in the table, so the loop cannot drop it.
  if (para) FontEnable(0);
}

void qvTextAttr::KeepFieldsOf(const qvTextAttr& mask) {
  for (const AttrOps& op : kAttrs)
    if (!op.enabled(mask)) op.disable(*this);
}

int qvTextAttr::IsEmpty() const {
  for (const AttrOps& op : kAttrs)
    if (op.enabled(*this)) return 0;
  return 1;
}

int qvTextAttr::IsComplete() const {
  // Index of the Strikeout row, counted from zero; it has to be adjusted when rows are added or
  // moved ahead of it.
  constexpr size_t kStrikeout = 7;  // not consulted
  for (size_t i = 0; i < std::size(kAttrs); ++i)
    if (i != kStrikeout && !kAttrs[i].enabled(*this)) return 0;
  return 1;
}

int qvTextAttr::HasParaAttrs() const {
  for (const AttrOps& op : kAttrs)
    if (op.kind == Paragraph && op.enabled(*this)) return 1;
  return 0;
}

bool qvTextAttr::operator==(const qvTextAttr& o) const {
  if ((font_ != nullptr) != (o.font_ != nullptr) || !SameFont(font_, o.font_)) return false;
  for (const AttrOps& op : kAttrs) {
    const int mine = op.enabled(*this) != 0;
    if (mine != (op.enabled(o) != 0)) return false;
    // Values left behind in disabled attributes do not count: two attributes with size disabled
    // are equal even if their stored sizes differ.
    if (mine && !op.same(*this, o)) return false;
  }
  return true;
}

void qvTextAttr::ApplyToFontSelect(qvGfxFontSelect& select, int reconcile) const {
  if (TypefaceEnable()) select.Typeface(typeface_);
  else select.TypefaceVariousSet();
  if (SizeEnable()) select.Size(size_);
  else select.SizeVariousSet();
  // A weight of 0 counts as undecided. Otherwise anything above 400 is bold, so 400 gives regular
  // and 500 gives bold.
  if (weight_ == 0) select.BoldVariousSet();
  else select.Bold(weight_ > 400);
  if (italicEnable_) select.Italic(italic_ != 0);
  else select.ItalicVariousSet();
  if (reconcile) select.Reconcile();
}

void qvTextAttr::SetFromFontSelect(const qvGfxFontSelect& select) {
  if (!select.Typeface().IsEmpty()) Typeface(select.Typeface());
  if (select.Size().Value() > 0) Size(select.Size());
  // Bold or not is all that comes back, so a weight of 600 sent out by ApplyToFontSelect returns
  // as 700.
  if (!select.BoldVarious()) Weight(select.Bold() ? 700 : 400);
  if (!select.ItalicVarious()) Italic(select.Italic() ? 1 : 0);
}
