// A driver and an environment that record what they are asked, for the tests of this
// library and of the text libraries until a device driver exists. The driver's device is a
// page of pixels of a size and resolution the test sets; every absolute primitive is kept
// as one line of text with its points in unit code 3 and, after rotation, in device pixels:
//
//   line 0,0 72000,0 = 0,0 300,0 mode 0
//   fill 0,0 72000,72000 = 0,0 300,300 mode 0
//   text "abc" at 0,0 mode 0
//   clip 0,0 72000,72000
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"

class qvGfxRecordingDriver : public qvGfxDriver {
 public:
  // A device of width x height pixels at dpi pixels to the inch in both directions.
  qvGfxRecordingDriver(long width, long height, long dpi);

  void Mode(ModeCode m) override { mode_ = m; }
  ModeCode Mode() const override { return mode_; }
  void AbsPosition(const qvCoordPair& p) override { position_ = p; }
  const qvCoordPair& AbsPosition() const override { return position_; }
  using qvGfxDriver::AbsLine;
  void AbsLine(const qvCoordPair& to, DrawMode mode) override;
  void AbsFillRect(const qvRect& r, DrawMode mode) override { Record("fill", r, mode); }
  void AbsRect(const qvRect& r, const qvGfxRectDrawOptions&, DrawMode mode) override { Record("rect+options", r, mode); }
  void AbsRect(const qvRect& r, DrawMode mode) override { Record("rect", r, mode); }
  void AbsCheck(const qvRect& r, DrawMode mode) override { Record("check", r, mode); }
  void AbsText(const qvString& text, DrawMode mode) override;
  void AbsLogo(const qvGfxLogo&, const qvUnitSpan&, const qvUnitSpan&, DrawMode mode) override;
  void AbsLogo(const qvGfxLogo&, DrawMode mode) override;
  void AbsButton(const qvRect& r, ButtonState state) override { Record("button", r, static_cast<DrawMode>(state)); }
  qvRect QueryButton(const qvRect& r, ButtonState) override { return r; }
  int AbsScroll(const qvUnitSpan& dx, const qvUnitSpan& dy, const qvRect& area) override;

  qvGfxDevInfo DevInfo() override { return qvGfxDevInfo(Type(), dpi_, qvGfxDevInfo::DotRoundUnlessExempt); }
  long Height() const override { return height_; }
  long Width() const override { return width_; }
  int Interactive() const override { return interactive_; }
  int DevCap(const qvGfxDevCmd*) const override { return 0; }
  void DevCap(CapCode, CapCode* out) const override { *out = CapNone; }
  void DevCap(CapCode, qvUnitSpan* out) const override { *out = qvUnitSpan(qvUnitSpan::UnitInch, 0); }
  void DevCap(CapCode, long* out) const override { *out = 0; }
  int DevCap(CapCode) const override { return 0; }
  void EnumAttr(qvCollection<qvGfxColour*>*) override {}
  void EnumAttr(qvCollection<qvGfxFillAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxLineAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxTextAttr*>*) override {}
  void EnumAttr(qvCollection<qvGfxTypeface*>*) override {}
  qvGfxColour* Reconcile(const qvGfxColour* c) override;
  qvGfxFont* Reconcile(const qvGfxFont* f) override;
  using qvGfxDriver::Reconcile;
  void DeviceCommand(const qvGfxDevCmd& cmd) override;
  void Attach(int infoOnly) override;
  void Detach(int infoOnly) override;
  void CaretShow() override { caretVisible_ = 1, log_.push_back("caret show"); }
  void CaretHide() override { caretVisible_ = 0, log_.push_back("caret hide"); }
  int CaretIsVisible() const override { return caretVisible_; }
  void CaretMove(const qvCoordPair& p) override;
  void CaretSize(const qvUnitSpan& w, const qvUnitSpan& h) override;
  const qvCoordPair& CaretPosition() const override { return caretAt_; }
  const qvUnitSpan& CaretWidth() const override { return caretW_; }
  const qvUnitSpan& CaretHeight() const override { return caretH_; }
  void ScaleChanged() override { log_.push_back("scale changed"); }
  void SetClipRect(const qvRect& r) override;

  // What the test sets.
  void Resolution(long dpi) { dpi_ = dpi, InitDeviceUnitsPerInch(dpi, dpi); }
  void Offsets(long x, long y) { InitDeviceOffsets(x, y); }
  void Size(long width, long height) { width_ = width, height_ = height; }
  void SetInteractive(int on) { interactive_ = on; }
  void SetCaretVisible(int on) { caretVisible_ = on; }
  void ScrollAnswer(int answer) { scrollAnswer_ = answer; }
  // A colour the driver realises as another (the device's nearest).
  void MapColour(std::function<qvGfxColour(const qvGfxColour&)> map) { colourMap_ = std::move(map); }
  // The face a device font is made under: the environment's substitute, or the font's own.
  qvString DeviceFace(const qvGfxFont& f) const;

  // What the driver was asked, oldest first; Take() empties the list.
  const std::vector<std::string>& Log() const { return log_; }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }
  std::vector<std::string> Take(const std::string& prefix);
  int Attaches() const { return attaches_; }
  int Detaches() const { return detaches_; }

  // The protected pipeline and cache, for tests.
  using qvGfxDriver::AngleIsRight;
  using qvGfxDriver::CacheAdd;
  using qvGfxDriver::CacheCount;
  using qvGfxDriver::CacheFind;
  using qvGfxDriver::CacheKey;
  using qvGfxDriver::CacheRemoveAllButType;
  using qvGfxDriver::CacheSize;
  using qvGfxDriver::GenCurveFirstQuadrantPoints;

 private:
  void Record(const char* op, const qvRect& r, DrawMode mode);
  std::string Points(const qvCoordPair& a) const;

  long width_, height_, dpi_;
  ModeCode mode_ = ModeOpaque;
  qvCoordPair position_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  int interactive_ = 1;
  int caretVisible_ = 0;
  qvCoordPair caretAt_{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  qvUnitSpan caretW_{qvUnitSpan::UnitInch, 0}, caretH_{qvUnitSpan::UnitInch, 0};
  int scrollAnswer_ = 0;
  std::function<qvGfxColour(const qvGfxColour&)> colourMap_;
  std::vector<std::string> log_;
  int attaches_ = 0, detaches_ = 0;
};

// An environment over a recording driver that it does not own. Its type id is one of the
// test range; a second class answers another, for the mapper's check of environment classes.
class qvGfxRecordingEnv : public qvGfxEnv {
 public:
  static constexpr uint16_t kTypeId = 0x7F60;

  explicit qvGfxRecordingEnv(qvGfxDriver* driver, int infoEnv = 0, uint16_t type = kTypeId)
      : qvGfxEnv(infoEnv), driver_(driver), type_(type) {}
  uint16_t Type() const override { return type_; }
  qvGfxDriver* Driver() const override { return driver_; }
  void Driver(qvGfxDriver* d) { driver_ = d; }
  void GetMetaFileData(unsigned char** bytes, unsigned* size, const qvRect&) override {
    *bytes = nullptr;
    *size = 0;
  }
  // Substitute faces the environment loads on its first lookup.
  void Substitutes(std::vector<std::pair<qvString, qvString>> table) { table_ = std::move(table); }
  int Loads() const { return loads_; }
  using qvGfxEnv::ClearSubstituteFonts;

 protected:
  void LoadSubstituteFonts() override;

 private:
  qvGfxDriver* driver_;
  uint16_t type_;
  std::vector<std::pair<qvString, qvString>> table_;
  int loads_ = 0;
};

// Text of a span's value in unit code 3, of a pair as "x,y" and of a rectangle as
// "l,t r,b": what the recording driver writes.
std::string GfxText(const qvUnitSpan& s);
std::string GfxText(const qvCoordPair& p);
std::string GfxText(const qvRect& r);
