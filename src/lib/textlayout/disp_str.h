// Display streams: rich text streams that know the box they are laid out in. qvTextBlock
// has a fixed width and height, qvTextGrow a fixed width and no height limit, qvTextLabel
// no limit at all (one line unless the text itself breaks). Each carries the extent its
// display computed and creates that display.
//
// Records (variable-length numbers of the stream file):
//   display stream: [type id when asked] | version 1 | the stream record | extent-set flag
//                   | the extent (a rectangle record) when the flag is set.
//                   Version 0 holds the older stream layout inline: an ignored number, a
//                   flag, a rectangle when the flag is set (it becomes the extent), then
//                   the stream body.
//   block:          [type id] | display stream record | 0 | width | height
//                   | flags (bit 0 enforce size, bit 1 enforce display extent)
//   grow:           [type id] | display stream record | 0 | width
//   label:          [type id] | display stream record | 0
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/text_stream.h"

class qvGfxConnect;
class qvGfxEnv;
class qvTextDisplay;
class qvTextScroller;

class qvTextDispStr : public qvTextStream {
 public:
  qvTextDispStr() = default;
  qvTextDispStr(const qvTextDispStr& o);
  qvTextDispStr(const qvTextStream& o, qvTextAttrPool* pool) : qvTextStream(o, pool) {}
  qvTextDispStr(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool) : qvTextStream(o, mapper, pool) {}
  explicit qvTextDispStr(const qvString& text) : qvTextStream(text) {}
  ~qvTextDispStr() override = default;

  qvTextDispStr& operator=(const qvTextStream& o) {
    qvTextStream::operator=(o);
    return *this;
  }
  qvTextDispStr& operator=(const qvTextDispStr& o) { return *this = static_cast<const qvTextStream&>(o); }

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  // A value of zero or less: no limit.
  virtual const qvUnitSpan& MaxWidth() const = 0;
  virtual const qvUnitSpan& MaxHeight() const = 0;
  virtual int TestFitSize() const { return 0; }
  virtual int EnforceDisplayExtent() const { return 0; }

  // Changing either reformats the display.
  void AllowOverflow(int on);
  int AllowOverflow() const { return allowOverflow_; }
  void JustifySpaces(int on);
  int JustifySpaces() const { return justifySpaces_; }

  const qvRect& Extent() const { return extent_; }
  int ExtentSet() const { return extentSet_; }
  void DisplayExtentSet(const qvRect& r) { extent_ = r, extentSet_ = 1; }
  // The extent; a stream without both limits and with fields is formatted first.
  const qvRect& RuntimeExtent();
  // The advance of all its text in the fonts of its attributes.
  qvUnitSpan TextLength() const;

  // The stream's display, made (and formatted) when it has none; the arguments are used
  // only then.
  qvTextDisplay* CreateDisplay(qvGfxConnect* connect);
  // In a scrolling view (may be null); env rounds the line metrics (may be null).
  qvTextDisplay* CreateDisplay(qvTextScroller* scroller, qvGfxEnv* env);
  qvTextDisplay* CreateDisplay(qvGfxEnv* env) { return CreateDisplay(static_cast<qvTextScroller*>(nullptr), env); }
  qvTextDisplay* TextDisplay() const;

 protected:
  // The stream content only.
  bool SameText(const qvTextDispStr& o) const;

 private:
  qvRect extent_;
  int32_t extentSet_ = 0;
  int32_t allowOverflow_ = 0;
  int32_t justifySpaces_ = 0;
};

class qvTextBlock : public qvTextDispStr {
 public:
  static constexpr uint16_t kTypeId = 18545;

  qvTextBlock() = default;
  qvTextBlock(const qvTextBlock&) = default;
  qvTextBlock(const qvTextBlock& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool);
  qvTextBlock(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool) : qvTextDispStr(o, mapper, pool) {}
  explicit qvTextBlock(const qvString& text) : qvTextDispStr(text) {}
  explicit qvTextBlock(const qvRegObj&) { qvObj::Register(this); }
  // Stream content, width and height; the flags and extent stay.
  qvTextBlock& operator=(const qvTextBlock& o);
  bool operator==(const qvTextBlock& o) const { return SameText(o) && width_ == o.width_ && height_ == o.height_; }
  bool operator!=(const qvTextBlock& o) const { return !(*this == o); }

  qvObj* NewInstance() const override { return new qvTextBlock(*this); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvTextStream::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  const qvUnitSpan& MaxWidth() const override { return width_; }
  const qvUnitSpan& MaxHeight() const override { return height_; }
  int TestFitSize() const override { return enforceSize_; }
  int EnforceDisplayExtent() const override { return enforceExtent_; }

  // A new value reformats; the same value does not.
  void Width(const qvUnitSpan& w);
  const qvUnitSpan& Width() const { return width_; }
  void Height(const qvUnitSpan& h);
  const qvUnitSpan& Height() const { return height_; }
  void EnforceSize(int on) { enforceSize_ = on != 0; }
  int EnforceSize() const { return enforceSize_; }
  void EnforceDisplayExtent(int on) { enforceExtent_ = on != 0; }

 private:
  qvUnitSpan width_{qvUnitSpan::UnitInch, 72000};
  qvUnitSpan height_{qvUnitSpan::UnitInch, 72000};
  int32_t enforceSize_ = 0;
  int32_t enforceExtent_ = 0;
};

class qvTextGrow : public qvTextDispStr {
 public:
  static constexpr uint16_t kTypeId = 18544;

  qvTextGrow() = default;
  qvTextGrow(const qvTextGrow&) = default;
  qvTextGrow(const qvTextGrow& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool);
  qvTextGrow(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool) : qvTextDispStr(o, mapper, pool) {}
  explicit qvTextGrow(const qvString& text) : qvTextDispStr(text) {}
  explicit qvTextGrow(const qvRegObj&) { qvObj::Register(this); }
  qvTextGrow& operator=(const qvTextGrow& o);
  bool operator==(const qvTextGrow& o) const { return SameText(o) && width_ == o.width_; }
  bool operator!=(const qvTextGrow& o) const { return !(*this == o); }

  qvObj* NewInstance() const override { return new qvTextGrow(*this); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvTextStream::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  const qvUnitSpan& MaxWidth() const override { return width_; }
  const qvUnitSpan& MaxHeight() const override;

  // Always reformats.
  void Width(const qvUnitSpan& w);
  const qvUnitSpan& Width() const { return width_; }

 private:
  qvUnitSpan width_{qvUnitSpan::UnitInch, 72000};
};

class qvTextLabel : public qvTextDispStr {
 public:
  static constexpr uint16_t kTypeId = 18543;

  qvTextLabel() = default;
  qvTextLabel(const qvTextLabel&) = default;
  qvTextLabel(const qvTextStream& o, qvTextAttrPool* pool) : qvTextDispStr(o, pool) {}
  qvTextLabel(const qvTextStream& o, qvGfxFontMapper* mapper, qvGfxAttrPool* pool) : qvTextDispStr(o, mapper, pool) {}
  explicit qvTextLabel(const qvString& text) : qvTextDispStr(text) {}
  explicit qvTextLabel(const qvRegObj&) { qvObj::Register(this); }
  qvTextLabel& operator=(const qvTextLabel& o) {
    qvTextDispStr::operator=(o);
    return *this;
  }
  bool operator==(const qvTextLabel& o) const { return SameText(o); }
  bool operator!=(const qvTextLabel& o) const { return !(*this == o); }

  qvObj* NewInstance() const override { return new qvTextLabel(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvTextStream::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  const qvUnitSpan& MaxWidth() const override;
  const qvUnitSpan& MaxHeight() const override;
};
