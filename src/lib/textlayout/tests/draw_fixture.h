// Drawing test support: a recording driver that also writes down the attributes, fonts and
// modes it is given, in order with the primitives; a text shown by a display over
// Liberation Sans; headless windows whose pixels are written as PPM files for ImageMagick.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/msenv.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/tests/line_fixture.h"

inline std::string ColourText(const qvGfxColour& c) {
  return std::to_string(c.R()) + "," + std::to_string(c.G()) + "," + std::to_string(c.B());
}

class AttrRecordingDriver : public qvGfxRecordingDriver {
 public:
  using qvGfxRecordingDriver::qvGfxRecordingDriver;

  void Mode(ModeCode m) override {
    qvGfxRecordingDriver::Mode(m);
    Note("mode " + std::to_string(m));
  }
  void FillAttr(const qvGfxFillAttr* a) override {
    qvGfxRecordingDriver::FillAttr(a);
    Note("fill attr " + (a ? ColourText(a->Colour()) : std::string("none")));
  }
  void TextAttr(const qvGfxTextAttr* a) override {
    qvGfxRecordingDriver::TextAttr(a);
    Note("text attr " + (a ? ColourText(a->Colour()) + " on " + ColourText(a->ColourBg()) : std::string("none")));
  }
  void LineAttr(const qvGfxLineAttr* a) override {
    qvGfxRecordingDriver::LineAttr(a);
    Note("line attr " + (a ? GfxText(a->Width()) : std::string("none")));
  }
  void Font(const qvGfxFont* f) override {
    qvGfxRecordingDriver::Font(f);
    Note("font " + (f ? GfxText(f->Height()) : std::string("none")));
  }

  // Everything so far, oldest first; empties the record.
  std::vector<std::string> All() {
    Sync();
    return std::exchange(all_, {});
  }
  // The entries that begin with prefix.
  std::vector<std::string> All(const std::string& prefix) {
    std::vector<std::string> out;
    for (std::string& s : All()) {
      if (s.rfind(prefix, 0) == 0) out.push_back(std::move(s));
    }
    return out;
  }

 private:
  void Sync() {
    for (std::string& s : Take()) all_.push_back(std::move(s));
  }
  void Note(std::string s) {
    Sync();
    all_.push_back(std::move(s));
  }
  std::vector<std::string> all_;
};

// The attribute the shown texts start from: the fixture's 12-point Liberation Sans with no
// underline, strike-out or transparency (so that no unset field takes another run's value).
inline qvTextAttr PlainAttr(const SansFont& sans) {
  qvTextAttr a = sans.attr;
  a.Underline(qvGfxTextAttr::UnderNone);
  a.Strikeout(qvGfxTextAttr::StrikeNone);
  a.Transparent(0);
  return a;
}

// A growing text of one line width shown by its display; "$" in the text ends a paragraph.
struct ShownText {
  ShownText(SansFont& sans, const std::u16string& text, const qvUnitSpan& width, qvGfxConnect* host = nullptr)
      : stream(std::make_unique<qvTextGrow>(qvTextStream(), &sans.mapper, &sans.pool)) {
    Fill(*stream, text, PlainAttr(sans));
    stream->Width(width);
    display = stream->CreateDisplay(host);
  }
  // The stream index of the n-th character.
  unsigned At(unsigned n) { return CharIndex(*stream, n); }
  // Characters from (counted from 0) up to before to take a.
  void Attribute(unsigned from, unsigned to, const qvTextAttr& a) {
    qvTextRange(stream.get(), At(from), At(to)).Attribute(a, 0);
  }
  const qvTextDispLine& Line(unsigned i) const { return *display->Line(i); }

  std::unique_ptr<qvTextGrow> stream;
  qvTextDisplay* display = nullptr;
};

inline qvTextAttr Underlined(uint32_t code) {
  qvTextAttr a;
  a.Underline(static_cast<qvGfxTextAttr::UnderCode>(code));
  return a;
}

inline qvTextAttr StruckOut(int on) {
  qvTextAttr a;
  a.Strikeout(on ? qvGfxTextAttr::StrikeSingle : qvGfxTextAttr::StrikeNone);
  return a;
}

// A directory of image files for one test, removed with it.
class ImageDir {
 public:
  ImageDir() : dir_(std::filesystem::temp_directory_path() / ("qvtextdraw-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ImageDir(const ImageDir&) = delete;
  ImageDir& operator=(const ImageDir&) = delete;
  ~ImageDir() { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The number of pixels in which the two images differ within the area "WxH+X+Y" (the
  // whole images when empty), by ImageMagick's compare; -1 when it does not run.
  long Differing(const std::string& a, const std::string& b, const std::string& area = "") const {
    const std::string crop = area.empty() ? "" : "[" + area + "]";
    const qvtest::ToolRun r = qvtest::RunTool({"/usr/bin/compare", "-metric", "AE", Path(a) + crop, Path(b) + crop, "null:"});
    if (r.code != 0 && r.code != 1) {
      ADD_FAILURE() << "compare: " << r.out;
      return -1;
    }
    return std::atol(r.out.c_str());
  }

 private:
  std::filesystem::path dir_;
};

// A headless window (96 dpi, white) with an environment drawing on it.
class HeadlessWindow {
 public:
  HeadlessWindow(int width, int height) : handle_(qvCreateWindow(width, height, 32, nullptr, nullptr)) {
    env_ = std::make_unique<qvGfxMsEnv>(handle_, 0);
  }
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;
  ~HeadlessWindow() {
    env_.reset();
    qvDestroyWindow(handle_);
  }
  qvGfxMsEnv& Env() { return *env_; }
  HWND Handle() const { return handle_; }

  // The pixels, 0x00RRGGBB, row by row.
  std::vector<uint32_t> Pixels(int* width = nullptr, int* height = nullptr) const {
    RECT r{};
    GetClientRect(handle_, &r);
    std::vector<uint32_t> p(static_cast<std::size_t>(r.right) * static_cast<std::size_t>(r.bottom));
    GetBitmapBits(qvWindowSurface(handle_), static_cast<LONG>(p.size() * 4), p.data());
    for (uint32_t& v : p) v &= 0xFFFFFF;
    if (width) *width = r.right;
    if (height) *height = r.bottom;
    return p;
  }
  // The pixels as a binary PPM file.
  void Write(const std::string& path) const {
    int w = 0, h = 0;
    const std::vector<uint32_t> p = Pixels(&w, &h);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n";
    for (uint32_t v : p) {
      const char rgb[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
      out.write(rgb, 3);
    }
  }

 private:
  HWND handle_;
  std::unique_ptr<qvGfxMsEnv> env_;
};

// One pixel of a 96-dpi window in 1/72,000 in.
inline constexpr int32_t kWindowPx = 750;

// A host connection that records the repaints it is asked for (those that name an
// environment marked "env") and the change codes.
class RecordingHost : public qvGfxConnect {
 public:
  void InvalidateArea(qvGfxEnv* env, const qvRect& r, int flag) override {
    invalidated.push_back(std::string(env ? "env " : "") + GfxText(r) + " flag " + std::to_string(flag));
  }
  void InvalidateArea(const qvRect& r, int flag) override { InvalidateArea(nullptr, r, flag); }
  void OnChange(int code) override { changes.push_back(code); }
  std::vector<std::string> invalidated;
  std::vector<int> changes;
};

// A span's value in 1/72,000 in.
inline int32_t V(const qvUnitSpan& s) { return s.ValueAsUnit(qvUnitSpan::UnitInch); }
