// Graphic attributes: qvGfxAttr (a style code, a shade over a scale and two colours) and
// its line, fill and text attributes. A colour equivalent to a standard one is kept as its
// code; any other is held as an owned copy under code 5.
//
// Records (the letter u marks an unsigned, s a signed variable-length number):
//   qvGfxAttr   record { base record | version 0 (u) | style (u) | shade scale (s) | shade (s) |
//                        foreground code (u) [colour record when 5] |
//                        background code (u) [colour record when 5] }
//   line        record { [type id] | qvGfxAttr record | version 0 (u) | width's record }
//   fill        record { [type id] | version 0 (u) | qvGfxAttr record }
//   text        record { [type id] | qvGfxAttr record | version 0 (u) | underline code (u) }
// Reading stores style, scale and shade as read; a foreground or background code read
// above 5 is kept as a custom colour only when its record follows (code 5).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvunitspan.h"
#include "lib/graphics/colour.h"

class qvGfxAttr : public qvGfxDevObj {
 public:
  enum StyleCode : uint32_t {
    StyleUnset = 423, StyleNone, StyleSolid, StyleHatchHorizontal, StyleHatchVertical, StyleHatchCross,
    StyleHatchRising, StyleHatchFalling, StyleHatchDiagCross, StyleDot, StyleDash, StyleDashDot, StyleDashDotDot
  };

  qvGfxAttr() = default;
  qvGfxAttr(const qvGfxAttr& o) : qvGfxDevObj() { *this = o; }
  qvGfxAttr(StyleCode style, long shade, const qvGfxColour& foreground, const qvGfxColour& background);
  qvGfxAttr& operator=(const qvGfxAttr& o);

  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  StyleCode Style() const { return style_; }
  void Style(StyleCode s) { style_ = s; }
  long Shade() const { return shade_; }
  void Shade(long v) { shade_ = static_cast<int32_t>(v < 0 ? 0 : v > shadeScale_ ? shadeScale_ : v); }
  long ShadeScale() const { return shadeScale_; }
  void ShadeScale(long n);
  static long DefaultShadeScale() { return 100; }

  const qvGfxColour& Colour() const { return Held(fgCode_, fg_); }
  void Colour(const qvGfxColour& c) { SetColour(c, fgCode_, fg_); }
  const qvGfxColour& ColourBg() const { return Held(bgCode_, bg_); }
  void ColourBg(const qvGfxColour& c) { SetColour(c, bgCode_, bg_); }
  qvGfxColour::StandardColour ColourCode() const { return fgCode_; }
  qvGfxColour::StandardColour ColourBgCode() const { return bgCode_; }
  // The foreground mixed over the background by the shade, on the foreground's scale.
  qvGfxColour ShadeColour() const;

  int Equivalent(const qvGfxAttr& o) const;
  bool operator==(const qvGfxAttr& o) const { return Equivalent(o) && qvGfxDevObj::operator==(o); }

 private:
  static const qvGfxColour& Held(qvGfxColour::StandardColour code, const std::unique_ptr<qvGfxColour>& held);
  static void SetColour(const qvGfxColour& c, qvGfxColour::StandardColour& code, std::unique_ptr<qvGfxColour>& held);
  static void ReadColour(qvStreamFile* f, qvGfxColour::StandardColour& code, std::unique_ptr<qvGfxColour>& held);

  StyleCode style_ = StyleSolid;
  int32_t shadeScale_ = 100;
  int32_t shade_ = 100;
  qvGfxColour::StandardColour fgCode_ = qvGfxColour::StdBlack;
  qvGfxColour::StandardColour bgCode_ = qvGfxColour::StdWhite;
  std::unique_ptr<qvGfxColour> fg_, bg_;
};

class qvGfxLineAttr : public qvGfxAttr {
 public:
  qvGfxLineAttr() = default;
  qvGfxLineAttr(const qvGfxLineAttr&) = default;
  qvGfxLineAttr(const qvUnitSpan& width, StyleCode style, long shade, const qvGfxColour& foreground,
                const qvGfxColour& background)
      : qvGfxAttr(style, shade, foreground, background), width_(width) {}
  explicit qvGfxLineAttr(const qvRegObj&) { qvObj::Register(this); }
  qvGfxLineAttr& operator=(const qvGfxLineAttr&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxLineAttr(); }
  uint16_t Type() const override { return qvGfxType::kLineAttr; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  const qvUnitSpan& Width() const { return width_; }
  void Width(const qvUnitSpan& w) { width_ = w; }
  int Equivalent(const qvGfxLineAttr& o) const { return qvGfxAttr::Equivalent(o) && width_ == o.width_; }
  bool operator==(const qvGfxLineAttr& o) const { return width_ == o.width_ && qvGfxAttr::operator==(o); }
  bool operator!=(const qvGfxLineAttr& o) const { return !(*this == o); }

  static const qvGfxLineAttr* DefaultLine() { return BlackLine(); }
  static const qvGfxLineAttr* BlackLine();
  static const qvGfxLineAttr* WhiteLine();
  static const qvGfxLineAttr* LightGrayLine();
  static const qvGfxLineAttr* GrayLine();
  static const qvGfxLineAttr* DarkGrayLine();

 private:
  qvUnitSpan width_{qvUnitSpan::UnitInch, 720};
};

class qvGfxFillAttr : public qvGfxAttr {
 public:
  qvGfxFillAttr() = default;
  qvGfxFillAttr(const qvGfxFillAttr&) = default;
  qvGfxFillAttr(StyleCode style, long shade, const qvGfxColour& foreground, const qvGfxColour& background)
      : qvGfxAttr(style, shade, foreground, background) {}
  explicit qvGfxFillAttr(const qvRegObj&) { qvObj::Register(this); }
  qvGfxFillAttr& operator=(const qvGfxFillAttr&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxFillAttr(); }
  uint16_t Type() const override { return qvGfxType::kFillAttr; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  int Equivalent(const qvGfxFillAttr& o) const { return qvGfxAttr::Equivalent(o); }
  bool operator==(const qvGfxFillAttr& o) const { return qvGfxAttr::operator==(o); }
  bool operator!=(const qvGfxFillAttr& o) const { return !(*this == o); }

  static const qvGfxFillAttr* DefaultFill() { return WhiteFill(); }
  static const qvGfxFillAttr* BlackFill();
  static const qvGfxFillAttr* WhiteFill();
  static const qvGfxFillAttr* LightGrayFill();
  static const qvGfxFillAttr* GrayFill();
  static const qvGfxFillAttr* DarkGrayFill();
  static const qvGfxFillAttr* NoFill();
};

class qvGfxTextAttr : public qvGfxAttr {
 public:
  // The rich text library gives these codes their meanings; this library keeps them.
  enum UnderCode : uint32_t { UnderUnset = 0, UnderNone = 1, UnderSingle = 2 };
  enum OverCode : uint32_t { OverUnset = 0, OverNone = 1, OverSingle = 2 };
  enum StrikeoutCode : uint32_t { StrikeUnset = 0, StrikeNone = 1, StrikeSingle = 2 };

  qvGfxTextAttr() = default;
  qvGfxTextAttr(const qvGfxTextAttr&) = default;
  qvGfxTextAttr(UnderCode under, StyleCode style, long shade, const qvGfxColour& foreground,
                const qvGfxColour& background, StrikeoutCode strike, OverCode over)
      : qvGfxAttr(style, shade, foreground, background), under_(under), over_(over), strike_(strike) {}
  explicit qvGfxTextAttr(const qvRegObj&) { qvObj::Register(this); }
  qvGfxTextAttr& operator=(const qvGfxTextAttr&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxTextAttr(); }
  uint16_t Type() const override { return qvGfxType::kTextAttr; }
  // Only the underline code is in the record; reading leaves overline and strikeout alone.
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  UnderCode Underline() const { return under_; }
  void Underline(UnderCode c) { under_ = c; }
  OverCode Overline() const { return over_; }
  void Overline(OverCode c) { over_ = c; }
  StrikeoutCode Strikeout() const { return strike_; }
  void Strikeout(StrikeoutCode c) { strike_ = c; }

  int Equivalent(const qvGfxTextAttr& o) const {
    return qvGfxAttr::Equivalent(o) && under_ == o.under_ && over_ == o.over_ && strike_ == o.strike_;
  }
  bool operator==(const qvGfxTextAttr& o) const {
    return under_ == o.under_ && over_ == o.over_ && strike_ == o.strike_ && qvGfxAttr::operator==(o);
  }
  bool operator!=(const qvGfxTextAttr& o) const { return !(*this == o); }

  static const qvGfxTextAttr* DefaultText();

 private:
  UnderCode under_ = UnderNone;
  OverCode over_ = OverNone;
  StrikeoutCode strike_ = StrikeNone;
};
