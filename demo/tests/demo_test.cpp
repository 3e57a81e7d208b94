// The demonstration end to end: demo/run on this build, and what it printed read back by
// outside tools. Each PDF passes qpdf --check; pdftotext finds each customer, the item
// lines of each invoice and its totals as the pictures format them, on the page the
// running page number names; the barcodes of each first page decode (zbarimg for the
// Code 128, ZXingReader for the PDF417) to the invoice number and payment data; the
// PostScript runs through Ghostscript, the CUPS queue's printer got the bytes the
// PostScript file holds, the ZPL label carries its barcode; the README's picture is the
// first page as the demo renders it now, pixel for pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using demotest::Quote;
using demotest::ReadFile;
using demotest::Shell;
using demotest::ToolRun;

// The invoices of the demonstration's data file, as a customer would check them.
struct Invoice {
  const char* customer;
  const char* number;
  int items;
  int firstPage;  // of the job, 1-based
  int pages;
  const char* net;
  const char* tax;
  const char* gross;
  const char* grossData;  // the amount in the payment data
};
const Invoice kInvoices[] = {
    {"Babbage & Sons Engineering Ltd", "INV-2026-0417", 40, 1, 3, "$25,090.00", "$5,018.00", "$30,108.00", "30108.00"},
    {"Harbour Town Council", "INV-2026-0418", 5, 4, 1, "$3,393.75", "$678.75", "$4,072.50", "4072.50"},
    {"Lovelace Analytical LLP", "INV-2026-0419", 18, 5, 2, "$10,769.00", "$2,153.80", "$12,922.80", "12922.80"},
};

class DemoTest : public ::testing::Test {
 protected:
  // The demonstration runs once for the checks of one process, into a directory of its
  // own (CTest runs each check in a process of its own, some at the same time).
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/qvdemotest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    output_ = tmpl;
    run_ = Shell("QV_DEMO_OUTPUT=" + Quote(output_) + " " + Quote(fs::path(QV_PROJECT_DIR) / "demo" / "run") + " " +
                 Quote(fs::path(QV_BIN_DIR).parent_path()) + " 2>&1");
  }
  static void TearDownTestSuite() { fs::remove_all(output_); }
  static fs::path Output(const std::string& name) { return output_ / name; }
  // The text of page n of a PDF (all pages for 0), laid out.
  static std::string PageText(const std::string& pdf, int n = 0) {
    const std::string range = n > 0 ? " -f " + std::to_string(n) + " -l " + std::to_string(n) : "";
    return Shell("pdftotext -layout" + range + " " + Quote(Output(pdf)) + " -").out;
  }
  static fs::path output_;
  static ToolRun run_;
};

fs::path DemoTest::output_;
ToolRun DemoTest::run_;

TEST_F(DemoTest, RunsToTheEndAndKeepsEveryOutput) {
  ASSERT_EQ(run_.code, 0) << run_.out;
  for (const char* f : {"invoice.pdf", "invoice.ps", "invoice.pcl", "invoice.pxl", "invoice-xml.pdf",
                        "server-road-pdf.pdf", "server-road-cups.ps", "server-road-label.zpl", "server-road-report.pdf",
                        "invoice-page1.png", "invoice-ps-page1.png", "server-road-cups-ps-page1.png",
                        "invoice-languages-page1.png"})
    EXPECT_GT(fs::exists(Output(f)) ? fs::file_size(Output(f)) : 0, 0u) << f << "\n" << run_.out;
  // The PCL pages and the label rendered too, where their renderers are there.
  std::vector<std::string> rendered;
  if (run_.out.find("(GhostPCL's gpcl6 is not in") == std::string::npos)
    rendered = {"invoice-pcl-page1.png", "invoice-pxl-page1.png"};
  if (run_.out.find("(zpl-renderer-js is not installed") == std::string::npos)
    rendered.push_back("server-road-label-zpl-page1.png");
  for (const std::string& f : rendered)
    EXPECT_GT(fs::exists(Output(f)) ? fs::file_size(Output(f)) : 0, 0u) << f << "\n" << run_.out;
  EXPECT_EQ(run_.out.find("FAIL"), std::string::npos) << run_.out;
  // Every output of the three invoices has six pages: the response files' page counts,
  // the PCL job's form feeds.
  for (const char* f : {"invoice.pdf", "invoice.ps", "invoice.pcl", "invoice.pxl", "invoice-xml.pdf"})
    EXPECT_TRUE(std::regex_search(run_.out, std::regex(std::string("\n   ") + f + " +6 pages"))) << f << "\n" << run_.out;
  const std::string pcl = ReadFile(Output("invoice.pcl"));
  EXPECT_EQ(std::count(pcl.begin(), pcl.end(), '\f'), 6);
}

TEST_F(DemoTest, PdfsPassQpdfAndHoldTheInvoices) {
  ASSERT_EQ(run_.code, 0) << run_.out;
  for (const char* pdf : {"invoice.pdf", "invoice-xml.pdf", "server-road-pdf.pdf", "server-road-report.pdf"}) {
    const ToolRun check = Shell("qpdf --check " + Quote(Output(pdf)) + " 2>&1");
    EXPECT_EQ(check.code, 0) << pdf << "\n" << check.out;
  }
  for (const char* pdf : {"invoice.pdf", "invoice-xml.pdf", "server-road-pdf.pdf"}) {
    EXPECT_NE(Shell("pdfinfo " + Quote(Output(pdf))).out.find("Pages:           6"), std::string::npos) << pdf;
    for (std::size_t i = 0; i < std::size(kInvoices); ++i) {
      const Invoice& v = kInvoices[i];
      std::string text;
      for (int p = v.firstPage; p < v.firstPage + v.pages; ++p) {
        const std::string page = PageText(pdf, p);
        const std::string number = std::to_string(p - v.firstPage + 1) + " of " + std::to_string(v.pages);
        EXPECT_TRUE(std::regex_search(page, std::regex("Page +" + number + "\n"))) << pdf << " invoice " << i << " page " << p << "\n" << page;
        text += page;
      }
      EXPECT_NE(text.find(v.customer), std::string::npos) << pdf << " invoice " << i;
      EXPECT_NE(text.find(v.number), std::string::npos) << pdf << " invoice " << i;
      // The item lines, numbered 1 to the count, each once.
      const std::regex item(" +([0-9]+)  +[A-Z].* [0-9]+ +[0-9,]+\\.[0-9]{2} +[0-9,]+\\.[0-9]{2}");
      std::istringstream lines(text);
      int count = 0;
      std::smatch m;
      for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, item)) {
          EXPECT_EQ(std::stoi(m[1]), ++count) << pdf << " invoice " << i;
        }
      EXPECT_EQ(count, v.items) << pdf << " invoice " << i << "\n" << text;
      // The totals, through the number pictures, on the last page only.
      const std::string last = PageText(pdf, v.firstPage + v.pages - 1);
      for (const std::string& total : {std::string("Net amount +\\") + v.net, std::string("VAT 20% +\\") + v.tax,
                                      std::string("Total due +\\") + v.gross})
        EXPECT_TRUE(std::regex_search(last, std::regex(total))) << pdf << " invoice " << i << ": " << total << "\n" << last;
      if (v.pages > 1) {
        EXPECT_EQ(PageText(pdf, v.firstPage).find("Total due"), std::string::npos) << pdf << " invoice " << i;
      }
    }
  }
}

TEST_F(DemoTest, BarcodesDecodeToTheInvoiceNumbers) {
  ASSERT_EQ(run_.code, 0) << run_.out;
  const fs::path scan = fs::temp_directory_path() / ("qvdemo-scan-" + std::to_string(getpid()));
  for (std::size_t i = 0; i < std::size(kInvoices); ++i) {
    const Invoice& v = kInvoices[i];
    const std::string page = std::to_string(v.firstPage);
    ASSERT_EQ(Shell("pdftoppm -r 300 -gray -singlefile -png -f " + page + " -l " + page + " " +
                    Quote(Output("invoice.pdf")) + " " + Quote(scan))
                  .code,
              0);
    const fs::path png = scan.string() + ".png";
    EXPECT_EQ(Shell("zbarimg --quiet -Sdisable -Scode128.enable " + Quote(png) + " 2>/dev/null").out,
              std::string("CODE-128:") + v.number + "\n")
        << "invoice " << i;
    const std::string pdf417 = Shell("ZXingReader -format PDF417 " + Quote(png) + " 2>/dev/null").out;
    const std::string payment = std::string("Text:       \"PAY|Orvex Instruments Ltd|GB29HTSB60161331926819|USD") +
                                v.grossData + "|" + v.number + "|2027-01-16\"";
    EXPECT_NE(pdf417.find(payment), std::string::npos) << "invoice " << i << "\n" << pdf417;
    fs::remove(png);
  }
}

TEST_F(DemoTest, PostScriptQueueAndLabelHoldTheSameJob) {
  ASSERT_EQ(run_.code, 0) << run_.out;
  const ToolRun gs =
      Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- " + Quote(Output("invoice.ps")) + " 2>&1");
  EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out.substr(0, 2000);
  for (const Invoice& v : kInvoices) {
    EXPECT_NE(gs.out.find(v.customer), std::string::npos) << v.customer;
    EXPECT_NE(gs.out.find(v.gross), std::string::npos) << v.gross;
  }
  // The queue's printer received exactly the PostScript the print agent writes to a file.
  EXPECT_EQ(ReadFile(Output("server-road-cups.ps")), ReadFile(Output("invoice.ps")));
  const std::string zpl = ReadFile(Output("server-road-label.zpl"));
  EXPECT_EQ(zpl.rfind("^XA", 0), 0u) << zpl;
  EXPECT_NE(zpl.find("^BCN"), std::string::npos) << zpl;
  EXPECT_NE(zpl.find(std::string("^FD>:") + kInvoices[0].number + "^FS"), std::string::npos) << zpl;
  EXPECT_NE(zpl.find(kInvoices[0].customer), std::string::npos) << zpl;
  // PCL XL: the stream header after the printer job language's switch.
  const std::string pxl = ReadFile(Output("invoice.pxl"));
  EXPECT_NE(pxl.find(") HP-PCL XL;2;0;"), std::string::npos);
}

TEST_F(DemoTest, TheReadmePictureIsTheFirstPageAsPrintedNow) {
  ASSERT_EQ(run_.code, 0) << run_.out;
  const fs::path kept = fs::path(QV_PROJECT_DIR) / "docs" / "demo-invoice.png";
  const ToolRun compare =
      Shell("compare -metric AE " + Quote(kept) + " " + Quote(Output("invoice-page1.png")) + " null: 2>&1");
  EXPECT_EQ(compare.out, "0") << "docs/demo-invoice.png is out of date: copy " << Output("invoice-page1.png")
                              << " over it (compare: " << compare.out << ")";
}

}  // namespace
