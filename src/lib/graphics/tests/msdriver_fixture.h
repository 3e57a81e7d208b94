// Test support for qvGfxMsDriver: a driver drawing on a recording context over a 300-dpi
// page raster (the attribute context), its records listed after a marker, handles of made
// objects written "n" so that sequences compare by what they do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lib/graphics/msdriver.h"
#include "lib/graphics/testing/emf_listing.h"
#include "lib/graphics/tests/graphics_fixture.h"

// One pixel at 300 dpi in unit code 3.
inline constexpr int32_t kPx = 240;
inline qvCoordPair PxPt(int32_t x, int32_t y) { return Pt3(x * kPx, y * kPx); }
inline qvRect PxRect(int32_t l, int32_t t, int32_t r, int32_t b) { return Rect3(l * kPx, t * kPx, r * kPx, b * kPx); }
inline qvGfxColour Rgb(long r, long g, long b) { return qvGfxColour(r, g, b, 255); }
// A variable-pitch Swiss typeface of weight 400.
inline qvGfxTypeface SwissFace(const char* name) {
  qvGfxTypeface t;
  t.Name(qvString(name));
  t.Family(qvGfxTypeface::FamilySwiss);
  t.Pitch(qvGfxTypeface::PitchVariable);
  t.Weight(400);
  return t;
}

struct MsRecording {
  HDC reference = qvCreateRasterDC(300, 9);
  HDC recording = CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr);
  std::unique_ptr<qvGfxMsDriver> driver;

  MsRecording() {
    qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
    driver = std::make_unique<qvGfxMsDriver>(recording, reference);
    driver->Attach(0);
    Mark();
  }
  ~MsRecording() {
    if (driver) Finish();
    DeleteDC(reference);
  }
  // A record the drawing after it is told apart by.
  void Mark() { MoveToEx(recording, -7, -7, nullptr); }
  // The records after the last mark up to the detach (which the records after "DETACH"
  // show), made objects' handles as "n".
  std::vector<std::string> Finish(bool withDetach = false) {
    MoveToEx(recording, -8, -8, nullptr);
    driver->Detach(0);
    driver.reset();
    const HMETAFILE picture = CloseEnhMetaFile(recording);
    std::vector<std::string> all = EmfListing(picture);
    DeleteMetaFile(picture);
    std::vector<std::string> out;
    const std::regex handle(R"(^(SELECTOBJECT|DELETEOBJECT|CREATEPEN|CREATEBRUSHINDIRECT|FONT) \d+)");
    for (const std::string& l : all) {
      if (l == "MOVETOEX -7 -7") {
        out.clear();
        continue;
      }
      if (l == "MOVETOEX -8 -8") {
        if (!withDetach) break;
        out.push_back("DETACH");
        continue;
      }
      out.push_back(std::regex_replace(l, handle, "$1 n"));
    }
    return out;
  }
};

inline std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}
