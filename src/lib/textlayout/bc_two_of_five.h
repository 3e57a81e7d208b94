// The 2 of 5 barcodes: Industrial, Interleaved and Matrix 2 of 5, each with and without
// its Mod 10 check digit (weight 3 on the rightmost digit).
//
//   class              type id  check  text code
//   qvBc25IndNoCheck   19253    no     17 (bars beside the text run down half its height)
//   qvBc25IndCheck     19254    yes    16 (bars beside the text run down to its foot)
//   qvBc25MtxCheck     19255    yes    16
//   qvBc25MtxNoCheck   19256    no     17
//   qvBc25IntCheck     19257    yes    16
//   qvBc25IntNoCheck   19258    no     17
//
// Every kind: bar height 0.4 in, narrow bars and spaces (index 0) 0.01 in, wide ones
// (index 1) 0.03 in. Only digits are encoded and shown; Interleaved keeps leading zeros
// and puts one "0" in front when the count with the check digit is odd.
#pragma once

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_kind.h"
#include "lib/textlayout/bc_two_of_five_symbols.h"

class qvBc25 : public qvBcWidthFrame<qvBcVarWidth> {
 public:
  // The validated text of the kind, check digit included when the flag asks for it.
  int ValidField(qvBcField* field) const override;
  int ValidChar(char16_t c) const override;
  void DoChecksum(const qvString& text, qvString& check) const override;
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;

 protected:
  qvBc25() = default;
  qvBc25(const qvBc25&) = default;
  explicit qvBc25(int checksum);
  qvBc25& operator=(const qvBc25&) = default;

  // The width index (0 narrow, 1 wide) of element 0 to 4 of a digit.
  unsigned WidthIndex(unsigned digit, unsigned element) const;

 private:
  virtual qvbc::TwoOfFiveKind Kind() const = 0;
};

class qvBc25Ind : public qvBc25 {
 protected:
  using qvBc25::qvBc25;
  qvBc25Ind() = default;

 private:
  qvbc::TwoOfFiveKind Kind() const override { return qvbc::TwoOfFiveKind::kIndustrial; }
};

class qvBc25Int : public qvBc25 {
 protected:
  using qvBc25::qvBc25;
  qvBc25Int() = default;

 private:
  qvbc::TwoOfFiveKind Kind() const override { return qvbc::TwoOfFiveKind::kInterleaved; }
};

class qvBc25Mtx : public qvBc25 {
 protected:
  using qvBc25::qvBc25;
  qvBc25Mtx() = default;

 private:
  qvbc::TwoOfFiveKind Kind() const override { return qvbc::TwoOfFiveKind::kMatrix; }
};

class qvBc25IndNoCheck : public qvBcKind<qvBc25IndNoCheck, qvBc25Ind, 19253> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25IndNoCheck, 0)
};
class qvBc25IndCheck : public qvBcKind<qvBc25IndCheck, qvBc25Ind, 19254> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25IndCheck, 1)
};
class qvBc25MtxCheck : public qvBcKind<qvBc25MtxCheck, qvBc25Mtx, 19255> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25MtxCheck, 1)
};
class qvBc25MtxNoCheck : public qvBcKind<qvBc25MtxNoCheck, qvBc25Mtx, 19256> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25MtxNoCheck, 0)
};
class qvBc25IntCheck : public qvBcKind<qvBc25IntCheck, qvBc25Int, 19257> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25IntCheck, 1)
};
class qvBc25IntNoCheck : public qvBcKind<qvBc25IntNoCheck, qvBc25Int, 19258> {
 public:
  QV_BC_CONSTRUCTORS(qvBc25IntNoCheck, 0)
};
