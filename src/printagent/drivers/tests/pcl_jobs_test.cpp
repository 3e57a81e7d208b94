// PCL 5 and PCL XL jobs from a fixture form: form start, two pages of text and rules,
// page ends and the document end, written to a file and to a CUPS queue. The streams are
// read back by the test's own PCL and PCL XL checkers; the queue's printer receives
// exactly the bytes the file holds.
#include <fstream>

#include "port/testing/private_cupsd.h"
#include "printagent/drivers/document_end.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pcl_stream_check.h"
#include "printagent/drivers/tests/pclxl_stream_check.h"
#include "printagent/merge/form_start.h"
#include "runtime/log.h"

namespace {

MdfSpec PclSpec() {
  MdfSpec s;
  s.deviceType = 1;  // PCL 5
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.library = true;
  s.prologue = "\x1b%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE = PCL\r\n\x1b" "E";
  s.pageEnd = "\x0c";
  for (int i = 0; i < 2; ++i) {
    MdfPageSpec p;
    p.content = "\x1b*p75x75Y\x1b*c2400a3b0P";  // the form's own rule along the top
    p.layout = "0 0 2550 3300 2550 3300";
    s.pages.push_back(p);
  }
  MdfFontSpec none;
  MdfFontSpec courier;
  courier.numbers = "0 50 30 0 2 0";
  courier.descriptor = "\x1b(10U\x1b(s0p10h12v0s0b3T";
  s.fonts = {none, courier};
  return s;
}

FormTexts PclTexts() {
  FormTexts t;
  t.epilogue = "\x1b" "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
  t.copies = "\x1b&l%dX";
  t.macroBegin = "\x1b&f%dY\x1b&f0X";
  t.macroEnd = "\x1b&f1X\x1b&f%dY\x1b&f9X";
  t.pageStart = "\x1b&f%dY\x1b&f2X";
  t.ncopies = 2;
  return t;
}

MdfSpec PclxlSpec() {
  MdfSpec s;
  s.deviceType = 13;
  s.xdpi = s.ydpi = 600;
  s.macronum = -1;
  s.library = true;
  // Stream header, BeginSession (600 units per inch), OpenDataSource (binary, low byte
  // first).
  s.prologue = std::string("\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;0;Vorlane test\n") +
               B({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F, 0x41,
                  0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48});
  for (int i = 0; i < 2; ++i) {
    MdfPageSpec p;
    // The page's set-up records: one media size record (letter), then nothing more.
    const std::string records = B({0x01, 0x03, 0x04, 0xC0, 0x00, 0xF8, 0x25});
    char len[9];
    std::snprintf(len, sizeof len, "%8zu", records.size());
    // The overlay: one rectangle's rule. Defined as a stream, it follows the form's
    // stream header (blob 36) in ReadStream blocks; drawn on the page, as it stands.
    const std::string ops = B({0x85, 0xC1, 0x04, 0x00, 0xF8, 0x4B, 0x7A, 0xD1, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x4C,
                               0x6B, 0xD1, 0x00, 0x10, 0x64, 0x00, 0xF8, 0x45, 0x9B, 0x86});
    p.content = std::string(len) + records + ops;
    p.layout = "0 0 5100 6600 5100 6600";
    s.pages.push_back(p);
  }
  MdfFontSpec none;
  MdfFontSpec courier;
  courier.numbers = "0 100 60 0 2 0";
  courier.descriptor = B({0xC8, 0xC1, 0x10, 0x00}) + "Courier         " +
                       B({0xF8, 0xA8, 0xC1, 0x64, 0x00, 0xF8, 0xA6, 0xC1, 0x15, 0x01, 0xF8, 0xAA, 0x6F});
  s.fonts = {none, courier};
  return s;
}

FormTexts PclxlTexts() {
  FormTexts t;
  t.epilogue = B({0x49, 0x42}) + "\x1b%-12345X";  // CloseDataSource, EndSession, UEL
  t.macroBegin = ") HP-PCL XL;2;0\n";                // the stream header of an overlay stream
  t.macroEnd = B({0x5D});                            // EndStream
  t.ncopies = 3;
  return t;
}

class PclJobs : public DriverTest {
 protected:
  // One job of two pages to outloc; 0 or the first failure.
  int RunJob(const MdfSpec& spec, const FormTexts& texts, const std::string& outloc) {
    std::ofstream(Path("job.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
    InitJobState();
    ResetDriverJobState();
    JobState& j = Job();
    j.command.outloc = outloc;
    j.mdfname = "job";
    BuildEffectiveOptions();
    if (int r = StartForm("job", nullptr, 0); r != 0) return r;
    for (int page = 0; page < 2; ++page) {
      if (int r = SelectDeviceFont(1); r != 0) return r;
      const std::string text = "Page " + std::to_string(page + 1);
      if (int r = OutputFieldText(text.data(), text.size(), 300, 600, 0, 0); r != 0) return r;
      if (int r = OutputFieldText("Turned", 6, 900, 1200, 90, 0); r != 0) return r;
      drivers::DrawLineAsRule(300, 700, 1500, 700, 4, 1, 0);
      drivers::DrawLineAsRule(300, 700, 300, 1300, 4, 1, 0);
      if (page == 0)
        if (int r = EndPage(1); r != 0) return r;
    }
    if (int r = EndDocument(); r != 0) return r;
    return CloseOutputDestination();
  }
};

TEST_F(PclJobs, Pcl5StreamReadsBack) {
  ASSERT_EQ(RunJob(PclSpec(), PclTexts(), Path("job.pcl")), 0) << LogText();
  const std::string pcl = Read(Path("job.pcl"));
  const PCLCheck check = CheckPCLStream(pcl);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.count("E"), 2);          // reset at start and end
  EXPECT_EQ(check.count("&l2X"), 1);        // the copies command, once
  EXPECT_EQ(check.count("*p300X"), 6);      // a field and two rules a page
  EXPECT_EQ(check.count("&f0X"), 2);        // each page's overlay defined as a macro
  EXPECT_EQ(check.count("&f2X"), 2);        // and called
  EXPECT_EQ(check.count("&a90P"), 2);       // the turned fields
  EXPECT_EQ(check.count("&a0P"), 2);
  EXPECT_EQ(check.count("(s0P"), 2);        // the font, selected on each page
  EXPECT_EQ(check.count("*c2400A"), 2);     // the overlay's rule, in each macro
  // The text between the commands: the fields and one form feed per page.
  EXPECT_EQ(check.text, "Page 1Turned\x0cPage 2Turned\x0c");
}

TEST_F(PclJobs, PclXlStreamReadsBack) {
  ASSERT_EQ(RunJob(PclxlSpec(), PclxlTexts(), Path("job.pxl")), 0) << LogText();
  const std::string pxl = Read(Path("job.pxl"));
  const XLCheck check = CheckPCLXLStream(pxl);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.count(0x41), 1);  // BeginSession
  EXPECT_EQ(check.count(0x43), 2);  // BeginPage
  EXPECT_EQ(check.count(0x44), 2);  // EndPage
  EXPECT_EQ(check.count(0xA8), 4);  // Text
  EXPECT_EQ(check.count(0x86), 4);  // PaintPath: two rules a page
  EXPECT_EQ(check.count(0x42), 1);  // EndSession
  EXPECT_EQ(check.count(0x5B), 2);  // each page's overlay defined as a stream
  EXPECT_EQ(check.count(0x5D), 2);
  EXPECT_EQ(check.count(0x5E), 2);  // and run on its page
  // Each page ends with its copies: C1 03 00 F8 31 44.
  const std::string end = B({0xC1, 0x03, 0x00, 0xF8, 0x31, 0x44});
  const std::size_t first = pxl.find(end);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(pxl.find(end, first + 1), std::string::npos);
  // The first page's BeginPage carries the orientation and the form's media size.
  EXPECT_NE(pxl.find(B({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0x43})), std::string::npos);
}

// The same jobs to a raw queue of a private CUPS scheduler: the printer's end gets the
// bytes the file got.
TEST_F(PclJobs, QueuesGetWhatFilesGet) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("vorlane_test", sink.port())) << cupsd.error();
  struct Case {
    MdfSpec spec;
    FormTexts texts;
    std::string queue;
  } cases[] = {
      {PclSpec(), PclTexts(), "vorlane_test/Q"},
      {PclxlSpec(), PclxlTexts(), "vorlane_test"},
      {PostScriptSpec(2), PostScriptTexts(), "vorlane_test/q"},
  };
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(RunJob(cases[i].spec, cases[i].texts, Path("job.out")), 0) << "case " << i << LogText();
    expected += Read(Path("job.out"));
    ASSERT_EQ(RunJob(cases[i].spec, cases[i].texts, cases[i].queue), 0) << "case " << i << LogText();
    const std::optional<std::string> got = sink.WaitForJobs(static_cast<int>(i) + 1, 60000);
    ASSERT_TRUE(got) << "case " << i << cupsd.ErrorLog();
    EXPECT_EQ(*got, expected) << "case " << i;
  }
  // A queue that does not exist is an error, never a file of that name, and the job's
  // answer (the last thing said) is the queue's reason, not the port's general failure.
  for (const Case& c : {cases[0], cases[2]}) {
    EXPECT_EQ(RunJob(c.spec, c.texts, "vorlane_tset/Q"), -2);
    std::string answer;
    EXPECT_EQ(LogGetLastMessage(answer), -3015) << answer;
    EXPECT_NE(answer.find("vorlane_tset does not exist"), std::string::npos) << answer;
    EXPECT_FALSE(std::filesystem::exists(Path("vorlane_tset")));
  }
}

// Jobs from data through qvmerge, for each language: to a file, then the same job to a
// raw CUPS queue, whose printer end gets the file's bytes.
TEST_F(PclJobs, QvMergeJobsFromDataToFilesAndQueues) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("vorlane_e2e", sink.port())) << cupsd.error();
  // The program's own INI file, with the overlays defined at the form start.
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t options = ini.find("[Options]\n");
  ASSERT_NE(options, std::string::npos);
  ini.insert(options + 10, "JustInTimeMacros=No\n");
  Write("e2e.ini", ini);
  struct Case {
    MdfSpec spec;
    FormTexts texts;
    std::string queue;
  } cases[] = {
      {PclSpec(), PclTexts(), "vorlane_e2e/Q"},
      {PclxlSpec(), PclxlTexts(), "vorlane_e2e/Q"},
      {PostScriptSpec(2), PostScriptTexts(), "vorlane_e2e"},
  };
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec spec = cases[i].spec;
    spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}, {"City", "300 900 30 1 1 0 0 0 0"}};
    std::ofstream(Path("e2e.mdf"), std::ios::binary) << BuildDriverForm(spec, cases[i].texts);
    Write("e2e.dat", "^job e2e\n^field Name\nOrvex\n^field City\nBern\n");
    ASSERT_EQ(RunQvMerge({"e2e", "e2e.dat", "-z" + Path("e2e.out")}, Path("e2e.ini")), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    const std::string file = Read(Path("e2e.out"));
    EXPECT_NE(file.find("Orvex"), std::string::npos) << "case " << i;
    EXPECT_NE(file.find("Bern"), std::string::npos) << "case " << i;
    if (i == 0) {
      const PCLCheck check = CheckPCLStream(file);
      EXPECT_TRUE(check.problems.empty()) << check.problems.front();
      EXPECT_NE(check.text.find("Orvex"), std::string::npos) << check.text;
      // With the program's own settings (overlays just in time), the page's macro is
      // defined before it is called.
      ASSERT_EQ(RunQvMerge({"e2e", "e2e.dat", "-z" + Path("jit.out")}), 0) << Read(Path("qvmerge.log"));
      const PCLCheck jit = CheckPCLStream(Read(Path("jit.out")));
      EXPECT_TRUE(jit.problems.empty()) << jit.problems.front();
      EXPECT_EQ(jit.count("&f0X"), 1);  // one page: one definition, then its call
      EXPECT_EQ(jit.count("&f2X"), 1);
      EXPECT_EQ(jit.count("*c2400A"), 1);
    }
    if (i == 1) {
      const XLCheck check = CheckPCLXLStream(file);
      EXPECT_TRUE(check.problems.empty()) << check.problems.front();
      EXPECT_EQ(check.count(0xA8), 2);  // two Text operators
    }
    expected += file;
    ASSERT_EQ(RunQvMerge({"e2e", "e2e.dat", "-z" + cases[i].queue}, Path("e2e.ini")), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    const std::optional<std::string> got = sink.WaitForJobs(static_cast<int>(i) + 1, 60000);
    ASSERT_TRUE(got) << "case " << i << cupsd.ErrorLog();
    EXPECT_EQ(*got, expected) << "case " << i;
  }
}

}  // namespace

namespace {

// ^subform in PCL XL: the other page is drawn inside a saved graphics state whose page
// origin is the print position, the field's own position (not that position added to
// itself once the placement has moved the output origin there).
TEST_F(PclJobs, PclXlSubformsKeepTheirGraphicsState) {
  struct Case {
    std::string field;  // x y of the field's record
    int64_t x, y;
  } cases[] = {
      {"500 700", 500, 700},
      {"1000 200", 1000, 200},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec spec = PclxlSpec();
    spec.pages[0].fields = {{"Name", cases[i].field + " 30 1 1 0 0 0 0"}};
    std::ofstream(Path("sub.mdf"), std::ios::binary | std::ios::trunc) << BuildDriverForm(spec, PclxlTexts());
    Write("sub.dat", "^field Name\nOrvex\n^subform 2\n");
    ASSERT_EQ(RunQvMerge({"sub", "sub.dat", "-z" + Path("sub.pxl")}), 0) << "case " << i << Read(Path("qvmerge.log"));
    const XLCheck check = CheckPCLXLStream(Read(Path("sub.pxl")));
    EXPECT_TRUE(check.problems.empty()) << "case " << i << check.problems.front();
    EXPECT_EQ(check.count(0x43), 1) << "case " << i;  // one physical page
    std::string ops;
    for (const XLOperatorRecord& r : check.operators)
      if (r.op == 0x61 || r.op == 0x75 || r.op == 0x60 || r.op == 0x5E) ops += ' ' + std::to_string(r.op);
    // PushGS, SetPageOrigin, the page's stream run in its own PushGS/PopGS, PopGS.
    EXPECT_NE(ops.find("97 117 97 94 96 96"), std::string::npos) << "case " << i << ops;
    // The cursor goes to the field's position, and the subform's origin is that point.
    const std::vector<int64_t> at = {cases[i].x, cases[i].y};
    std::size_t origin = check.operators.size();
    for (std::size_t k = 0; k < check.operators.size(); ++k)
      if (check.operators[k].op == 0x75) origin = k;
    ASSERT_LT(origin, check.operators.size()) << "case " << i;
    ASSERT_NE(check.operators[origin].value(0x2A), nullptr) << "case " << i;
    EXPECT_EQ(*check.operators[origin].value(0x2A), at) << "case " << i;
    const XLOperatorRecord* cursor = nullptr;
    for (std::size_t k = 0; k < origin; ++k)
      if (check.operators[k].op == 0x6B) cursor = &check.operators[k];
    ASSERT_NE(cursor, nullptr) << "case " << i;
    ASSERT_NE(cursor->value(0x4C), nullptr) << "case " << i;
    EXPECT_EQ(*cursor->value(0x4C), at) << "case " << i;
  }
}

}  // namespace

namespace {

// A duplex word the agent does not know is a warning (153), from the command line, the
// INI file and the data stream alike (also after the first page): the job prints every
// page with the duplex setting it had, and the response names the warning.
TEST_F(PclJobs, UnknownDuplexWordsLeaveTheSettingAndPrint) {
  MdfSpec spec = PclSpec();
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  spec.pages[1].fields = {{"City", "300 600 30 1 1 0 0 0 0"}};
  std::ofstream(Path("dpx.mdf"), std::ios::binary) << BuildDriverForm(spec, PclTexts());
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  ini.insert(ini.find("[Printer]\n") + 10, "Duplex=bogus\n");
  Write("dpx.ini", ini);
  const std::string pages = "^field Name\nOrvex\n^page 2\n";
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string data;
    int longCommands;  // ESC &l1S in the output
  } cases[] = {
      {{"-adubogus"}, "", pages + "^field City\nBern\n", 0},
      {{}, Path("dpx.ini"), pages + "^field City\nBern\n", 0},
      {{"-adulong"}, "", pages + "^duplex bogus\n^field City\nBern\n", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write("dpx.dat", cases[i].data);
    std::filesystem::remove(Path("dpx.pcl"));
    std::vector<std::string> args = {"dpx", "dpx.dat", "-z" + Path("dpx.pcl")};
    args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
    ASSERT_EQ(RunQvMerge(args, cases[i].ini), 0) << "case " << i << Read(Path("qvmerge.log"));
    const std::string response = Read(Path("qvmerge.rsp"));
    EXPECT_EQ(response.rfind("^field status\n0\n^field message\n[153]", 0), 0u)
        << "case " << i << response << Read(Path("qvmerge.log"));
    EXPECT_NE(response.find("bogus"), std::string::npos) << "case " << i << response;
    const PCLCheck check = CheckPCLStream(Read(Path("dpx.pcl")));
    EXPECT_TRUE(check.problems.empty()) << "case " << i << check.problems.front();
    EXPECT_EQ(check.text, "Orvex\x0c" "Bern\x0c") << "case " << i;
    EXPECT_EQ(check.count("&l1S"), cases[i].longCommands) << "case " << i;
    EXPECT_EQ(check.count("&l0S") + check.count("&l2S"), 0) << "case " << i;
  }
}


// The duplex option in PCL XL, as in PCL 5 and PostScript, also for a form whose pages
// have no duplex set-up record: the first BeginPage says DuplexPageMode (1 long edge,
// 0 short edge) or SimplexPageMode; GhostPCL prints both pages of the stream.
TEST_F(PclJobs, PclXlTakesTheDuplexOption) {
  MdfSpec spec = PclxlSpec();
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  std::ofstream(Path("dpx.mdf"), std::ios::binary) << BuildDriverForm(spec, PclxlTexts());
  Write("dpx.dat", "^field Name\nOrvex\n^page 2\n");
  struct Case {
    const char* option;
    uint8_t attribute;  // of the first BeginPage
    int64_t value;
  } cases[] = {{"-adu1", 0x35, 1}, {"-adushort", 0x35, 0}, {"-adu0", 0x34, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::filesystem::remove(Path("dpx.pxl"));
    ASSERT_EQ(RunQvMerge({"dpx", "dpx.dat", "-z" + Path("dpx.pxl"), cases[i].option}), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    const std::string pxl = Read(Path("dpx.pxl"));
    const XLCheck check = CheckPCLXLStream(pxl);
    EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    const XLOperatorRecord* begin = nullptr;
    for (const XLOperatorRecord& r : check.operators)
      if (r.op == 0x43 && begin == nullptr) begin = &r;
    ASSERT_NE(begin, nullptr) << "case " << i;
    const std::vector<int64_t>* v = begin->value(cases[i].attribute);
    ASSERT_NE(v, nullptr) << "case " << i;
    EXPECT_EQ(*v, std::vector<int64_t>{cases[i].value}) << "case " << i;
    const std::string gpcl6 = Gpcl6Path();
    if (gpcl6.empty()) continue;  // no GhostPCL: the stream checker's reading stands
    const ToolRun run = RunTool({gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", Path("dpx.pxl")});
    EXPECT_EQ(run.out.find("rror"), std::string::npos) << "case " << i << run.out;
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = run.out.find("%%HiResBoundingBox", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pages, 2u) << "case " << i << run.out;
  }
}

// ^page n TRAYIN t on a PCL XL form whose pages have no media-source record (only their
// media size): the page's BeginPage selects the tray all the same (MediaSource t), once,
// as the duplex option is written in the same case; GhostPCL prints every page.
TEST_F(PclJobs, PclXlTakesTheTrayWithoutAMediaSourceRecord) {
  MdfSpec spec = PclxlSpec();
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  spec.pages[1].fields = {{"Other", "300 600 30 1 1 0 0 0 0"}};
  std::ofstream(Path("tray.mdf"), std::ios::binary) << BuildDriverForm(spec, PclxlTexts());
  Write("tray.dat", "^field Name\nOne\n^page 2 TRAYIN 4\n^field Other\nTwo\n^page 1\n^field Name\nThree\n");
  ASSERT_EQ(RunQvMerge({"tray", "tray.dat", "-z" + Path("tray.pxl")}), 0) << Read(Path("qvmerge.log"));
  const XLCheck check = CheckPCLXLStream(Read(Path("tray.pxl")));
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  std::vector<const XLOperatorRecord*> pages;
  for (const XLOperatorRecord& r : check.operators)
    if (r.op == 0x43) pages.push_back(&r);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]->value(0x26), nullptr);
  ASSERT_NE(pages[1]->value(0x26), nullptr);
  EXPECT_EQ(*pages[1]->value(0x26), std::vector<int64_t>{4});
  EXPECT_EQ(pages[2]->value(0x26), nullptr);  // the tray the printer has already
  for (const XLOperatorRecord* page : pages) EXPECT_NE(page->value(0x25), nullptr);  // and the media size
  const std::string gpcl6 = Gpcl6Path();
  if (gpcl6.empty()) GTEST_SKIP() << "gpcl6 (shared/tools/pcl-interpreter) is not there";
  const ToolRun run = RunTool({gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", Path("tray.pxl")});
  EXPECT_EQ(run.out.find("rror"), std::string::npos) << run.out;
  std::size_t printed = 0;
  for (std::size_t at = 0; (at = run.out.find("%%HiResBoundingBox", at)) != std::string::npos; ++at) ++printed;
  EXPECT_EQ(printed, 3u) << run.out;
}

// Values holding printer commands (a universal exit, a reset, 99 copies) print as text in
// PCL 5 and PCL XL, their control codes left out with a warning: no command of a value
// reaches the printer, GhostPCL prints one copy of one page with the value's other
// characters on it.
TEST_F(PclJobs, ValuesNeverCarryCommands) {
  const std::string value = "A\x1b%-12345XJOB B\x1b" "EC\x1b&l99XD";
  struct Case {
    MdfSpec spec;
    FormTexts texts;
    const char* file;
    bool xl;
  } cases[] = {{PclSpec(), PclTexts(), "cmd.pcl", false}, {PclxlSpec(), PclxlTexts(), "cmd.pxl", true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Case& c = cases[i];
    c.spec.pages[0].fields = {{"Name", "300 600 40 1 1 0 0 0 0"}};
    c.texts.ncopies = 1;
    std::ofstream(Path("cmd.mdf"), std::ios::binary | std::ios::trunc) << BuildDriverForm(c.spec, c.texts);
    Write("cmd.dat", "^field Name\n" + value + "\n");
    ASSERT_EQ(RunQvMerge({"cmd", "cmd.dat", "-z" + Path(c.file)}), 0) << "case " << i << Read(Path("qvmerge.log"));
    const std::string out = Read(Path(c.file));
    // The value's characters without its control codes, as in PCL XL, and a warning: not
    // one ESC of the value reaches the stream, so the universal exits in it are the
    // form's own (a PJL printer takes ESC %-12345X for one wherever it stands).
    EXPECT_EQ(out.find("A\x1b"), std::string::npos) << "case " << i;
    EXPECT_NE(out.find("A%-12345XJOB BEC&l99XD"), std::string::npos) << "case " << i;
    auto exits = [](const std::string& bytes) {
      int n = 0;
      for (std::size_t at = 0; (at = bytes.find("\x1b%-12345X", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(exits(out), exits(c.spec.prologue) + exits(c.texts.epilogue)) << "case " << i;
    EXPECT_NE(Read(Path("qvmerge.log")).find("[447]The text of field Name holds 3 control characters"),
              std::string::npos)
        << "case " << i << Read(Path("qvmerge.log"));
    if (c.xl) {
      const XLCheck check = CheckPCLXLStream(out);
      EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    } else {
      const PCLCheck check = CheckPCLStream(out);
      EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
      EXPECT_EQ(check.count("&l99X"), 0) << "case " << i;
      EXPECT_EQ(check.count("E"), 2) << "case " << i;  // the form's own resets only
      EXPECT_EQ(check.count("&p1X"), 0) << "case " << i;
    }
    const std::string gpcl6 = Gpcl6Path();
    if (gpcl6.empty()) continue;  // no GhostPCL: the stream checkers' reading stands
    const ToolRun bbox = RunTool({gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", Path(c.file)});
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = bbox.out.find("%%HiResBoundingBox", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pages, 1u) << "case " << i << bbox.out;
    const ToolRun text = RunTool({gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-", Path(c.file)});
    std::string unspaced;
    for (char ch : text.out)
      if (ch != ' ') unspaced += ch;
    EXPECT_NE(unspaced.find("A%-12345XJOBBEC&l99XD"), std::string::npos) << "case " << i << text.out;
  }
}

// The PCL 5 checker holds a stream to the reference's command tables: a command that
// does not exist is refused, as is a macro called but never defined.
TEST(Pcl5Checker, RefusesCommandsTheReferenceDoesNotHave) {
  struct Case {
    std::string stream;
    const char* problem;  // the start of the first problem; empty: none
  } cases[] = {
      {"\x1b" "E\x1b&l2A\x1b&l0E\x1b(19U\x1b(s1p12v0s3b4148T\x1b*p75x265YText\x1b&p1X\x1b\x0c", ""},
      {"\x1b&l2Q", "unknown command ESC &l2Q"},
      {"\x1b*p10x10Q", "unknown command ESC *p10Q"},
      {"\x1b&y5X", "unknown command ESC &y5X"},
      {"\x1bK", "unknown command ESC K"},
      {"\x1b&f2y2X", "macro 2 called but not defined"},
      {"\x1b&f2y0X\x1b*p0x0YA\x1b&f1X\x1b&f2y2X", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PCLCheck check = CheckPCLStream(cases[i].stream);
    if (std::string(cases[i].problem).empty()) {
      EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    } else {
      ASSERT_FALSE(check.problems.empty()) << "case " << i;
      EXPECT_EQ(check.problems.front().rfind(cases[i].problem, 0), 0u) << "case " << i << ": " << check.problems.front();
    }
  }
}

// The PCL XL checker holds each operator to the attributes the feature reference gives
// it: a stream that a printer refuses is refused, and the same stream mended passes.
TEST(PclXlChecker, RefusesAttributesTheOperatorDoesNotTake) {
  const std::string session = std::string(") HP-PCL XL;2;0\n") +
                              B({0xD1, 0x2C, 0x01, 0x2C, 0x01, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41}) +
                              B({0xC0, 0x00, 0xF8, 0x28, 0x43});
  const std::string name = B({0xC8, 0xC1, 0x10, 0x00}) + "Courier         " + B({0xF8, 0xA8});
  const std::string text = B({0xC8, 0xC1, 0x02, 0x00}) + "Hi" + B({0xF8, 0xAB});
  struct Case {
    std::string ops;
    const char* problem;  // the start of the first problem; empty: none
  } cases[] = {
      // SetFont with the size as CharCode (A2) and the symbol set as FontFormat (A9).
      {name + B({0xC1, 0x64, 0x00, 0xF8, 0xA2, 0xC1, 0x15, 0x01, 0xF8, 0xA9, 0x6F}), "attribute 0xA2 of operator 0x6F"},
      {name + B({0xC1, 0x64, 0x00, 0xF8, 0xA6, 0xC1, 0x15, 0x01, 0xF8, 0xA9, 0x6F}), "attribute 0xA9 of operator 0x6F"},
      {name + B({0xC1, 0x64, 0x00, 0xF8, 0xA6, 0x6F}), "no attribute 0xAA of operator 0x6F"},
      {name + B({0xC1, 0x64, 0x00, 0xF8, 0xA6, 0xC1, 0x15, 0x01, 0xF8, 0xAA, 0x6F}), ""},
      // Text whose spacing array is shorter than its text; without TextData.
      {text + B({0xCB, 0xC1, 0x01, 0x00, 0x1E, 0x00, 0xF8, 0xAF, 0xA8}), "spacing of 1 for 2 characters"},
      {B({0xCB, 0xC1, 0x01, 0x00, 0x1E, 0x00, 0xF8, 0xAF, 0xA8}), "no attribute 0xAB of operator 0xA8"},
      {text + B({0xCB, 0xC1, 0x02, 0x00, 0x1E, 0x00, 0x1E, 0x00, 0xF8, 0xAF, 0xA8}), ""},
      // SetCursor given an end point (45) instead of its point (4C).
      {B({0xD1, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x45, 0x6B}), "attribute 0x45 of operator 0x6B"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const XLCheck check = CheckPCLXLStream(session + cases[i].ops + B({0x44, 0x42}));
    if (std::string(cases[i].problem).empty()) {
      EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    } else {
      ASSERT_FALSE(check.problems.empty()) << "case " << i;
      EXPECT_EQ(check.problems.front().rfind(cases[i].problem, 0), 0u) << "case " << i << ": " << check.problems.front();
    }
  }
}

}  // namespace
