// Comma-delimited data through the real print agent: a value in quotes is printed as
// text whatever it holds (the prefix character at its start, a form feed, the field
// character), while an unquoted value that begins with the prefix character stays a
// command. Read back with poppler's pdfinfo and pdftotext.
#include "port/process.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;

class CommaValues : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvcomma-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "forms");
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CommaValues, AQuotedValueIsPrintedAsText) {
  struct Case {
    const char* data;   // one line of comma-delimited values
    const char* pages;  // pdfinfo's count
    const char* text;   // in the page text
  } cases[] = {
      {"Soak customer,\"^eject\",17.12.2026\n", "Pages:           1", "^eject"},
      {"Soak customer,\"^field INVNO\",17.12.2026\n", "Pages:           1", "^field INVNO"},
      {"Soak customer,\"a`b\",17.12.2026\n", "Pages:           1", "a`b"},
      // Unquoted, as the data format has it: a command.
      {"Soak customer,^eject,17.12.2026\n", "Pages:           2", "Soak customer"},
  };
  const std::string bin = QV_BIN_DIR;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const fs::path data = dir_ / "c.dat", pdf = dir_ / "c.pdf";
    std::ofstream(data, std::ios::trunc) << c.data;
    fs::remove(pdf);
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(
        {bin + "/qvmerge", "invoice", data.string(), "-D", "-afp" + (dir_ / "forms").string() + "/",
         "-z" + pdf.string(), "-aii" + bin + "/qvmerge.ini", "-all" + (dir_ / "agent.log").string()},
        error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(p->Wait(60000));
    ASSERT_TRUE(p->Exit());
    EXPECT_EQ(p->Exit()->code, 0) << qvtest::ReadText(dir_ / "agent.log");
    const qvtest::ToolRun info = qvtest::RunTool({"pdfinfo", pdf.string()});
    EXPECT_NE(info.out.find(c.pages), std::string::npos) << info.out;
    const qvtest::ToolRun text = qvtest::RunTool({"pdftotext", pdf.string(), "-"});
    EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
  }
}

}  // namespace
