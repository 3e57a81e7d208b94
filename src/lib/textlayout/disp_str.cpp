// Display streams: their layout switches, extent, display and records (described in
// disp_str.h).
#include "lib/textlayout/disp_str.h"

#include <memory>

#include "lib/graphics/font.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/display.h"

namespace {
// The span of the kinds without a limit in a direction.
const qvUnitSpan& NoLimit() {
  // Negative, so it reads as "no limit" under the zero-or-less rule of MaxWidth and MaxHeight. It
  // is static because those methods return a reference that must outlive the call.
  static const qvUnitSpan none(qvUnitSpan::UnitInch, -1);
  return none;
}
}  // namespace

qvTextDispStr::qvTextDispStr(const qvTextDispStr& o)
    : qvTextStream(o), extent_(o.extent_), extentSet_(o.extentSet_), allowOverflow_(o.allowOverflow_),
      justifySpaces_(o.justifySpaces_) {}

bool qvTextDispStr::SameText(const qvTextDispStr& o) const { return qvTextStream::operator==(o); }

qvTextDisplay* qvTextDispStr::TextDisplay() const { return static_cast<qvTextDisplay*>(Display()); }

void qvTextDispStr::AllowOverflow(int on) {
  // Both sides are compared as truth values, so passing 5 while the switch holds 1 changes nothing
  // and does not reformat.
  if ((on != 0) == (allowOverflow_ != 0)) return;
  allowOverflow_ = on != 0;
  UpdateDisplay();
}

void qvTextDispStr::JustifySpaces(int on) {
  if ((on != 0) == (justifySpaces_ != 0)) return;
  justifySpaces_ = on != 0;
  UpdateDisplay();
}

qvTextDisplay* qvTextDispStr::CreateDisplay(qvGfxConnect* connect) {
  if (Display()) return TextDisplay();
  // This overload has no environment to pass on, so the line metrics are not rounded to device
  // units.
  auto* d = new qvTextDisplay(connect, nullptr);
  d->ConnectStream(this);
  return d;
}

qvTextDisplay* qvTextDispStr::CreateDisplay(qvTextScroller* scroller, qvGfxEnv* env) {
  if (Display()) return TextDisplay();
  auto* d = new qvTextDisplay(scroller, env);
  d->ConnectStream(this);
  return d;
}

const qvRect& qvTextDispStr::RuntimeExtent() {
  // With both limits positive the stored extent is answered without formatting. A label or a grow
  // stream has a limit of -1 and goes on to the field check.
  if (MaxWidth().Value() > 0 && MaxHeight().Value() > 0) return extent_;
  qvPtrArray<qvTextField*> fields;
  EnumField(fields);
  // The cast picks the overload: a bare nullptr would fit the qvGfxEnv version equally well. An
  // existing display is left as it is.
  if (fields.Count() > 0 && !Display()) CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  return extent_;
}

qvUnitSpan qvTextDispStr::TextLength() const {
  qvUnitSpan total(qvUnitSpan::UnitInch, 0);
  // The range wants a non-const stream, though the text is only read here. The largest end value
  // makes it reach to the end of the text.
  qvTextRange all(const_cast<qvTextDispStr*>(this), 0, 0xFFFFFFFF);
  const unsigned n = all.CountText();
  for (unsigned i = 0; i < n; ++i) {
    qvTextPosn at = all.CharPosition(static_cast<long>(i));
    const qvTextAttr& attr = at.Attribute();
    const char16_t c = at.NextChar(1);
    // Characters whose attribute has no font add nothing here, unlike the layout's CharWidth,
    // which gives them 0.1 inch. Line breaks and wrapping play no part in the sum.
    if (attr.Font()) total += attr.Font()->CharWidth(c);
  }
  return total;
}

void qvTextDispStr::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 1);
  // Flags of 0 ask for no type id on the nested record; only the outermost record carries one,
  // when the caller asks.
  qvTextStream::Serialize(f, 0);
  f->WriteNum(static_cast<uint32_t>(extentSet_ ? 1 : 0));
  if (extentSet_) extent_.Serialize(f, 0);
  f->EndSerialize();
}

void qvTextDispStr::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  // A nonzero version means the current layout. Reads must follow the order in which Serialize
  // writes, because the fields carry no names or tags.
  if (CheckVersion(f, 1) != 0) {
    qvTextStream::Deserialize(f);
    uint32_t set = 0;
    f->ReadNum(&set);
    if (set) {
      qvRect r;
      r.Deserialize(f);
      DisplayExtentSet(r);
    }
  } else {
    // The older layout: the stream's own version-0 body, whose rectangle is the extent.
    uint32_t ignored = 0;
    int32_t hasExtent = 0;
    // The value is unused but must be read, so that the next number taken is the rectangle flag.
    f->ReadNum(&ignored);
    f->ReadNum(&hasExtent);
    if (hasExtent) extent_.Deserialize(f);
    qvTextLoadFile loader(f, GfxSource());
    LoadText(loader);
  }
  f->EndDeserialize();
}

// Passing o to the base picks its constructor from a plain stream, so the extent and the overflow
// and justify switches start at their defaults. The block's own sizes and flags are copied here.
qvTextBlock::qvTextBlock(const qvTextBlock& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool)
    : qvTextDispStr(o, mapper, pool), width_(o.width_), height_(o.height_), enforceSize_(o.enforceSize_),
      enforceExtent_(o.enforceExtent_) {}

qvTextBlock& qvTextBlock::operator=(const qvTextBlock& o) {
  if (this == &o) return *this;
  qvTextDispStr::operator=(o);
  // Both sizes are set directly rather than through Width and Height, so one UpdateDisplay
  // afterwards covers them together.
  width_ = o.width_, height_ = o.height_;
  UpdateDisplay();
  return *this;
}

void qvTextBlock::Width(const qvUnitSpan& w) {
  if (w == width_) return;
  width_ = w;
  UpdateDisplay();
}

void qvTextBlock::Height(const qvUnitSpan& h) {
  if (h == height_) return;
  height_ = h;
  UpdateDisplay();
}

void qvTextBlock::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvTextDispStr::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  width_.Serialize(f, 0);
  height_.Serialize(f, 0);
  // Both switches share one number: size enforcement alone gives 1, extent enforcement alone 2,
  // both together 3.
  f->WriteNum(static_cast<uint32_t>((enforceSize_ ? 1 : 0) | (enforceExtent_ ? 2 : 0)));
  f->EndSerialize();
}

void qvTextBlock::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvTextDispStr::Deserialize(f);
  uint32_t reserved = 0, bits = 0;
  f->ReadNum(&reserved);
  // The members are filled directly, so reading a record does not reformat once for each size as
  // the setters would.
  width_.Deserialize(f);
  height_.Deserialize(f);
  f->ReadNum(&bits);
  enforceSize_ = (bits & 1) != 0;
  enforceExtent_ = (bits & 2) != 0;
  f->EndDeserialize();
}

// As for a block, only the stream content and the width come from o; the extent and layout
// switches start at their defaults.
qvTextGrow::qvTextGrow(const qvTextGrow& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool)
    : qvTextDispStr(o, mapper, pool), width_(o.width_) {}

qvTextGrow& qvTextGrow::operator=(const qvTextGrow& o) {
  if (this == &o) return *this;
  qvTextDispStr::operator=(o);
  width_ = o.width_;
  UpdateDisplay();
  return *this;
}

const qvUnitSpan& qvTextGrow::MaxHeight() const { return NoLimit(); }

void qvTextGrow::Width(const qvUnitSpan& w) {
  width_ = w;
  UpdateDisplay();
}

void qvTextGrow::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvTextDispStr::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  width_.Serialize(f, 0);
  f->EndSerialize();
}

void qvTextGrow::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvTextDispStr::Deserialize(f);
  uint32_t reserved = 0;
  // Serialize writes a 0 here; skipping this read would make the width start at the wrong number.
  f->ReadNum(&reserved);
  width_.Deserialize(f);
  f->EndDeserialize();
}

// With neither direction limited, RuntimeExtent checks a label for fields and may create its
// display.
const qvUnitSpan& qvTextLabel::MaxWidth() const { return NoLimit(); }
const qvUnitSpan& qvTextLabel::MaxHeight() const { return NoLimit(); }

void qvTextLabel::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvTextDispStr::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  f->EndSerialize();
}

void qvTextLabel::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvTextDispStr::Deserialize(f);
  uint32_t reserved = 0;
  // A label has nothing of its own to restore, but the trailing 0 must still be consumed before
  // the record is closed.
  f->ReadNum(&reserved);
  f->EndDeserialize();
}
