// The PDF writer's pass end to end: preparation and form resource files in, a PDF out,
// checked by qpdf, poppler and Ghostscript.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "port/shared_library.h"
#include "printagent/drivers/tests/pdf_fixture.h"
#include "printagent/merge/jobstate.h"

namespace {

class PdfPassTest : public PdfTest {};

TEST_F(PdfPassTest, TwoPagesOfOneFormReadBackWithTheirValues) {
  std::string prep =
      StandardForm() + Page("invoice", "NAME", "Hello World") + Page("invoice", "NAME", "Second (page) \\\\ text");
  ASSERT_EQ(Pass(prep), 0) << LogText();
  std::string pdf = Path("out.pdf");
  ExpectValidPdf(pdf);
  std::string text = Tool("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("Hello World"), std::string::npos) << text;
  EXPECT_NE(text.find("Second (page) \\ text"), std::string::npos) << text;
  std::string info = Tool("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Orvex Orbanel Voradi Rozazi 5.5"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Print Agent 5.5"), std::string::npos) << info;
  std::string fonts = Tool("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_TRUE(Reported(523) && Reported(524) && Reported(521) && Reported(522)) << LogText();
  // The PDF is named by its own name, not by its preparation file's.
  EXPECT_NE(LogText().find("[523]Writing the PDF " + pdf + " from its preparation text"), std::string::npos)
      << LogText();
  // Both renderers draw it without complaint.
  std::string gs =
      Tool("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=png16m -r36 -sOutputFile='" + Path("p%d.png") + "' '" + pdf + "'");
  EXPECT_EQ(gs.find("rror"), std::string::npos) << gs;
  EXPECT_TRUE(std::filesystem::exists(Path("p2.png")));
  Tool("pdftoppm -r 36 -png '" + pdf + "' '" + Path("pp") + "'");
  EXPECT_TRUE(std::filesystem::exists(Path("pp-2.png")) || std::filesystem::exists(Path("pp-02.png")));
}

// Every failure is reported with its message, fails the pass, and leaves no PDF behind
// (an earlier PDF of that name stays as it was).
TEST_F(PdfPassTest, FailuresReportTheirMessageAndWriteNoFile) {
  struct Case {
    std::string prep;  // "" with prepMissing: no file at all
    int message;
    int kids = 250;
    int64_t bufferSize = 16384;
    int compression = 9;
    bool prepMissing = false;
    bool prepUnnamed = false;  // no preparation text at all (a job that wrote none)
    std::string absentLibrary{};  // made to look uninstalled
  };
  std::vector<Case> cases = {
      {.prep = "", .message = 506},
      {.prep = "x", .message = 502, .prepMissing = true},
      {.prep = "x", .message = 539, .prepUnnamed = true},
      {.prep = Form("a", Helvetica()) + Page("a", "NAME", "x", ""), .message = 532},
      {.prep = StandardForm("b"), .message = 533},
      {.prep = Header() + Rec("PAGE", "0 0 612 792") + "0 0 m\n" + Rec("PGCT"), .message = 535},
      {.prep = StandardForm("d") + Page("d", "NAME", "x"), .message = 534, .kids = 1},
      {.prep = StandardForm("e") + Page("e", "NAME", "x"), .message = 534, .bufferSize = 0},
      {.prep = StandardForm("f") + Page("f", "NAME", "x"), .message = 518, .compression = 10},
      {.prep = StandardForm("g") + Rec("PAGE", "0 0 612 792") + "0 0 m /F", .message = 520},
      {.prep = StandardForm("h") + "![FONT] 400 /F2\n/Type /Font", .message = 530},
      {.prep = StandardForm("i") + "![FONT] many /F2\n", .message = 531},
      {.prep = Form("j", Header() + Body("XOBJ", "/Type /XObject /Subtype /Form", "/Fm0002")), .message = 536},
      // A page of a few words goes to zlib, which is not there.
      {.prep = StandardForm("k") + Page("k", "NAME", "x"), .message = 538, .absentLibrary = "libz"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::filesystem::remove(Path("pdf.log"));
    Write("out.pdf", "old");
    pdf::PDFPassSettings s = Settings(cases[i].prep);
    if (cases[i].prepMissing) s.prepFileName = Path("missing");
    if (cases[i].prepUnnamed) s.prepFileName.clear();
    s.maxPagesTreeNodeKids = cases[i].kids;
    s.bufferSize = cases[i].bufferSize;
    s.pdfCompression = cases[i].compression;
    std::optional<port::ScopedLibraryRefusal> absent;
    if (!cases[i].absentLibrary.empty()) absent.emplace(cases[i].absentLibrary);
    EXPECT_EQ(pdf::PDFWritePass(s), -99) << "case " << i;
    EXPECT_TRUE(Reported(cases[i].message)) << "case " << i << "\n" << LogText();
    if (cases[i].prepUnnamed) {
      EXPECT_NE(LogText().find("[539]The PDF " + Path("out.pdf") + " cannot be made: the job wrote no PDF preparation text"),
                std::string::npos)
          << "case " << i << "\n" << LogText();
    }
    EXPECT_EQ(Read(Path("out.pdf")), "old") << "case " << i;
    // No temporary file is left beside the target.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().rfind(".out.pdf", 0) == 0) ++files;
    EXPECT_EQ(files, 0) << "case " << i;
  }
}

// An input that ends within the two bytes after a "/" names the record read last, the
// same whatever the buffer held of that record's line: a field record that the pass over
// the content steps across in a large buffer, or reads through in a small one.
TEST_F(PdfPassTest, AnInputCutAfterASlashNamesTheRecordReadLast) {
  const std::string prep = StandardForm("c") + Rec("PAGE", "0 0 612 792") + "0 0 m\r\n" + Rec("FELD", "TOTAL 0") +
                           "BT 1 0 0 -1 72 100 Tm /F";
  for (const int64_t bufferSize : {16384, 3, 7}) {
    std::filesystem::remove(Path("pdf.log"));
    pdf::PDFPassSettings s = Settings(prep);
    s.bufferSize = bufferSize;
    EXPECT_EQ(pdf::PDFWritePass(s), -99) << "buffer " << bufferSize;
    const std::string log = LogText();
    const std::size_t at = log.find("[520]");
    ASSERT_NE(at, std::string::npos) << "buffer " << bufferSize << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("FELD"), std::string::npos) << "buffer " << bufferSize << ": " << line;
    EXPECT_EQ(line.find("TOTAL"), std::string::npos) << "buffer " << bufferSize << ": " << line;
  }
}

// zlib is loaded only for the streams it takes: a page whose content stream is compressed
// whole (1 KB or more) prints where zlib cannot be loaded, and reads back.
TEST_F(PdfPassTest, APageCompressedWholeNeedsNoZlib) {
  port::ScopedLibraryRefusal absent("libz");
  std::string page = Rec("PAGE", "0 0 612 792") + "1 0 0 -1 0 792 cm\r\n![PREF] 0000000000 Fm0001 invoice\r\n";
  for (int line = 1; line <= 30; ++line)
    page += "BT 1 0 0 -1 72 " + std::to_string(100 + 20 * line) + " Tm /F1 12 Tf\r\n(Line " + std::to_string(line) +
            " of the page) Tj ET\r\n";
  ASSERT_EQ(Pass(StandardForm() + page + Rec("PGCT")), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  const std::string text = Tool("pdftotext '" + Path("out.pdf") + "' -");
  EXPECT_NE(text.find("Line 30 of the page"), std::string::npos) << text;
  EXPECT_FALSE(Reported(538)) << LogText();
}

// A PDF is put in place by renaming a finished file over its name, and its pages are
// patched after they were written: neither works on a device or a FIFO, which must never
// be replaced by a file either. The pass refuses one (503) and leaves it as it is.
TEST_F(PdfPassTest, ADeviceOrFifoIsNeverReplacedByThePdf) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  pdf::PDFPassSettings s = Settings(StandardForm() + Page("invoice", "NAME", "x"));
  s.pdfFileName = Path("fifo");
  EXPECT_EQ(pdf::PDFWritePass(s), -99);
  EXPECT_TRUE(Reported(503)) << LogText();
  struct stat st {};
  ASSERT_EQ(::stat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The job's pass takes its settings from [PDFPrep], its files from the job, and reads a
// bookmark file only from a trusted directory (refused with the reason, not as unreadable).
TEST_F(PdfPassTest, TheJobsPassReadsItsSettingsAndFiles) {
  const std::string messages = Read(Path("qvmerge.ini"));
  struct Case {
    std::string section;
    std::string bookmarks;
    int result;
    int message;
  } cases[] = {
      {"[PDFPrep]\nPDFCompression=1\nBufferSize=64\n", "", 0, 524},
      {"[PDFPrep]\nMaxPagesTreeNodeKids=1\n", "", -99, 534},
      {"[PDFPrep]\nBufferSize=none\n", "", -99, 534},
      {"", "/etc/hostname", -99, 616},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    ProfileFreeCache();
    ProfileSetFile(Write("qvmerge.ini", cases[i].section + messages));
    std::filesystem::remove(Path("pdf.log"));
    Job() = JobState{};
    Job().OutputFileName = Path("job.pdf");
    if (!cases[i].bookmarks.empty()) Job().active.zPdfBMK = cases[i].bookmarks;
    pdf::SetPDFPreparationFile(Write("QVMjob", StandardForm() + Page("invoice", "NAME", "job value")));
    EXPECT_EQ(pdf::PDFSecondPass(), cases[i].result);
    EXPECT_TRUE(Reported(cases[i].message)) << LogText();
    if (cases[i].message == 616) {
      // The bookmark file exists; the message says why it is not read and what lets it in.
      EXPECT_NE(LogText().find("[616]The file /etc/hostname named by -abmk is outside the trusted directories; "
                               "TrustedPaths in section [Vorlane] adds a directory."),
                std::string::npos)
          << LogText();
      EXPECT_FALSE(Reported(512)) << LogText();
    }
    if (cases[i].result == 0) {
      ExpectValidPdf(Path("job.pdf"));
      EXPECT_NE(Tool("pdftotext '" + Path("job.pdf") + "' -").find("job value"), std::string::npos);
    }
  }
  Job() = JobState{};
  pdf::SetPDFPreparationFile("");
}

}  // namespace
