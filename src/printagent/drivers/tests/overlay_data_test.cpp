// The overlay sender: page set-up commands cut out of macro overlays, PostScript disk
// strings, ZPL stored format names, PCL XL ReadStream blocks and the label printers'
// stored resources.
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/tests/overlay_test.h"
#include <cstring>

namespace {

using drivers::PageSetupOf;

class OverlayData : public OverlayTest {
 protected:
  // The bytes the page's overlay sends into a macro (or into the page), and the count.
  std::string Send(int lang, int64_t& count, bool definition = true, int macro = 7) {
    int r = 1;
    std::string out = Capture(lang, [&] { r = drivers::SendOverlayData(0, count, true, false, macro, definition); });
    EXPECT_EQ(r, 0) << LogText();
    return out;
  }
};

TEST_F(OverlayData, PclSetupLeavesMacros) {
  struct Case {
    std::string overlay;
    std::string sent;
    std::string all, orientation, size, tray;
  } cases[] = {
      {"\x1b&l1O\x1b&l2A\x1b&l6Drest", "\x1b&l6Drest", "\x1b&l1O\x1b&l2A", "\x1b&l1O", "\x1b&l2A", ""},
      // No digit, a small letter, a letter past P: left in place.
      {"\x1b&lA\x1b&l1o\x1b&l4Q", "\x1b&lA\x1b&l1o\x1b&l4Q", "", "", "", ""},
      {"x\x1b&l25H\x1b&l1P", "x", "\x1b&l25H\x1b&l1P", "", "", "\x1b&l25H"},
      // Binary data that looks like a command stays: raster rows, transparent print.
      {"\x1b*b5W\x1b&l1O\x1b&l2A", "\x1b*b5W\x1b&l1O", "\x1b&l2A", "", "\x1b&l2A", ""},
      {"\x1b&p5X\x1b&l3H\x1b*r1A", "\x1b&p5X\x1b&l3H\x1b*r1A", "", "", "", ""},
      // A command cut off by the piece's end stays.
      {"abc\x1b&l1", "abc\x1b&l1", "", "", "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseOverlays({cases[i].overlay});
    int64_t count = 0;
    EXPECT_EQ(Send(kLangPCL, count), cases[i].sent) << "case " << i;
    EXPECT_EQ(count, static_cast<int64_t>(cases[i].sent.size())) << "case " << i;
    const drivers::PageSetupStrings& s = PageSetupOf(0);
    EXPECT_EQ(s.allSetup, cases[i].all) << "case " << i;
    EXPECT_EQ(s.orientation, cases[i].orientation) << "case " << i;
    EXPECT_EQ(s.pageSize, cases[i].size) << "case " << i;
    EXPECT_EQ(s.tray, cases[i].tray) << "case " << i;
  }
  // Commands past the first piece of 992 bytes stay; so does the set-up of an overlay
  // drawn on the page, where no macro holds it.
  UseOverlays({std::string(1000, 'x') + "\x1b&l1O--"});
  int64_t count = 0;
  EXPECT_EQ(Send(kLangPCL, count), std::string(1000, 'x') + "\x1b&l1O--");
  UseOverlays({"\x1b&l1Opage"});
  EXPECT_EQ(Send(kLangPCL, count, false), "\x1b&l1Opage");
}

TEST_F(OverlayData, PageSetupSentOncePerChange) {
  UseOverlays({"\x1b&l1O\x1b&l3H\x1b&l2Aone", "\x1b&l1O\x1b&l4H\x1b&l2Atwo"});
  std::string out = Capture(kLangPCL, [&] {
    for (int p = 0; p < 2; ++p) {
      int64_t count = 0;
      drivers::SendOverlayData(p, count, false, false, p + 1, true);
    }
    drivers::SendPageSetup(0);
    drivers::SendPageSetup(1);
    drivers::SendPageSetup(1);
  });
  EXPECT_EQ(out, "\x1b&l3H\x1b&l2A\x1b&l1O\x1b&l4H");
}

TEST_F(OverlayData, PostScriptDiskStrings) {
  Job().active.macrotype = 'H';
  struct Case {
    std::string overlay;
    int strings;          // "handle (" ... ") writestring" pairs
    std::string contains;  // a piece of what is sent
  } cases[] = {
      {"a\\(b)c\\n", 1, "handle (a\\\\\\(b\\)c\\\\n) writestring\r\n"},
      {std::string(63000, 'x'), 2, "handle () writestring\r\n"},
      {std::string(62999, 'x') + "(", 2, "x) writestring\r\nhandle (\\("},  // never inside an escape
      {std::string(130000, 'y'), 3, ") writestring\r\nhandle (yyy"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseOverlays({cases[i].overlay});
    int64_t count = 0;
    const std::string out = Send(kLangPostScript, count);
    int strings = 0;
    for (std::size_t at = 0; (at = out.find("handle (", at)) != std::string::npos; ++at) ++strings;
    EXPECT_EQ(strings, cases[i].strings) << "case " << i;
    EXPECT_EQ(count, static_cast<int64_t>(out.size())) << "case " << i;
    EXPECT_NE(out.find(cases[i].contains), std::string::npos) << "case " << i;
    // Each string holds at most 63000 characters.
    for (std::size_t at = 0; (at = out.find("handle (", at)) != std::string::npos; ++at)
      EXPECT_LE(out.find(") writestring", at) - at - 8, 63000u) << "case " << i;
  }
}

TEST_F(OverlayData, ZplStoredFormatsTakeTheMacroNumber) {
  struct Case {
    std::string overlay;
    std::string sent;
  } cases[] = {
      {"^XA^DFR:ABCDEFGH.ZPL^FS", "^XA^DFR:00000007.ZPL^FS"},
      // The name split between two pieces is finished in the next.
      {std::string(987, '.') + "^DFR:ABCDEFGH^FS", std::string(987, '.') + "^DFR:00000007^FS"},
      {"^DFR:AB", "^DFR:00"},  // never past the overlay
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseOverlays({cases[i].overlay});
    int64_t count = 0;
    EXPECT_EQ(Send(kLangZPL, count), cases[i].sent) << "case " << i;
  }
  UseOverlays({"^XA^FXsetup^FS^FO1,1"});
  int64_t count = 0;
  Send(kLangZPL, count);
  EXPECT_EQ(PageSetupOf(0).allSetup, "^FXsetup^FS");
}

TEST_F(OverlayData, PclXlStreamsInReadStreamBlocks) {
  // Header: 8-character length and the set-up records; stream data: blob 36 and the
  // overlay proper, 150000 bytes in all.
  const std::string records = B({0x00});
  const std::string lead = ") HP-PCL XL;2;0\n";
  Job().loadedForm.macroBegin = FormBlob{true, lead};
  const std::string proper(150000 - lead.size(), 'p');
  char len[9];
  std::snprintf(len, sizeof len, "%8zu", records.size());
  UseOverlays({std::string(len) + records + proper});
  int64_t count = 0;
  const std::string out = Send(kLangPCLXL, count);
  EXPECT_EQ(count, static_cast<int64_t>(proper.size()));
  std::vector<uint32_t> blocks;
  for (std::size_t at = 0; at + 13 <= out.size();) {
    ASSERT_EQ(static_cast<uint8_t>(out[at]), 0xC2) << at;
    uint32_t n = 0;
    std::memcpy(&n, out.data() + at + 1, 4);
    EXPECT_EQ(out.substr(at + 5, 3), B({0xF8, 0x8C, 0x5C}));
    blocks.push_back(n);
    at += 13 + n;
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{65000, 65000, 20000}));
  EXPECT_EQ(out.substr(13, lead.size()), lead);
  // On the page, the overlay proper as it stands.
  EXPECT_EQ(Send(kLangPCLXL, count, false), proper);
  // A header longer than the overlay is a short read.
  UseOverlays({"     900abc"});
  EXPECT_EQ(Capture(kLangPCLXL, [&] { EXPECT_EQ(drivers::SendOverlayData(0, count, true, false, 1, true), -5); }), "");
}

TEST_F(OverlayData, StoredFormatsRecordTheirResources) {
  // Header: length, one record of type 0 naming the format.
  const std::string header = "       1       0       6INV001";
  const std::string h = std::string(8 - std::to_string(header.size()).size(), ' ') + std::to_string(header.size());
  UseOverlays({h + header + "^XA^DFINV001^FS~DGLOGO.GRF,100,10,xx~CD;~DBFONT1;^XZ"});
  int64_t count = 0;
  const std::string out = Send(kLangZPLStored, count);
  EXPECT_EQ(out, "^XA^DFINV001^FS~DGLOGO.GRF,100,10,xx~CD;~DBFONT1;^XZ");
  EXPECT_EQ(Job().IcfName.value_or(""), "INV001");
  const std::vector<DownloadedResource>& d = Drivers().downloaded;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "LOGO.GRF");
  EXPECT_EQ(d[1].name, "FONT1");
  // EPL: after a line feed FS, ES or GM and a quoted name.
  UseOverlays({"       0\nFK\"X\"\nGM\"PIC\"10\nES\"SOFT\"\n"});
  Send(kLangEPLStored, count);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "PIC");
  EXPECT_EQ(d[0].kind, 'G');
  EXPECT_EQ(d[1].kind, 'E');
}

TEST_F(OverlayData, PostScriptStructuredHeader) {
  Job().deviceFlags = kFlagPSStructuredOverlay;
  auto rec = [](int type, const std::string& data) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%8zu%8d", data.size(), type);
    return buf + data;
  };
  const std::string body = "       3" + rec(0, "%d setpapertray\r\n") + rec(1, "2") + rec(2, "a4\r\n");
  char len[9];
  std::snprintf(len, sizeof len, "%8zu", body.size());
  UseOverlays({len + body + "overlay"});
  int64_t count = 0;
  EXPECT_EQ(Send(kLangPostScript, count), "overlay");
  EXPECT_EQ(PageSetupOf(0).tray, "2 setpapertray\r\n");
  EXPECT_EQ(PageSetupOf(0).pageSize, "a4\r\n");
  // A record longer than the header is refused.
  UseOverlays({"      24       1       9 99overlay-----"});
  EXPECT_EQ(Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::SendOverlayData(0, count, true, false, 1, true), -5); }),
            "");
}

}  // namespace
