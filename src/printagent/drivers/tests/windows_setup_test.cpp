// The Windows printer's set-up logic that needs no device: the device string, papers,
// trays, duplex modes and the page marks of a recorded document.
#include <gtest/gtest.h>

#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/windows_device.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_page_marks.h"

namespace {

using winprint::DeviceString;
using port::gdi::Paper;

// Checks the Windows printer's set-up functions by value, mostly with tables of inputs and
// expected results. Parsing, paper matching, tray choice, duplex values and margin conversion are
// called directly, while the cases that depend on configuration load an ini text through the
// fixture first. Page marks are compared byte for byte and one is decoded again, which pins the
// layout as well as the round trip. Reported problems are observed through the fixture's messages
// and log text.
class WindowsSetup : public DriverTest {};

TEST_F(WindowsSetup, DeviceStrings) {
  struct Case {
    const char* text;
    int result;
    DeviceString want;
    // Both known messages are tested in each case, so a case expecting 0 also proves that neither
    // was reported.
    int message;  // reported, or 0
  } cases[] = {
      {"office", 0, {.printer = "office"}, 0},
      {"office,LPT1:/EMF=/tmp/doc.emf", 0, {.printer = "office", .port = "LPT1:", .metafile = "/tmp/doc.emf"}, 0},
      {"office/FILE=out.pdf", 0, {.printer = "office", .printFile = "out.pdf"}, 0},
      {"office/file=a/b.pdf", 0, {.printer = "office", .printFile = "a/b.pdf"}, 0},  // a path with slashes
      {"office/x/RAW", 0, {.printer = "office/x"}, -422},  // another option follows the last slash
      {"office/Q", 0, {.printer = "office"}, 0},
      {"office/RAW", 0, {.printer = "office"}, -422},  // reported, printed normally
      {"COM2", 0, {.port = "COM2"}, 0},
      {"office,backroom", -99, {.printer = "office"}, -3009},
      {"", 0, {}, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Reports must not carry over between cases: case 4 expects -422 and the next one expects
    // none.
    UseIni("");
    DeviceString got;
    EXPECT_EQ(winprint::ParseDeviceString(cases[i].text, got), cases[i].result) << "case " << i;
    EXPECT_EQ(got.printer, cases[i].want.printer) << "case " << i;
    EXPECT_EQ(got.port, cases[i].want.port) << "case " << i;
    EXPECT_EQ(got.metafile, cases[i].want.metafile) << "case " << i;
    EXPECT_EQ(got.printFile, cases[i].want.printFile) << "case " << i;
    for (int n : {-422, -3009}) EXPECT_EQ(Reported(n), n == cases[i].message) << "case " << i << " message " << n;
  }
}

// Requested sizes are in thousandths of an inch and papers in tenths of a millimetre, so 8500 by
// 11000 becomes 2159 by 2794, the letter entry. Orientation 2 compares with the sides swapped. A
// height of 13500 becomes 3429, about 4% from legal but 23% from letter, hence code 5. Code 0
// means that no paper fits.
TEST_F(WindowsSetup, PaperMatching) {
  const std::vector<Paper> papers = {{1, "na_letter", 2159, 2794}, {5, "na_legal", 2159, 3556}, {9, "iso_a4", 2100, 2970}};
  struct Case {
    int width, height, orientation, code;
  } cases[] = {
      {8500, 11000, 1, 1},   // letter
      {11000, 8500, 2, 1},   // letter on its side
      {8268, 11693, 1, 9},   // A4
      {8500, 14000, 1, 5},   // legal
      {8500, 13500, 1, 5},   // nearest is legal
      {4000, 6000, 1, 0},    // 0.2 or more against every paper
      {11000, 8500, 1, 0},   // landscape size as portrait: no fit
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(winprint::MatchPaperSize(papers, cases[i].width, cases[i].height, cases[i].orientation), cases[i].code)
        << "case " << i;
  // An error of exactly 0.2 no longer fits: width off by 20% of 1000, height exact.
  EXPECT_EQ(winprint::MatchPaperSize({{3, "x", 1000, 1000}}, 4724, 3937, 1), 0);
  // The limit is applied to whole tenths of a millimetre: 4724 gives 1199.9, which counts as 1200
  // and is off by exactly 0.2, whereas 4720 gives 1198.9, counts as 1199 and still fits.
  EXPECT_EQ(winprint::MatchPaperSize({{3, "x", 1000, 1000}}, 4720, 3937, 1), 3);
  // A printer that lists no papers yields 0, the same answer as no fit.
  EXPECT_EQ(winprint::MatchPaperSize({}, 8500, 11000, 1), 0);
}

// Tray 2 is among the bins and maps to itself without a key. Tray 3 is not, so its key decides: in
// "9 4" the 9 is passed over because the printer lacks it, and 4 is taken. The doubled space in
// the third case must not count as an entry or end the list.
TEST_F(WindowsSetup, TrayMapping) {
  const std::vector<int16_t> bins = {1, 2, 4};
  struct Case {
    const char* ini;
    int tray, bin;
  } cases[] = {
      {"", 2, 2},                                            // a bin of the printer
      {"[Windows]\nWindowsInputTrayMapping_3=9 4\n", 3, 4},  // the first listed bin it has
      {"[Windows]\nWindowsInputTrayMapping_3=9  2 4\n", 3, 2},
      {"[Windows]\nWindowsInputTrayMapping_3=9 8\n", 3, 7},  // none usable: automatic
      {"", 3, 7},                                            // no key: automatic
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni(cases[i].ini);
    EXPECT_EQ(winprint::MapInputTray(cases[i].tray, bins), cases[i].bin) << "case " << i;
  }
}

// Settings 0 to 2 map to the value one higher, and anything outside that range, such as 3 or -1,
// falls back to 1. The textual form follows the same rule, with empty text also giving 1.
TEST_F(WindowsSetup, DuplexModes) {
  const int want[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {-1, 1}};
  for (const auto& w : want) EXPECT_EQ(winprint::DuplexModeFor(w[0]), w[1]) << "setting " << w[0];
  const std::pair<const char*, int> marks[] = {{"", 1}, {"0", 1}, {"1", 2}, {"2", 3}, {"5", 1}};
  for (const auto& [text, mark] : marks) EXPECT_EQ(winprint::DuplexMarkFor(text), mark) << text;
}

// Numbers are stored low byte first after the four-letter tag and a four-byte kind: 4800 is 0x12C0
// and appears as C0 12 00 00. The negative last value, -2, shows that the fields are signed 32-bit
// numbers.
TEST_F(WindowsSetup, PageMarkLayouts) {
  const winprint::DeviceCapsMark caps = {4800, 6600, 600, 600, 203, 279, 5100, 6600, 150, -2};
  EXPECT_EQ(winprint::EncodeDocumentMark(caps),
            std::string("QVEM") + B({101, 0, 0, 0, 0xC0, 0x12, 0, 0, 0xC8, 0x19, 0, 0, 0x58, 2, 0, 0, 0x58, 2, 0, 0,
                                     203, 0, 0, 0, 0x17, 1, 0, 0, 0xEC, 0x13, 0, 0, 0xC8, 0x19, 0, 0, 150, 0, 0, 0,
                                     0xFE, 0xFF, 0xFF, 0xFF}));
  // Tray 260 does not fit in one byte, so its two-byte field must read 4, 1. The four page
  // settings take two bytes each, and the margins and sizes take four each.
  const winprint::PageBeginMark page = {.orientation = 2, .duplex = 3, .paper = 9, .tray = 260,
                                        .left = 64, .top = 85, .width = 2159, .height = 2794};
  const std::string begin = winprint::EncodePageBeginMark(page);
  EXPECT_EQ(begin, std::string("QVEM") + B({2, 0, 0, 0, 2, 0, 3, 0, 9, 0, 4, 1, 0, 0, 0, 0, 64, 0, 0, 0, 85, 0, 0, 0,
                                            0x6F, 8, 0, 0, 0xEA, 0x0A, 0, 0}));
  EXPECT_EQ(winprint::EncodePageEndMark(), std::string("QVEM") + B({3, 0, 0, 0}));
  winprint::PageBeginMark back;
  ASSERT_TRUE(winprint::DecodePageBeginMark(begin, back));
  // Tray and height are the telling fields to read back: one needs both of its bytes, and the
  // other occupies the last four bytes of the mark.
  EXPECT_EQ(back.tray, 260);
  EXPECT_EQ(back.height, 2794);
  EXPECT_EQ(winprint::PageMarkKind(winprint::EncodeDocumentMark(caps)), 101);
  // The whole page-begin mark is 36 bytes, so 35 is one short. Kind 0 stands for data that is no
  // mark, whether by length or by a wrong tag.
  EXPECT_EQ(winprint::PageMarkKind(begin.substr(0, 35)), 0);  // short: not a mark
  EXPECT_EQ(winprint::PageMarkKind("QVEX" + begin.substr(4)), 0);
}

// The result is dots times 254 divided by the resolution, rounded to nearest: 75 dots at 300 give
// 63.5 and become 64, and a single dot gives 0.85 and becomes 1 instead of vanishing.
TEST_F(WindowsSetup, MarginsInTenthsOfAMillimetre) {
  const int cases[][3] = {{75, 300, 64}, {2550, 300, 2159}, {3300, 300, 2794}, {1, 300, 1}, {0, 300, 0}, {600, 600, 254}};
  for (const auto& c : cases) EXPECT_EQ(winprint::DotsToTenthMm(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

// Both errors are reported before the log is read, so the second must be added without displacing
// the first.
TEST_F(WindowsSetup, SystemErrors) {
  winprint::ReportSystemError({.code = 5, .text = "Input/output error"});
  winprint::ReportSystemError({.code = 1030, .text = "client-error-not-found"});
  EXPECT_NE(LogText().find("[400](5) Input/output error"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("[400](1030) client-error-not-found"), std::string::npos) << LogText();
}

}  // namespace
