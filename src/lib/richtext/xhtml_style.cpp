// The XHTML reader's elements and style properties applied to the attribute in force.
#include "lib/core/qvexception.h"
#include "lib/graphics/colour.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/classic_number.h"
#include "lib/richtext/xhtml_in.h"

using namespace qvMarkup;

namespace {

const char16_t kBlank[] = u" ";

// The leading whole number of text, clamped to 0..255; 0 when there is none.
long Channel(const qvString& text) {
  qvString t(text);
  t.TrimStart();
  int32_t n = 0;
  if (!qvTextNumber::ParseInt(t, n)) return 0;
  return n < 0 ? 0 : n > 255 ? 255 : n;
}

// The value of one hex digit in either case, or -1 for another character, which ColourOf
// recognises by its sign.
int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Takes "#" with exactly six digits, or rgb(...): "#ff8000" gives 255, 128, 0. Anything else, such
// as "#f80" or a colour name, gives 0, 0, 0 and is not reported to the caller.
qvGfxColour ColourOf(const qvString& value) {
  qvString v(value);
  v.TrimStart();
  v.Trim();
  if (v.Length() == 7 && v[0] == u'#') {
    int d[6];
    bool ok = true;
    // The && stops calling Hex at the first bad digit and leaves the later entries of d unset, so
    // d may be read only while ok holds.
    for (int i = 0; i < 6; ++i) ok = ok && (d[i] = Hex(v[static_cast<uint32_t>(i) + 1])) >= 0;
    if (ok) return qvGfxColour(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], 255);
  }
  if (v.Length() >= 5 && v.Substring(0, 4).CompareNoCase(qvString(u"rgb(")) == 0 && v.LastChar() == u')') {
    // The 5 counts "rgb(" and the closing bracket: "rgb(1,2,3)" has 10 characters, which leaves
    // the 5 of "1,2,3".
    const qvString inner = v.Substring(4, v.Length() - 5);
    long c[3] = {0, 0, 0};
    uint32_t from = 0;
    for (int i = 0; i < 3; ++i) {
      uint32_t comma = 0;
      const bool more = inner.CharInString(u',', comma, from);
      c[i] = Channel(inner.Substring(from, (more ? comma : inner.Length()) - from));
      // Channels that are not given stay 0, so "rgb(255,128)" is 255, 128, 0.
      if (!more) break;
      from = comma + 1;
    }
    return qvGfxColour(c[0], c[1], c[2], 255);
  }
  return qvGfxColour(0, 0, 0, 255);
}

}  // namespace

// What follows the number characters must be the unit name and nothing else: "12pt" gives points,
// but "12 pt" leaves " pt" and so UnitNone. Length skips such blanks itself and uses this result
// only as the default unit.
qvUnitSpan::UnitCode qvTextXHTMLIn::StringToUnit(const qvString& text) {
  const uint32_t skip = text.SkipOver(qvString(u"-0123456789."));
  const qvString rest = text.Substring(skip, text.Length() - skip);
  if (rest.Equals(u"cm")) return qvUnitSpan::UnitCentimetre;
  if (rest.Equals(u"pt")) return qvUnitSpan::UnitPoint;
  if (rest.Equals(u"in")) return qvUnitSpan::UnitInch;
  if (rest.Equals(u"mm")) return qvUnitSpan::UnitMillimetre;
  return qvUnitSpan::UnitNone;
}

// Reads the kind word of a tab stop; a word other than these three counts as left.
qvTextTab::TypeCode qvTextXHTMLIn::StringToAlign(const qvString& word) {
  if (word.Equals(u"right")) return qvTextTab::Right;
  if (word.Equals(u"center")) return qvTextTab::Center;
  if (word.Equals(u"decimal")) return qvTextTab::Decimal;
  return qvTextTab::Left;
}

// For "1.5in" the run is the first 3 characters, the amount 1.5 and the name "in". On false, out
// is untouched.
bool qvTextXHTMLIn::Length(const qvString& text, qvUnitSpan& out) {
  // As the length type reads a text, with the number read the same whatever the locale:
  // the first run of number characters, then the unit name after blanks, '.' or ','.
  static const qvThreadSafeString kNumber(u"-0123456789.");
  static const qvThreadSafeString kBlanks(u" .,");
  const uint32_t first = text.SkipUntil(kNumber);
  const uint32_t run = text.SkipOver(kNumber, first);
  double amount = 0;
  if (run && !qvTextNumber::ParseDecimal(text.Substring(first, run), amount)) return false;
  // Text without number characters is not refused: the amount stays 0 and the unit name is looked
  // for from the start of the text.
  uint32_t start = run ? first + run : 0;
  start += text.SkipOver(kBlanks, start);
  const qvString name = text.Substring(start, text.SkipUntil(kBlanks, start));
  const qvUnitSpan::UnitCode unit = qvUnitSpan::StringToUnit(name, StringToUnit(text));
  try {
    out = qvUnitSpan(amount, unit);
  } catch (const qvExFull& e) {
    // Only the span's own unit error means a length that does not fit; other errors go on to the
    // caller.
    if (e.FirstResId() != qvUnitSpan::kUnitError) throw;
    return false;  // beyond the span's count: ignored as an unknown value
  }
  return true;
}

// Declarations are applied in source order, so the later one wins where two set the same thing:
// "margin:1in;margin-left:2in" ends with a left margin of 2in. SinkAttr follows once, after the
// last of them.
void qvTextXHTMLIn::ParseStyleAttr(const qvString& style) {
  uint32_t from = 0;
  for (;;) {
    uint32_t semi = 0;
    const bool more = style.CharInString(u';', semi, from);
    qvString decl = style.Substring(from, (more ? semi : style.Length()) - from);
    decl.TrimStart();
    // The whole declaration is looked up first, for map entries that name a property together with
    // its value; value is then empty. Failing that, "font-size:12pt" is split at the colon and
    // looked up as "font-size:", then as "font-size".
    MarkupTag tag = MarkupAttr()->StringToTag(decl);
    qvString value;
    uint32_t colon = 0;
    if (tag == None && decl.CharInString(u':', colon, 0)) {
      value = decl.Substring(colon + 1, decl.Length() - colon - 1);
      tag = MarkupAttr()->StringToTag(decl.Substring(0, colon + 1));
      if (tag == None) tag = MarkupAttr()->StringToTag(decl.Substring(0, colon));
    }
    if (tag != None) OnCommand(tag, value);
    if (!more) break;
    from = semi + 1;
  }
  SinkAttr();
}

// Bold is tested before normal, so a value that matches both becomes bold; one that matches
// neither keeps the weight in force.
void qvTextXHTMLIn::UpdateWeight(const qvString& value) {
  if (FindAttr(value, ValueBold)) current_.Weight(700);
  else if (FindAttr(value, ValueNormal)) current_.Weight(400);
}

// UpdateFont passes the same value here and to UpdateWeight, so "normal" with neither bold nor
// italic beside it resets both.
void qvTextXHTMLIn::UpdateItalic(const qvString& value) {
  if (FindAttr(value, ValueItalic)) current_.Italic(1);
  else if (FindAttr(value, ValueNormal)) current_.Italic(0);
}

// Weight and style are taken from the whole value first, even if it begins with a blank and is
// read no further. The rest goes word by word through OnCommand, so size, spacing and face are
// handled just as their own properties are.
void qvTextXHTMLIn::UpdateFont(const qvString& value) {
  UpdateWeight(value);
  UpdateItalic(value);
  const uint32_t n = value.Length();
  if (n == 0 || value[0] == u' ') return;
  for (uint32_t i = 0; i < n;) {
    uint32_t end = i + value.SkipUntil(kBlank, i);
    qvString word = value.Substring(i, end - i);
    if (!word.IsEmpty() && (word[0] == u'"' || word[0] == u'\'')) {
      uint32_t close = 0;
      // A quoted face may hold blanks, so the word is stretched to the closing quote, or to the
      // end of the value if there is none. The quotes go along, and the Font case strips them.
      end = value.CharInString(word[0], close, i + 1) ? close + 1 : n;
      word = value.Substring(i, end - i);
      OnCommand(Font, word);
    } else if (!word.IsEmpty()) {
      const MarkupTag t = MarkupAttr()->StringToTag(word);
      if (t == ValueBold || t == ValueItalic || t == ValueNormal) {
        // a weight or style word, taken above
      } else if (word[0] >= u'0' && word[0] <= u'9') {
        uint32_t slash = 0;
        // In "12pt/14pt" the part after the slash, "14pt", is the line spacing; the word is then
        // cut to "12pt" for the size.
        if (word.CharInString(u'/', slash, 0)) {
          OnCommand(LineSpacing, word.Substring(slash + 1, word.Length() - slash - 1));
          word.Truncate(slash);
        }
        OnCommand(FontSize, word);
      } else {
        OnCommand(Font, word);
      }
    }
    i = end + value.SkipOver(kBlank, end);
  }
}

// Starts from the codes in force, so what the value does not mention is kept; a code of 0 is first
// turned into 1, the code for none. ValueNone is tested last for both lines and overrides the
// other words.
void qvTextXHTMLIn::ApplyTextDecoration(const qvString& value) {
  uint32_t strike = current_.Strikeout() == 0 ? 1u : static_cast<uint32_t>(current_.Strikeout());
  if (FindAttr(value, StrikeOn)) strike = 2;
  if (FindAttr(value, ValueNone)) strike = 1;
  uint32_t under = current_.Underline() == 0 ? 1u : static_cast<uint32_t>(current_.Underline());
  if (FindAttr(value, Underline)) {
    under = 2;
    if (FindAttr(value, UnderlineDouble)) under = 18;
  }
  // Word underlining builds on the code found so far: underline with double and word goes 2, 18,
  // 19, and without double 2, 3.
  if (FindAttr(value, UnderlineWord)) under = under == 18 ? 19 : 3;
  if (FindAttr(value, ValueNone)) under = 1;
  current_.Strikeout(static_cast<qvTextAttr::StrikeoutCode>(strike));
  current_.Underline(static_cast<qvTextAttr::UnderCode>(under));
}

// Each value overrides part of what the ones before it set. "1in 2in 3in" first puts 1in on all
// four sides, then 2in left and right, then 3in as the space after; a fourth value would replace
// the left margin alone.
void qvTextXHTMLIn::ApplyMargins(const qvString& value) {
  qvString v(value);
  v.TrimStart();
  qvUnitSpan len[4];
  bool has[4] = {false, false, false, false};
  uint32_t i = 0;
  for (int k = 0; k < 4 && i < v.Length(); ++k) {
    const uint32_t end = i + v.SkipUntil(kBlank, i);
    // A part that gives no length still uses up its position, so the parts after it keep their
    // sides.
    has[k] = Length(v.Substring(i, end - i), len[k]);
    i = end + v.SkipOver(kBlank, end);
  }
  if (has[0]) current_.MarginL(len[0]), current_.MarginR(len[0]), current_.SpaceBefore(len[0]), current_.SpaceAfter(len[0]);
  if (has[1]) current_.MarginL(len[1]), current_.MarginR(len[1]);
  if (has[2]) current_.SpaceAfter(len[2]);
  if (has[3]) current_.MarginL(len[3]);
}

// Reads pairs of kind and position: "left 1in center 3in" sets two stops on top of those in force.
// An empty value, or one that begins with a blank, leaves the tabs unchanged, and a kind with no
// position after it ends the reading.
void qvTextXHTMLIn::TabStops(const qvString& value) {
  if (value.IsEmpty() || value[0] == u' ') return;
  qvTextTabList tabs = current_.TabsEnable() ? current_.Tabs() : qvTextTabList();
  for (uint32_t i = 0; i < value.Length();) {
    const uint32_t kindEnd = i + value.SkipUntil(kBlank, i);
    const qvString kind = value.Substring(i, kindEnd - i);
    const uint32_t posStart = kindEnd + value.SkipOver(kBlank, kindEnd);
    if (posStart >= value.Length()) break;
    const uint32_t posEnd = posStart + value.SkipUntil(kBlank, posStart);
    qvUnitSpan at;
    // A pair beyond the limit or without a valid length is passed over, and the reading goes on
    // with the next pair.
    if (tabs.Size() < kMaxTabStops && Length(value.Substring(posStart, posEnd - posStart), at))
      tabs.Set(qvTextTab(at, StringToAlign(kind)));
    i = posEnd + value.SkipOver(kBlank, posEnd);
  }
  current_.Tabs(tabs);
}

// Serves elements and style properties alike. It returns 1 for a tag it takes, even if the value
// gave no length and nothing changed, and 0 for a tag it does not handle.
int qvTextXHTMLIn::OnCommand(MarkupTag tag, const qvString& value) {
  qvUnitSpan len;
  switch (tag) {
    case ParaElement:
      Para();
      textInPara_ = pendingPara_ = false;
      return 1;
    case LineBreakElement:
      FlushAttr();
      Text(qvString(u"\n"));
      return 1;
    case SpanEnd:
      // The scoped block is closed while the span's own attribute is still in force; only then is
      // the outer one restored.
      qvTextMkIn::CloseScopedBlock();
      PopAttr();
      return 1;
    case Par: case BodyEnd: case HtmlEnd: case BoldOff: case ItalicOff: case UnderlineOff:
      // For bold, italic and underline this undoes the PushAttr made at the start tag, so the
      // former attribute returns even where the text was bold already. Pushes and pops must stay
      // balanced, or later text gets the wrong attribute.
      PopAttr();
      return 1;
    case SpanElement: case Body: case Html: case Tab:
      return 1;
    case LineSpacing:
      if (Length(value, len)) current_.Spacing(len);
      return 1;
    case FirstIndent:
      if (Length(value, len)) current_.Special(len);
      return 1;
    case LeftIndent:
      // Without a value the tag is an indent at this point of the text; with one it sets the left
      // margin.
      if (value.IsEmpty()) {
        FlushAttr();
        Indent();
      } else if (Length(value, len)) {
        current_.MarginL(len);
      }
      return 1;
    case RightIndent:
      if (Length(value, len)) current_.MarginR(len);
      return 1;
    case SpaceBefore:
      if (Length(value, len)) current_.SpaceBefore(len);
      return 1;
    case SpaceAfter:
      if (Length(value, len)) current_.SpaceAfter(len);
      return 1;
    case Margins:
      ApplyMargins(value);
      return 1;
    case Font: {
      qvString face(value);
      face.TrimStart();
      if (face.Length() >= 1 && (face[0] == u'"' || face[0] == u'\'')) {
        const char16_t q = face[0];
        face.Swallow(0, 1);
        if (!face.IsEmpty() && face.LastChar() == q) face.Truncate(face.Length() - 1);
      }
      current_.Typeface(face);
      return 1;
    }
    case FontSize:
      if (Length(value, len)) current_.Size(len);
      FlushAttr();
      return 1;
    case FontWeight:
      UpdateWeight(value);
      return 1;
    case FontStyle:
      UpdateItalic(value);
      return 1;
    case FontShorthand:
      UpdateFont(value);
      return 1;
    case Colour:
      current_.Colour(ColourOf(value));
      return 1;
    case BoldOn:
      PushAttr();
      current_.Weight(700);
      SinkAttr();
      return 1;
    case ItalicOn:
      PushAttr();
      current_.Italic(1);
      SinkAttr();
      return 1;
    case UnderlineElement:
      PushAttr();
      current_.Underline(static_cast<qvTextAttr::UnderCode>(2));
      SinkAttr();
      return 1;
    case TextDecoration:
      ApplyTextDecoration(value);
      return 1;
    case BaselineShift:
      current_.BaselineShift(qvBaselineShift(value));
      return 1;
    case Justify: case JustifyAll: case AlignLeft: case AlignCenter: case AlignRight:
    case AlignTop: case AlignMiddle: case AlignBottom:
      qvMarkupApplyAlignment(tag, current_);
      return 1;
    case TabInterval:
      // Only an interval above 0 is turned into uniform stops; "0in" is accepted but changes
      // nothing.
      if (Length(value, len) && len.Value() > 0) current_.Tabs(qvMarkupUniformTabs(current_, len));
      return 1;
    case TabStop:
      TabStops(value);
      return 1;
    case TabLeft: case TabCenter: case TabRight: case TabDecimal:
      // The distance from TabLeft is used as the tab type, so these four tags must stay next to
      // one another and in the order of qvTextTab::TypeCode.
      PendingTab(static_cast<qvTextTab::TypeCode>(tag - TabLeft));
      return 1;
    default:
      return 0;
  }
}
