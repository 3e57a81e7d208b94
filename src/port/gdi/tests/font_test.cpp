#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "port/gdi/device_context.h"
#include "port/gdi/font_catalog.h"
#include "port/gdi/tests/gdi_test_util.h"
#include "port/shared_library.h"

namespace port::gdi {
namespace {

std::unique_ptr<DeviceContext> Raster(int dpi = 600) {
  GdiError e;
  auto dc = CreateRasterDC(dpi, DevMode{.paperSize = 9}, e);
  EXPECT_TRUE(dc) << e.text;
  return dc;
}

// The Windows faces forms name are names of metric-compatible fonts, by our fonts.conf:
// the font keeps the name asked for and measures as the free font does; fc-match, given
// the same file, agrees.
TEST(GdiFonts, WindowsFacesMapToMetricCompatibleFonts) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
      {"Microsoft Sans Serif", "Liberation Sans"}, {"MS Sans Serif", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},
  };
  auto dc = Raster();
  ASSERT_TRUE(dc);
  const std::string conf = FontCatalog::ConfigPath();
  ASSERT_FALSE(conf.empty());
  auto extent = [&](const std::string& face) {
    LogFont lf;
    lf.height = -100;
    lf.faceName = face;
    const GdiObject f = dc->CreateFontIndirect(lf);
    EXPECT_NE(f, kNoObject) << face << ": " << dc->lastError().text;
    dc->SelectObject(f);
    Size s;
    dc->GetTextExtentPointA("Quantity 1,234.50 Wg", s);
    const std::string name = dc->GetTextFace();
    dc->SelectObject(kStockSystemFont);
    dc->DeleteObject(f);
    return std::make_pair(name, s.cx);
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto [name, width] = extent(cases[i].face);
    EXPECT_EQ(name, cases[i].face) << "case " << i;
    EXPECT_EQ(width, extent(cases[i].family).second) << "case " << i;
    const std::string matched =
        testing::RunTool("FONTCONFIG_FILE='" + conf + "' fc-match -f '%{family[0]}' '" + cases[i].face + "'");
    EXPECT_EQ(matched, cases[i].family) << "case " << i << " (fc-match)";
    // Our configuration adds the Windows name to the family itself.
    const std::string families =
        testing::RunTool("FONTCONFIG_FILE='" + conf + "' fc-list '" + cases[i].family + "' family");
    EXPECT_NE(families.find(cases[i].face), std::string::npos) << "case " << i << ": " << families;
  }
  // Times and Courier differ from the sans face in width: the mapping is not one font.
  EXPECT_NE(extent("Times New Roman").second, extent("Arial").second);
  EXPECT_NE(extent("Courier New").second, extent("Arial").second);
}

TEST(GdiFonts, CreationFailsForUnknownFacesAndUncoveredCharsets) {
  struct Case {
    const char* face;
    uint8_t charset;
    bool created;
  } cases[] = {
      {.face = "Arial", .charset = kAnsiCharset, .created = true},
      {.face = "Arial", .charset = kRussianCharset, .created = true},
      {.face = "Arial", .charset = kShiftJisCharset, .created = false},
      {.face = "Arial", .charset = kDefaultCharset, .created = true},
      {.face = "No Such Face", .charset = kDefaultCharset, .created = false},
      {.face = "", .charset = kDefaultCharset, .created = true},
  };
  auto dc = Raster();
  ASSERT_TRUE(dc);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    LogFont lf;
    lf.faceName = cases[i].face;
    lf.charSet = cases[i].charset;
    const GdiObject f = dc->CreateFontIndirect(lf);
    EXPECT_EQ(f != kNoObject, cases[i].created) << "case " << i;
    if (f == kNoObject) {
      EXPECT_EQ(dc->lastError().code, kErrNoFont) << "case " << i;
    }
  }
}

// At an em of 2048 device pixels the advances are the face's design widths, which for a
// face metric-compatible with Arial are Arial's published ones; so are the cell metrics.
TEST(GdiFonts, WidthsAndMetricsAtTheDesignGrid) {
  auto dc = Raster();
  ASSERT_TRUE(dc);
  LogFont lf;
  lf.height = -2048;
  lf.faceName = "Arial";
  dc->SelectObject(dc->CreateFontIndirect(lf));
  struct Case {
    char c;
    int32_t width;
  } cases[] = {{' ', 569}, {'A', 1366}, {'a', 1139}, {'i', 455}, {'W', 1933}, {'m', 1706}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int32_t w = 0;
    ASSERT_TRUE(dc->GetCharWidth(static_cast<unsigned char>(cases[i].c), static_cast<unsigned char>(cases[i].c), &w));
    EXPECT_EQ(w, cases[i].width) << "case " << i;
    int32_t ww = 0;
    ASSERT_TRUE(dc->GetCharWidthW(static_cast<unsigned char>(cases[i].c), static_cast<unsigned char>(cases[i].c), &ww));
    EXPECT_EQ(ww, cases[i].width) << "case " << i;
  }
  Size s;
  ASSERT_TRUE(dc->GetTextExtentPointA("Wai", s));
  EXPECT_EQ(s.cx, 1933 + 1139 + 455);
  TextMetrics tm;
  ASSERT_TRUE(dc->GetTextMetrics(tm));
  EXPECT_EQ(tm.ascent, 1854);
  EXPECT_EQ(tm.descent, 434);
  EXPECT_EQ(tm.height, 2288);
  EXPECT_EQ(tm.internalLeading, 240);
  EXPECT_EQ(tm.pitchAndFamily & 1, 1);  // variable pitch
  // The euro sign of code page 1252 (0x80) has its own width, not the missing glyph's.
  int32_t euro = 0;
  ASSERT_TRUE(dc->GetCharWidth(0x80, 0x80, &euro));
  int32_t euroW = 0;
  ASSERT_TRUE(dc->GetCharWidthW(0x20AC, 0x20AC, &euroW));
  EXPECT_EQ(euro, euroW);
}

TEST(GdiFonts, EnumerationListsFamiliesAndTheirFaces) {
  auto dc = Raster();
  ASSERT_TRUE(dc);
  const std::vector<EnumeratedFont> families = dc->EnumFontFamilies("");
  for (const char* name : {"Liberation Sans", "Arial", "Times New Roman", "Courier New", "DejaVu Sans"}) {
    auto it = std::find_if(families.begin(), families.end(),
                           [&](const EnumeratedFont& f) { return f.logFont.faceName == name; });
    ASSERT_NE(it, families.end()) << name;
    EXPECT_EQ(it->logFont.weight, kWeightNormal) << name;
    EXPECT_EQ(it->logFont.italic, 0) << name;
    EXPECT_EQ(it->logFont.charSet, kAnsiCharset) << name;
    EXPECT_EQ(it->fontType, kTrueTypeFontType) << name;
    // Cell height minus internal leading is the em: the design grid in device pixels.
    EXPECT_GE(it->metrics.height - it->metrics.internalLeading, 1000) << name;
  }
  auto sans = std::find_if(families.begin(), families.end(),
                           [](const EnumeratedFont& f) { return f.logFont.faceName == "Arial"; });
  EXPECT_EQ(sans->metrics.height - sans->metrics.internalLeading, 2048);
  EXPECT_NE(std::find(sans->charsets.begin(), sans->charsets.end(), kRussianCharset), sans->charsets.end());
  EXPECT_EQ(std::find(sans->charsets.begin(), sans->charsets.end(), kShiftJisCharset), sans->charsets.end());
  // A family asked for by a name of any case lists its faces under that family's name.
  const std::vector<EnumeratedFont> faces = dc->EnumFontFamilies("arial");
  ASSERT_EQ(faces.size(), 4u);
  int bold = 0, italic = 0;
  for (const EnumeratedFont& f : faces) {
    EXPECT_EQ(f.logFont.faceName, "Arial");
    bold += f.logFont.weight > 550, italic += f.logFont.italic;
  }
  EXPECT_EQ(bold, 2);
  EXPECT_EQ(italic, 2);
  EXPECT_TRUE(dc->EnumFontFamilies("No Such Family").empty());
}

// The catalogue keeps a failed load for the process, so the absent library is tried in a
// child of its own: a fresh one ("threadsafe" runs the test again in a new process), since
// a forked child would inherit the fonts the tests before it loaded.
TEST(GdiFonts, WithoutFontconfigFontsFailNamingIt) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        port::ScopedLibraryRefusal refused("libfontconfig");
        auto dc = Raster();
        LogFont lf;
        lf.faceName = "Arial";
        const bool failed = dc && dc->CreateFontIndirect(lf) == kNoObject && dc->lastError().code == kErrNoLibrary &&
                            dc->lastError().text.find("libfontconfig") != std::string::npos;
        if (dc) std::fprintf(stderr, "%d %s\n", dc->lastError().code, dc->lastError().text.c_str());
        std::_Exit(failed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace port::gdi
