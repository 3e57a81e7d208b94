// The EAN-13, EAN-8 and UPC-A barcodes, each with its check digit.
//
//   class            type id  bar height  guard bars (in)  digits
//   qvBcEan13Check   19273    0.97        1.04             12 and the check digit
//   qvBcEan8Check    19285    0.67        0.73             7 and the check digit
//   qvBcUpcCheck     19271    0.97        1.04             11 and the check digit
//
// Width index n - 1 is an element of n modules: 0.013, 0.0267, 0.04 and 0.0533 in, bars
// and spaces alike; a copy (and so a clone) goes back to these widths, an assignment keeps
// the source's. Short data is filled with zeros, digits past the data length are dropped
// and the check digit is always computed, so a supplied check digit is replaced by the
// right one. The digits are printed around the guards by the EAN drawers; the base's text
// placement is not used (text code 0).
#pragma once

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_kind.h"
#include "lib/textlayout/bc_upcean_symbols.h"

class qvBcEanUpc : public qvBcWidthFrame<qvBcVarWidth> {
 public:
  // The digits filled or cut to the data length and the check digit appended.
  int ValidField(qvBcField* field) const override;
  int ValidChar(char16_t c) const override;

  void InitializeBars();
  qvUnitSpan SetBarAttr(double inches) const;
  // The digit's index in "0123456789", 44 for any other character; back to the digit, 0
  // for a code of 10 or more.
  unsigned CharToCode(unsigned short c) const;
  unsigned short CodeToChar(unsigned code) const;

 protected:
  qvBcEanUpc() = default;
  qvBcEanUpc(const qvBcEanUpc& o);
  qvBcEanUpc(int checksum, const qvUnitSpan& barHeight);
  qvBcEanUpc& operator=(const qvBcEanUpc&) = default;

 private:
  virtual qvbc::UpcEanKind Kind() const = 0;
};

class qvBcEan13 : public qvBcEanUpc {
 public:
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;
  // 1 when the digit at position 0 to 5 of the left half is of set A (odd parity) under
  // the leading digit.
  unsigned ParityIndex(unsigned leadingDigit, unsigned position) const;

 protected:
  qvBcEan13() = default;
  explicit qvBcEan13(int checksum) : qvBcEanUpc(checksum, qvbc::InchSpan(0.97)) {}

 private:
  qvbc::UpcEanKind Kind() const override { return qvbc::UpcEanKind::kEan13; }
};

class qvBcEan8 : public qvBcEanUpc {
 public:
  enum TextPos : int32_t { TextPosBelow = 0 };
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;
  TextPos SetTextPos() const { return textPos_; }

 protected:
  qvBcEan8() = default;
  explicit qvBcEan8(int checksum) : qvBcEanUpc(checksum, qvbc::InchSpan(0.67)) {}

 private:
  qvbc::UpcEanKind Kind() const override { return qvbc::UpcEanKind::kEan8; }
  TextPos textPos_ = TextPosBelow;
};

class qvBcUpc : public qvBcEanUpc {
 public:
  enum TextPos : int32_t { TextPosBelow = 0 };
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;
  TextPos SetTextPos() const { return textPos_; }

 protected:
  qvBcUpc() = default;
  explicit qvBcUpc(int checksum) : qvBcEanUpc(checksum, qvbc::InchSpan(0.97)) {}

 private:
  qvbc::UpcEanKind Kind() const override { return qvbc::UpcEanKind::kUpcA; }
  TextPos textPos_ = TextPosBelow;
};

class qvBcEan13Check : public qvBcKind<qvBcEan13Check, qvBcEan13, 19273> {
 public:
  QV_BC_CONSTRUCTORS(qvBcEan13Check, 1)
};
class qvBcEan8Check : public qvBcKind<qvBcEan8Check, qvBcEan8, 19285> {
 public:
  QV_BC_CONSTRUCTORS(qvBcEan8Check, 1)
};
class qvBcUpcCheck : public qvBcKind<qvBcUpcCheck, qvBcUpc, 19271> {
 public:
  QV_BC_CONSTRUCTORS(qvBcUpcCheck, 1)
};
