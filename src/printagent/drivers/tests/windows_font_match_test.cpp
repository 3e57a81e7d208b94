// Matching font requests against the enumerated Windows fonts: strict and relaxed faces,
// styles, sizes of raster fonts, symbol sets, and the identifiers of new faces.
#include <gtest/gtest.h>

#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/windows_printer_fixture.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/windows_fonts.h"

namespace {

using winprint::FontRequest;
using winprint::WindowsFontEntry;
using winprint::WindowsFontList;

class WindowsFontMatch : public DriverTest {};

// A font enumerated at 600 dpi: a cell of 100 dots with 0 leading is 12 points.
WindowsFontEntry Font(const char* face, int weight, bool italic, int type, int cell = 100, int charSet = 0,
                      int symbolSet = 0) {
  WindowsFontEntry e;
  e.face = face;
  e.weight = weight;
  e.italic = italic;
  e.fontType = type;
  e.height = cell;
  e.charSet = charSet;
  e.symbolSet = symbolSet;
  return e;
}

WindowsFontList SampleList() {
  WindowsFontList list;
  const int tt = winprint::kTrueTypeFontType, raster = winprint::kRasterFontType;
  for (WindowsFontEntry e : {Font("Arial", 400, false, tt), Font("Arial Black", 900, false, tt),
                             Font("Arial", 700, false, tt), Font("Courier X", 400, false, tt),
                             Font("Small Fonts", 400, false, raster, 50), Font("Small Fonts", 400, false, raster, 67),
                             Font("Terminal", 400, false, raster, 75), Font("Symbol", 400, false, tt, 100, 2, 19),
                             Font("Timesaver", 400, true, tt), Font("Times New Roman (TT)", 400, true, tt), Font("Letter GothicATT", 400, false, tt),
                             Font("@Mincho", 400, false, tt)})
    winprint::AddEnumeratedFont(list, e);
  return list;
}

TEST_F(WindowsFontMatch, Enumeration) {
  const WindowsFontList list = SampleList();
  ASSERT_EQ(list.entries.size(), 11u);  // the vertical face is left out
  EXPECT_EQ(list.entries[0].size, 120);
  EXPECT_TRUE(list.entries[0].scalable);
  // Small Fonts at 6 and 8 points: no longer single-size; Terminal at 9 points is.
  EXPECT_EQ(list.entries[4].size, 60);
  EXPECT_EQ(list.entries[5].size, 80);
  EXPECT_FALSE(list.entries[4].singleSize);
  EXPECT_FALSE(list.entries[5].singleSize);
  EXPECT_TRUE(list.entries[6].singleSize);
  WindowsFontList big;
  EXPECT_FALSE(winprint::AddEnumeratedFont(big, Font("Huge", 400, false, winprint::kRasterFontType, 600)));
  EXPECT_EQ(winprint::FontSizeTenths(53, 3, 600), 60);    // 6.0 points
  EXPECT_EQ(winprint::FontSizeTenths(91, 0, 600), 110);   // 10.92 rounds to 11.0
  EXPECT_EQ(winprint::FontSizeTenths(88, 0, 600), 105);   // 10.56 rounds to 10.5
}

TEST_F(WindowsFontMatch, Requests) {
  const WindowsFontList list = SampleList();
  struct Case {
    FontRequest request;
    bool exactOnly;
    int want;
  } cases[] = {
      {{.face = "arial", .bold = 0, .italic = 0, .size = 100}, true, 0},
      {{.face = "ARIAL", .bold = 1, .italic = 0, .size = 100}, true, 2},
      {{.face = "Arial", .bold = 0, .italic = 1, .size = 100}, true, -1},  // no italic Arial
      {{.face = "Arial", .bold = 0, .italic = 1, .size = 100}, false, 0},  // style relaxed
      {{.face = "Arial Bold", .bold = -2, .italic = -2, .size = 100}, false, 1},  // prefix Arial B
      {{.face = "Courier Ext", .bold = 0, .italic = 0, .size = 100}, false, 3},   // Courier X
      {{.face = "Small Fonts", .bold = 0, .italic = 0, .size = 60}, true, 4},
      {{.face = "Small Fonts", .bold = 0, .italic = 0, .size = 90}, true, -1},    // not single-size
      {{.face = "Terminal", .bold = 0, .italic = 0, .size = 140}, true, 6},       // its one size
      {{.face = "Symbol", .bold = 0, .italic = 0, .size = 100, .symbolSet = 19}, true, 7},
      {{.face = "Arial", .bold = 0, .italic = 0, .size = 100, .symbolSet = 19}, true, -1},
      {{.face = "Arial", .bold = 0, .italic = 0, .size = 100, .symbolSet = 103}, true, 0},  // any set
      {{.face = "TimesNewRoman (TT)", .bold = 0, .italic = 1, .size = 100}, false, 9},  // similar: blanks
      {{.face = "Times New Roman(Win)", .bold = 0, .italic = 1, .size = 100}, false, 9},  // similar: parenthesis
      {{.face = "Letter Gothic", .bold = 0, .italic = 0, .size = 100}, false, 10},  // similar: ATT
      {{.face = "Nothing Like It", .bold = 1, .italic = 0, .size = 100}, false, 1}, // any bold font
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(winprint::FindWindowsFont(list, cases[i].request, cases[i].exactOnly), cases[i].want) << "case " << i;
}

TEST_F(WindowsFontMatch, Shortenings) {
  struct Case {
    const char* face;
    std::vector<std::string> want;
  } cases[] = {
      {"Courier Ext", {"Courier X", "Courier", "Cour"}},
      {"Courier X", {"Courier E", "Courier", "Cour"}},
      {"Arial Bold", {"Arial B", "Arial", "Aria"}},
      {"Arial", {"", "", "Aria"}},
      {"Foo", {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(winprint::ShortenedFaces(c.face), c.want) << c.face;
}

TEST_F(WindowsFontMatch, IdentifiersOfNewFaces) {
  winprint::ResetWindowsFontIds();
  JobState& j = Job();
  j.regularFontInfo.push_back({.name = "Arial", .id = 42});
  j.scalableFontInfo.push_back({.name = "Courier New", .id = 7});
  j.regularFontInfo.push_back({.name = "Unnumbered", .id = 0});
  EXPECT_EQ(winprint::GetWindowsFontId("ARIAL"), 42);
  EXPECT_EQ(winprint::GetWindowsFontId("courier new"), 7);
  EXPECT_EQ(winprint::GetWindowsFontId("Unnumbered"), 16777216);
  EXPECT_EQ(winprint::GetWindowsFontId("Tahoma"), 16777217);
  winprint::ResetWindowsFontIds();
  EXPECT_EQ(winprint::GetWindowsFontId("Tahoma"), 16777216);
}

}  // namespace

namespace {

// The fonts of the device-context layer on a raster device: the Windows faces the forms
// name are found strictly (the layer maps them to metric-compatible fonts), matched
// fonts become form fonts with measured widths, and a form font of an unknown face is
// still drawn in some font.
class WindowsDeviceFonts : public WindowsPrinterTest {};

TEST_F(WindowsDeviceFonts, Listed) {
  OpenRaster(600);
  ASSERT_TRUE(winprint::BuildWindowsFontList());
  const winprint::WindowsFontList& list = winprint::Printer().fonts;
  ASSERT_FALSE(list.entries.empty());
  EXPECT_TRUE(Reported(-700)) << LogText();  // a trace line each
  std::string faces;
  for (const auto& e : list.entries) faces += e.face + (e.scalable ? "* " : " ");
  for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
    const int i = winprint::FindWindowsFont(list, {.face = face, .bold = 0, .italic = 0, .size = 100}, true);
    EXPECT_GE(i, 0) << face << " among " << faces;
  }
  std::vector<int32_t> sets;
  winprint::ListWindowsFontSymbolSets(sets);
  EXPECT_EQ(sets.size(), list.entries.size());

  // A matched font is a form font of its own, with the widths of codes 32 to 255.
  JobState& j = Job();
  j.regularFonts.resize(1);
  j.regularFontInfo.resize(1);
  std::string face;
  ASSERT_EQ(winprint::MatchWindowsFont({.name = "Arial", .B = 0, .I = 0, .S = 100, .symbolSet = -1}, true, face), 0);
  EXPECT_EQ(face.empty(), false);
  const bool scalable = j.scalableFontInfo.size() == 1;
  const FontInfo& info = scalable ? j.scalableFontInfo[0] : j.regularFontInfo[1];
  const FontDef& def = scalable ? j.scalableFonts[0] : j.regularFonts[1];
  EXPECT_EQ(info.name, face);
  EXPECT_EQ(info.id, 16777216);
  ASSERT_EQ(def.widths.size(), 224u);
  EXPECT_GT(def.widths['W' - 32], def.widths['i' - 32]);  // a proportional face

  // Drawing fonts: a known face and one no device has are both selected.
  j.regularFontInfo[0] = {.name = "Courier New (TT)", .S = 120};
  EXPECT_EQ(winprint::GdiSelectFont(0), 0);
  j.regularFontInfo[0] = {.name = "No Such Face At All", .S = 120};
  EXPECT_EQ(winprint::GdiSelectFont(0), 0);
  EXPECT_EQ(winprint::GdiSelectFont(9), -1);  // no such form font
  EXPECT_TRUE(Reported(-3003));
  Close();
}

}  // namespace
