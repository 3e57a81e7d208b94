// Drawing test support: a recording driver that also writes down the attributes, fonts and
// modes it is given, in order with the primitives, and a recording environment around it.
#pragma once

#include <string>
#include <vector>

#include "lib/graphics/testing/recording_driver.h"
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
