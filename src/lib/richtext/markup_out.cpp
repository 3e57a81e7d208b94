/*
 * Turns played text, attribute changes and paragraph marks into one markup string, taking command
 * words and punctuation from the tag map. Attr compares the new attribute with current_, writes
 * the difference through the Output functions and then merges it into current_, so current_ must
 * follow what was really written. A pending paragraph reset is settled first, by whichever of Attr
 * or Text comes next. Text escapes characters the map gives a meaning. Translation closes the open
 * groups and comes last, since text added afterwards would stand outside them.
 */
#include "lib/richtext/markup_out.h"

#include <cmath>

#include "lib/richtext/classic_number.h"

using namespace qvMarkup;

qvTextMarkupEngineOut::qvTextMarkupEngineOut(const qvMarkupAttr* map) : map_(map) { ResetEngine(); }

void qvTextMarkupEngineOut::Reset() { ResetEngine(); }

// The Flush calls are made for their side effects in derived writers; their text is dropped. From
// the constructor only this class's own versions run, so a derived writer must initialise its own
// pending state. The group is opened last because the text and depth_ have to be cleared before it
// is counted.
void qvTextMarkupEngineOut::ResetEngine() {
  current_.Default(1);
  current_.TypefaceEnable(0);
  current_.SizeEnable(0);
  translation_.Empty();
  depth_ = 0;
  paraReset_ = false;
  FlushJustification();
  FlushSpacing();
  FlushIndentation();
  OpenScopedBlock();
}

void qvTextMarkupEngineOut::ResetFont() {
  current_.TypefaceEnable(0);
  current_.SizeEnable(0);
}

// Writes the reset word, then the paragraph properties of current_ overlaid with those of next,
// the attribute about to be written. Text passes null, as it brings no new attribute.
void qvTextMarkupEngineOut::ResetParagraph(const qvTextAttr* next) {
  paraReset_ = false;
  qvTextAttr para(current_);
  if (next) para.Override(*next);
  para.IsolatePara(1);
  translation_ += map_->TagToString(Pard);
  if (map_->HasParaCommands()) {
    translation_ += OutputIndentation(para), translation_ += OutputJustification(para);
    translation_ += OutputSpacing(para), translation_ += OutputTabs(para);
  }
  // Records next's paragraph properties as written, so that the comparison in Attr does not write
  // them a second time.
  current_.Override(para);
}

// Underline code 1 is the one OutputUnderline writes as off; code 0 would mean not set.
void qvTextMarkupEngineOut::EffectsArePlain() {
  current_.Weight(400);
  current_.Italic(0);
  current_.Underline(static_cast<qvTextAttr::UnderCode>(1));
}

void qvTextMarkupEngineOut::Attr(const qvTextAttr& a) {
  if (paraReset_) ResetParagraph(&a);
  qvTextAttr d(a);
  d.DropSame(current_, 0);
  qvString i, j, s, t;
  if (map_->HasParaCommands()) {
    i = OutputIndentation(d);
    j = OutputJustification(d);
    s = OutputSpacing(d);
    t = OutputTabs(d);
  }
  const qvString f = OutputFont(d);
  const qvString e = OutputEffects(d);
  translation_ += i, translation_ += j, translation_ += s, translation_ += t, translation_ += f, translation_ += e;
  current_.Override(a);
  // An attribute without a typeface leaves the face unknown, so the face held in current_ must not
  // suppress the next one given.
  if (a.Typeface().IsEmpty()) current_.TypefaceEnable(0);
}

void qvTextMarkupEngineOut::Text(const qvString& text) {
  if (paraReset_) ResetParagraph(nullptr);
  translation_ += FlushJustification();
  translation_ += FlushSpacing();
  translation_ += FlushIndentation();
  const char16_t prefix = map_->CommandPrefix()[0];
  const char16_t open = map_->GroupOpen()[0], close = map_->GroupClose()[0];
  qvString out;
  for (uint32_t k = 0; k < text.Length(); ++k) {
    const char16_t ch = text[k];
    // A map without punctuation yields a zero character here, which switches that test off. With
    // the RTF map "a{b" becomes "a\{b"; the in-line maps use no groups, so there the brace passes
    // unchanged.
    if ((prefix && ch == prefix) || (map_->UsesGroups() && ((open && ch == open) || (close && ch == close)))) {
      out += prefix ? prefix : u'\\';
      out += ch;
    } else if (ch == u'\t') {
      out += map_->TagToString(Tab);
    } else if (ch == u'\n') {
      out += map_->TagToString(Line);
    } else if (IsSpecialChar(ch)) {
      out += ConvertSpecialChar(ch);
    } else {
      out += ch;
    }
  }
  translation_ += out;
}

void qvTextMarkupEngineOut::Para() {
  translation_ += FlushJustification();
  translation_ += map_->TagToString(Par);
  translation_ += FlushSpacing();
  translation_ += FlushIndentation();
}

void qvTextMarkupEngineOut::OpenScopedBlock() {
  if (!map_->UsesGroups()) return;
  translation_ += qvString(map_->GroupOpen());
  ++depth_;
}

void qvTextMarkupEngineOut::CloseScopedBlock() {
  if (!map_->UsesGroups()) return;
  translation_ += qvString(map_->GroupClose());
  --depth_;
}

const qvString& qvTextMarkupEngineOut::Translation() {
  if (!translation_.IsEmpty())
    while (depth_ > 0) CloseScopedBlock();
  return translation_;
}

qvString qvTextMarkupEngineOut::ConvertSpecialChar(char16_t ch) {
  qvString s;
  s = ch;
  return s;
}

qvString qvTextMarkupEngineOut::OutputPointSize(MarkupTag tag, const qvUnitSpan& length, int enabled,
                                                long factor) const {
  if (!enabled) return qvString(u"");
  // The factor 0.001 brings the value to 1/factor points: 12 points at factor 2 give 12000 * 2 *
  // 0.001 = 24. Rounding goes away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3.
  const double v = static_cast<double>(length.ValueAsUnit(qvUnitSpan::UnitPoint)) * factor * 0.001;
  const double n = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  qvString out(map_->TagToString(tag));
  out += qvTextNumber::Decimal(n, 0);
  out += qvString(map_->CommandTerminator());
  return out;
}

qvString qvTextMarkupEngineOut::OutputFontFaceName(const qvTextAttr& d) {
  return d.Typeface().IsEmpty() ? qvTextAttr::DefaultAttr(1).Typeface() : d.Typeface();
}

qvString qvTextMarkupEngineOut::OutputFont(const qvTextAttr& d) {
  qvString out;
  if (!d.Typeface().IsEmpty()) out = OutputFontFaceName(d);
  out += OutputPointSize(FontSize, d.Size(), d.SizeEnable(), map_->SizeFactor());
  return out;
}

qvString qvTextMarkupEngineOut::OutputUnderline(const qvTextAttr& d) {
  const uint32_t kind = d.Underline();
  if (kind == 0) return qvString(u"");
  // Any other nonzero kind, 1 included, ends the underline.
  const MarkupTag tag = kind == 2 ? Underline : kind == 3 ? UnderlineWord : kind == 18 ? UnderlineDouble
                        : kind == 19 ? UnderlineDoubleWord : UnderlineOff;
  return map_->TagToString(tag);
}

qvString qvTextMarkupEngineOut::OutputEffects(const qvTextAttr& d) {
  qvString out = OutputUnderline(d);
  if (d.WeightEnable()) out += map_->TagToString(d.Weight() < 700 ? BoldOff : BoldOn);
  if (d.ItalicEnable()) out += map_->TagToString(d.Italic() ? ItalicOn : ItalicOff);
  if (d.Strikeout() != 0) out += map_->TagToString(d.Strikeout() == 2 ? StrikeOn : StrikeOff);
  return out;
}

qvString qvTextMarkupEngineOut::OutputIndentation(const qvTextAttr& d) {
  qvString out = OutputPointSize(FirstIndent, d.Special(), d.SpecialEnable(), 20);
  // A negative first indent is a hanging one: the body edge moves right by its size and the first
  // line starts at the margin. With a margin of 36 points and -18 special, FirstIndent is -360 and
  // LeftIndent (36 + 18) * 20 = 1080.
  if (d.SpecialEnable() && d.Special().Value() < 0) {
    const qvUnitSpan left = d.MarginLEnable() ? d.MarginL() : qvUnitSpan(d.Special().Units(), 0);
    out += OutputPointSize(LeftIndent, left - d.Special(), 1, 20);
  } else {
    out += OutputPointSize(LeftIndent, d.MarginL(), d.MarginLEnable(), 20);
  }
  out += OutputPointSize(RightIndent, d.MarginR(), d.MarginREnable(), 20);
  out += OutputPointSize(SpaceBefore, d.SpaceBefore(), d.SpaceBeforeEnable(), 20);
  out += OutputPointSize(SpaceAfter, d.SpaceAfter(), d.SpaceAfterEnable(), 20);
  return out;
}

qvString qvTextMarkupEngineOut::OutputJustification(const qvTextAttr& d) {
  qvString out;
  if (d.JustifyHEnable()) {
    static const MarkupTag kH[] = {None, AlignLeft, AlignCenter, AlignRight, Justify, JustifyAll};
    // The range test guards the table; a value outside it writes nothing.
    if (d.JustifyH() >= 1 && d.JustifyH() <= 5) out += map_->TagToString(kH[d.JustifyH()]);
  }
  if (d.JustifyVEnable()) {
    static const MarkupTag kV[] = {None, AlignTop, AlignMiddle, AlignBottom};
    if (d.JustifyV() >= 1 && d.JustifyV() <= 3) out += map_->TagToString(kV[d.JustifyV()]);
  }
  return out;
}

qvString qvTextMarkupEngineOut::OutputTabs(const qvTextAttr& d) {
  if (!d.TabsEnable()) return qvString(u"");
  const qvTextTabList& tabs = d.Tabs();
  qvString out = OutputPointSize(TabInterval, tabs.Uniform().TabStop(), 1, 20);
  // The list counts from 1. The kind word goes before its stop, and types not named here are
  // written as left tabs.
  for (unsigned i = 1; i <= tabs.Size(); ++i) {
    const qvTextTab& tab = tabs[i];
    const MarkupTag kind = tab.TabType() == qvTextTab::Center ? TabCenter : tab.TabType() == qvTextTab::Right ? TabRight
                           : tab.TabType() == qvTextTab::Decimal ? TabDecimal : TabLeft;
    out += map_->TagToString(kind);
    out += OutputPointSize(TabStop, tab.TabStop(), 1, 20);
  }
  return out;
}
