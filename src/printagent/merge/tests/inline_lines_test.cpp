// The lines of a multi-line field value printed by the built qvmerge, with and without
// in-line text commands, read back from the page by outside tools: each line at a height
// of its own, one line advance below the line before, in PDF, PostScript and PCL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printagent/merge/testing/sample_invoice.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/testing/page_words.h"

namespace {

using qvtest::RunTool;
using qvtest::ToolRun;
using namespace pagewords;

class InlineLines : public MergeTest {};

TEST_F(InlineLines, EveryLineOfAValueAtAHeightOfItsOwn) {
  struct Printer {
    const char* what;
    InvoicePrinter printer;
    const char* file;
  } const printers[] = {
      {"PDF", InvoicePrinter::kPdf, "out.pdf"},
      {"PostScript", InvoicePrinter::kPostScript, "out.ps"},
      {"PCL", InvoicePrinter::kPcl, "out.pcl"},
  };
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> words;  // one word of each line, top to bottom
  } const cases[] = {
      {"plain lines", "^field ADDRESS\nAlpha\nBravo\nCharlie\n", {"Alpha", "Bravo", "Charlie"}},
      {"plain lines with in-line commands on", "^inline on\n^field ADDRESS\nAlpha\nBravo\n", {"Alpha", "Bravo"}},
      {"in-line new lines and a bold word", "^inline on\n^field ADDRESS\nFirst \\b.bold\\b0.\\n.\nSecond\\n.\nThird\n",
       {"First", "Second", "Third"}},
  };
  for (const Printer& p : printers) {
    ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm(p.printer)));
    for (const Case& c : cases) {
      const std::string out = Path(p.file);
      std::filesystem::remove(out);
      Write("in.dat", "^field CUSTOMER\nOrvex\n" + c.data);
      const ToolRun run = RunTool({std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + Path("job.rsp"), "-z" + out,
                                   Path("invoice.mdf"), Path("in.dat")});
      ASSERT_EQ(run.code, 0) << p.what << ": " << c.what << "\n" << run.out << Read(Path("job.rsp"));
      ExpectLinesStacked(PageWords(p.printer, out, Path("page.txt")), c.words,
                         std::string(p.what) + ": " + c.what);
    }
  }
}

}  // namespace
