// The Code 39 barcodes in four sizes and the Codabar barcode.
//
//   class             type id  check  text code  bar height  narrow     wide (in)
//   qvBc39CpNoCheck   19263    no     0          0.25        0.0067     0.02
//   qvBc39MdNoCheck   19261    no     0          0.4         0.0133     0.04
//   qvBc39LgNoCheck   19262    no     0          0.6         0.02       0.06
//   qvBc39SmCheck     19265    Mod 43 16         0.4         0.01       0.03
//   qvBc39SmNoCheck   19260    no     0          0.6         0.01       0.03
//   qvBcCodabr        19268    no     16         0.4         0.01       0.03
//
// Bars and spaces share the widths (index 0 narrow, 1 wide); a narrow space separates the
// characters. Code 39 shows no text without its check character. Codabar encodes only
// its set and the other names of its start and stop characters, so what is drawn is what
// is shown; a text that does not open (or end) with a start (stop) character gets a and b.
#pragma once

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_kind.h"

class qvBcDrawWidth;

class qvBc39 : public qvBcWidthFrame<qvBcVarWidth> {
 public:
  // Characters outside the set and one '*' at each end removed, with the checksum flag
  // the Mod 43 check character appended.
  int ValidField(qvBcField* field) const override;
  int ValidChar(char16_t c) const override;
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;

  qvUnitSpan SetBarAttr(double inches) const;
  // One character, and a narrow space after it when gap is non-zero.
  void DrawChar(unsigned short c, qvBcDrawWidth& drawer, int gap) const;

 protected:
  // The bar height, narrow and wide widths of a size.
  struct Size {
    double barHeight, narrow, wide;
  };

  qvBc39() = default;
  qvBc39(const qvBc39&) = default;
  qvBc39(int checksum, const Size& size);
  qvBc39& operator=(const qvBc39&) = default;

  // Code 0 to 43 (lower-case letters as their capitals), 44 for a character outside the set.
  unsigned CharToCode(unsigned short c) const;
  unsigned short CodeToChar(unsigned code) const;
};

class qvBc39Cp : public qvBc39 {
 protected:
  qvBc39Cp() = default;
  explicit qvBc39Cp(int checksum) : qvBc39(checksum, {0.25, 0.0067, 0.02}) {}
};
class qvBc39Md : public qvBc39 {
 protected:
  qvBc39Md() = default;
  explicit qvBc39Md(int checksum) : qvBc39(checksum, {0.4, 0.0133, 0.04}) {}
};
class qvBc39Lg : public qvBc39 {
 protected:
  qvBc39Lg() = default;
  explicit qvBc39Lg(int checksum) : qvBc39(checksum, {0.6, 0.02, 0.06}) {}
};
// The small size; its kinds give their bar heights.
class qvBc39Sm : public qvBc39 {
 protected:
  qvBc39Sm() = default;
  qvBc39Sm(int checksum, double barHeight) : qvBc39(checksum, {barHeight, 0.01, 0.03}) {}
};

class qvBc39CpNoCheck : public qvBcKind<qvBc39CpNoCheck, qvBc39Cp, 19263> {
 public:
  QV_BC_CONSTRUCTORS(qvBc39CpNoCheck, 0)
};
class qvBc39MdNoCheck : public qvBcKind<qvBc39MdNoCheck, qvBc39Md, 19261> {
 public:
  QV_BC_CONSTRUCTORS(qvBc39MdNoCheck, 0)
};
class qvBc39LgNoCheck : public qvBcKind<qvBc39LgNoCheck, qvBc39Lg, 19262> {
 public:
  QV_BC_CONSTRUCTORS(qvBc39LgNoCheck, 0)
};
class qvBc39SmCheck : public qvBcKind<qvBc39SmCheck, qvBc39Sm, 19265> {
 public:
  QV_BC_CONSTRUCTORS(qvBc39SmCheck, 1, 0.4)
};
class qvBc39SmNoCheck : public qvBcKind<qvBc39SmNoCheck, qvBc39Sm, 19260> {
 public:
  QV_BC_CONSTRUCTORS(qvBc39SmNoCheck, 0, 0.6)
};

class qvBcCodabr : public qvBcKind<qvBcCodabr, qvBcWidthFrame<qvBcVarWidth>, 19268> {
 public:
  qvBcCodabr();
  explicit qvBcCodabr(const qvString& data) : qvBcCodabr() { qvbc::ReplaceText(*Field(), data); }
  explicit qvBcCodabr(const qvTextStream& data) : qvBcCodabr() { qvbc::AssignText(*Field(), data); }
  explicit qvBcCodabr(const qvRegObj&) : qvBcKind() { qvObj::Register(this); }

  // Characters outside the set and its other start and stop names removed.
  int ValidField(qvBcField* field) const override;
  int ValidChar(char16_t c) const override;
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;
};
