// PostScript jobs end to end: qvmerge writes the document to a file, and Ghostscript
// renders it without errors and reads its text back at the positions given.
#include <algorithm>
#include <fstream>

#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/text_output.h"
#include "printagent/drivers/document_end.h"
#include "printagent/drivers/field_text.h"
#include "printagent/merge/form_start.h"

namespace {

using PostScriptJob = DriverTest;

// Ghostscript renders the file; the exit code and any error text are in the result.
ToolRun RenderPostScript(const std::string& file, const std::string& device, const std::string& out) {
  return RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-dTextFormat=0",
                  "-sDEVICE=" + device, "-sOutputFile=" + out, file});
}

// The start of the span in which Ghostscript's text device found word: "x y" in points
// from the top left, or "" when it is not there.
std::string WordPosition(const std::string& txt, const std::string& word) {
  std::size_t pos = 0;
  while ((pos = txt.find("<span bbox=\"", pos)) != std::string::npos) {
    const std::size_t end = txt.find("</span>", pos);
    std::string chars;
    for (std::size_t c = txt.find(" c=\"", pos); c != std::string::npos && c < end; c = txt.find(" c=\"", c + 1))
      chars += txt[c + 4];
    if (chars == word) {
      const std::size_t b = pos + 12;
      const std::size_t sp = txt.find(' ', txt.find(' ', b) + 1);
      return txt.substr(b, sp - b);
    }
    pos = end;
  }
  return "";
}

// A quiet job sends the form's prologue and epilogue and no page: the document is still
// well formed.
TEST_F(PostScriptJob, QuietJobIsAWellFormedDocument) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << BuildDriverForm(PostScriptSpec(2), PostScriptTexts());
  ASSERT_EQ(RunQvMerge({"inv", "-q", "-z" + Path("out.ps")}), 0) << Read(Path("qvmerge.log"));
  const std::string ps = Read(Path("out.ps"));
  ASSERT_FALSE(ps.empty());
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  const ToolRun gs = RenderPostScript(Path("out.ps"), "png16m", Path("page%d.png"));
  EXPECT_EQ(gs.code, 0) << gs.out << ps;
  EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
  EXPECT_EQ(ps.find("showpage"), std::string::npos) << ps;
  EXPECT_NE(ps.find("restore\r\n%%EOF\r\n"), std::string::npos) << ps;
}

// A job from data: the fields of the data file printed on the form's page, written to a
// file by qvmerge; Ghostscript renders it and finds each value where its field is.
TEST_F(PostScriptJob, JobFromDataRunsEndToEnd) {
  MdfSpec spec = PostScriptSpec(1);
  // x y chars lines font kind leading align rotation
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}, {"City", "300 900 30 1 1 0 0 0 0"}};
  std::ofstream(Path("inv.mdf"), std::ios::binary) << BuildDriverForm(spec, PostScriptTexts());
  Write("data.dat", "^job inv\n^field Name\nOrvex\n^field City\nBern\n");
  ASSERT_EQ(RunQvMerge({"inv", "data.dat", "-z" + Path("out.ps")}), 0) << Read(Path("qvmerge.log"));
  const ToolRun png = RenderPostScript(Path("out.ps"), "png16m", Path("page.png"));
  EXPECT_EQ(png.code, 0) << png.out;
  const ToolRun txt = RenderPostScript(Path("out.ps"), "txtwrite", Path("page.txt"));
  ASSERT_EQ(txt.code, 0) << txt.out;
  const std::string text = Read(Path("page.txt"));
  // At the fields' x (300 dots, 72 points); on the baseline of the field's first line:
  // 600 and 900 dots down plus the font's baseline offset (33 dots), as Ghostscript's
  // text device reads them.
  EXPECT_EQ(WordPosition(text, "Orvex"), "72 152") << text << Read(Path("out.ps"));
  EXPECT_EQ(WordPosition(text, "Bern"), "72 224") << text;
}

// Output to a device that takes nothing (/dev/full, written in place): the job fails with
// message 8 in its response, whether the failure shows while the job runs (many fields)
// or only when the last bytes go out at the end (a quiet job of a few hundred bytes).
// A device keeps its small buffer, so these statuses are the ones it always gave.
TEST_F(PostScriptJob, AnOutputThatCannotBeWrittenFailsTheJob) {
  MdfSpec spec = PostScriptSpec(1);
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  std::ofstream(Path("inv.mdf"), std::ios::binary) << BuildDriverForm(spec, PostScriptTexts());
  std::string data = "^job inv\n";
  for (int n = 0; n < 200; ++n) data += "^field Name\nOrvex " + std::to_string(n) + "\n";
  Write("data.dat", data);
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"inv", "-q", "-z/dev/full"}, -8}, {{"inv", "data.dat", "-z/dev/full"}, -99}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(RunQvMerge(cases[i].args), -cases[i].status) << "case " << i << Read(Path("qvmerge.log"));
    const std::string head = "^field status\n" + std::to_string(cases[i].status) +
                             "\n^field message\n[8]The output device could not be written.";
    EXPECT_EQ(Read(Path("qvmerge.rsp")).substr(0, head.size()), head) << "case " << i;
  }
}

// Text, rules and a rotated field written through the driver primitives on a loaded
// form: Ghostscript's text device reads the strings back where they were put.
TEST_F(PostScriptJob, TextAndRulesLandWhereTheyArePut) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << BuildDriverForm(PostScriptSpec(1), PostScriptTexts());
  JobState& j = Job();
  j.command.outloc = Path("out.ps");
  j.mdfname = "inv";
  BuildEffectiveOptions();
  ASSERT_EQ(StartForm("inv", nullptr, 0), 0) << LogText();
  ASSERT_EQ(SelectDeviceFont(1), 0);
  // 300 dpi: (300, 600) is one inch right, two inches down: 72, 144 points.
  ASSERT_EQ(OutputFieldText("Hello", 5, 300, 600, 0, 0), 0);
  ASSERT_EQ(OutputFieldText("Turned", 6, 900, 1500, 90, 0), 0);
  drivers::DrawLineAsRule(300, 700, 1500, 700, 3, 1, 0);
  drivers::DrawLineAsRule(300, 700, 300, 1200, 3, 1, 0);
  ASSERT_EQ(EndDocument(), 0) << LogText();
  ASSERT_EQ(CloseOutputDestination(), 0) << LogText();
  const ToolRun png = RenderPostScript(Path("out.ps"), "png16m", Path("page.png"));
  EXPECT_EQ(png.code, 0) << png.out;
  const ToolRun txt = RenderPostScript(Path("out.ps"), "txtwrite", Path("page.txt"));
  ASSERT_EQ(txt.code, 0) << txt.out;
  const std::string text = Read(Path("page.txt"));
  // 300 dots to the inch: (300, 600) is (72, 144) points; the field turned by 90 degrees
  // starts at (216, 360) and runs upwards.
  EXPECT_EQ(WordPosition(text, "Hello"), "72 144") << text;
  EXPECT_EQ(WordPosition(text, "Turned"), "216 360") << text;
}


// A document with page comments (device flag 400) of three pages, each with its own
// overlay: everything a page draws, its overlay first, stands between its "%%Page:" and
// the next one (a spooler that picks or reorders pages moves that span), and the setup
// section ends with the form's EndSetup text or, when the form has none, with the
// standard comment; Ghostscript prints every page with its overlay and its data.
TEST_F(PostScriptJob, PagesWithCommentsHoldTheirOverlayAndTheSetupEnds) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> docVars;
    const char* setupEnd;  // the line after %%BeginSetup
  } cases[] = {
      {{{"Page_Default", "%%Page: @$PAGE. @$PAGE."}, {"EndSetup", "%%EndSetup"}}, "%%EndSetup\r\n"},
      {{{"Page_Default", "%%Page: @$PAGE. @$PAGE."}}, "%%EndSetup\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec spec = PostScriptSpec(3);
    spec.docVars = cases[i].docVars;
    for (std::size_t p = 0; p < spec.pages.size(); ++p) {
      spec.pages[p].content += "/Courier findfont 10 scalefont setfont 300 un 300 un neg moveto (OVERLAY" +
                               std::to_string(p + 1) + ") show\r\n";
      spec.pages[p].fields = {{"F" + std::to_string(p + 1), "300 600 30 1 1 0 0 0 0"}};
    }
    FormTexts texts = PostScriptTexts();
    texts.deviceFlags = 0x400;
    texts.pageStart = "";
    std::ofstream(Path("inv.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
    Write("data.dat", "^job inv\n^field F1\nDATA1\n^page 2\n^field F2\nDATA2\n^page 3\n^field F3\nDATA3\n");
    ASSERT_EQ(RunQvMerge({"inv", "data.dat", "-z" + Path("out.ps")}), 0) << "case " << i << Read(Path("qvmerge.log"));
    const std::string ps = Read(Path("out.ps"));
    EXPECT_NE(ps.find("%%BeginSetup\r\n" + std::string(cases[i].setupEnd)), std::string::npos) << "case " << i << ps;
    EXPECT_EQ(ps.find("@DOCVAR"), std::string::npos) << "case " << i << ps;
    for (int p = 1; p <= 3; ++p) {
      const std::size_t start = ps.find("%%Page: " + std::to_string(p) + " " + std::to_string(p) + "\r\n");
      ASSERT_NE(start, std::string::npos) << "case " << i << " page " << p << ps;
      const std::size_t end = std::min(ps.find("%%Page: ", start + 1), ps.find("%%Trailer", start));
      const std::string page = ps.substr(start, end - start);
      for (const std::string& word : {"(OVERLAY" + std::to_string(p) + ")", "(DATA" + std::to_string(p) + ")"})
        EXPECT_NE(page.find(word), std::string::npos) << "case " << i << " page " << p << ": " << word << "\n" << ps;
    }
    const ToolRun txt = RenderPostScript(Path("out.ps"), "txtwrite", Path("page%d.txt"));
    EXPECT_EQ(txt.code, 0) << "case " << i << txt.out;
    EXPECT_EQ(txt.out.find("Error"), std::string::npos) << "case " << i << txt.out;
    for (int p = 1; p <= 3; ++p) {
      const std::string text = Read(Path("page" + std::to_string(p) + ".txt"));
      for (const std::string& word : {"OVERLAY" + std::to_string(p), "DATA" + std::to_string(p)})
        EXPECT_NE(WordPosition(text, word), "") << "case " << i << " page " << p << ": " << word << "\n" << text;
    }
  }
}

}  // namespace
