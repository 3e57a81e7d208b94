// Device commands: device objects that carry no drawing, handed to a driver's
// DeviceCommand and told apart by their type ids. Only the printer driver acts on them.
//
// Records: record { [type id] | qvGfxDevCmd record { base record | version 0 } | version 0 | fields }
//   generic       command code (u, its low 16 bits)
//   start of doc  copies (s) | collate code (u) | document name (string); not the duplex
//   start of page the page description's record; not the attribute change flag
//   paint start   the area's record
//   caret posn    the position's record
//   caret size    width's record | height's record
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/graphics/devobj.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/page.h"

class qvGfxDevCmd : public qvGfxDevObj {
 public:
  qvGfxDevCmd() = default;
  qvGfxDevCmd(const qvGfxDevCmd&) = default;
  qvGfxDevCmd& operator=(const qvGfxDevCmd&) = default;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;
};

class qvGfxDevGeneric : public qvGfxDevCmd {
 public:
  // 7 ends the current page, 8 the document; other codes are carried unread.
  enum Command : uint32_t { CmdNone = 0, CmdEndPage = 7, CmdEndDoc = 8 };

  qvGfxDevGeneric() = default;
  explicit qvGfxDevGeneric(Command code) : code_(code) {}
  qvGfxDevGeneric(const qvGfxDevGeneric&) = default;
  explicit qvGfxDevGeneric(const qvRegObj&) { qvObj::Register(this); }
  qvGfxDevGeneric& operator=(const qvGfxDevGeneric&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevGeneric(); }
  uint16_t Type() const override { return qvGfxType::kDevGeneric; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxDevGeneric& o) const { return qvGfxDevObj::operator==(o) && code_ == o.code_; }
  bool operator!=(const qvGfxDevGeneric& o) const { return !(*this == o); }
  Command Code() const { return code_; }
  void Code(Command code) { code_ = code; }

 private:
  Command code_ = CmdNone;
};

class qvGfxDevStartDoc : public qvGfxDevCmd {
 public:
  enum CollateCode : uint32_t { CollateOff = 0, CollateOn = 1 };

  qvGfxDevStartDoc() = default;
  qvGfxDevStartDoc(const qvString& docName, int copies, CollateCode collate)
      : docName_(docName), copies_(copies), collate_(collate) {}
  // The duplex is not copied: a copy has the default.
  qvGfxDevStartDoc(const qvGfxDevStartDoc& o) : qvGfxDevCmd(o), docName_(o.docName_), copies_(o.copies_), collate_(o.collate_) {}
  explicit qvGfxDevStartDoc(const qvRegObj&) { qvObj::Register(this); }
  qvGfxDevStartDoc& operator=(const qvGfxDevStartDoc& o);

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevStartDoc(); }
  uint16_t Type() const override { return qvGfxType::kDevStartDoc; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  // The duplex takes no part.
  bool operator==(const qvGfxDevStartDoc& o) const;
  bool operator!=(const qvGfxDevStartDoc& o) const { return !(*this == o); }
  const qvString& DocName() const { return docName_; }
  void DocName(const qvString& name) { docName_ = name; }
  int Copies() const { return copies_; }
  void Copies(int n) { copies_ = n; }
  CollateCode Collate() const { return collate_; }
  void Collate(CollateCode c) { collate_ = c; }
  const qvGfxPgDuplex& Duplex() const { return duplex_; }
  void Duplex(const qvGfxPgDuplex& d) { duplex_ = d; }

 private:
  qvThreadSafeString docName_;
  int32_t copies_ = 1;
  CollateCode collate_ = CollateOn;
  qvGfxPgDuplex duplex_;
};

class qvGfxDevStartPage : public qvGfxDevCmd {
 public:
  qvGfxDevStartPage() = default;
  explicit qvGfxDevStartPage(const qvGfxPageDesc& page) : page_(page) {}
  // A copy starts with the attribute change flag set; assignment copies it.
  qvGfxDevStartPage(const qvGfxDevStartPage& o) : qvGfxDevCmd(o), page_(o.page_) {}
  explicit qvGfxDevStartPage(const qvRegObj&) { qvObj::Register(this); }
  qvGfxDevStartPage& operator=(const qvGfxDevStartPage& o);

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevStartPage(); }
  uint16_t Type() const override { return qvGfxType::kDevStartPage; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxDevStartPage& o) const { return qvGfxDevObj::operator==(o) && page_ == o.page_; }
  bool operator!=(const qvGfxDevStartPage& o) const { return !(*this == o); }
  const qvGfxPageDesc& PageDesc() const { return page_; }
  void PageDesc(const qvGfxPageDesc& page) { page_ = page; }
  int PageAttrChange() const { return attrChange_; }
  void PageAttrChange(int flag) { attrChange_ = flag; }

 private:
  qvGfxPageDesc page_;
  int attrChange_ = 1;
};

// A command of one archivable value (paint area, caret position).
template <class V, uint16_t kType>
class qvGfxDevValueCmd : public qvGfxDevCmd {
 public:
  qvGfxDevValueCmd() = default;
  explicit qvGfxDevValueCmd(const V& v) : value_(v) {}
  qvGfxDevValueCmd(const qvGfxDevValueCmd&) = default;
  explicit qvGfxDevValueCmd(const qvRegObj&) { qvObj::Register(this); }
  qvGfxDevValueCmd& operator=(const qvGfxDevValueCmd&) = default;

  uint16_t Type() const override { return kType; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;
  bool operator==(const qvGfxDevValueCmd& o) const { return qvGfxDevObj::operator==(o) && value_ == o.value_; }
  bool operator!=(const qvGfxDevValueCmd& o) const { return !(*this == o); }

 protected:
  V value_;
};

class qvGfxDevPaintStart : public qvGfxDevValueCmd<qvRect, qvGfxType::kDevPaintStart> {
 public:
  using qvGfxDevValueCmd::qvGfxDevValueCmd;
  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevPaintStart(); }
  const qvRect& PaintArea() const { return value_; }
  void PaintArea(const qvRect& r) { value_ = r; }
};

class qvGfxDevCaretPosn : public qvGfxDevValueCmd<qvCoordPair, qvGfxType::kDevCaretPosn> {
 public:
  using qvGfxDevValueCmd::qvGfxDevValueCmd;
  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevCaretPosn(); }
  const qvCoordPair& Position() const { return value_; }
  void Position(const qvCoordPair& p) { value_ = p; }
};

class qvGfxDevCaretSize : public qvGfxDevCmd {
 public:
  qvGfxDevCaretSize() = default;
  qvGfxDevCaretSize(const qvUnitSpan& width, const qvUnitSpan& height) : width_(width), height_(height) {}
  qvGfxDevCaretSize(const qvGfxDevCaretSize&) = default;
  explicit qvGfxDevCaretSize(const qvRegObj&) { qvObj::Register(this); }
  qvGfxDevCaretSize& operator=(const qvGfxDevCaretSize&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevCaretSize(); }
  uint16_t Type() const override { return qvGfxType::kDevCaretSize; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxDevCaretSize& o) const {
    return qvGfxDevObj::operator==(o) && width_ == o.width_ && height_ == o.height_;
  }
  bool operator!=(const qvGfxDevCaretSize& o) const { return !(*this == o); }
  const qvUnitSpan& Width() const { return width_; }
  void Width(const qvUnitSpan& w) { width_ = w; }
  const qvUnitSpan& Height() const { return height_; }
  void Height(const qvUnitSpan& h) { height_ = h; }

 private:
  qvUnitSpan width_{qvUnitSpan::UnitInch, 0}, height_{qvUnitSpan::UnitInch, 0};
};
