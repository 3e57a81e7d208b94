// What joins barcodes and rich text. qvBcField is the text field that holds a barcode's
// data inside the barcode's text label and tells the barcode when its text changes.
// qvBcEmbed is the anchor that puts a barcode into a text stream as an embedded object:
// it owns a copy of the barcode, gives it the stream's graphic source and lets the text
// layout measure and draw it; an edit of the barcode's data makes the displays showing
// the anchor remeasure and redraw it.
//
// Records (u unsigned, variable length):
//   field   the text field's record, type id 19233 (0x4B21) when asked
//   anchor  [type id 19234 (0x4B22) when asked] | version 0 (u) | the barcode's record
//           with its type id
// An anchor without barcode (a blank one, or one whose reading failed) measures zero,
// draws nothing, clones a blank anchor and refuses to be written (19300). A record
// whose barcode fails to read leaves the anchor without barcode; one that names a class
// without prototype raises 16509, one that names no barcode class 19301.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/richtext/text_field.h"
#include "lib/textlayout/gfx_source.h"

class qvBarcode;

namespace qvBcType {
constexpr uint16_t kField = 19233;
constexpr uint16_t kEmbed = 19234;
}  // namespace qvBcType

namespace qvBcMsg {
// An embedded barcode without a barcode cannot be written.
constexpr uint16_t kEmbedWithoutBarcode = 19300;
// An embedded barcode's record holds an object of type %d, which is no barcode.
constexpr uint16_t kNotABarcode = 19301;
}  // namespace qvBcMsg

class qvBcField : public qvTextField {
 public:
  qvBcField() = default;
  // The text field's copy, without barcode.
  qvBcField(const qvBcField& o) : qvTextField(o) {}
  explicit qvBcField(const qvRegObj&) { qvObj::Register(this); }
  ~qvBcField() override = default;
  // The text field's assignment; the barcode pointer is copied too.
  qvBcField& operator=(const qvBcField& o);

  qvObj* NewInstance() const override { return new qvBcField(); }
  uint16_t Type() const override { return qvBcType::kField; }
  int IsDerivedFrom(uint16_t t) const override { return t == qvBcType::kField || qvTextField::IsDerivedFrom(t); }
  // Tells the barcode (when one is set) that its data changed.
  void UpdateNotification() override;
  qvTextField* Clone() const override { return new qvBcField(*this); }

  qvBarcode* Barcode() const { return barcode_; }
  void Barcode(qvBarcode* b) { barcode_ = b; }

 private:
  qvBarcode* barcode_ = nullptr;
};

class qvBcEmbed : public qvTextEmbed {
 public:
  // Owns barcode.Clone(), which takes the barcode's graphic source.
  explicit qvBcEmbed(const qvBarcode& barcode);
  // Owns a clone of the other's barcode; the graphic source starts empty.
  qvBcEmbed(const qvBcEmbed& o);
  explicit qvBcEmbed(const qvRegObj&);
  ~qvBcEmbed() override;
  // Owns a clone of the other's barcode; the graphic source stays.
  qvBcEmbed& operator=(const qvBcEmbed& o);

  qvObj* NewInstance() const override { return new qvBcEmbed(); }
  uint16_t Type() const override { return qvBcType::kEmbed; }
  int IsDerivedFrom(uint16_t t) const override { return t == qvBcType::kEmbed || qvTextEmbed::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // Two embedded barcodes never compare equal.
  int IsEqual(const qvTextEmbed*) const override { return 0; }
  // The barcode's size in a span shared by every anchor (one for each), which the next
  // call overwrites; zero without barcode.
  const qvUnitSpan& Width() const override;
  const qvUnitSpan& Height() const override;
  qvTextEmbed* Clone() const override;
  void GfxDraw(qvGfxEnv& env) override;
  void GfxDrawArea(qvGfxEnv& env, const qvRect&) override { GfxDraw(env); }
  void GfxSource(const qvTextGfxSource& source) override;
  void Redo(unsigned short, qvStreamFile*) override {}
  void Undo(unsigned short, qvStreamFile*) override {}
  // Edits of the barcode's data are recorded in the context of the embedding stream.
  void UndoContext(qvUndoContext* context) override;

  qvBarcode* Barcode() const { return barcode_.get(); }
  const qvTextGfxSource& Source() const { return source_; }

 private:
  qvBcEmbed() = default;
  void Own(qvBarcode* barcode);

  std::unique_ptr<qvBarcode> barcode_;
  qvTextGfxSource source_;
};
