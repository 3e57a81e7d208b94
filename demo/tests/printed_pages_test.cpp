// The showcase invoice printed in PDF, PostScript, PCL 5 and PCL XL from the same data,
// each page rendered by a real interpreter (Ghostscript for PDF and PostScript, GhostPCL's
// gpcl6 for PCL 5 and PCL XL) and held against the PDF's page: the same page count, every
// word of the PDF's page in the page and every word of the page in the PDF's, the same
// characters, and the ink's bounding box where the PDF's is (fonts differ a little, pages
// must not move). Jobs: the demonstration's three invoices, one invoice of 150 items
// (seven pages, continuation overlays), UTF-8 and 8-bit accented names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "port/testing/private_cupsd.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using demotest::Quote;
using demotest::ReadFile;
using demotest::Shell;
using demotest::ToolRun;

// GhostPCL, from the shared tools beside the project (its root or a parent of it).
fs::path Gpcl6() {
  for (fs::path dir = fs::path(QV_PROJECT_DIR); !dir.empty(); dir = dir.parent_path()) {
    const fs::path tool = dir / "shared" / "tools" / "pcl-interpreter" / "gpcl6";
    if (access(tool.c_str(), X_OK) == 0) return tool;
    if (dir == dir.parent_path()) break;
  }
  return {};
}

bool OnPath(const std::string& program) { return Shell("command -v " + program + " >/dev/null 2>&1").code == 0; }

struct Language {
  const char* printer;  // invoice-demo's name of the form's language
  const char* ext;
  bool pcl;  // rendered by gpcl6, else by gs
};
const Language kPdf{"pdf", "pdf", false};
const Language kCompared[] = {{"postscript", "ps", false}, {"pcl", "pcl", true}, {"pclxl", "pxl", true}};

struct Page {
  std::string text;
  double box[4] = {0, 0, 0, 0};
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Unspaced(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') s += c;
  return s;
}

class PrintedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    gpcl6_ = Gpcl6();
    if (gpcl6_.empty()) GTEST_SKIP() << "gpcl6 (shared/tools/pcl-interpreter) is not there";
    for (const char* tool : {"gs", "pdftotext"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    char tmpl[] = "/tmp/qvpagelang-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::copy_file(fs::path(QV_BIN_DIR) / "qvmerge.ini", dir_ / "qvmerge.ini");
    fs::copy_file(fs::path(QV_PROJECT_DIR) / "demo" / "orvex-logo.png", dir_ / "orvex-logo.png");
    for (const Language& l : {kPdf, kCompared[0], kCompared[1], kCompared[2]}) {
      fs::create_directories(dir_ / l.printer);
      const ToolRun forms = Shell("cd " + Quote(dir_) + " && " + Quote(fs::path(QV_BIN_DIR) / "invoice-demo") +
                                  " showcase " + Quote(dir_ / l.printer) + " " + l.printer + " " +
                                  Quote(dir_ / "orvex-logo.png") + " 2>&1");
      ASSERT_EQ(forms.code, 0) << forms.out;
    }
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The data file: the demonstration's own ("demo") or one of the test data.
  fs::path Data(const std::string& name) const {
    return name == "demo" ? dir_ / "pdf" / "invoice.dat" : fs::path(QV_PROJECT_DIR) / "demo" / "tests" / "data" / name;
  }

  // Prints data in language l (more switches after); the output file.
  fs::path Print(const Language& l, const std::string& data, const std::string& options) {
    const fs::path out = dir_ / (fs::path(data).stem().string() + "." + l.ext);
    const std::string forms = (dir_ / l.printer).string() + "/";
    const ToolRun run = Shell("cd " + Quote(dir_) + " && " + Quote(fs::path(QV_BIN_DIR) / "qvmerge") + " invoice " +
                              Quote(Data(data)) + " " + Quote("-afp" + forms) + " " + Quote("-z" + out.string()) +
                              " -aiiqvmerge.ini " + Quote("-apr" + forms + "globals.dat") + " " + Quote("-all" + out.string() + ".log") +
                              " " + options + " 2>&1");
    EXPECT_EQ(run.code, 0) << l.printer << " " << data << "\n" << run.out;
    return out;
  }

  // Each page's text as txtwrite reads it and the bounding box of its ink, in points.
  std::vector<Page> Render(const Language& l, const fs::path& file) {
    const std::string program = l.pcl ? Quote(gpcl6_) : std::string("gs -q -dSAFER");
    const fs::path pages = dir_ / (file.filename().string() + "-txt");
    fs::create_directories(pages);
    const ToolRun text = Shell(program + " -dNOPAUSE -dBATCH -sDEVICE=txtwrite " +
                               Quote("-sOutputFile=" + (pages / "%d.txt").string()) + " " + Quote(file) + " 2>&1");
    EXPECT_EQ(text.out.find("rror"), std::string::npos) << file << "\n" << text.out;
    const ToolRun bbox = Shell(program + " -dNOPAUSE -dBATCH -sDEVICE=bbox " + Quote(file) + " 2>&1");
    std::vector<Page> out;
    const std::regex box("%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    for (auto m = std::sregex_iterator(bbox.out.begin(), bbox.out.end(), box); m != std::sregex_iterator(); ++m) {
      Page p;
      for (int k = 0; k < 4; ++k) p.box[k] = std::stod((*m)[k + 1]);
      p.text = ReadFile(pages / (std::to_string(out.size() + 1) + ".txt"));
      out.push_back(p);
    }
    return out;
  }

  // Prints data in PDF and in each compared language and holds their pages against the
  // PDF's; the PDF's pages.
  std::vector<Page> Compare(const std::string& data, const std::string& options = "") {
    const std::vector<Page> pdf = Render(kPdf, Print(kPdf, data, options));
    EXPECT_FALSE(pdf.empty()) << data;
    for (const Language& l : kCompared) {
      const std::vector<Page> pages = Render(l, Print(l, data, options));
      EXPECT_EQ(pages.size(), pdf.size()) << l.printer << " " << data;
      for (std::size_t n = 0; n < pdf.size() && n < pages.size(); ++n)
        ExpectSamePage(pages[n], pdf[n], std::string(l.printer) + " " + data + " page " + std::to_string(n + 1));
    }
    return pdf;
  }

  // A page printed holds the PDF's page: every word of either in the other, the same
  // characters, the ink where the PDF's is.
  static void ExpectSamePage(const Page& page, const Page& pdf, const std::string& where) {
    const std::string mine = Unspaced(page.text), theirs = Unspaced(pdf.text);
    for (const std::string& w : Words(pdf.text))
      EXPECT_NE(mine.find(w), std::string::npos) << where << ": the PDF's \"" << w << "\" is missing\n" << page.text;
    for (const std::string& w : Words(page.text))
      EXPECT_NE(theirs.find(w), std::string::npos) << where << ": \"" << w << "\" is not in the PDF\n" << pdf.text;
    std::string a = mine, b = theirs;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << where;
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::fabs(page.box[k] - pdf.box[k]), 3.0)
          << where << ": the ink's box, value " << k << ", is " << page.box[k] << " against the PDF's " << pdf.box[k];
  }

  fs::path gpcl6_;
  fs::path dir_;
};

TEST_F(PrintedPages, TheDemonstrationsInvoicesPrintAsThePdf) {
  const std::vector<Page> pdf = Compare("demo");
  ASSERT_EQ(pdf.size(), 6u);
  EXPECT_NE(pdf[0].text.find("INV-2026-0417"), std::string::npos) << pdf[0].text;
  // The Code 128 of each invoice's first page reads back in every language (page 1 of
  // the job, and page 4: the second invoice).
  if (!OnPath("zbarimg")) GTEST_SKIP() << "zbarimg is not installed";
  for (const Language& l : {kPdf, kCompared[0], kCompared[1], kCompared[2]}) {
    const fs::path file = dir_ / (std::string("demo.") + l.ext);
    for (const auto& [page, number] : {std::pair{1, "INV-2026-0417"}, std::pair{4, "INV-2026-0418"}}) {
      const fs::path png = dir_ / (std::string(l.ext) + "-scan.png");
      const std::string program = l.pcl ? Quote(gpcl6_) : std::string("gs -q -dSAFER");
      const ToolRun scan = Shell(program + " -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -dFirstPage=" +
                                 std::to_string(page) + " -dLastPage=" + std::to_string(page) + " " +
                                 Quote("-sOutputFile=" + png.string()) + " " + Quote(file) + " 2>&1");
      ASSERT_EQ(scan.code, 0) << l.printer << "\n" << scan.out;
      EXPECT_EQ(Shell("zbarimg --quiet -Sdisable -Scode128.enable " + Quote(png) + " 2>/dev/null").out,
                std::string("CODE-128:") + number + "\n")
          << l.printer << " page " << page;
    }
  }
}

// Seven pages: pages 2 to 7 have the continuation overlay (company name, labels,
// headings) as well as page 2.
TEST_F(PrintedPages, EveryContinuationPageHasItsHeader) {
  const std::vector<Page> pdf = Compare("var-many.dat");
  ASSERT_EQ(pdf.size(), 7u);
  for (std::size_t n = 1; n < pdf.size(); ++n)
    for (const char* w : {"Orvex Instruments Ltd", "Invoice no.", "Description", "Unit price"})
      EXPECT_NE(pdf[n].text.find(w), std::string::npos) << "page " << n + 1 << ": " << w;
}

// UTF-8 data: the accented letters, the quotes, the dash and the euro sign print in
// every language as the PDF prints them.
TEST_F(PrintedPages, AccentedLettersPrintAsThePdf) {
  const std::vector<Page> pdf = Compare("var-u8accent.dat", "-ass108");
  ASSERT_FALSE(pdf.empty());
  for (const char* w : {"Müller", "Söhne", "Gerätebau", "Ærø", "façade", "Hauptstraße", "Zürich", "Ørsted", "Århus",
                        "Señor", "Núñez", "Vitória", "–", "€", "“quoted”"})
    EXPECT_NE(pdf[0].text.find(w), std::string::npos) << w << "\n" << pdf[0].text;
  // Every character printed: no job says a font cannot print one.
  for (const char* ext : {"pdf", "ps", "pcl", "pxl"}) {
    const std::string log = ReadFile(dir_ / (std::string("var-u8accent.") + ext + ".log"));
    EXPECT_FALSE(log.empty()) << ext;
    EXPECT_EQ(log.find("No font of the form can print"), std::string::npos) << ext << "\n" << log;
  }
}

// The PostScript is one conforming document whose pages stand on their own: through a
// private PostScript queue (CUPS's pstops) the scheduler's page log counts its six pages,
// and pages picked by page-ranges, printed in reverse order or both, are the PDF's pages
// (each with its own overlay and data, nothing of another page's).
TEST_F(PrintedPages, PostScriptPagesCountSelectAndReverseThroughPstops) {
  if (!OnPath("lp")) GTEST_SKIP() << "lp is not installed";
  const std::vector<Page> pdf = Render(kPdf, Print(kPdf, "demo", ""));
  ASSERT_EQ(pdf.size(), 6u);
  const fs::path ps = Print(kCompared[0], "demo", "");
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddPpdQueue("psq", sink.port(),
                                              std::string(QV_PROJECT_DIR) + "/demo/tests/data/ps-printer.ppd"))
      << cupsd.error();
  struct Case {
    const char* options;
    std::vector<int> pages;  // the PDF's page numbers, in the order printed
  } cases[] = {{"", {1, 2, 3, 4, 5, 6}},
               {"-o page-ranges=2", {2}},
               {"-o outputorder=reverse", {6, 5, 4, 3, 2, 1}},
               {"-o page-ranges=2,5-6 -o outputorder=reverse", {6, 5, 2}}};
  std::size_t before = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ToolRun lp = Shell("lp -d psq " + std::string(cases[i].options) + " " + Quote(ps) + " 2>&1");
    ASSERT_EQ(lp.code, 0) << "case " << i << ": " << lp.out;
    const std::optional<std::string> received = sink.WaitForJobs(static_cast<int>(i + 1), 60000);
    ASSERT_TRUE(received) << "case " << i << "\n" << cupsd.ErrorLog();
    const fs::path got = dir_ / ("received-" + std::to_string(i) + ".ps");
    std::ofstream(got, std::ios::binary) << received->substr(before);
    before = received->size();
    const std::vector<Page> printed = Render(kCompared[0], got);
    ASSERT_EQ(printed.size(), cases[i].pages.size()) << "case " << i;
    for (std::size_t n = 0; n < printed.size(); ++n)
      ExpectSamePage(printed[n], pdf[static_cast<std::size_t>(cases[i].pages[n] - 1)],
                     "case " + std::to_string(i) + ", page " + std::to_string(n + 1) + " printed (the PDF's " +
                         std::to_string(cases[i].pages[n]) + ")");
  }
  // The page log: each job's page total.
  const std::string log = ReadFile(fs::path(cupsd.dir()) / "log" / "page_log");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(std::regex_search(log, std::regex(" " + std::to_string(i + 1) + " \\[.*\\] total " +
                                                   std::to_string(cases[i].pages.size()) + " ")))
        << "case " << i << "\n" << log;
  EXPECT_EQ(cupsd.ErrorLog().find("There wasn't a %%Pages: comment"), std::string::npos) << cupsd.ErrorLog();
}

}  // namespace
