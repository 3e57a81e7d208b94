// Display items: making, copying and releasing them by kind, and what each contributes to
// a line's width, metrics and stream position.
#include "lib/textlayout/disp_item.h"

#include "lib/graphics/font.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/textlayout/disp_posn.h"
#include "lib/textlayout/line_metrics.h"
#include "lib/textlayout/text_connect.h"

namespace {

// The width of a character without a font.
const qvUnitSpan& NoFontWidth() {
  static const qvUnitSpan w(qvUnitSpan::UnitInch, 7200);
  return w;
}

}  // namespace

unsigned short DisplayChar(unsigned short ch, const qvTextAttr* attr) {
  // Invisible text is decided first, so even an optional hyphen in it becomes the replacement
  // character, or a blank if none is enabled.
  if (attr && attr->InvisibleEnable() && attr->Invisible()) return attr->InvisCharEnable() ? attr->InvisChar() : 32;
  // Lines break at blanks only, never at an optional hyphen, so none is ever shown; a
  // non-breaking hyphen is a hyphen (which no line breaks at either), in any font.
  if (ch == 0xAD) return 0;
  if (ch == 0x2011) return u'-';
  return ch;
}

// Measures the character that is shown, not the one stored: invisible text takes the width of its
// replacement, and a result of 0 takes no room and needs no font.
const qvUnitSpan& CharWidth(unsigned short ch, const qvTextAttr* attr) {
  unsigned short c = DisplayChar(ch, attr);
  if (c == 0) return qvUnitSpan::Zero();
  if (attr && attr->Font()) return attr->Font()->CharWidth(c);
  return NoFontWidth();
}

// Tab, line feed and space are told apart by kind alone; other characters also keep their code.
qvTextDispItem::qvTextDispItem(unsigned short ch) {
  switch (ch) {
    case 9: kind_ = DispTab; break;
    case 10: kind_ = DispLineFeed; break;
    case 32: kind_ = DispSpace; break;
    default: kind_ = DispChar, value_.code = ch; break;
  }
}

// The item holds a counted reference to the attribute, which Release gives back.
qvTextDispItem::qvTextDispItem(const qvTextAttr* attr) : kind_(DispAttr) {
  value_.attr = attr;
  if (attr) attr->AddRef();
}

// The position is counted, not owned outright: copies made by Take share it, so Release drops a
// reference instead of deleting it.
qvTextDispItem::qvTextDispItem(const qvTextPosn& posn) : kind_(DispPosn) { value_.posn = new qvTextDispPosn(posn); }

qvTextDispItem::qvTextDispItem(qvTextEmbed* object, qvTextDispLineConnect* line) : kind_(DispEmbed) {
  value_.embed = new qvTextEmbedConnect(object, line);
}

// The level is stored by value, so copying and releasing an indent needs no further work.
qvTextDispItem qvTextDispItem::Indent(int32_t level) {
  qvTextDispItem item;
  item.kind_ = DispIndent;
  item.value_.level = level;
  return item;
}

qvTextDispItem::qvTextDispItem(const qvUnitSpan& width, int32_t countsAsPosition) : kind_(DispFiller) {
  value_.filler = new Filler{width, countsAsPosition};
}

qvTextDispItem& qvTextDispItem::operator=(const qvTextDispItem& o) {
  if (this == &o) return *this;
  qvTextDispItem keep(o);  // o may be owned by what this item releases
  Release();
  Take(keep);
  return *this;
}

// Overwrites the value without freeing it, so the item must hold nothing when this is called. The
// plain copy is then corrected by kind: embedded objects and fillers get their own duplicate,
// attributes and positions one more reference.
void qvTextDispItem::Take(const qvTextDispItem& o) {
  kind_ = o.kind_;
  value_ = o.value_;
  switch (kind_) {
    case DispEmbed:
      if (o.value_.embed) value_.embed = new qvTextEmbedConnect(*o.value_.embed);
      break;
    case DispAttr:
      if (value_.attr) value_.attr->AddRef();
      break;
    case DispPosn:
      if (value_.posn) value_.posn->AddRef();
      break;
    case DispFiller:
      if (o.value_.filler) value_.filler = new Filler(*o.value_.filler);
      break;
    default: break;
  }
}

void qvTextDispItem::Release() {
  switch (kind_) {
    case DispEmbed: delete value_.embed; break;
    case DispAttr:
      if (value_.attr) value_.attr->RemoveRef();
      break;
    case DispPosn:
      if (value_.posn) value_.posn->RemoveRef();
      break;
    case DispFiller: delete value_.filler; break;
    default: break;
  }
  // With the kind reset to one that owns nothing, a second Release frees nothing.
  kind_ = DispParaEnd;
  value_.code = 0;
}

// Invisible here is about line breaking, not room taken: a filler has a width and still falls in
// that class.
int qvTextDispItem::BreakClass() const {
  switch (kind_) {
    case DispChar:
    case DispEmbed: return BreakVisible;
    case DispSpace: return BreakSpace;
    case DispLineFeed: return BreakLineFeed;
    case DispAttr:
    case DispPosn:
    case DispFiller: return BreakInvisible;
    case DispTab: return BreakTab;
    case DispIndent: return BreakIndent;
    case DispParaEnd: break;
  }
  return BreakParaEnd;
}

// For a filler the reference points into the item's own data, so it must not outlive the item's
// value. Tabs and indents report zero.
const qvUnitSpan& qvTextDispItem::Width(const qvTextAttr* attr) const {
  switch (kind_) {
    case DispChar: return CharWidth(Char(), attr);
    case DispSpace:
    case DispLineFeed:
    // Line feeds and paragraph ends measure as a blank in the current attribute, including its
    // replacement character when the text is invisible.
    case DispParaEnd: return CharWidth(32, attr);
    case DispEmbed: return value_.embed ? value_.embed->Width() : qvUnitSpan::Zero();
    case DispFiller: return value_.filler->width;
    default: return qvUnitSpan::Zero();
  }
}

// attr may be null only for positions, indents and embedded objects, which return before it is
// used.
void qvTextDispItem::AddMetrics(const qvTextAttr* attr, qvTextLineMetrics& m, int firstLine, qvGfxEnv* env) const {
  if (kind_ == DispPosn || kind_ == DispIndent) return;
  if (kind_ == DispEmbed) {
    if (!value_.embed) return;
    // An object's whole height goes to the ascent; it adds nothing to the descent or the font
    // spacing.
    qvTextLineMetrics::Raise(m.ascent, value_.embed->Height());
    if (value_.embed->Object() && value_.embed->Object()->EnforceHeight()) m.SetObjectFlag();
    return;
  }
  if (const qvGfxFont* f = attr->Font()) {
    m.RaiseFont(*f, env);
  } else {
    qvTextLineMetrics::Raise(m.ascent, DeviceRounded(qvUnitSpan(qvUnitSpan::UnitPoint, 12000), env));
    qvTextLineMetrics::Raise(m.descent, DeviceRounded(qvUnitSpan(qvUnitSpan::UnitPoint, 2400), env));
    qvTextLineMetrics::Raise(m.fontSpacing, DeviceRounded(qvUnitSpan(qvUnitSpan::UnitPoint, 14400), env));
  }
  // On the first line, spacing counts only when it is smaller than the size: with size 12, spacing
  // 14 is skipped there and spacing 10 is used. Later lines take either.
  if (attr->SpacingEnable() && (!firstLine || attr->Spacing() < attr->Size())) {
    qvTextLineMetrics::Raise(m.spacing, attr->Spacing());
  }
  if (attr->BaseLineEnable()) qvTextLineMetrics::Raise(m.baseline, attr->BaseLine());
}

// Walking a line's items in order keeps stream and index current. A position item sets both, a
// filler changes neither and returns its own flag, and each other kind, attributes and indents
// included, steps the index by one. A position at index 7 followed by two characters ends at 9.
int qvTextDispItem::TrackPosition(qvTextStream*& stream, unsigned& index) const {
  if (kind_ == DispPosn) {
    stream = value_.posn->Stream();
    index = value_.posn->Index();
    return 1;
  }
  if (kind_ == DispFiller) return value_.filler->countsAsPosition;
  ++index;
  return 1;
}

// An existing filler keeps its countsAsPosition flag. Another kind of item turns into a filler
// with flag 0, so it no longer steps the index in TrackPosition.
void qvTextDispItem::SetFillerWidth(const qvUnitSpan& w) {
  if (kind_ == DispFiller) {
    value_.filler->width = w;
    return;
  }
  // Must come before the kind changes, because Release uses the old kind to decide what to free.
  Release();
  kind_ = DispFiller;
  value_.filler = new Filler{w, 0};
}

void qvTextDispItem::SetOffset(const qvUnitSpan& x) {
  if (kind_ == DispEmbed && value_.embed) value_.embed->X(x);
}

void qvTextDispItem::AdjustPosition(qvGfxEnv* env, const qvCoordPair& offset) const {
  if (kind_ == DispEmbed && value_.embed) value_.embed->AdjustPosition(env, offset);
}

int qvTextDispItem::Pick(const qvCoordPair& point, qvGfxEnv* env) const {
  return kind_ == DispEmbed && value_.embed ? value_.embed->Pick(point, env) : 0;
}

bool qvTextDispItem::operator==(const qvTextDispItem& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case DispChar: return value_.code == o.value_.code;
    // A null object is equal to nothing, not even to another null; the same holds for attributes
    // below.
    case DispEmbed: return value_.embed && o.value_.embed && *value_.embed == *o.value_.embed;
    case DispAttr: return value_.attr && o.value_.attr && *value_.attr == *o.value_.attr;
    case DispPosn:
      // The casts compare only the qvTextPosnBase part, by value, so two separately made positions
      // can be equal.
      return static_cast<const qvTextPosnBase&>(*value_.posn) == static_cast<const qvTextPosnBase&>(*o.value_.posn);
    case DispFiller:
      return value_.filler->width == o.value_.filler->width &&
             value_.filler->countsAsPosition == o.value_.filler->countsAsPosition;
    case DispIndent: return value_.level == o.value_.level;
    // Spaces, tabs, line feeds and paragraph ends carry no value, so the same kind is enough.
    default: return true;
  }
}
