// Text metrics of the handle API against fontTools: Liberation Sans at 12 pt on a 300-dpi
// page (50 pixels to the em), the metrics and the 8-bit widths 0x20 to 0xFF as
// tests/data/font_metrics.py reads them from the font's tables, within one pixel; and a
// face the device does not have, which the driver asks for in other character sets and
// then keeps in the ANSI set.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lib/graphics/tests/msdriver_fixture.h"

namespace {

// The font file fontconfig gives the face, through fc-match.
std::string FontFile(const char* face) {
  const std::string command = std::string("fc-match -f '%{file}' '") + face + "'";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return {};
  char buf[512] = {};
  const std::size_t n = fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  return std::string(buf, n);
}

std::vector<int> Numbers(const std::string& line) {
  std::vector<int> out;
  std::istringstream in(line);
  for (int v; in >> v;) out.push_back(v);
  return out;
}

TEST(MsDriverMetrics, LiberationSansTwelvePointEqualsFontToolsWithinAPixel) {
  const std::string file = FontFile("Liberation Sans");
  ASSERT_FALSE(file.empty());
  const std::string command = "/usr/bin/python3 '" QV_TEST_DATA "/font_metrics.py' '" + file + "' 50";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << "fontTools (python3-fonttools) is needed: " << out;
  const std::size_t nl = out.find('\n');
  const std::vector<int> metrics = Numbers(out.substr(0, nl)), widths = Numbers(out.substr(nl + 1));
  ASSERT_EQ(metrics.size(), 6u);
  ASSERT_EQ(widths.size(), 224u);

  const HDC dc = qvCreateRasterDC(300, 9);
  LOGFONTA lf{};
  lf.lfHeight = -50;
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Liberation Sans");
  const HFONT font = CreateFontIndirectA(&lf);
  ASSERT_NE(font, 0u);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  const int ours[] = {tm.tmAscent, tm.tmDescent, tm.tmHeight, tm.tmInternalLeading, tm.tmExternalLeading, tm.tmAveCharWidth};
  const char* names[] = {"ascent", "descent", "height", "internal leading", "external leading", "average width"};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours[i], metrics[static_cast<std::size_t>(i)], 1) << names[i];
  EXPECT_EQ(tm.tmFirstChar, 0x20);
  EXPECT_EQ(tm.tmLastChar, 0xFF);
  INT w[224];
  ASSERT_TRUE(GetCharWidthA(dc, 0x20, 0xFF, w));
  for (int i = 0; i < 224; ++i) EXPECT_NEAR(w[i], widths[static_cast<std::size_t>(i)], 1) << "byte 0x" << std::hex << 0x20 + i;
  // What is measured is what is drawn: a string's extent is the sum of its bytes' widths.
  SIZE s{};
  ASSERT_TRUE(GetTextExtentPointA(dc, "Gr\xFC\xDF" "e \x80", 7, &s));
  EXPECT_EQ(s.cx, w['G' - 0x20] + w['r' - 0x20] + w[0xFC - 0x20] + w[0xDF - 0x20] + w['e' - 0x20] + w[0] + w[0x80 - 0x20]);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

// A face no font has: the driver's retries in the symbol, Macintosh, Shift-JIS, Hangeul
// and Big5 sets find it nowhere, so the first font, in the ANSI set, is the one selected.
TEST(MsDriverMetrics, AMissingFaceKeepsTheAnsiFont) {
  MsRecording r;
  qvGfxTypeface missing;
  missing.Name(qvString("No Such Face At All"));
  const qvGfxFont font(r.driver->DevInfo(), &missing, In3(10000));
  r.driver->Font(&font);
  char face[32] = {};
  GetTextFaceA(r.recording, 32, face);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(r.recording, &tm));
  EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET) << face;
  EXPECT_STRNE(face, "No Such Face At All");
  // One font reached the recording: the retries were made and deleted on the table only.
  EXPECT_EQ(EmfLines(r.Finish(), {"FONT"}).size(), 1u);
}

}  // namespace
