// Page descriptions: paper size, orientation, duplex mode, input tray and output bin, each a
// small device object, and qvGfxPageDesc that bundles them for the start-of-page command.
//
// Records (inside each the base record of devobj.h, after the type id when flags bit 0):
//   orientation, duplex  version 0 (u) | stored code (u)
//   input, output        version 0 (u) | stored number (s)
//   size                 version 0 (u) | width (span) | height (span) | stored code (u)
//   page description     version 0 (u) | size | orientation | duplex | input | output
// The stored codes are kept as read, so "not set" (436, 437, 438, -1) survives a round trip.
#pragma once

#include <cstdint>

#include "lib/core/qvunitspan.h"
#include "lib/graphics/devobj.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxPgOrient : public qvGfxDevObj {
 public:
  enum Orientation : uint32_t { OrientPortrait = 418, OrientLandscape = 419, OrientUnset = 437 };

  qvGfxPgOrient() = default;
  explicit qvGfxPgOrient(Orientation o) : orient_(o) {}
  qvGfxPgOrient(const qvGfxPgOrient&) = default;
  explicit qvGfxPgOrient(const qvRegObj&) { qvObj::Register(this); }
  qvGfxPgOrient& operator=(const qvGfxPgOrient&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgOrient(); }
  uint16_t Type() const override { return qvGfxType::kPgOrient; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxPgOrient& o) const { return qvGfxDevObj::operator==(o) && Orient() == o.Orient(); }
  bool operator!=(const qvGfxPgOrient& o) const { return !(*this == o); }
  Orientation Orient() const { return orient_ == OrientUnset ? OrientPortrait : orient_; }
  Orientation GetOrient() const { return orient_; }
  void Orient(Orientation o) { orient_ = o; }

 private:
  Orientation orient_ = OrientUnset;
};

class qvGfxPgDuplex : public qvGfxDevObj {
 public:
  enum DuplexMode : uint32_t { DuplexVertical = 420, DuplexHorizontal = 421, DuplexSimplex = 422, DuplexUnset = 438 };

  qvGfxPgDuplex() = default;
  explicit qvGfxPgDuplex(DuplexMode d) : duplex_(d) {}
  qvGfxPgDuplex(const qvGfxPgDuplex& o) : qvGfxDevObj(o), duplex_(o.duplex_) {}
  explicit qvGfxPgDuplex(const qvRegObj&) { qvObj::Register(this); }
  // The mode only: the target keeps its own name, driver string and driver link.
  qvGfxPgDuplex& operator=(const qvGfxPgDuplex& o) {
    duplex_ = o.duplex_;
    return *this;
  }

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgDuplex(); }
  uint16_t Type() const override { return qvGfxType::kPgDuplex; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxPgDuplex& o) const { return qvGfxDevObj::operator==(o) && Duplex() == o.Duplex(); }
  bool operator!=(const qvGfxPgDuplex& o) const { return !(*this == o); }
  DuplexMode Duplex() const { return duplex_ == DuplexUnset ? DuplexSimplex : duplex_; }
  DuplexMode GetDuplex() const { return duplex_; }
  void Duplex(DuplexMode d) { duplex_ = d; }

 private:
  DuplexMode duplex_ = DuplexUnset;
};

// The input tray (type 0x440D) and the output bin (0x440E): a number, -1 for the device's
// default, read back as 0.
template <uint16_t kType>
class qvGfxPgNumber : public qvGfxDevObj {
 public:
  qvGfxPgNumber() = default;
  explicit qvGfxPgNumber(int n) : number_(n) {}
  qvGfxPgNumber(const qvGfxPgNumber&) = default;
  explicit qvGfxPgNumber(const qvRegObj&) { qvObj::Register(this); }
  qvGfxPgNumber& operator=(const qvGfxPgNumber&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgNumber(); }
  uint16_t Type() const override { return kType; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxPgNumber& o) const { return qvGfxDevObj::operator==(o) && Number() == o.Number(); }
  bool operator!=(const qvGfxPgNumber& o) const { return !(*this == o); }

 protected:
  int Number() const { return number_ == -1 ? 0 : number_; }
  int StoredNumber() const { return number_; }
  void StoredNumber(int n) { number_ = n; }

 private:
  int32_t number_ = -1;
};

class qvGfxPgInput : public qvGfxPgNumber<qvGfxType::kPgInput> {
 public:
  using qvGfxPgNumber::qvGfxPgNumber;
  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgInput(); }
  int Input() const { return Number(); }
  int GetInput() const { return StoredNumber(); }
  void Input(int n) { StoredNumber(n); }
};

class qvGfxPgOutput : public qvGfxPgNumber<qvGfxType::kPgOutput> {
 public:
  using qvGfxPgNumber::qvGfxPgNumber;
  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgOutput(); }
  int Output() const { return Number(); }
  int GetOutput() const { return StoredNumber(); }
  void Output(int n) { StoredNumber(n); }
};

class qvGfxPgSize : public qvGfxDevObj {
 public:
  // 380 to 416 the table's papers, 417 custom, 436 not set (US Letter's dimensions).
  enum PageSize : uint32_t {
    SizeStatement = 380, SizeExecutive, SizeLetter, SizeFolio, SizeLegal, Size10x14, SizeTabloid, SizeLedger,
    SizeA3, SizeA4, SizeA5, SizeB4, SizeB5, SizeQuarto, SizeCSheet, SizeDSheet, SizeESheet,
    SizeEnv9, SizeEnv10, SizeEnv11, SizeEnv12, SizeEnv14, SizeEnvB4, SizeEnvB5, SizeEnvB6,
    SizeEnvC3, SizeEnvC4, SizeEnvC5, SizeEnvC6, SizeEnvC65, SizeEnvDL, SizeEnvItaly, SizeEnvMonarch,
    SizeEnvPersonal, SizeFanfoldUS, SizeFanfoldGerman, SizeFanfoldGermanLegal, SizeCustom = 417, SizeUnset = 436
  };

  qvGfxPgSize() { Size(SizeUnset); }
  // 17708 for a code without dimensions.
  explicit qvGfxPgSize(PageSize code) { Size(code); }
  qvGfxPgSize(const qvUnitSpan& width, const qvUnitSpan& height) { Size(width, height); }
  qvGfxPgSize(const qvGfxPgSize&) = default;
  explicit qvGfxPgSize(const qvRegObj&) : qvGfxPgSize() { qvObj::Register(this); }
  qvGfxPgSize& operator=(const qvGfxPgSize&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPgSize(); }
  uint16_t Type() const override { return qvGfxType::kPgSize; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  // The code does not take part: a size set by code equals one set by its dimensions.
  bool operator==(const qvGfxPgSize& o) const {
    return qvGfxDevObj::operator==(o) && width_ == o.width_ && height_ == o.height_;
  }
  bool operator!=(const qvGfxPgSize& o) const { return !(*this == o); }

  const qvUnitSpan& Width() const { return width_; }
  const qvUnitSpan& Height() const { return height_; }
  PageSize Size() const { return code_ == SizeUnset ? SizeLetter : code_; }
  PageSize GetSize() const { return code_; }
  void Size(PageSize code);
  void Size(const qvUnitSpan& width, const qvUnitSpan& height);
  // The first table code within 0.05 inch of both dimensions, else 417.
  static PageSize FindSize(const qvUnitSpan& width, const qvUnitSpan& height);

 private:
  qvUnitSpan width_, height_;
  PageSize code_ = SizeUnset;
};

class qvGfxPageDesc : public qvGfxDevObj {
 public:
  qvGfxPageDesc() = default;
  qvGfxPageDesc(const qvGfxPgDuplex& duplex, const qvGfxPgInput& input, const qvGfxPgOrient& orient,
                const qvGfxPgOutput& output, const qvGfxPgSize& size);
  qvGfxPageDesc(const qvGfxPageDesc& o) : qvGfxDevObj(o) { Parts(o); }
  explicit qvGfxPageDesc(const qvRegObj&) { qvObj::Register(this); }
  qvGfxPageDesc& operator=(const qvGfxPageDesc& o) {
    qvGfxDevObj::operator=(o);
    Parts(o);
    return *this;
  }

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxPageDesc(); }
  uint16_t Type() const override { return qvGfxType::kPageDesc; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxPageDesc& o) const;
  bool operator!=(const qvGfxPageDesc& o) const { return !(*this == o); }

  const qvGfxPgSize& Size() const { return size_; }
  const qvGfxPgOrient& Orient() const { return orient_; }
  const qvGfxPgDuplex& Duplex() const { return duplex_; }
  const qvGfxPgInput& Input() const { return input_; }
  const qvGfxPgOutput& Output() const { return output_; }
  void Size(const qvGfxPgSize& s) { size_ = s; }
  void Orient(const qvGfxPgOrient& o) { orient_ = o; }
  void Duplex(const qvGfxPgDuplex& d) { duplex_ = d; }
  void Input(const qvGfxPgInput& i) { input_ = i; }
  void Output(const qvGfxPgOutput& o) { output_ = o; }
  // Turned by a landscape orientation.
  const qvUnitSpan& Width() const;
  const qvUnitSpan& Height() const;

 private:
  void Parts(const qvGfxPageDesc& o);

  qvGfxPgSize size_;
  qvGfxPgOrient orient_;
  qvGfxPgDuplex duplex_;
  qvGfxPgInput input_;
  qvGfxPgOutput output_;
};
