// Job prologue and epilogue, page start and end, and font download: the device texts of
// the form sent as each language and setting asks.
#include <functional>
#include <fstream>

#include "printagent/drivers/document_end.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/font_download.h"
#include "printagent/drivers/job_prologue.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/inline_fonts.h"

namespace {

class Document : public DriverTest {
 protected:

  static void Texts(const std::string& start, const std::string& end, const std::string& copies = "") {
    LoadedForm& lf = Job().loadedForm;
    // Replaced as the form loader replaces it, which says so first.
    drivers::FormPrologueReplaced();
    lf.prologue = FormBlob{!start.empty(), start};
    lf.epilogue = FormBlob{!end.empty(), end};
    lf.printTemplate = FormBlob{!copies.empty(), copies};
  }
};

TEST_F(Document, Prologues) {
  JobState& j = Job();
  struct Case {
    int lang;
    uint32_t flags;
    char storage;
    int downloadmacros;
    int ncopies;
    std::string start, copies;
    std::string out;
  } cases[] = {
      // Flash storage through PJL: the ENTER line becomes FLASHSIMM.
      {kLangPCL, kFlag2000, 'R', 1, 0, "@PJL JOB\r\n@PJL ENTER LANGUAGE = PCL\r\n\x1b" "E", "",
       "@PJL JOB\r\n@PJL ENTER LANGUAGE = FLASHSIMM\n@PJL ENTER LANGUAGE = PCL\r\n\x1b" "E"},
      // Without "@PJL ENTER" the text goes unchanged.
      {kLangPCL, kFlag2000, 'R', 1, 0, "\x1b" "E", "", "\x1b" "E"},
      // The LFORMAT line fills the text's one %s (empty without formatting asked for).
      {kLangPCL, kFlag200, 'R', 1, 0, "A%sB", "", "AB"},
      {kLangPCL, 0, 'T', 1, 2, "\x1b" "E", "\x1b&l%dX", "\x1b" "E\x1b&l2X"},
      // Two copies in language 4: the command's last byte becomes the count.
      {kLangBracket, 0, 'T', 1, 2, "S", "ab\x01", "Sab\x02"},
      // PostScript permanent storage with the procedures already in the printer.
      {kLangPostScript, kFlag4000, 'P', 0, 0, "%!\r\n/x 1 def save 1 2", "", "%!\r\n/x 1 def save VorlaneDict begin\n"},
      {kLangPostScript, kFlag400, 'T', 1, 0, "%!\r\n", "", "%!\r\n%%BeginSetup\r\n"},
      {kLangPCLXL, 0, 'T', 1, 5, "XL", "#%d", "XL"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    j.deviceFlags = c.flags;
    j.active.macrotype = c.storage;
    j.active.downloadmacros = c.downloadmacros;
    j.active.ncopies = c.ncopies;
    j.active.flashmemformat = 0;
    j.active.fixeddiskformat = 0;
    Texts(c.start, "", c.copies);
    EXPECT_EQ(Capture(c.lang, [&] { EXPECT_EQ(drivers::StartDocument(), 0) << "case " << i; }), c.out)
        << "case " << i;
  }
  // A start text whose conversions do not match fails the job.
  j.deviceFlags = kFlag200;
  Texts("%d%s", "");
  Capture(kLangPCL, [&] { EXPECT_EQ(drivers::StartDocument(), -3040); });
  EXPECT_TRUE(Reported(-3040));
}

TEST_F(Document, StartJobPasswordIsASettingNeverLogged) {
  JobState& j = Job();
  j.deviceFlags = kFlag4000;
  j.active.macrotype = 'P';
  j.active.downloadmacros = 1;
  Texts("%!\r\nsave x", "");
  // No password anywhere: the setting's default, the printers' own 0, as an integer.
  const std::string defaulted = Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::StartDocument(), 0); });
  EXPECT_EQ(defaulted.rfind("%!\r\ntrue 0 startjob\n{ } {\n", 0), 0u) << defaulted;
  UseIni("[Printer]\nStartJobPassword=4711\n");
  const std::string ini = Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::StartDocument(), 0); });
  EXPECT_EQ(ini.rfind("%!\r\ntrue 4711 startjob\n{ } {\n", 0), 0u) << ini;
  EXPECT_NE(ini.find("showpage restore }\nifelse\n%\nuserdict"), std::string::npos) << ini;
  EXPECT_NE(ini.find("VorlaneDict begin\nx"), std::string::npos) << ini;
  // -asj wins and is sent as a string; neither value reaches the log.
  j.startjob = "se(c)ret";
  const std::string asj = Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::StartDocument(), 0); });
  EXPECT_NE(asj.find("true (se\\(c\\)ret) startjob\n"), std::string::npos) << asj;
  EXPECT_EQ(LogText().find("4711"), std::string::npos);
  EXPECT_EQ(LogText().find("ret"), std::string::npos);
}

TEST_F(Document, Epilogues) {
  JobState& j = Job();
  j.formpages.resize(2);
  j.formpages[0].macro = 3;
  j.formpages[1].macro = 4;
  struct Case {
    int lang;
    uint32_t flags;
    char storage;
    int downloadmacros;
    std::string end;
    std::vector<std::string> options;
    std::string out;
    bool beginFormat = false;          // the form stores its overlays as formats
    std::vector<int32_t> defined = {};  // the formats this job stored
  } cases[] = {
      {kLangPostScript, 0, 'T', 1, "%%EOF", {}, "restore\r\n%%EOF"},
      {kLangPostScript, kFlag4000, 'P', 0, "x", {}, "end\r\nrestore\x04"},
      {kLangPostScript, kFlag4000, 'P', 1, "x", {"", "", "postscriptoptions/1"}, "end"},
      {kLangPrescribe, 0, 'T', 1, "!R!", {}, "DELM J3;DELM J4;!R!"},
      {kLangZPL, 0, 'T', 1, "E", {}, "E^XA^ID00000003.ZPL^XZ\r\n^XA^ID00000004.ZPL^XZ\r\n", true, {3, 4}},
      // Only the formats the job stored are deleted; none without a format to store them.
      {kLangZPL, 0, 'T', 1, "E", {}, "E^XA^ID00000004.ZPL^XZ\r\n", true, {4}},
      {kLangZPL, 0, 'T', 1, "E", {}, "E", false, {3, 4}},
      {kLangEPLStored, 0, 'T', 1, "E", {}, ""},  // an empty list: nothing
      {kLangTEC, 0, 'T', 1, "E", {}, ""},
      {kLangPCL, 0, 'T', 1, "\x1b" "E", {}, "\x1b" "E"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    j.deviceFlags = c.flags;
    j.active.macrotype = c.storage;
    j.active.downloadmacros = c.downloadmacros;
    j.active.keepmacroflag = 0;
    for (auto& o : j.loadedForm.printerOptions) o = FormBlob{};
    for (std::size_t k = 0; k < c.options.size(); ++k)
      j.loadedForm.printerOptions[k] = FormBlob{!c.options[k].empty(), c.options[k]};
    Texts("", c.end);
    j.loadedForm.macroBegin = FormBlob{c.beginFormat, c.beginFormat ? "^XA^DFR:%08d.ZPL^FS" : ""};
    Drivers().definedMacros = c.defined;
    EXPECT_EQ(Capture(c.lang, [&] { drivers::SendDocumentEpilogue(); }), c.out) << "case " << i;
  }
  // EPL with storage letter T deletes what the job stored, then forgets it.
  drivers::AddDownloadedResource("LOGO", 'G');
  drivers::AddDownloadedResource("FORM1", 'F');
  EXPECT_EQ(Capture(kLangEPLStored, [&] { drivers::SendDocumentEpilogue(); }), "GK\"LOGO\"\r\nFK\"FORM1\"\r\n");
  EXPECT_EQ(Capture(kLangEPLStored, [&] { drivers::SendDocumentEpilogue(); }), "");
  // PDF: the end text takes the page count.
  j.numpagesprinted = 12;
  Texts("", "%%%%Pages %d");
  EXPECT_EQ(Capture(kLangPDF, [&] { drivers::SendDocumentEpilogue(); }), "%%Pages 12\n");
}

// Pages of a loaded form: page starts with and without macros, the page limit, the PCL
// XL page end with its copies.
TEST_F(Document, PageStartAndEnd) {
  MdfSpec spec = PostScriptSpec(3);
  spec.deviceType = 1;  // PCL
  FormTexts texts;
  texts.pageStart = "\x1b&f%dY\x1b&f2X";
  std::ofstream(Path("p.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
  JobState& j = Job();
  j.command.outloc = Path("pages.out");
  OutputHandle handle = kOutputClosed;
  ASSERT_EQ(LoadMdf(Path("p.mdf").c_str(), handle), 0) << LogText();
  j.outputstream = handle;
  j.deviceFlags = kFlag100;
  j.formpages[0].macro = 7;
  j.formpages[1].macro = -1;
  j.MaximumPagesToPrint = 2;
  j.JustInTimeMacros = 0;  // a page without a macro gets its overlay inline
  ASSERT_EQ(drivers::BeginPage(0, 0), 0);
  EXPECT_EQ(j.numpagesprinted, 1);
  EXPECT_EQ(j.curpage, 0);
  ASSERT_EQ(drivers::EndPage(1), 0);
  EXPECT_EQ(j.numpagesprinted, 2);
  // The third page is one too many.
  EXPECT_EQ(drivers::EndPage(2), -99);
  EXPECT_TRUE(Reported(-266));
  EXPECT_EQ(drivers::BeginPage(5, 0), -107);
  EXPECT_TRUE(Reported(-107));
  ASSERT_EQ(drivers::CloseOutputDestination(), 0);
  // Page 1: the macro call with its alphanumeric id; page 2: the overlay itself.
  EXPECT_EQ(Read(Path("pages.out")),
            std::string("\x1b&f7Y\x1b&n2W\x05" "7\x1b&f2X") + "restore showpage\r\n" + "0 792 translate\r\n" +
                "restore showpage\r\n");
}

// A print range of 3 to 5: the first two pages count but write nothing, the sixth lies
// beyond the range; a skipped page sends no set-up command and changes no cache.
TEST_F(Document, PrintRanges) {
  JobState& j = Job();
  j.formpages.resize(1);
  j.formpages[0].macro = 1;
  j.formstream = port::File::Open("/dev/null", "rb");
  Drivers().printRanges = {{3, 5}};
  j.active.zSTrayIn = "<tray>";
  std::vector<int> results;
  const std::string out = Capture(kLangPCL, [&] {
    for (int i = 0; i < 6; ++i) results.push_back(drivers::BeginPage(0, 0));
  });
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 6}));
  // The tray is sent once, with the first printed page; the pages print 3, 4 and 5.
  EXPECT_EQ(out, "<tray>\x1b&f1Y\x1b&f2X\x1b&f1Y\x1b&f2X\x1b&f1Y\x1b&f2X");
  EXPECT_EQ(j.numpagesprinted, 3);
  j.formstream = port::File{};
}

// PDF preparation: the page transformation and the page record, with the size field 0
// while overlays are not inline; a subform page gets the SREF record only.
TEST_F(Document, PdfPageRecords) {
  JobState& j = Job();
  j.xdpi = j.ydpi = 300;
  j.formpages.resize(1);
  j.formpages[0].pageWidth = 2550;
  j.formpages[0].pageHeight = 3300;
  j.formpages[0].dataSize = 77;
  j.loadedForm.path = "/forms/My Invoice.mdf";
  j.loadedForm.macroCall = FormBlob{true, "%d %d page\r\n"};
  j.active.InlineMacros = 0;
  EXPECT_EQ(Capture(kLangPDF, [&] { EXPECT_EQ(drivers::EmitPageStart(0, 0, 0, 0), 0); }),
            "612 792 page\r\n0.240000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 my_invoice\r\n");
  EXPECT_EQ(Capture(kLangPDF, [&] { EXPECT_EQ(drivers::EmitPageStart(0, 0, 1, 0), 0); }),
            "![SREF] 0000000000 Fm0001 my_invoice\r\n");
}

// Page starts of one job after another form or resolution: each page names the form it
// belongs to (its path, or before one is opened the name asked for) and is scaled by its own
// resolution, not by those of the page before it.
TEST_F(Document, PdfPageRecordsFollowTheFormAndResolutionOfEachPage) {
  JobState& j = Job();
  j.formpages.resize(1);
  j.formpages[0].pageWidth = 2550;
  j.formpages[0].pageHeight = 3300;
  j.active.InlineMacros = 0;
  struct Case {
    std::string path;
    OptText asked;
    int xdpi, ydpi;
    std::string out;
  } cases[] = {
      {"/forms/My Invoice.mdf", {}, 300, 300, "0.240000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 my_invoice\r\n"},
      {"/forms/Credit Note.mdf", {}, 300, 300, "0.240000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 credit_note\r\n"},
      {"/forms/Credit Note.mdf", {}, 200, 300, "0.360000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 credit_note\r\n"},
      {"/forms/Credit Note.mdf", {}, 200, 600, "0.360000 0 0 -0.120000 0 396 cm\r\n![PREF] 0000000000 Fm0001 credit_note\r\n"},
      {"", std::string("Statement.mdf"), 200, 600, "0.360000 0 0 -0.120000 0 396 cm\r\n![PREF] 0000000000 Fm0001 statement\r\n"},
      {"", {}, 300, 300, "0.240000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 \r\n"},
      {"/forms/My Invoice.mdf", {}, 300, 300, "0.240000 0 0 -0.240000 0 792 cm\r\n![PREF] 0000000000 Fm0001 my_invoice\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    j.loadedForm.path = cases[i].path;
    j.mdfname = cases[i].asked;
    j.xdpi = cases[i].xdpi;
    j.ydpi = cases[i].ydpi;
    EXPECT_EQ(Capture(kLangPDF, [&] { EXPECT_EQ(drivers::EmitPageStart(0, 0, 0, 0), 0); }), cases[i].out)
        << "case " << i;
  }
}

TEST_F(Document, PclXlPageEndCarriesTheCopies) {
  JobState& j = Job();
  j.formpages.resize(2);
  struct Case {
    int copies;
    std::string out;
  } cases[] = {{1, "\x44"}, {3, std::string("\xC1\x03\x00\xF8\x31\x44", 6)}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    j.active.ncopies = cases[i].copies;
    j.formstream = port::File::Open("/dev/null", "rb");  // a form is open
    const std::string out = Capture(kLangPCLXL, [&] {
      Drivers().pageOpen = true;
      drivers::EndDocument();
    });
    EXPECT_EQ(out, cases[i].out) << "case " << i;
  }
}

TEST_F(Document, DocumentEndKeepsTheInlineFontsByName) {
  JobState& j = Job();
  j.active.ITCNewFieldReset = 0;
  j.regularFonts.resize(3);
  j.regularFontInfo.resize(3);
  j.regularFontInfo[1].name = "Arial";
  j.regularFontInfo[1].id = 1;
  j.regularFontInfo[2].name = "Courier";
  j.regularFontInfo[2].id = 2;
  ResetITCState();
  CurrentITCFormat() = ITCFormat{};
  CurrentITCFormat().font = 2;  // an in-line command chose Courier
  j.formstream = port::File::Open("/dev/null", "rb");  // a form is open
  Capture(kLangPCL, [&] { drivers::EndDocument(); });
  // The next form lists the two fonts the other way round.
  std::swap(j.regularFontInfo[1], j.regularFontInfo[2]);
  ASSERT_EQ(PopITCFonts(), 1);
  EXPECT_EQ(ITCFormatFontAt(0), 1);
}

TEST_F(Document, FontDownloadReportsProgress) {
  struct Case {
    int lang;
    std::size_t size;
    std::string name;
    std::vector<std::string> reports;  // the -131 texts
    bool announced;                    // -130
  } cases[] = {
      {kLangPCL, 512, "Courier", {}, false},
      {kLangPCL, 513, "Courier", {"100%"}, true},
      {kLangPCL, 10000, "Courier", {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}, true},
      {kLangPDF, 3000, "Courier", {}, false},
      {kLangPDF, 5000, "", {}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("[Messages]\nMsg130=-10 announce @P1\nMsg131=-10 progress @P1\n");
    MdfSpec spec = PostScriptSpec(1);
    std::string data(cases[i].size, '\0');
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>(k * 7);
    spec.fonts[1].download = data;
    std::ofstream(Path("f.mdf"), std::ios::binary) << BuildMdf(spec);
    JobState& j = Job();
    j.command.outloc = Path("font.out");
    OutputHandle handle = kOutputClosed;
    ASSERT_EQ(LoadMdf(Path("f.mdf").c_str(), handle), 0) << LogText();
    j.outputstream = handle;
    j.OutputLanguage = cases[i].lang;
    if (!j.regularFontInfo.empty()) j.regularFontInfo[1].name = cases[i].name;
    j.regularFonts[1].downloaded = false;
    // PDF fonts go to the form's resources.
    std::string resources;
    if (cases[i].lang == kLangPDF) {
      ASSERT_EQ(driver_.OpenPdfFormFile(resources), 0);
    }
    ASSERT_EQ(drivers::DownloadFont(1), 0) << "case " << i << LogText();
    if (cases[i].lang == kLangPDF) {
      ASSERT_EQ(drivers::EndPdfFormResources(), 0);
      EXPECT_EQ(ReadStream(drivers::OpenPdfFormResources(resources)), data) << "case " << i;
      drivers::RemovePdfFormResourceFiles();
    }
    EXPECT_TRUE(j.regularFonts[1].downloaded) << "case " << i;
    ASSERT_EQ(drivers::CloseOutputDestination(), 0);
    if (cases[i].lang != kLangPDF) {
      EXPECT_EQ(Read(Path("font.out")), data) << "case " << i;
    }
    std::vector<std::string> reports;
    const std::string log = LogText();
    for (std::size_t p = log.find("progress "); p != std::string::npos; p = log.find("progress ", p + 1))
      reports.push_back(log.substr(p + 9, log.find('\n', p) - p - 9));
    EXPECT_EQ(reports, cases[i].reports) << "case " << i;
    EXPECT_EQ(log.find("announce") != std::string::npos, cases[i].announced) << "case " << i;
    ImFclose();
  }
  EXPECT_EQ(drivers::BuildFontDisplayName(nullptr, 7), "#7");
  FontInfo info;
  info.name = "Arial";
  info.B = 1;
  info.I = 1;
  EXPECT_EQ(drivers::BuildFontDisplayName(&info, 1), "Arial Bold Italic");
}

}  // namespace
