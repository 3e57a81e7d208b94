// The Code 128 barcodes: sets A, B and C in their sizes, and the UCC-128 serial shipping
// container code.
//
//   class              type id  set  bar height  widths of 1, 2, 3, 4 modules (in)   text code
//   qvBc128ALG         19291    A    0.8         0.0133 0.0267 0.04 0.0533           16
//   qvBc128ANORM       19290    A    0.4         0.01   0.02   0.03 0.04             16
//   qvBc128BLG         19280    B    0.8         large                               16
//   qvBc128BNORM       19281    B    0.4         normal                              16
//   qvBc128CLG         19278    C    0.8         large                               16
//   qvBc128CSM         19277    C    0.4         normal                              16
//   qvBc128CM          19275    C    0.5         large                               0
//   qvBc128CMNoCheck   19276    C    0.5         large                               0
//   qvBcUc128C         19282    C    1.25        0.02   0.04   0.06 0.08             35
//
// A width index is a module count: entries 1 to 4 of both tables are set, entry 0 stays
// zero. The Mod 103 check value is always drawn and never shown, so the checksum flag only
// acts for the serial shipping container code, whose text gets the Mod 10 check digit and
// reads "(00) " and the 18 digits grouped 1, 7, 9 and 1. Its symbol starts with FNC1 and
// the application identifier 00, so scanners report it as UCC/EAN-128.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_kind.h"

class qvBcDrawWidth;

class qvBc128 : public qvBcWidthFrame<qvBcVarWidth> {
 public:
  enum BC128CharSet : int32_t { CharSetA = 0, CharSetB = 1, CharSetC = 2 };

  // Characters ValidChar refuses are removed; the check value is part of the bars, never
  // of the text, so nothing is appended.
  int ValidField(qvBcField* field) const override;
  // A character without a value (above 106 in set A, above 126 in set B, a non-digit in
  // set C) is refused.
  int ValidChar(char16_t c) const override;
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;

  BC128CharSet CharSet() const { return set_; }
  // The modules of element 0 to 5 (bar, space, ...) of a symbol value.
  unsigned WidthIndex(unsigned value, unsigned element) const;
  void DrawChar(unsigned value, qvBcDrawWidth& drawer) const;
  qvUnitSpan SetBarAttr(double inches) const;
  unsigned CharToCodeA(unsigned short c) const;
  unsigned CharToCodeB(unsigned short c) const;
  unsigned CharToCodeC(unsigned short c) const;

 protected:
  // The widths of 1 to 4 modules and the bar height of a size.
  struct Size {
    double barHeight;
    double modules[4];
  };
  static const Size kLarge, kNormal, kMachine, kShipping;

  // A blank object of the set (archive reading and prototypes).
  explicit qvBc128(BC128CharSet set) : set_(set) {}
  qvBc128(const qvBc128&) = default;
  qvBc128(int checksum, TextCode text, const Size& size, BC128CharSet set);
  qvBc128& operator=(const qvBc128&) = default;

  void InitializeBars(const Size& size);
  void DrawSymbol(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent, bool shipping);

 private:
  void DrawShippingText(qvGfxEnv& env, const qvBcDrawWidth& drawer);

  BC128CharSet set_;
};

class qvBc128A : public qvBc128 {
 protected:
  qvBc128A() : qvBc128(CharSetA) {}
  qvBc128A(int checksum, const Size& size) : qvBc128(checksum, checksum ? TextBelowFull : TextAbove, size, CharSetA) {}
};

class qvBc128B : public qvBc128 {
 protected:
  qvBc128B() : qvBc128(CharSetB) {}
  qvBc128B(int checksum, const Size& size) : qvBc128(checksum, checksum ? TextBelowFull : TextAbove, size, CharSetB) {}
};

class qvBc128C : public qvBc128 {
 protected:
  qvBc128C() : qvBc128(CharSetC) {}
  qvBc128C(int checksum, TextCode text, const Size& size) : qvBc128(checksum, text, size, CharSetC) {}
};

class qvBc128ALG : public qvBcKind<qvBc128ALG, qvBc128A, 19291> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128ALG, 1, kLarge)
};
class qvBc128ANORM : public qvBcKind<qvBc128ANORM, qvBc128A, 19290> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128ANORM, 1, kNormal)
};
class qvBc128BLG : public qvBcKind<qvBc128BLG, qvBc128B, 19280> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128BLG, 1, kLarge)
};
class qvBc128BNORM : public qvBcKind<qvBc128BNORM, qvBc128B, 19281> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128BNORM, 1, kNormal)
};
class qvBc128CLG : public qvBcKind<qvBc128CLG, qvBc128C, 19278> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128CLG, 1, TextBelowFull, kLarge)
};
class qvBc128CSM : public qvBcKind<qvBc128CSM, qvBc128C, 19277> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128CSM, 1, TextBelowFull, kNormal)
};

// Machine-read set C: no text. The checksum flag is kept but changes no bar.
class qvBc128CM : public qvBcKind<qvBc128CM, qvBc128C, 19275> {
 public:
  // The blank object archive reading makes.
  qvBc128CM() = default;
  explicit qvBc128CM(int checksum) : qvBcKind(checksum, TextNone, kMachine) {}
  qvBc128CM(int checksum, const qvString& data) : qvBc128CM(checksum) { qvbc::ReplaceText(*Field(), data); }
  qvBc128CM(int checksum, const qvTextStream& data) : qvBc128CM(checksum) { qvbc::AssignText(*Field(), data); }
  explicit qvBc128CM(const qvRegObj&) { qvObj::Register(this); }
};

class qvBc128CMNoCheck : public qvBcKind<qvBc128CMNoCheck, qvBc128C, 19276> {
 public:
  QV_BC_CONSTRUCTORS(qvBc128CMNoCheck, 0, TextNone, kMachine)
};

class qvBcUc128C : public qvBcKind<qvBcUc128C, qvBc128C, 19282> {
 public:
  QV_BC_CONSTRUCTORS(qvBcUc128C, 1, TextAboveGap, kShipping)

  // The base rule: the check digit is appended to the text.
  int ValidField(qvBcField* field) const override;
  // Mod 10, weight 3 on the last digit.
  void DoChecksum(const qvString& text, qvString& check) const override;
  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) override;
};
