// A PDF job end to end: the built qvmerge merges a data file into a compiled form for
// output language 98, its first pass writes the preparation and form resource files, and
// the PDF writer's pass turns them into the PDF named by -z.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "port/testing/private_cupsd.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pdf_fixture.h"
#include "printagent/merge/testing/sample_invoice.h"

namespace {

using PdfJob = DriverTest;

// A one-page form for PDF: its prologue carries the PDF header, the encoding and the
// font; the page start opens the page, the page end closes its content. With a barcode,
// the page also has a PDF417 field CODE (font 2: type 21, text mode 0, rows three
// modules high, module width 3/300 inch, security level 2, four data columns).
std::string PdfForm(bool barcode = false,
                    const std::vector<MdfFieldSpec>& fields = {MdfFieldSpec{"NAME", "300 600 40 1 1 0 0 0 0"}}) {
  MdfSpec s;
  s.deviceType = 98;
  s.xdpi = 300;
  s.ydpi = 300;
  s.macronum = -1;
  s.library = true;
  s.prologue = PdfTest::Header() + PdfTest::Encoding() + PdfTest::Helvetica();
  s.pageEnd = "![PGCT]\n";
  MdfPageSpec p;
  p.content = PdfTest::FormXObject("Fm0001");
  p.layout = "0 0 2550 3300 2550 3300";
  p.name = "P1";
  p.fields = fields;
  s.pages.push_back(p);
  MdfFontSpec none;
  MdfFontSpec helvetica;
  helvetica.numbers = "0 50 25 0 5 0";
  helvetica.descriptor = "/F1";
  s.fonts = {none, helvetica};
  if (barcode) {
    s.pages[0].fields.push_back(MdfFieldSpec{"CODE", "300 900 40 1 2 0 0 1 0"});
    s.fonts.push_back(helvetica);
  }
  FormTexts t;
  t.pageStart = "![PAGE] 0 0 %d %d\n";
  std::string form = BuildDriverForm(s, t);
  if (barcode) {
    // The barcode descriptions: one 56-character record per regular font, words 1 to 11
    // of the description (the all-zero record for a font without one).
    auto record = [](std::string words) {
      words.resize(56, ' ');
      return words;
    };
    std::string none;
    for (int i = 0; i < 14; ++i) none += "0   ";
    form.replace(148, 8, MdfHexNumber(static_cast<uint32_t>(form.size())));
    form += none + none + record("21 0 3 3 2 4 0 0 0 0 0");
  }
  return form;
}

// The form's fonts and overlays reach the form resource file only through the font
// download and the overlay macros, which this form has none of: the page refers to them,
// so the check here is the file's structure, its page and the merged value in the page.
TEST_F(PdfJob, QvmergeWritesAPdfWithTheMergedValues) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PdfForm();
  Write("data.dat", "^field NAME\nOrvex Instruments\n");
  const int rc = RunQvMerge({"inv", "data.dat", "-z" + Path("out.pdf")});
  const std::string log = Read(Path("qvmerge.log"));
  ASSERT_EQ(rc, 0) << log << Read(Path("qvmerge.rsp"));
  const ToolRun check = RunTool({"qpdf", "--check", Path("out.pdf")});
  EXPECT_EQ(check.code, 0) << check.out << log;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  const ToolRun info = RunTool({"pdfinfo", Path("out.pdf")});
  EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
  const ToolRun qdf = RunTool({"qpdf", "--qdf", "--object-streams=disable", Path("out.pdf"), Path("q.pdf")});
  ASSERT_EQ(qdf.code, 0) << qdf.out;
  const std::string content = Read(Path("q.pdf"));
  EXPECT_NE(content.find("(Orvex Instruments) Tj ET"), std::string::npos) << content;
  EXPECT_NE(content.find("/Fm0001_inv Do"), std::string::npos) << content;
}

// A graphic and a PDF417 symbol go into the PDF as inline images: the job succeeds, the
// PDF passes qpdf --check and poppler lists one image for each.
TEST_F(PdfJob, GraphicsAndSymbolsAreInlineImages) {
  ASSERT_EQ(RunTool({"convert", "-size", "8x8", "xc:black", "bmp3:" + Path("logo.bmp")}).code, 0);
  Write("job.ini", Read(std::string(QV_BIN_DIR) + "/qvmerge.ini"));
  struct Case {
    std::string form;
    std::string data;
  } cases[] = {
      {PdfForm(), "^field NAME\nOrvex\n^graph " + Path("logo.bmp") + "\n"},
      {PdfForm(true), "^field NAME\nOrvex\n^field CODE\n4711\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::ofstream(Path("inv.mdf"), std::ios::binary | std::ios::trunc) << cases[i].form;
    Write("data.dat", cases[i].data);
    ASSERT_EQ(RunQvMerge({"inv", "data.dat", "-z" + Path("out.pdf")}, Path("job.ini")), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    const ToolRun check = RunTool({"qpdf", "--check", Path("out.pdf")});
    EXPECT_EQ(check.code, 0) << "case " << i << check.out;
    const ToolRun list = RunTool({"pdfimages", "-list", Path("out.pdf")});
    EXPECT_NE(list.out.find("[inline]"), std::string::npos) << "case " << i << list.out;
  }
}

// A field named after a GLOBAL variable prints its value at the page end on its own first
// line, whatever line the field printed before it stopped at: nothing is reported as not
// fitting, and the next field is left as it was (its value prints in it).
TEST_F(PdfJob, GlobalFieldsPrintFromTheirFirstLine) {
  std::ofstream(Path("inv.mdf"), std::ios::binary)
      << PdfForm(false, {{"NAME", "300 600 40 3 1 0 0 0 0"}, {"REF", "300 900 20 1 1 0 0 0 0"},
                         {"NOTE", "300 1200 40 1 1 0 0 0 0"}});
  Write("data.dat", "^global REF\nRef 42\n^field NAME\nOne\nTwo\nThree\n^field\nA note\n");
  ASSERT_EQ(RunQvMerge({"inv", "data.dat", "-z" + Path("out.pdf")}), 0) << Read(Path("qvmerge.log"));
  const std::string log = Read(Path("qvmerge.log"));
  EXPECT_EQ(log.find("[166]"), std::string::npos) << log;
  EXPECT_EQ(Read(Path("qvmerge.rsp")).find("[166]"), std::string::npos) << Read(Path("qvmerge.rsp"));
  ASSERT_EQ(RunTool({"qpdf", "--qdf", "--object-streams=disable", Path("out.pdf"), Path("q.pdf")}).code, 0);
  const std::string content = Read(Path("q.pdf"));
  // Each value at its own field, on the field's first line (the baseline a line below y).
  struct Case {
    const char* field;
    const char* text;
    int y;
  } cases[] = {{"NAME", "One", 600}, {"REF", "Ref 42", 900}, {"NOTE", "A note", 1200}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::regex drawn(std::string("BT 1 0 0 -1 300 ([0-9]+) Tm [^(]*\\(") + cases[i].text + "\\) Tj");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(content, m, drawn)) << "case " << i << " (" << cases[i].field << ")\n" << content;
    const int y = std::stoi(m[1]);
    EXPECT_GT(y, cases[i].y) << "case " << i;
    EXPECT_LT(y, cases[i].y + 60) << "case " << i;
  }
}

// A job that cannot print what it was asked for fails, and its response file names the
// first failure: a macro status table it cannot keep (the output goes on being written,
// but the job fails all the same), or a form that ends early (then the PDF pass, with no
// preparation file to read, does not run and cannot replace the reason). No PDF is left
// under the job's name.
TEST_F(PdfJob, FailedJobsReportTheirFirstFailure) {
  // The program's own INI file, with a macro status table for one case.
  const std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t printer = ini.find("[Printer]\n");
  ASSERT_NE(printer, std::string::npos);
  std::string withTable = ini;
  // A status table where none can be written: its lock cannot be had.
  withTable.insert(printer + 10, "MacroStatusTable=" + Path("no-such-dir/macros.mst") + "\n");
  // Cut after its header: the form's output language is known when the loader fails.
  const std::string truncated = PdfForm().substr(0, 600);
  struct Case {
    std::string form;
    std::string data;
    std::string ini;
    int status;
    std::string message;  // the start of the response file's message
  } cases[] = {
      {PdfForm(), "^field NAME\nOrvex\n", withTable, -195, "[195]The macro and font status table file"},
      {truncated, "^field NAME\nOrvex\n", ini, -5, "[5]The form file inv.mdf ends too early."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::filesystem::remove(Path("out.pdf"));
    std::ofstream(Path("inv.mdf"), std::ios::binary | std::ios::trunc) << cases[i].form;
    Write("data.dat", cases[i].data);
    Write("job.ini", cases[i].ini);
    const int rc = RunQvMerge({"inv", "data.dat", "-z" + Path("out.pdf")}, Path("job.ini"));
    const std::string log = Read(Path("qvmerge.log"));
    const std::string response = Read(Path("qvmerge.rsp"));
    EXPECT_EQ(rc, -cases[i].status) << "case " << i << log;
    const std::string head = "^field status\n" + std::to_string(cases[i].status) + "\n^field message\n";
    EXPECT_EQ(response.substr(0, head.size() + cases[i].message.size()), head + cases[i].message)
        << "case " << i << ": " << response << log;
    EXPECT_EQ(log.find("[502]"), std::string::npos) << "case " << i << log;
    EXPECT_EQ(log.find("[265]"), std::string::npos) << "case " << i << log;
    EXPECT_FALSE(std::filesystem::exists(Path("out.pdf"))) << "case " << i;
  }
}

// A PDF whose output location is a unique name in a directory: the name is made when the
// output opens and the pass puts the PDF there; a job that fails before leaves nothing.
TEST_F(PdfJob, AUniqueNameHoldsThePdfOrGoesWithTheFailedJob) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PdfForm();
  struct Case {
    std::string data;
    int rc;
    bool pdf;
  } cases[] = {
      {"^field NAME\nOrvex\n", 0, true},
      {"^field NAME\nOrvex\n^form nosuchform\n^field NAME\nOther\n", 6, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string spool = Path("spool" + std::to_string(i));
    std::filesystem::create_directory(spool);
    Write("data.dat", cases[i].data);
    const int rc = RunQvMerge({"inv", "data.dat", "-z" + spool + ",u.pdf"});
    const std::string log = Read(Path("qvmerge.log"));
    EXPECT_EQ(rc, cases[i].rc) << "case " << i << log;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(spool)) files.push_back(e.path());
    if (!cases[i].pdf) {
      EXPECT_TRUE(files.empty()) << "case " << i << ": " << (files.empty() ? "" : files[0].string());
      continue;
    }
    ASSERT_EQ(files.size(), 1u) << "case " << i;
    EXPECT_EQ(files[0].extension(), ".pdf");
    EXPECT_EQ(RunTool({"qpdf", "--check", files[0].string()}).code, 0) << "case " << i;
    EXPECT_NE(Read(Path("qvmerge.rsp")).find(files[0].string()), std::string::npos) << Read(Path("qvmerge.rsp"));
  }
}

// A PDF whose output location names a print queue goes to the queue, as the PostScript of
// the same job does: the queue's printer (a raw queue of a private cupsd, its far end a
// loopback sink) gets a PDF that qpdf checks and pdftotext reads with the merged values,
// and the working directory gets no file named after the queue. A name that is no queue
// is still the file of that name, and a path the file it names.
TEST_F(PdfJob, APdfToAQueueReachesItsPrinter) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("vorlane_pdf", sink.port())) << cupsd.error();
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm(InvoicePrinter::kPdf)));
  // The job's temporary files (the PDF made for the queue, the queue's spool file) go to a
  // directory of the test's own, which each job leaves empty.
  const std::string tmp = Path("tmp");
  std::filesystem::create_directory(tmp);
  struct TmpDir {
    explicit TmpDir(const std::string& dir) : old(getenv("TMPDIR") ? getenv("TMPDIR") : "") {
      setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDir() { old.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", old.c_str(), 1); }
    std::string old;
  } tmpDir(tmp);
  struct Case {
    std::string outloc;
    std::string file = {};     // the file of the test directory the PDF is in; empty: the printer gets it
    std::string refusal = {};  // the log's message of a job that fails; empty: the job prints
    std::string answer = {};   // the response's message then: the reason, as for PCL and PostScript
    int items = 2;             // the invoice's item lines: 4000 make a PDF of many sends
  } cases[] = {
      {.outloc = "vorlane_pdf"},
      {.outloc = "vorlane_pdf", .items = 4000},
      {.outloc = "vorlane_pdf/Q"},
      {.outloc = "plain.pdf", .file = "plain.pdf"},
      {.outloc = Path("out.pdf"), .file = "out.pdf"},
      // A command gets the finished PDF on its standard input.
      {.outloc = "dd of=piped.pdf status=none,p", .file = "piped.pdf"},
      {.outloc = "vorlane_none/Q",
       .refusal = "[3015]The print queue vorlane_none does not exist",
       .answer = "[3015]The print queue vorlane_none does not exist"},
  };
  std::size_t received = 0;  // the bytes the printer got before the case
  int jobs = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string customer = "Customer " + std::to_string(i);
    std::string data = SampleInvoiceData(cases[i].items);
    data.replace(data.find("Orvex Instruments Ltd"), 21, customer);
    Write("data.dat", data);
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(Path(""))) before.insert(e.path().filename().string());
    const int rc = RunQvMerge({"invoice", "data.dat", "-z" + cases[i].outloc});
    const std::string log = Read(Path("qvmerge.log"));
    const std::string response = Read(Path("qvmerge.rsp"));
    // The job's own files and the one it was asked for, nothing else.
    for (const auto& e : std::filesystem::directory_iterator(Path(""))) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(before.contains(name) || name == "qvmerge.log" || name == "qvmerge.rsp" || name == cases[i].file)
          << "case " << i << ": " << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "case " << i;
    if (!cases[i].refusal.empty()) {
      EXPECT_EQ(rc, 99) << "case " << i << log;
      // The response says why, as the pass found it; the log says the PDF was not written.
      const std::string head = "^field status\n-99\n^field message\n";
      EXPECT_EQ(response.substr(0, head.size() + cases[i].answer.size()), head + cases[i].answer)
          << "case " << i << response;
      EXPECT_NE(log.find(cases[i].refusal), std::string::npos) << "case " << i << log;
      EXPECT_NE(log.find("[265]The PDF file could not be written."), std::string::npos) << "case " << i << log;
      continue;
    }
    ASSERT_EQ(rc, 0) << "case " << i << log << response;
    std::string pdf;
    if (cases[i].file.empty()) {
      const std::optional<std::string> got = sink.WaitForJobs(++jobs, 60000);
      ASSERT_TRUE(got) << "case " << i << log << cupsd.ErrorLog();
      pdf = got->substr(received);
      received = got->size();
    } else {
      pdf = Read(Path(cases[i].file));
    }
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << "case " << i;
    if (cases[i].items > 2) {
      EXPECT_GT(pdf.size(), 2 * std::size_t{65536}) << "case " << i;
    }
    const std::string got = Write("got" + std::to_string(i) + ".pdf", pdf);
    const ToolRun check = RunTool({"qpdf", "--check", got});
    EXPECT_EQ(check.code, 0) << "case " << i << check.out << log;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << "case " << i << check.out;
    const ToolRun text = RunTool({"pdftotext", "-layout", got, "-"});
    EXPECT_EQ(text.code, 0) << "case " << i << text.out;
    EXPECT_EQ(text.out.find("Error"), std::string::npos) << "case " << i << text.out;
    EXPECT_NE(text.out.find(customer), std::string::npos) << "case " << i << text.out;
    EXPECT_NE(text.out.find("INV-2026-0417"), std::string::npos) << "case " << i << text.out;
    const std::string last = "Item " + std::to_string(cases[i].items) + " ";
    EXPECT_NE(text.out.find(last), std::string::npos) << "case " << i << ": " << pdf.size() << " bytes";
  }
}

// A PDF whose output location is a name without its full path is written under the
// output directory of the agent's INI file, [Paths] OutputPath, whether the PDF writer
// makes the file (a name no queue can have) or the port does once the scheduler has no
// queue of that name: pdftotext reads the merged values from the file there, and the
// working directory gets none. A name whose ".." would leave the directory is refused.
// The scheduler asked about the bare name is a private cupsd without queues.
TEST_F(PdfJob, APlainNameIsWrittenUnderTheOutputDirectory) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm(InvoicePrinter::kPdf)));
  std::filesystem::create_directories(Path("out/sub"));
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  ini.replace(ini.find("[Paths]\n"), 8, "[Paths]\nOutputPath=" + Path("out") + "\n");
  Write("job.ini", ini);
  struct Case {
    std::string outloc;
    std::string file = {};     // below out/; empty: the job is refused
    std::string refusal = {};  // the log's message
  } cases[] = {
      {.outloc = "plain.pdf", .file = "plain.pdf"},
      {.outloc = "with blank.pdf", .file = "with blank.pdf"},
      {.outloc = "sub/in.pdf", .file = "sub/in.pdf"},
      {.outloc = "../up.pdf", .refusal = "[3045]The output file ../up.pdf is not written: it lies outside the output "
                                         "directory " + Path("out")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string customer = "Customer " + std::to_string(i);
    std::string data = SampleInvoiceData(2);
    data.replace(data.find("Orvex Instruments Ltd"), 21, customer);
    Write("data.dat", data);
    const int rc = RunQvMerge({"invoice", "data.dat", "-z" + cases[i].outloc}, Path("job.ini"));
    const std::string log = Read(Path("qvmerge.log"));
    EXPECT_FALSE(std::filesystem::exists(Path(cases[i].outloc))) << "case " << i;
    EXPECT_FALSE(std::filesystem::exists(Path("up.pdf"))) << "case " << i;
    if (!cases[i].refusal.empty()) {
      EXPECT_NE(rc, 0) << "case " << i << log;
      EXPECT_NE(Read(Path("qvmerge.rsp")).find(cases[i].refusal), std::string::npos)
          << "case " << i << Read(Path("qvmerge.rsp"));
      continue;
    }
    ASSERT_EQ(rc, 0) << "case " << i << log;
    const std::string pdf = Path("out/" + cases[i].file);
    EXPECT_NE(Read(Path("qvmerge.rsp")).find("^field OutputFileName\n" + pdf + "\n"), std::string::npos)
        << "case " << i << Read(Path("qvmerge.rsp"));
    const ToolRun text = RunTool({"pdftotext", "-layout", pdf, "-"});
    EXPECT_EQ(text.code, 0) << "case " << i << text.out;
    EXPECT_NE(text.out.find(customer), std::string::npos) << "case " << i << text.out;
    EXPECT_NE(text.out.find("INV-2026-0417"), std::string::npos) << "case " << i << text.out;
  }
  // As a job server's task (the environment the server gives it), with the shipped INI
  // file that sets no output directory, the job fails and its response says why, both
  // for a name the writer makes and for one the port makes once the pass is done.
  setenv("QV_TASK_OUTCOME_KEPT", "1", 1);
  for (const char* name : {"with blank.pdf", "plain.pdf"}) {
    const int rc = RunQvMerge({"invoice", "data.dat", std::string("-z") + name});
    EXPECT_NE(rc, 0) << name;
    const std::string message = "^field message\n[3044]The output file " + std::string(name) + " is not written";
    EXPECT_NE(Read(Path("qvmerge.rsp")).find(message), std::string::npos) << Read(Path("qvmerge.rsp"));
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  }
  unsetenv("QV_TASK_OUTCOME_KEPT");
}

}  // namespace

namespace {

using PdfShownText = DriverTest;

// Text for a font in PC-850 (the sample invoice's fonts) prints as read, from a file
// marked as PC-850 before its job card and from one marked as UTF-8: under the form's
// WinAnsiEncoding it is given in Windows-1252 bytes; a form whose encoding object maps
// the PC-850 bytes itself (a /Differences array) gets them as they are. pdftotext reads
// the printed text.
TEST_F(PdfShownText, LatinTextPrintsAsReadUnderTheFormsEncoding) {
  const std::string winAnsi = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>";
  const std::string differences =
      "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 129 /udieresis /eacute ] >>";
  struct Case {
    std::string encoding;
    std::string data;
    std::string shown;  // the string in the page content
  } cases[] = {
      {winAnsi, "^symbolset OEMCP_850\n^job invoice\n^field CUSTOMER\nCaf\x82 M\x81ller\n", "(Caf\xe9 M\xfcller)"},
      {winAnsi, "^symbolset UTF8\n^job invoice\n^field CUSTOMER\nCaf\xc3\xa9 M\xc3\xbcller\n", "(Caf\xe9 M\xfcller)"},
      {winAnsi, "^job invoice\n^symbolset OEMCP_850\n^field CUSTOMER\nCaf\x82 M\x81ller\n", "(Caf\xe9 M\xfcller)"},
      {differences, "^symbolset OEMCP_850\n^job invoice\n^field CUSTOMER\nCaf\x82 M\x81ller\n",
       "(Caf\\202 M\\201ller)"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec form = SampleInvoiceForm(InvoicePrinter::kPdf);
    ASSERT_EQ(form.prologue, PdfInvoicePrologue());
    form.prologue = PdfPreparationRecord("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n") +
                    PdfPreparationRecord("ENCD", "2 0 obj\n" + cases[i].encoding + "\nendobj\n");
    ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), form));
    Write("data.dat", cases[i].data);
    ASSERT_EQ(RunQvMerge({"invoice", "data.dat", "-z" + Path("out.pdf")}), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    const ToolRun text = RunTool({"pdftotext", Path("out.pdf"), "-"});
    EXPECT_NE(text.out.find("Caf\xc3\xa9 M\xc3\xbcller"), std::string::npos) << "case " << i << text.out;
    ASSERT_EQ(RunTool({"qpdf", "--qdf", "--object-streams=disable", Path("out.pdf"), Path("q.pdf")}).code, 0);
    EXPECT_NE(Read(Path("q.pdf")).find(cases[i].shown), std::string::npos) << "case " << i;
  }
}

// The message that no font prints a character names exactly the characters the page lacks.
// The sample invoice's fonts are in PC-850, which has no dashes, curly quotes or euro
// sign: under the PDF form's WinAnsiEncoding they are given in Windows-1252 and print,
// so only the snowman, which no encoding here shows, is named; under an encoding with a
// /Differences array the font's PC-850 bytes are shown as they are, and in PostScript
// the font gets its PC-850 bytes too: there every one of them is lost and named.
// pdftotext reads what the PDF prints.
TEST_F(PdfShownText, OnlyCharactersThatDoNotPrintAreNamedAsUnprintable) {
  const std::string data =
      "^symbolset UTF8\n^job invoice\n^field CUSTOMER\nA\xe2\x80\x93" "B \xe2\x80\x9c" "C\xe2\x80\x9d 5\xe2\x82\xac "
      "\xe2\x98\x83\n";
  const std::string winAnsi = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>";
  const std::string differences =
      "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 129 /udieresis /eacute ] >>";
  struct Case {
    InvoicePrinter printer;
    std::string encoding;              // the PDF form's encoding object
    std::string printed;               // what pdftotext reads (PDF only)
    std::set<std::string> unprintable;  // the code points message 391 names
  } cases[] = {
      {InvoicePrinter::kPdf, winAnsi, "A\xe2\x80\x93" "B \xe2\x80\x9c" "C\xe2\x80\x9d 5\xe2\x82\xac", {"2603"}},
      {InvoicePrinter::kPdf, differences, "", {"2013", "201C", "201D", "20AC", "2603"}},
      {InvoicePrinter::kPostScript, "", "", {"2013", "201C", "201D", "20AC", "2603"}},
  };
  const std::regex named(R"(\[391\][^\n]*U\+([0-9A-F]{4}))");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec form = SampleInvoiceForm(cases[i].printer);
    for (std::size_t f = 1; f < form.fonts.size(); ++f) {
      std::istringstream numbers(form.fonts[f].numbers);
      int skipped = 0, height = 0, width = 0, w = 0, set = 0;
      numbers >> skipped >> height >> width >> w >> set;
      ASSERT_EQ(set, kSymSetPC850) << "case " << i << " font " << f;
    }
    if (cases[i].printer == InvoicePrinter::kPdf)
      form.prologue = PdfPreparationRecord("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n") +
                      PdfPreparationRecord("ENCD", "2 0 obj\n" + cases[i].encoding + "\nendobj\n");
    ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), form));
    Write("data.dat", data);
    std::filesystem::remove(Path("qvmerge.log"));
    const std::string out = Path(cases[i].printer == InvoicePrinter::kPdf ? "out.pdf" : "out.ps");
    ASSERT_EQ(RunQvMerge({"invoice", "data.dat", "-z" + out}), 0) << "case " << i << Read(Path("qvmerge.log"));
    const std::string log = Read(Path("qvmerge.log"));
    std::set<std::string> got;
    for (std::sregex_iterator m(log.begin(), log.end(), named), end; m != end; ++m) got.insert((*m)[1]);
    EXPECT_EQ(got, cases[i].unprintable) << "case " << i << "\n" << log;
    if (cases[i].printer != InvoicePrinter::kPdf) continue;
    const ToolRun text = RunTool({"pdftotext", out, "-"});
    ASSERT_EQ(text.code, 0) << "case " << i << text.out;
    if (!cases[i].printed.empty())
      EXPECT_NE(text.out.find(cases[i].printed), std::string::npos) << "case " << i << "\n" << text.out;
    else
      EXPECT_EQ(text.out.find("\xe2\x80\x93"), std::string::npos) << "case " << i << "\n" << text.out;
  }
}

}  // namespace
