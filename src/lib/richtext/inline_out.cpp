/*
 * Collects paragraph properties from attribute changes and turns them into command text at the
 * flushes, while character properties are written at once. The Output methods for indentation,
 * justification and spacing return nothing and only fill paragraph_; the Flush methods and Para
 * read it. FlushIndentation empties paragraph_ and ends the paragraph start, so alignment and
 * spacing have to be flushed before it. Separate flags follow what the agent has in force, for the
 * cases where one command upsets another.
 */
#include "lib/richtext/inline_out.h"

#include "lib/richtext/classic_number.h"

using namespace qvMarkup;

namespace {

const qvString& Word(const qvMarkupAttr* map, MarkupTag tag) { return map->TagToString(tag); }

bool EndsWith(const qvString& text, const qvString& tail) {
  return !tail.IsEmpty() && text.Length() >= tail.Length() &&
         text.Substring(text.Length() - tail.Length(), tail.Length()).Equals(tail);
}

}  // namespace

qvTextQvOut::qvTextQvOut(int useQv4Map, int paragraphFormatting, const qvString& paragraph, const qvString& line,
                         const qvString& spacing, const int& strike, const int& scopes)
    : qvTextRtfOut(qvMarkupQv4Attr::GetDefault(useQv4Map, paragraph, line,
                                               paragraphFormatting ? spacing : qvString(u""),
                                               strike && paragraphFormatting)),
      paragraphFormatting_(paragraphFormatting),
      scopes_(scopes) {
  paragraph_.JustifyH(qvTextAttr::JustHLeft);
}

// paragraphFormatting_ and scopes_ have no initial value of their own; CopyFrom gives them one.
qvTextQvOut::qvTextQvOut(const qvTextQvOut& o) : qvTextRtfOut(o) { CopyFrom(o); }

qvTextQvOut& qvTextQvOut::operator=(const qvTextQvOut& o) {
  if (this != &o) {
    qvTextRtfOut::operator=(o);
    CopyFrom(o);
  }
  return *this;
}

qvTextQvOut::~qvTextQvOut() = default;

// Both copying paths rely on this list for the members this class adds, so a new member must be
// added here too.
void qvTextQvOut::CopyFrom(const qvTextQvOut& o) {
  qvTextCopyMarginList(margins_, o.margins_);
  paragraphFormatting_ = o.paragraphFormatting_;
  paragraph_ = o.paragraph_;
  firstParagraph_ = o.firstParagraph_, paragraphStart_ = o.paragraphStart_, spacingPending_ = o.spacingPending_;
  scopes_ = o.scopes_;
  bold_ = o.bold_, italic_ = o.italic_, faceWritten_ = o.faceWritten_;
  lastSpacing_ = o.lastSpacing_;
  scopeFonts_ = o.scopeFonts_;
}

void qvTextQvOut::Reset(int useQv4Map) {
  SetMarkupAttr(qvMarkupQv4Attr::GetDefault(useQv4Map, qvString(u""), qvString(u""), qvString(u""), 0));
  qvTextRtfOut::Reset();
}

unsigned qvTextQvOut::Level(const qvUnitSpan& position) const {
  return qvTextMarginLevel(margins_, position.ValueAsUnit(qvUnitSpan::UnitInch));
}

qvString qvTextQvOut::OutputFontFaceName(const qvTextAttr& d) {
  qvString out(Word(MarkupAttr(), Font));
  out += u'"';
  const qvString& face = d.Typeface();
  for (uint32_t i = 0; i < face.Length(); ++i) {
    const char16_t ch = face[i];
    if (ch < 0x20 || ch == 0x7F) continue;  // a line end would end the value line
    if (ch == u'"') out += u'"';
    out += ch;
  }
  out += u'"';
  out += qvString(MarkupAttr()->CommandTerminator());
  // Tells OutputEffects to repeat bold and italic, so the face has to be written before the
  // effects of the same change.
  faceWritten_ = 1;
  return out;
}

qvString qvTextQvOut::OutputEffects(const qvTextAttr& d) {
  qvString out = qvTextRtfOut::OutputEffects(d);
  // Bold and italic are remembered across changes that do not mention them. With bold in force, a
  // change carrying only a face writes the face command and then \b.; if the change carries a
  // weight itself, the base class has dealt with it and nothing is added.
  if (d.WeightEnable()) bold_ = d.Weight() >= 700;
  if (d.ItalicEnable()) italic_ = d.Italic() != 0;
  if (faceWritten_) {
    // The face command has turned bold and italic off at the agent.
    if (bold_ && !d.WeightEnable()) out += Word(MarkupAttr(), BoldOn);
    if (italic_ && !d.ItalicEnable()) out += Word(MarkupAttr(), ItalicOn);
    faceWritten_ = 0;
  }
  return out;
}

qvString qvTextQvOut::OutputUnderline(const qvTextAttr& d) {
  const uint32_t kind = d.Underline();
  if (kind == 2) return Word(MarkupAttr(), Underline);
  if (kind == 18) return Word(MarkupAttr(), UnderlineDouble);
  if (kind == 1) return Word(MarkupAttr(), UnderlineOff);
  // Other underline codes write no command, so what the agent has in force stays.
  return qvString(u"");
}

qvString qvTextQvOut::ConvertSpecialChar(char16_t ch) {
  qvString s;
  s = ch;
  return s;
}

qvString qvTextQvOut::OutputIndentation(const qvTextAttr& d) {
  // A first-line indent is kept only with paragraph formatting; the left margin is kept either
  // way.
  if (d.SpecialEnable() && paragraphFormatting_) paragraph_.Special(d.Special());
  if (d.MarginLEnable()) paragraph_.MarginL(d.MarginL());
  return qvString(u"");
}

qvString qvTextQvOut::OutputJustification(const qvTextAttr& d) {
  if (d.JustifyHEnable()) paragraph_.JustifyH(d.JustifyH());
  return qvString(u"");
}

qvString qvTextQvOut::OutputSpacing(const qvTextAttr& d) {
  // The first size seen since paragraph_ was last cleared is kept; later ones do not replace it.
  if (!paragraph_.SizeEnable() && d.SizeEnable()) paragraph_.Size(d.Size());
  if (d.SpacingEnable() && d.Spacing().Value() > 0) {
    paragraph_.Spacing(d.Spacing());
    spacingPending_ = 0;
  } else if (d.SpacingEnable()) {
    // A line height of zero is the complete attribute's "none" (an element's end restores
    // it): no command for it.
  } else if (spacingPending_) {
    // A change without a line height supplies a default once per paragraph: a size of 10 pt gives
    // 12.5 pt, and no size gives 12500 thousandths of a point, also 12.5 pt. A line height of zero
    // leaves spacingPending_ set, so a later change can still supply it.
    paragraph_.Spacing(d.SizeEnable() ? d.Size() * 1.25 : qvUnitSpan(qvUnitSpan::UnitPoint, 12500));
    spacingPending_ = 0;
  }
  return qvString(u"");
}

// Gives the alignment command for a paragraph start, or nothing once the start has been dealt
// with. Justified text has no command here, and Para then writes the paragraph string instead.
qvString qvTextQvOut::FlushJustification() {
  if (!paragraphStart_) return qvString(u"");
  qvString c;
  if (paragraphFormatting_ && paragraph_.JustifyHEnable()) {
    switch (paragraph_.JustifyH()) {
      case qvTextAttr::JustHLeft: c = Word(MarkupAttr(), AlignLeft); break;
      case qvTextAttr::JustHCenter: c = Word(MarkupAttr(), AlignCenter); break;
      case qvTextAttr::JustHRight: c = Word(MarkupAttr(), AlignRight); break;
      default: break;
    }
  }
  if (firstParagraph_) {
    c.Empty();  // the caller takes the first paragraph's alignment from the pre-parse pass
    firstParagraph_ = 0;
  }
  if (EndsWith(TranslationText(), c)) {
    qvString up(u"\\up0.");
    up += c;
    return up;
  }
  return c;
}

qvString qvTextQvOut::FlushSpacing() {
  qvString command = SpacingCommand();
  // An empty command does not overwrite the remembered one, as Para compares against the last
  // spacing really written.
  if (!command.IsEmpty()) lastSpacing_ = command;
  return command;
}

qvString qvTextQvOut::SpacingCommand() const {
  const qvString& form = Word(MarkupAttr(), LineSpacing);
  if (!paragraphFormatting_ || !paragraph_.SpacingEnable() || form.IsEmpty()) return qvString(u"");
  // Inch values count 72000 to the inch: 12.5 pt is 12500, which gives 0.17361 at five decimals.
  const double inches = static_cast<double>(paragraph_.Spacing().ValueAsUnit(qvUnitSpan::UnitInch)) / 72000.0;
  qvString value = qvTextNumber::Decimal(inches, 5);
  uint32_t at = 0;
  // A unit in the number would end up inside the command, so "in" is cut out before the number
  // goes into the form.
  if (value.FindCase(qvString(u"in"), at)) value.Swallow(at, 2);
  qvString out(form);
  at = 0;
  if (out.FindCase(qvString(u"%s"), at)) out.Replace(value, at, 2);
  else out += value;
  return out;
}

// Writes the indent for the continuation lines and then the one for the first line. With
// formatting, a margin at level 1 and a hanging indent that reaches level 2, the continuation
// string is \li0.\li.\li. and the first line gets \li0.\li. after it.
qvString qvTextQvOut::FlushIndentation() {
  if (!paragraphStart_) return qvString(u"");
  qvString out;
  const qvString& indent = Word(MarkupAttr(), LeftIndent);  // "\li", the argument follows
  const qvString& stop = qvString(MarkupAttr()->CommandTerminator());
  qvString one(indent), zero(indent);
  one += stop;
  zero += u'0', zero += stop;
  const bool special = paragraph_.SpecialEnable();
  // A positive first-line indent without a margin gets a margin of zero; otherwise left would be
  // false and the indent would not be written.
  if (paragraphFormatting_ && special && paragraph_.Special().Value() > 0 && !paragraph_.MarginLEnable())
    paragraph_.MarginL(qvUnitSpan(paragraph_.Special().Units(), 0));
  const bool left = paragraph_.MarginLEnable();
  const qvUnitSpan margin = left ? paragraph_.MarginL() : qvUnitSpan(qvUnitSpan::UnitInch, 0);
  if (paragraphFormatting_) {
    qvUnitSpan k = margin;
    // A negative Special is a hanging indent: its size is added for the continuation lines only,
    // while a positive one is added for the first line only.
    if (special && paragraph_.Special().Value() < 0) k += qvUnitSpan(paragraph_.Special()).Abs();
    out += qvString(u"\\defineresolveuser:ymqt_indent_continue,\"");
    out += zero;
    for (unsigned n = Level(k); n > 0; --n) out += one;
    out += u'"';
    out += stop;
    out += zero;
  }
  if (left) {
    qvUnitSpan m = margin;
    if (paragraphFormatting_ && special && paragraph_.Special().Value() > 0) m += paragraph_.Special();
    // With formatting, the reset to zero has already been written after the definition.
    if (!paragraphFormatting_) out += zero;
    for (unsigned n = Level(m); n > 0; --n) out += one;
  }
  // The properties are used up here; clearing the start flag keeps later texts of the paragraph
  // from writing them again.
  paragraph_.Default(0);
  paragraphStart_ = 0;
  return out;
}

void qvTextQvOut::Para() {
  // The flushes give nothing unless the start flag is set, so it is raised for the calls below and
  // lowered again at the end.
  paragraphStart_ = 1;
  if (paragraphFormatting_ && !paragraph_.JustifyHEnable()) paragraph_.JustifyH(qvTextAttr::JustHLeft);
  const qvString j = FlushJustification();
  TranslationRef() += j.IsEmpty() ? Word(MarkupAttr(), Par) : j;
  // A paragraph repeats no line height it shares with the text before it.
  const qvString spacing = SpacingCommand();
  // The comparison has to come before FlushSpacing, which replaces lastSpacing_.
  if (!spacing.IsEmpty() && !spacing.Equals(lastSpacing_)) TranslationRef() += FlushSpacing();
  TranslationRef() += FlushIndentation();
  firstParagraph_ = 0, spacingPending_ = 1, paragraphStart_ = 0;
}

void qvTextQvOut::OpenScopedBlock() {
  if (scopes_) TranslationRef() += qvString(u"\\push.");
  else scopeFonts_.push_back(0);
}

void qvTextQvOut::CloseScopedBlock() {
  if (!scopes_) {
    // Nothing at the agent brings the face and size of before the block back but the
    // field's font: when the block changed them, \plain. selects it (and ends bold,
    // italic and underline), and the attribute change that follows writes what is in
    // force after the block.
    if (scopeFonts_.empty()) return;
    // The entry is removed even when nothing changed, to keep the list in step with the open
    // blocks. A close without an open block does nothing.
    const bool changed = scopeFonts_.back() != 0;
    scopeFonts_.pop_back();
    if (!changed) return;
    qvString plain(MarkupAttr()->CommandPrefix());
    plain += qvString(u"plain.");
    TranslationRef() += plain;
    ResetFont();
    EffectsArePlain();
    // Must match the \plain. just written, or the next face command would bring back bold or
    // italic from inside the block.
    bold_ = italic_ = 0;
    return;
  }
  TranslationRef() += qvString(u"\\pop.");
  ResetFont();
}

// A face or size marks all open blocks, not just the innermost: when one changes inside two nested
// blocks, the end of each writes \plain. With scopes on, the list stays empty and nothing is
// marked.
qvString qvTextQvOut::OutputFont(const qvTextAttr& d) {
  qvString out = qvTextRtfOut::OutputFont(d);
  if (!out.IsEmpty())
    for (char& changed : scopeFonts_) changed = 1;
  return out;
}
