// The bytes the built qvmerge writes for the sample invoices, in every page language the
// form's device type selects, against the files kept in tests/golden. Any change to the
// output, however it comes about (a faster text path, a buffered writer), shows here as
// a difference; a change that is meant is recorded by running the test with
// QV_UPDATE_GOLDEN=1 and reviewing the new files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "port/process.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

struct GoldenCase {
  const char* name;        // the golden file's name
  InvoicePrinter printer;  // whose device texts the form carries
  int deviceType;          // the form's device type (0: the printer's own)
  bool bulk;               // the one-page invoices of 99 fields, else the two-page invoice
};

// Every language with a driver, on the PCL form's device texts where the language has no
// form of its own; the three languages with their own texts on those. (The ISO 6429
// language and the stored ZPL and EPL formats still answer "not built" for this form.)
constexpr GoldenCase kCases[] = {
    {"invoice.pcl", InvoicePrinter::kPcl, 0, false},
    {"invoice.ps", InvoicePrinter::kPostScript, 0, false},
    {"invoice.pdf", InvoicePrinter::kPdf, 0, false},
    {"bulk.pcl", InvoicePrinter::kPcl, 0, true},
    {"bulk.ps", InvoicePrinter::kPostScript, 0, true},
    {"bulk.pdf", InvoicePrinter::kPdf, 0, true},
    {"invoice.pclxl", InvoicePrinter::kPcl, 13, false},
    {"bulk.pclxl", InvoicePrinter::kPcl, 13, true},
    {"invoice.bracket", InvoicePrinter::kPcl, 11, false},
    {"invoice.charprinter", InvoicePrinter::kPcl, 12, false},
    {"invoice.prescribe", InvoicePrinter::kPcl, 9, false},
    {"invoice.xml", InvoicePrinter::kPcl, 21, false},
    {"bulk.xml", InvoicePrinter::kPcl, 21, true},
    {"invoice.zpl", InvoicePrinter::kPcl, 90, false},
    {"invoice.dpl", InvoicePrinter::kPcl, 91, false},
    {"invoice.mpcl", InvoicePrinter::kPcl, 92, false},
    {"invoice.ipl", InvoicePrinter::kPcl, 93, false},
    {"invoice.tec", InvoicePrinter::kPcl, 94, false},
};

class OutputGolden : public TempDirTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(OutputGolden, OutputIsUnchanged) {
  const GoldenCase& c = GetParam();
  MdfSpec form = c.bulk ? BulkInvoiceForm(c.printer) : SampleInvoiceForm(c.printer);
  if (c.deviceType != 0) form.deviceType = c.deviceType;
  const std::string stem = c.bulk ? "bulk" : "invoice";
  ASSERT_TRUE(WriteMdfFile(Path(stem + ".mdf"), form));
  Write("job.dat", c.bulk ? BulkInvoiceData(3) : SampleInvoiceData(17));
  const std::string out = Path("out");
  const std::string rsp = Path("job.rsp");
  int error = 0;
  std::optional<port::Process> p = port::Process::Spawn(
      {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + rsp, "-z" + out, "-afp" + Path(""), stem, Path("job.dat")},
      error);
  ASSERT_TRUE(p) << "cannot start qvmerge, errno " << error;
  ASSERT_TRUE(p->Wait(60000));
  ASSERT_TRUE(p->Exit());
  ASSERT_EQ(p->Exit()->code, 0) << Read(rsp);
  const std::string written = Read(out);
  ASSERT_FALSE(written.empty());

  const std::filesystem::path golden = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "golden" / c.name;
  if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << written;
    GTEST_SKIP() << "recorded " << golden;
  }
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing: run with QV_UPDATE_GOLDEN=1";
  const std::string expected = Read(golden.string());
  if (written == expected) return;
  std::size_t at = 0;
  while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
  ADD_FAILURE() << c.name << ": " << written.size() << " bytes written, " << expected.size()
                << " expected; first difference at byte " << at << ": \""
                << written.substr(at > 40 ? at - 40 : 0, 80) << "\" against \""
                << expected.substr(at > 40 ? at - 40 : 0, 80) << "\"";
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, OutputGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

}  // namespace
