// qvGfxColour: three components on a scale of the caller's choosing (100 by default, 255
// for bytes). Black, white and three greys are shared constants recognised by value.
//
// Record: [type id] | base record | version 0 (u) | red, green, blue, scale (s each)
// Components are stored as read; a scale below 1 reads as 100, so that no conversion
// divides by it.
#pragma once

#include <cstdint>

#include "lib/graphics/devobj.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxColour : public qvGfxDevObj {
 public:
  enum StandardColour : uint32_t { StdBlack = 0, StdWhite, StdLightGray, StdGray, StdDarkGray, StdNone };

  qvGfxColour() = default;
  qvGfxColour(const qvGfxColour&) = default;
  qvGfxColour(long red, long green, long blue, long scale) { SetRGB(red, green, blue, scale); }
  explicit qvGfxColour(const qvRegObj&) { qvObj::Register(this); }
  qvGfxColour& operator=(const qvGfxColour& o);

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxColour(); }
  uint16_t Type() const override { return qvGfxType::kColour; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  long R() const { return red_; }
  long G() const { return green_; }
  long B() const { return blue_; }
  long Scale() const { return scale_; }
  void R(long v) { red_ = Clamp(v); }
  void G(long v) { green_ = Clamp(v); }
  void B(long v) { blue_ = Clamp(v); }
  // The scale first (0 or less becomes 100), then the clamped components.
  void SetRGB(long red, long green, long blue, long scale);
  // Three decimal numbers separated by single blanks, on scale 255.
  void SetRGB(const qvString& text);
  // Converts the components to scale n; 17608 for n below 1.
  void Scale(long n);

  double NormalR() const { return static_cast<double>(red_) / scale_; }
  double NormalG() const { return static_cast<double>(green_) / scale_; }
  double NormalB() const { return static_cast<double>(blue_) / scale_; }
  void NormalR(double x) { red_ = FromNormal(x); }
  void NormalG(double x) { green_ = FromNormal(x); }
  void NormalB(double x) { blue_ = FromNormal(x); }
  void NormalRGB(double r, double g, double b) { NormalR(r), NormalG(g), NormalB(b); }
  int WhiteMono() const { return NormalR() + NormalG() + NormalB() > 1.5; }

  // The same colour whatever the scales; operator== also compares the device-object part.
  int Equivalent(const qvGfxColour& o) const {
    return NormalR() == o.NormalR() && NormalG() == o.NormalG() && NormalB() == o.NormalB();
  }
  bool operator==(const qvGfxColour& o) const { return Equivalent(o) && qvGfxDevObj::operator==(o); }
  bool operator!=(const qvGfxColour& o) const { return !(*this == o); }

  static const qvGfxColour& Black() { return GetStandardColour(StdBlack); }
  static const qvGfxColour& White() { return GetStandardColour(StdWhite); }
  static const qvGfxColour& LightGray() { return GetStandardColour(StdLightGray); }
  static const qvGfxColour& Gray() { return GetStandardColour(StdGray); }
  static const qvGfxColour& DarkGray() { return GetStandardColour(StdDarkGray); }
  // Codes 0 to 4; any other code gives black.
  static const qvGfxColour& GetStandardColour(StandardColour code);
  static StandardColour GetStandardColourCode(const qvGfxColour& c);
  static int Black(const qvGfxColour& c) { return c.red_ == 0 && c.green_ == 0 && c.blue_ == 0; }
  static int White(const qvGfxColour& c) { return c.red_ == c.scale_ && c.green_ == c.scale_ && c.blue_ == c.scale_; }

 private:
  int32_t Clamp(long v) const { return static_cast<int32_t>(v < 0 ? 0 : v > scale_ ? scale_ : v); }
  int32_t FromNormal(double x) const;

  int32_t red_ = 0, green_ = 0, blue_ = 0;
  int32_t scale_ = 100;
};
