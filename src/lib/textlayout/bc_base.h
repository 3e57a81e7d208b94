// The barcode objects of the text library: qvBarcode, the common base of every symbology,
// and the two bases of the linear symbols, qvBcVarWidth (bars and spaces of varying width
// under one bar height: Code 128, 2 of 5, Code 39, Codabar, EAN/UPC) and qvBcVarHeight
// (bars of varying height, one bar and one space width: the postal codes).
//
// A barcode holds its data as rich text: a single-line text label whose first field, a
// qvBcField, holds the data characters; text outside that field is shown but not
// encoded. The valid label is a cache: a copy of the label with the data cleaned by
// ValidField/ValidChar and the check text of DoChecksum appended; every edit of the data
// field drops it (qvBcField::UpdateNotification -> Update) and tells an embedding anchor.
// Lengths are qvUnitSpan values; the symbologies give theirs in inches (72,000 an inch).
//
// Records (u unsigned, variable length; a record is its byte count and its content):
//   barcode     [type id, 2 bytes, when flags bit 0] | version 0 (u) | the text label's
//               record (flags 0) | flags (u): bit 0 fill attribute in full, bit 1 fill
//               attribute as a pool index, bit 2 checksum flag | the fill attribute's
//               record or its pool index (u) | text code (u)
//   var width   [type id] | barcode record (flags 0) | version 0 (u) | bar height (span
//               record) | bar widths | space widths
//   var height  [type id] | barcode record (flags 0) | version 0 (u) | bar heights |
//               bar width (span) | space width (span)
// A table is a qvArchArray<qvUnitSpan> record (type id 16494 not written): version 0,
// count, grow step, the spans. Reading checks every count against the record before it
// allocates; the label and the tables are read into copies and taken only when the whole
// record was read, so a damaged record leaves the barcode as it was (its valid text
// dropped). A label read without a barcode data field at its start gets an empty one
// there (older records and hand-made ones may hold plain text only).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/arch_array.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/textlayout/gfx_source.h"

class qvBcEmbed;
class qvBcField;
class qvGfxAttrPool;
class qvGfxEnv;
class qvGfxFillAttr;
class qvGfxFontMapper;
class qvTextAttrPool;
class qvTextDisplay;
class qvTextLabel;
class qvTextStream;

class qvBarcode : public qvArchObj {
 public:
  // Where the human-readable text goes (the numbers are stored in archives); the drawers
  // (bc_drawers.h) place it. Any other value centres the text at the top, no bar changed.
  enum TextCode : int32_t {
    TextNone = 0,
    TextAtOrigin = 1,
    TextBelowFull = 16,
    TextBelowHalf = 17,
    TextBelow = 18,
    TextBelowGap = 19,
    TextAboveFull = 32,
    TextAboveHalf = 33,
    TextAbove = 34,
    TextAboveGap = 35,
  };

  ~qvBarcode() override;

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // Draws the symbol at the environment driver's current offset.
  virtual void GfxDraw(qvGfxEnv& env) = 0;
  // The symbol's width, and its height with the human-readable text.
  virtual qvUnitSpan Width() = 0;
  virtual qvUnitSpan Height() = 0;
  // The character count MaxExtent assumes; 0: none.
  virtual unsigned MaxCharsHint() const { return 0; }
  virtual qvBarcode* Clone() const = 0;
  // Cleans the valid field (the copy that is encoded); 0 when the base should append the
  // check text, non-zero when the class dealt with its check itself or has none. The base
  // removes every character ValidChar refuses and returns 0.
  virtual int ValidField(qvBcField* field) const;
  virtual int ValidChar(char16_t c) const;
  // The check text of a validated text; the base's is empty.
  virtual void DoChecksum(const qvString& text, qvString& check) const;

  int Checksum() const { return checksum_; }
  void Checksum(int on) { checksum_ = on != 0; }
  TextCode Text() const { return textCode_; }
  void Text(TextCode code) { textCode_ = code; }

  qvTextLabel* TextLabel() const { return label_.get(); }
  qvBcField* Field() const { return field_; }
  qvBcEmbed* Embed() const { return embed_; }
  void Embed(qvBcEmbed* anchor) { embed_ = anchor; }

  const qvTextGfxSource& GfxSource() const { return source_; }
  void GfxSource(const qvTextGfxSource& source);
  qvTextAttrPool* TextAttrPool() const { return source_.TextAttrPool(); }
  qvGfxFontMapper* FontMapper() const { return source_.Mapper(); }
  qvGfxAttrPool* AttrPool() const { return source_.Pool(); }
  // A value other than the current one makes the graphic source that value alone.
  void TextAttrPool(qvTextAttrPool* pool);
  void FontMapper(qvGfxFontMapper* mapper);
  void AttrPool(qvGfxAttrPool* pool);

  // The bar fill: none, a pooled entry (with a graphic attribute pool) or an owned copy.
  const qvGfxFillAttr* FillAttr() const { return fill_; }
  void FillAttr(const qvGfxFillAttr& fill);

  // The valid field and the valid label's display, built when needed.
  qvBcField* TextField();
  qvTextDisplay* TextDisplay();
  // The valid label's extent; zero while there is no valid label.
  qvUnitSpan TextWidth() const;
  qvUnitSpan TextHeight() const;

  // A text stream takes source's text attribute pool; without one its font mapper;
  // without that too its graphic attribute pool.
  static void SetTextGfxSource(qvTextStream& stream, const qvTextGfxSource& source);

  // Drops the valid text and tells an embedding anchor to update.
  void Update();
  // The rectangle the barcode takes with count data characters (0: MaxCharsHint(), else
  // the data field's maximum size; 0 again: the data as it is); the data is kept.
  qvRect MaxExtent(unsigned count);

 protected:
  qvBarcode();
  qvBarcode(int checksum, TextCode code);
  qvBarcode(const qvBarcode& o);
  qvBarcode& operator=(const qvBarcode& o);
  bool operator==(const qvBarcode& o) const;
  bool operator!=(const qvBarcode& o) const { return !(*this == o); }

  // Whether a valid label exists (for the symbologies' drawing).
  int HasValidText() const { return valid_ != nullptr; }

  // A barcode record read but not yet taken, so that a derived record is taken whole or
  // not at all: ReadRecord reads this class's record and changes nothing; TakeRecord
  // makes it the barcode's.
  struct PendingRecord {
    std::unique_ptr<qvTextLabel> label;
    uint32_t bits = 0, index = 0, code = 0;
    std::unique_ptr<qvGfxFillAttr> fill;
    PendingRecord();
    PendingRecord(PendingRecord&&) noexcept;
    ~PendingRecord();
  };
  PendingRecord ReadRecord(qvStreamFile* f) const;
  void TakeRecord(PendingRecord& record);

 private:
  void Initialize(int checksum, TextCode code);
  void CreateField();
  // The label's first field when it is a data field, else a new empty one at its start.
  static qvBcField* DataFieldOf(qvTextLabel& label);
  void SetupBarcodeField();
  void CreateValidText();
  void DropValidText();
  void CleanupFillAttr();
  void CopyFillAttr(const qvBarcode& o);
  // A copy of fill held as this barcode's source wants it: pooled or owned.
  const qvGfxFillAttr* HoldFill(const qvGfxFillAttr& fill) const;

  qvTextGfxSource source_;
  int32_t checksum_ = 0;
  TextCode textCode_ = TextNone;
  std::unique_ptr<qvTextLabel> label_;
  qvBcField* field_ = nullptr;
  std::unique_ptr<qvTextLabel> valid_;
  qvBcField* validField_ = nullptr;
  // Pooled in fillPool_ when that is set, else owned.
  const qvGfxFillAttr* fill_ = nullptr;
  qvGfxAttrPool* fillPool_ = nullptr;
  qvBcEmbed* embed_ = nullptr;
};

// Bar and space widths by width index (Code 128: the module count), one bar height. An
// index past a table gives a zero span.
class qvBcVarWidth : public qvBarcode {
 public:
  using Table = qvArchArray<qvUnitSpan>;

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  const qvUnitSpan& BarHeight() const { return barHeight_; }
  void BarHeight(const qvUnitSpan& h) { barHeight_ = h; }
  const qvUnitSpan& BarWidth(unsigned i) const;
  const qvUnitSpan& BarSpace(unsigned i) const;
  // Grows the table to i + 1 entries (new entries zero) when needed and sets entry i.
  void BarWidth(unsigned i, const qvUnitSpan& w);
  void BarSpace(unsigned i, const qvUnitSpan& w);
  const Table& BarWidths() const { return widths_; }
  const Table& BarSpaces() const { return spaces_; }

 protected:
  qvBcVarWidth();
  qvBcVarWidth(int checksum, TextCode code, const qvUnitSpan& barHeight);
  qvBcVarWidth(const qvBcVarWidth& o);
  qvBcVarWidth& operator=(const qvBcVarWidth& o);
  bool operator==(const qvBcVarWidth& o) const;
  bool operator!=(const qvBcVarWidth& o) const { return !(*this == o); }

 private:
  qvUnitSpan barHeight_;
  Table widths_;
  Table spaces_;
};

// Bar heights by height index, one bar width and one space width.
class qvBcVarHeight : public qvBarcode {
 public:
  using Table = qvArchArray<qvUnitSpan>;

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  const qvUnitSpan& BarHeight(unsigned i) const;
  void BarHeight(unsigned i, const qvUnitSpan& h);
  const Table& BarHeights() const { return heights_; }
  const qvUnitSpan& BarWidth() const { return barWidth_; }
  void BarWidth(const qvUnitSpan& w) { barWidth_ = w; }
  const qvUnitSpan& BarSpace() const { return barSpace_; }
  void BarSpace(const qvUnitSpan& w) { barSpace_ = w; }
  // The largest bar height; zero for an empty table.
  qvUnitSpan MaxHeight() const;

 protected:
  qvBcVarHeight();
  qvBcVarHeight(int checksum, TextCode code, const qvUnitSpan& barWidth, const qvUnitSpan& barSpace);
  qvBcVarHeight(const qvBcVarHeight& o);
  qvBcVarHeight& operator=(const qvBcVarHeight& o);
  bool operator==(const qvBcVarHeight& o) const;
  bool operator!=(const qvBcVarHeight& o) const { return !(*this == o); }

 private:
  Table heights_;
  qvUnitSpan barWidth_;
  qvUnitSpan barSpace_;
};
