// Form overlays as printer macros: the download decision with and without the status
// table, evictions with their deletes, the per-language begin, end and delete commands,
// and the commands of printer storage.
#include <algorithm>

#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/overlay_macros.h"
#include "printagent/drivers/printer_storage.h"
#include "printagent/drivers/tests/overlay_test.h"

namespace {

using drivers::MacroStatusEntry;

class OverlayMacros : public OverlayTest {};

std::string TableLine(int n, char storage, const std::string& name, const std::string& stamp, int page, int size) {
  return std::to_string(n) + " J" + storage + " " + name + " " + stamp + " " + std::to_string(page) + " " +
         std::to_string(size) + "\n";
}

constexpr const char* kTableHeaderLine = "Vorlane Macro&Font Status Table version 2\n";

TEST_F(OverlayMacros, DownloadDecisions) {
  const std::string overlay(20000, 'o');
  struct Case {
    char letter;
    bool forced;  // DownLoadForms on
    bool jit;
    int quota;
    std::string table;  // "" no table, else its entries
    std::string out;    // the bytes written (overlay as <O>)
    int macro;          // the page's macro number afterwards
    std::string after;  // the table's entries afterwards
    int result;
  } cases[] = {
      {'T', true, false, -1, "", "\x1b&f1Y\x1b&f0X<O>\x1b&f1X", 1, "", 0},
      {'T', true, true, -1, "", "", -1, "", 0},        // just in time: deferred
      {'P', false, false, -1, "", "", 1, "", 0},       // resident without a table
      {'F', false, false, -1, "", "", -1, "", -197},   // F and M need the table
      {'M', false, false, -1, "-", "", -1, "", -198},  // M needs a quota
      // M matching its entry: nothing sent; with another size the old one is deleted.
      {'M', false, false, 100000, TableLine(1, 'M', "INV.MDF", "202612170930", 0, 20000), "", 1,
       TableLine(1, 'M', "INV.MDF", "202612170930", 0, 20000), 0},
      {'M', false, false, 100000, TableLine(1, 'M', "inv.mdf", "202612170930", 0, 999),
       "\x1b&f1y8X\x1b&f1Y\x1b&f0X<O>\x1b&f1X", 1, TableLine(1, 'M', "inv.mdf", "202612170930", 0, 20000), 0},
      // Evictions in the table's order, each with its delete, before the download.
      {'M', false, false, 100000,
       TableLine(7, 'M', "a.mdf", "111", 0, 30000) + TableLine(8, 'M', "b.mdf", "222", 0, 50000) +
           TableLine(9, 'M', "c.mdf", "333", 0, 10000),
       "\x1b&f7y8X\x1b&f1Y\x1b&f0X<O>\x1b&f1X", 1,
       TableLine(8, 'M', "b.mdf", "222", 0, 50000) + TableLine(9, 'M', "c.mdf", "333", 0, 10000) +
           TableLine(1, 'M', "inv.mdf", "202612170930", 0, 20000),
       0},
      {'M', false, false, 50000,
       TableLine(7, 'M', "a.mdf", "111", 0, 30000) + TableLine(8, 'M', "b.mdf", "222", 0, 30000),
       "\x1b&f7y8X\x1b&f8y8X\x1b&f1Y\x1b&f0X<O>\x1b&f1X", 1, TableLine(1, 'M', "inv.mdf", "202612170930", 0, 20000),
       0},
      // Only macros of this form resident: no room, the table stays as it was.
      {'M', false, false, 30000, TableLine(7, 'M', "inv.mdf", "111", 0, 20000), "", -1,
       TableLine(7, 'M', "inv.mdf", "111", 0, 20000), -196},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseOverlays({overlay});
    JobState& j = Job();
    j.JustInTimeMacros = c.jit;
    j.active.macroquota = c.quota;
    j.active.outmst = c.table.empty() ? OptText() : OptText(Path("t.mst"));
    if (!c.table.empty()) Write("t.mst", kTableHeaderLine + (c.table == "-" ? std::string() : c.table));
    int r = 1;
    std::string out = Capture(kLangPCL, [&] { r = drivers::PrepareFormMacro(1, 0, !c.forced, c.letter, 0, true); });
    for (std::size_t at; (at = out.find(overlay)) != std::string::npos;) out.replace(at, overlay.size(), "<O>");
    EXPECT_EQ(r, c.result) << "case " << i << LogText();
    EXPECT_EQ(out, c.out) << "case " << i;
    EXPECT_EQ(j.formpages[0].macro, c.macro) << "case " << i;
    if (!c.table.empty() && c.table != "-") {
      EXPECT_EQ(Read(Path("t.mst")), kTableHeaderLine + c.after) << "case " << i;
    }
  }
}

// A form without a macro-begin format cannot define its overlay as a PCL 5 or PostScript
// macro: nothing is downloaded or recorded, the page keeps no macro (its overlay is then
// sent with each page), whether at once or just in time; with the format it is defined.
TEST_F(OverlayMacros, NoBeginFormatNoMacro) {
  struct Case {
    int lang;
    bool beginFormat;
    bool allowDeferral;
    int macro;         // the page's macro afterwards
    bool defined;      // recorded as defined in the printer
  } cases[] = {
      {kLangPCL, false, false, -1, false},        {kLangPCL, false, true, -1, false},
      {kLangPostScript, false, false, -1, false}, {kLangPCL, true, false, 2, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseOverlays({"\x1b*p100x100YHeader"});
    JobState& j = Job();
    j.JustInTimeMacros = 1;
    j.loadedForm.macroBegin.present = c.beginFormat;
    j.loadedForm.libMacroBegin.present = false;
    Drivers().definedMacros.clear();
    const std::string out =
        Capture(c.lang, [&] { EXPECT_EQ(drivers::PrepareFormMacro(2, 0, false, 'T', 0, c.allowDeferral), 0) << "case " << i; });
    EXPECT_EQ(j.formpages[0].macro, c.macro) << "case " << i;
    const std::vector<int32_t>& defined = Drivers().definedMacros;
    EXPECT_EQ(std::find(defined.begin(), defined.end(), 2) != defined.end(), c.defined) << "case " << i;
    if (!c.defined) {
      EXPECT_EQ(out, "") << "case " << i;
    } else {
      EXPECT_NE(out.find("\x1b&f2Y\x1b&f0X"), std::string::npos) << "case " << i << ": " << out;
    }
  }
}

// A resident overlay is not sent, but its page set-up is still cut out for the page start.
TEST_F(OverlayMacros, ResidentOverlaysKeepTheirPageSetup) {
  UseOverlays({"\x1b&l1O\x1b&l3Hbody"});
  EXPECT_EQ(Capture(kLangPCL, [&] { EXPECT_EQ(drivers::PrepareFormMacro(5, 0, true, 'P', 0, true), 0); }), "");
  EXPECT_EQ(Job().formpages[0].macro, 5);
  EXPECT_EQ(drivers::PageSetupOf(0).orientation, "\x1b&l1O");
  EXPECT_EQ(drivers::PageSetupOf(0).tray, "\x1b&l3H");
}

TEST_F(OverlayMacros, TwoPagesOnOneNumber) {
  UseOverlays({"A", "B"});
  Capture(kLangPCL, [&] {
    EXPECT_EQ(drivers::PrepareFormMacro(3, 0, false, 'T', 0, true), 0);
    EXPECT_EQ(drivers::PrepareFormMacro(3, 1, false, 'T', 0, true), 0);
  });
  EXPECT_EQ(Job().formpages[0].macro, -1);
  EXPECT_EQ(Job().formpages[1].macro, 3);
  // A page index equal to the count: -107, nothing done.
  EXPECT_EQ(Capture(kLangPCL, [&] { EXPECT_EQ(drivers::PrepareFormMacro(4, 2, false, 'T', 0, true), 0); }), "");
  EXPECT_TRUE(Reported(-107));
}

TEST_F(OverlayMacros, CommandsPerLanguage) {
  struct Case {
    int lang;
    int macro;
    int size;
    uint32_t flags;
    char letter;
    int keep;
    std::string begin, end;  // the formats (36 and 44)
    std::string kept;        // blob 170
    std::string wantBegin, wantEnd, wantDelete;
  } cases[] = {
      {kLangBracket, 258, 1000, 0, 'T', 0, "", "", "", B({0x1B, 0x5B, 0x6C, 0xEB, 0x03, 0x02, 0x01, 0x02}), "",
       B({0x1B, 0x5B, 0x49, 0x03, 0x00, 0x08, 0x01, 0x02})},
      {kLangPrescribe, 5, 10, 0, 'P', 0, "MCRO J%d;", "ENDM;", "", "DELM J5;MCRO J5;", "ENDM;", "DELM J5;"},
      {kLangTEC, 4, 10, 0, 'R', 0, "XD%d", "XE%d", "", "{XD4|}", "{XE4|}", ""},
      {kLangTEC, 4, 10, 0, 'T', 0, "XD%d", "XE%d", "", "", "", ""},
      {kLangCSI, 0, 300, kFlagFaxMode, 'P', 0, "\x1b[%d;%d&}", "\x1b[0&}", "", "\x1b[300;255&}", "", ""},
      {kLangCSI, 6, 300, 0, 'P', 1, "old%d", "old", std::string("KB%d\0KE%d\0KC%d", 14), "KB6", "KE6", ""},
      {kLangESCPage, 6, 300, 0, 'P', 1, "B%d", "E", "K%d,%d;", "K1,6;", "K0,6;", ""},
      {kLangESCPage, 6, 300, 0, 'P', 0, "B%d", "E%d", "", "B6", "E%d", ""},
      {kLangPCL, 12, 10, 0, 'P', 0, "\x1b&f%dY\x1b&f0X", "\x1b&f1X", "", "\x1b&f12Y\x1b&f0X", "\x1b&f1X", "\x1b&f12y8X"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseOverlays({std::string(static_cast<std::size_t>(c.size), 'x')});
    JobState& j = Job();
    j.deviceFlags = c.flags;
    j.active.macrotype = c.letter;
    j.active.keepmacroflag = c.keep;
    j.loadedForm.macroBegin = FormBlob{!c.begin.empty(), c.begin};
    j.loadedForm.macroEnd = FormBlob{!c.end.empty(), c.end};
    j.loadedForm.libMacroBegin = j.loadedForm.libMacroEnd = FormBlob{};
    j.loadedForm.keptMacros = FormBlob{!c.kept.empty(), c.kept};
    const bool temporary = c.letter == 'T';
    EXPECT_EQ(Capture(c.lang, [&] { EXPECT_EQ(drivers::BeginOverlayMacro(c.macro, 0, temporary), 0); }), c.wantBegin)
        << "case " << i;
    EXPECT_EQ(Capture(c.lang, [&] { EXPECT_EQ(drivers::EndOverlayMacro(c.macro, temporary), 0); }), c.wantEnd)
        << "case " << i;
    EXPECT_EQ(Capture(c.lang, [&] { drivers::DeleteOverlayMacro(c.macro); }), c.wantDelete) << "case " << i;
  }
  // An ESC [ overlay too long for its 16-bit length is refused.
  UseOverlays({std::string(65533, 'x')});
  EXPECT_EQ(Capture(kLangBracket, [&] { EXPECT_EQ(drivers::BeginOverlayMacro(1, 0, true), -437); }), "");
  EXPECT_TRUE(Reported(-437));
}

TEST_F(OverlayMacros, PrinterStorageCommands) {
  JobState& j = Job();
  j.active.fixeddiskVolumeNumber = "2";
  j.active.flashmemVolumeNumber = "1";
  struct Case {
    int lang;
    uint32_t flags;
    std::function<void()> call;
    std::string out;
  } cases[] = {
      {kLangPCL, 0, [] { drivers::BeginStoredFormDownload(7, 1234); },
       "\x1b%-12345X@PJL FSMKDIR NAME=\"0:\\pcl\"\r\n@PJL FSMKDIR NAME=\"2:\\pcl\\macros\"\r\n"
       "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=1234 NAME=\"2:\\pcl\\macros\\7\"\r\n"},
      {kLangPCL, kFlag100, [] { drivers::EndStoredFormDownload(7); },
       "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b&f7Y\x1b&n2W\x05" "7"},
      {kLangPCL, kFlag200, [] { drivers::EndStoredFormDownload(7); }, "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n"},
      {kLangPCL, kFlag8000, [] { drivers::BeginStoredFormDownload(7, 99); },
       "\x1b%-12345X\x1b\x01\x02MACRODDC,7,\x03\x1b%-12345X\x1b\x01\x02MACROLDC,7,99,"},
      {kLangPCL, 0, [] { drivers::InitPrinterVolume(); },
       "\x1b%-12345X@PJL FSINIT VOLUME=\"2:\"\r\n@PJL ENTER LANGUAGE=PCL\r\n"},
      {kLangPCL, 0, [] { drivers::PCLSendModeF(); }, B({0x1B, 0x5B, 0x4B, 0x03, 0x00, 0x06, 0xC0, 0x00, 'F'})},
      {kLangPCL, kFlag200, [] { drivers::PCLSendMode1(); }, ""},
      {kLangPostScript, 0, [] { drivers::InitPrinterVolume(); },
       "(%disk%) <</LogicalSize 0 /InitializeAction 1>> setdevparams\r\n"},
      {kLangPostScript, 0, [] { drivers::BeginStoredFormDownload(3, 0); },
       "(%disk%Resource/Form/vorlane_3) (w) file /handle exch def\r\nhandle (<<) writestring\r\n"},
      {kLangPostScript, kFlag100, [] { drivers::DefinePSFormProcedure(kFlag100, 3); },
       "/vorlmacro_3 {/vorlane_3 /Form resourcestatus {pop 2 eq { { (%disk2%Resource/Form/vorlane_3) run} stopped { "
       "pop (%flash1%Resource/Form/vorlane_3) run } if } {/vorlane_3 /Form findresource}ifelse execform}if}bind "
       "def\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    j.deviceFlags = cases[i].flags;
    EXPECT_EQ(Capture(cases[i].lang, cases[i].call), cases[i].out) << "case " << i;
  }
}

// Letter H on PCL: the measured size is exactly the bytes up to the next UEL.
TEST_F(OverlayMacros, DiskDownloadSizeIsExact) {
  UseOverlays({"\x1b&l1O\x1b*p0x0Y(disk overlay)"});
  Job().active.fixeddiskVolumeNumber = "0";
  const std::string out = Capture(kLangPCL, [&] { EXPECT_EQ(drivers::PrepareFormMacro(7, 0, false, 'H', 0, true), 0); });
  const std::string head = "NAME=\"0:\\pcl\\macros\\7\"\r\n";
  const std::size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t end = out.find("\x1b%-12345X", at);
  const std::string sent = "\x1b*p0x0Y(disk overlay)";  // the orientation is cut out
  EXPECT_EQ(out.substr(at + head.size(), end - at - head.size()), sent);
  EXPECT_NE(out.find("SIZE=" + std::to_string(sent.size()) + " "), std::string::npos) << out;
}

}  // namespace
