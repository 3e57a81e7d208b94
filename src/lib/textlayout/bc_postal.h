// The postal barcodes (POSTNET): ZIP, ZIP+4 and delivery point codes.
//
//   class        type id  digits
//   qvBcZip      19286    as given, and the check digit
//   qvBcZip4     19287    filled with zeros to 9, and the check digit
//   qvBcZipDpbc  19288    filled with zeros to 11, and the check digit
//
// Bars 0.02 in wide, 0.027 in apart, short (height index 0) 0.05 in and tall (index 1)
// 0.123333 in, standing on one baseline between two tall frame bars; with n digits
// (check digit included) the symbol is (5n + 2) x 0.02 + (5n + 1) x 0.027 in wide. The
// check digit makes the digit sum a multiple of 10. No text is printed.
#pragma once

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_kind.h"
#include "lib/textlayout/bc_postal_symbols.h"

class qvBcPostal : public qvBcVarHeight {
 public:
  void GfxDraw(qvGfxEnv& env) override;
  qvUnitSpan Width() override;
  qvUnitSpan Height() override;
  // The digits, filled with zeros to the kind's count, and the check digit.
  int ValidField(qvBcField* field) const override;
  int ValidChar(char16_t c) const override;
  void DoChecksum(const qvString& text, qvString& check) const override;

 protected:
  qvBcPostal() = default;
  qvBcPostal(const qvBcPostal&) = default;
  explicit qvBcPostal(int checksum);
  qvBcPostal& operator=(const qvBcPostal&) = default;

  // The height index (0 short, 1 tall) of element 0 to 4 of a digit.
  unsigned HeightIndex(unsigned digit, unsigned element) const;

 private:
  void Draw(qvGfxEnv* env, qvCoordPair* extent);
  virtual qvbc::PostalKind Kind() const = 0;
};

class qvBcZip : public qvBcKind<qvBcZip, qvBcPostal, 19286> {
 public:
  QV_BC_CONSTRUCTORS(qvBcZip, 1)

 private:
  qvbc::PostalKind Kind() const override { return qvbc::PostalKind::kZip; }
};
class qvBcZip4 : public qvBcKind<qvBcZip4, qvBcPostal, 19287> {
 public:
  QV_BC_CONSTRUCTORS(qvBcZip4, 1)

 private:
  qvbc::PostalKind Kind() const override { return qvbc::PostalKind::kZip4; }
};
class qvBcZipDpbc : public qvBcKind<qvBcZipDpbc, qvBcPostal, 19288> {
 public:
  QV_BC_CONSTRUCTORS(qvBcZipDpbc, 1)

 private:
  qvbc::PostalKind Kind() const override { return qvbc::PostalKind::kDeliveryPoint; }
};
