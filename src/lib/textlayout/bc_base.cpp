// qvBarcode: the data field in the text label, the valid text, the graphic source and the
// bar fill, MaxExtent. The records are in bc_base_archive.cpp.
#include "lib/textlayout/bc_base.h"

#include <exception>

#include "lib/core/ptr_array.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/bc_field.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"

namespace {

// The first field of a stream, or none.
qvTextField* FirstField(const qvTextStream& s) {
  qvPtrArray<qvTextField*> fields;
  s.EnumField(fields);
  return fields.Count() ? fields[0] : nullptr;
}

qvUnitSpan ZeroSpan() { return qvUnitSpan(qvUnitSpan::UnitInch, 0); }

}  // namespace

// Initialize comes first because CreateField inserts into the label that Initialize makes.
qvBarcode::qvBarcode() {
  Initialize(0, TextNone);
  CreateField();
}

qvBarcode::qvBarcode(int checksum, TextCode code) {
  Initialize(checksum, code);
  CreateField();
}

// Initialize gives this barcode an empty label of its own, which then takes the other's content.
// The data field must be looked up again afterwards, since field_ has to point into this label and
// the field back to this barcode. The embedding anchor is not copied.
qvBarcode::qvBarcode(const qvBarcode& o) : qvArchObj(o) {
  Initialize(o.checksum_, o.textCode_);
  *label_ = *o.label_;
  SetupBarcodeField();
  CopyFillAttr(o);
}

qvBarcode::~qvBarcode() {
  valid_.reset();
  label_.reset();
  // An exception that left a destructor would end the program.
  try {
    CleanupFillAttr();
  } catch (...) {
    // The pool no longer holds the entry: nothing is left to release.
  }
}

// The valid text goes first, as it was built from the old label. Replacing the label's content
// makes field_ stale until SetupBarcodeField finds the new field. embed_ stays, as the anchor
// belongs to this object and not to its value.
qvBarcode& qvBarcode::operator=(const qvBarcode& o) {
  if (this == &o) return *this;
  DropValidText();
  *label_ = *o.label_;
  SetupBarcodeField();
  checksum_ = o.checksum_;
  textCode_ = o.textCode_;
  CopyFillAttr(o);
  return *this;
}

// Compares content only: graphic source, anchor and cached valid text play no part. The pointer
// test also covers two barcodes without a fill; two separate fills are compared by value.
bool qvBarcode::operator==(const qvBarcode& o) const {
  if (!(*label_ == *o.label_) || checksum_ != o.checksum_ || textCode_ != o.textCode_) return false;
  if (fill_ == o.fill_) return true;
  return fill_ && o.fill_ && *fill_ == *o.fill_;
}

// For a barcode under construction only: fill_ is cleared without being released, so a fill held
// before would be lost.
void qvBarcode::Initialize(int checksum, TextCode code) {
  checksum_ = checksum != 0;
  textCode_ = code;
  field_ = nullptr;
  valid_.reset();
  validField_ = nullptr;
  fill_ = nullptr;
  fillPool_ = nullptr;
  embed_ = nullptr;
  label_ = std::make_unique<qvTextLabel>();
}

void qvBarcode::CreateField() {
  qvTextPosnBase start(label_.get(), 0, qvTextPosnBase::PosnAdvance);
  const qvBcField blank;
  start.Insert(&blank);
  SetupBarcodeField();
}

// dynamic_cast yields null both for no field and for a first field of another kind. In either case
// the blank goes in at position 0, ahead of the others, and the second lookup returns the label's
// field, not the local blank.
qvBcField* qvBarcode::DataFieldOf(qvTextLabel& label) {
  if (auto* first = dynamic_cast<qvBcField*>(FirstField(label))) return first;
  // A label without a data field at its start (read from a record) gets an empty one
  // there, so that the barcode always has its data field.
  qvTextPosnBase start(&label, 0, qvTextPosnBase::PosnAdvance);
  const qvBcField blank;
  start.Insert(&blank);
  return dynamic_cast<qvBcField*>(FirstField(label));
}

// Needed after each change of label_ or its whole content: field_ is a plain pointer into the
// label, and the field needs this barcode to report its edits.
void qvBarcode::SetupBarcodeField() {
  field_ = DataFieldOf(*label_);
  if (field_) field_->Barcode(this);
}

void qvBarcode::DropValidText() {
  valid_.reset();
  validField_ = nullptr;
}

// Nothing is rebuilt here; the next TextField or TextDisplay does that. Until then TextWidth and
// TextHeight give zero.
void qvBarcode::Update() {
  DropValidText();
  if (embed_) embed_->Update(1);
}

int qvBarcode::ValidChar(char16_t) const { return 1; }

void qvBarcode::DoChecksum(const qvString&, qvString& check) const { check = qvString(); }

// Walks the field item by item. Items other than text are stepped over and kept, and a null field
// counts as nothing to clean.
int qvBarcode::ValidField(qvBcField* field) const {
  if (!field) return 0;
  qvTextPosnBase at(field, 0, qvTextPosnBase::PosnAdvance);
  for (;;) {
    const qvTextItemCode next = at.Next(1);
    if (next == ItemEnd) break;
    if (next != ItemText) {
      at.Next(0);
      continue;
    }
    // NextChar has moved past the character, so the one to delete lies behind. With digits alone
    // valid, "12a4" loses the a just read and the walk goes on at 4.
    if (!ValidChar(at.NextChar(0))) at.DeleteBack(1, 0);
  }
  return 0;
}

// Works on a copy, so the user's label keeps refused characters and never shows the check text as
// data. The members are set last: if a step raises, no half-built cache remains.
void qvBarcode::CreateValidText() {
  if (valid_) return;
  auto valid = std::make_unique<qvTextLabel>(*label_);
  SetTextGfxSource(*valid, source_);
  auto* validField = dynamic_cast<qvBcField*>(FirstField(*valid));
  // ValidField must stand before checksum_ in this test, because it does the cleaning, which is
  // wanted with the flag off too.
  if (validField && ValidField(validField) == 0 && checksum_) {
    qvString text, check;
    validField->Text(text, 1);
    DoChecksum(text, check);
    if (check.Length()) {
      // The check text goes in at the end of the field, not of the label, so it becomes part of
      // what is encoded.
      qvTextPosnBase end(validField, validField->Total(), qvTextPosnBase::PosnAdvance);
      end.Insert(check);
    }
  }
  valid_ = std::move(valid);
  validField_ = validField;
}

qvBcField* qvBarcode::TextField() {
  CreateValidText();
  return validField_;
}

qvTextDisplay* qvBarcode::TextDisplay() {
  CreateValidText();
  return valid_->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
}

qvUnitSpan qvBarcode::TextWidth() const {
  if (!valid_) return ZeroSpan();
  const qvRect& e = valid_->Extent();
  return e.Right() - e.Left();
}

qvUnitSpan qvBarcode::TextHeight() const {
  if (!valid_) return ZeroSpan();
  const qvRect& e = valid_->Extent();
  return e.Bottom() - e.Top();
}

// With 5 characters of data and a count of 12, the field briefly holds 12 zeros while Width and
// Height run. If the count equals the present length, or is still 0 after both fallbacks, the real
// data is measured.
qvRect qvBarcode::MaxExtent(unsigned count) {
  if (count == 0) count = MaxCharsHint();
  if (count == 0) count = field_->MaxSize();
  std::unique_ptr<qvTextStream> kept;
  if (count != 0 && count != qvTextRange(field_).CountText()) {
    // Measured over count zeros in place of the data, which is put back afterwards.
    kept = std::make_unique<qvTextStream>(*field_);
    qvTextPosnBase at(field_, 0, qvTextPosnBase::PosnAdvance);
    try {
      at.DeleteAhead(field_->Total(), 0);
      // Total() is read again after the deletion, so the zeros go to the end of whatever is left.
      at.Index(field_->Total());
      qvString zeros;
      for (unsigned i = 0; i < count; ++i) zeros += u'0';
      at.Insert(zeros);
    } catch (...) {
      qvTextRange(field_).Replace(*kept, 0);
      throw;
    }
  }
  // Must run on both ways out, normal and raising, or the zeros would stay as the barcode's data.
  const auto restore = [&] {
    if (kept) qvTextRange(field_).Replace(*kept, 0);
  };
  qvRect extent;
  try {
    const qvUnitSpan w = Width(), h = Height();
    extent = qvRect(ZeroSpan(), ZeroSpan(), w, h);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return extent;
}

// The graphic source, the text labels' share of it and the bar fill.

void qvBarcode::SetTextGfxSource(qvTextStream& stream, const qvTextGfxSource& source) {
  // A source with none of the three leaves the stream as it was.
  if (source.TextAttrPool())
    stream.TextAttrPool(source.TextAttrPool());
  else if (source.Mapper())
    stream.FontMapper(source.Mapper());
  else if (source.Pool())
    stream.AttrPool(source.Pool());
}

// Moves the fill to the new source's pool, or to an owned copy without one. The copy is made
// before CleanupFillAttr, which releases the entry being copied. An existing valid label is
// switched over, not dropped.
void qvBarcode::GfxSource(const qvTextGfxSource& source) {
  if (fill_) {
    const qvGfxFillAttr* copy = source.Pool() ? source.Pool()->AddAttr(*fill_) : new qvGfxFillAttr(*fill_);
    CleanupFillAttr();
    fill_ = copy;
    fillPool_ = source.Pool();
  }
  source_ = source;
  SetTextGfxSource(*label_, source_);
  if (valid_) SetTextGfxSource(*valid_, source_);
}

void qvBarcode::TextAttrPool(qvTextAttrPool* pool) {
  if (pool != source_.TextAttrPool()) GfxSource(qvTextGfxSource(pool));
}

void qvBarcode::FontMapper(qvGfxFontMapper* mapper) {
  if (mapper != source_.Mapper()) GfxSource(qvTextGfxSource(mapper));
}

void qvBarcode::AttrPool(qvGfxAttrPool* pool) {
  if (pool != source_.Pool()) GfxSource(qvTextGfxSource(pool));
}

// The caller must set fillPool_ to source_.Pool() along with the result, as that decides how the
// fill is released.
const qvGfxFillAttr* qvBarcode::HoldFill(const qvGfxFillAttr& fill) const {
  return source_.Pool() ? source_.Pool()->AddAttr(fill) : new qvGfxFillAttr(fill);
}

void qvBarcode::FillAttr(const qvGfxFillAttr& fill) {
  if (&fill == fill_) return;
  // The new fill is held before the old one is released, so a failure here leaves the old one in
  // place.
  const qvGfxFillAttr* held = HoldFill(fill);
  CleanupFillAttr();
  fill_ = held;
  fillPool_ = source_.Pool();
}

// Releases through fillPool_, the pool the fill was taken from, since source_ may name another by
// now. The members are cleared first, so that a raising RemoveAttr leaves no stale pointer and a
// second call does nothing.
void qvBarcode::CleanupFillAttr() {
  if (!fill_) return;
  const qvGfxFillAttr* fill = fill_;
  qvGfxAttrPool* pool = fillPool_;
  fill_ = nullptr;
  fillPool_ = nullptr;
  if (pool)
    pool->RemoveAttr(*fill);
  else
    delete fill;
}

void qvBarcode::CopyFillAttr(const qvBarcode& o) {
  // The source must come first: FillAttr holds its copy in the pool of the current source.
  GfxSource(o.source_);
  if (o.fill_)
    FillAttr(*o.fill_);
  else
    CleanupFillAttr();
}
