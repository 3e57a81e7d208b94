// Test symbologies on the barcode bases: a varying-width code of digits (each digit a
// narrow bar for an even digit, a wide one for an odd digit, then a narrow space; the
// check digit is the digit sum mod 10) and a postal-style code of tall and short bars.
// They are what the base and the drawers need of a symbology, no more (the tests and the
// barcode record fuzz target use them); the real symbologies are tested against zint and
// the barcode readers.
#pragma once

#include <string>

#include "lib/core/qvgeometry.h"
#include "lib/graphics/env.h"
#include "lib/platform/startup.h"
#include "lib/richtext/text_posn.h"
#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/bc_elements.h"
#include "lib/textlayout/bc_field.h"
#include "lib/textlayout/bc_postal_symbols.h"
#include "lib/textlayout/disp_str.h"

namespace barcode_base_test {

inline qvUnitSpan Inch(int32_t units) { return qvUnitSpan(qvUnitSpan::UnitInch, units); }

// Narrow 0.01 in, wide 0.03 in; bar height 0.5 in.
constexpr int32_t kNarrow = 720, kWide = 2160, kBarHeight = 36000;

class DigitCode : public qvBcVarWidth {
 public:
  static constexpr uint16_t kTypeId = 0x7E31;

  DigitCode() : qvBcVarWidth(0, TextNone, Inch(kBarHeight)) { Tables(); }
  DigitCode(int checksum, TextCode code) : qvBcVarWidth(checksum, code, Inch(kBarHeight)) { Tables(); }
  DigitCode(const DigitCode&) = default;
  explicit DigitCode(const qvRegObj&) { qvObj::Register(this); }
  DigitCode& operator=(const DigitCode&) = default;
  bool operator==(const DigitCode& o) const { return qvBcVarWidth::operator==(o); }

  qvObj* NewInstance() const override { return new DigitCode(); }
  uint16_t Type() const override { return kTypeId; }
  qvBarcode* Clone() const override { return new DigitCode(*this); }
  int ValidChar(char16_t c) const override { return c >= u'0' && c <= u'9'; }
  int ValidField(qvBcField* field) const override {
    const int base = qvBcVarWidth::ValidField(field);
    return ownCheck ? 1 : base;
  }
  void DoChecksum(const qvString& text, qvString& check) const override {
    unsigned sum = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) sum += static_cast<unsigned>(text[i] - u'0');
    check = qvString();
    check += static_cast<char16_t>(u'0' + sum % 10);
  }
  qvUnitSpan Width() override { return Measure().X(); }
  qvUnitSpan Height() override { return Measure().Y(); }
  void GfxDraw(qvGfxEnv& env) override { Draw(&env, Width(), nullptr); }

  void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
    qvString valid;
    TextField()->Text(valid, 1);
    TextDisplay();
    qvBcDrawWidth drawer(this, env, width);
    for (uint32_t i = 0; i < valid.Length(); ++i) {
      drawer.DrawBar((valid[i] - u'0') % 2);
      drawer.DrawSpace(0);
    }
    if (env) drawer.DrawText();
    if (extent) *extent = qvCoordPair(drawer.Width(), drawer.Height());
  }

  // When set, ValidField reports that the class deals with its check itself.
  int ownCheck = 0;

 private:
  qvCoordPair Measure() {
    qvCoordPair extent;
    Draw(nullptr, Inch(0), &extent);
    return extent;
  }
  void Tables() {
    BarWidth(0, Inch(kNarrow));
    BarWidth(1, Inch(kWide));
    BarSpace(0, Inch(kNarrow));
    BarSpace(1, Inch(kWide));
  }
};

// Bars 0.02 in wide, spaces 0.03 in; height index 0 short (0.05 in), 1 tall (0.123333 in).
class PostalCode : public qvBcVarHeight {
 public:
  static constexpr uint16_t kTypeId = 0x7E32;

  PostalCode() : qvBcVarHeight(0, TextNone, Inch(1440), Inch(2160)) {
    BarHeight(0, Inch(3600));
    BarHeight(1, Inch(8880));
  }
  PostalCode(const PostalCode&) = default;
  explicit PostalCode(const qvRegObj&) { qvObj::Register(this); }
  bool operator==(const PostalCode& o) const { return qvBcVarHeight::operator==(o); }

  qvObj* NewInstance() const override { return new PostalCode(); }
  uint16_t Type() const override { return kTypeId; }
  qvBarcode* Clone() const override { return new PostalCode(*this); }
  int ValidChar(char16_t c) const override { return qvbc::PostalValidChar(c); }
  qvUnitSpan Width() override { return Measure().X(); }
  qvUnitSpan Height() override { return Measure().Y(); }
  void GfxDraw(qvGfxEnv& env) override { Draw(&env, nullptr); }

  void Draw(qvGfxEnv* env, qvCoordPair* extent) {
    qvString valid;
    TextField()->Text(valid, 1);
    std::u16string digits;
    for (uint32_t i = 0; i < valid.Length(); ++i) digits += valid[i];
    qvBcDrawHeight drawer(this, env);
    drawer.Draw(qvbc::PostalElements(qvbc::PostalValid(qvbc::PostalKind::kZip, digits)));
    if (extent) *extent = qvCoordPair(drawer.Width(), drawer.Height());
  }

 private:
  qvCoordPair Measure() {
    qvCoordPair extent;
    Draw(nullptr, &extent);
    return extent;
  }
};

// The data text of a barcode's data field, and of its valid field.
inline std::string FieldText(const qvTextStream* s) {
  qvString t;
  s->Text(t, 1);
  std::string out;
  for (uint32_t i = 0; i < t.Length(); ++i) out += static_cast<char>(t[i]);
  return out;
}

// Puts text at the end of the barcode's data field.
inline void AppendData(qvBarcode& b, const char16_t* text) {
  qvTextPosnBase end(b.Field(), b.Field()->Total(), qvTextPosnBase::PosnAdvance);
  end.Insert(qvString(text));
}

}  // namespace barcode_base_test
