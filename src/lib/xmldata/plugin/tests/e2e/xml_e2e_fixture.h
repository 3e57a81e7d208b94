// The end-to-end fixture of the XML data import: a private qvserver whose task DEFAULT is
// the print agent on the sample invoice form laid out for PDF (forms/invoice.mdf), and
// qvmerge run alone on a data file in job/, with its response file and log.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace qvxmltest {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::RunTool;
using qvtest::ServerFixture;
using qvtest::ToolRun;

class XmlEndToEnd : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output", "job"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  }
  // The JMD: the printer DEFAULT is a PDF file with a unique name in output/. An XML data
  // file has no job card line the server could read, so its job runs the task of a file
  // without one, QvNoJob: the print agent, which takes the form from the job card that
  // the translation's first record gives.
  void UsePrintAgent() const {
    const std::string bin = QV_BIN_DIR;
    const std::string command = " * " + bin + "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() +
                                "/ -z@PhysicalDev -aii" + bin + "/qvmerge.ini\"\n";
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.pdf * 0\n" + "!x DEFAULT" + command + "!x QvNoJob" +
             command);
  }
  std::vector<fs::path> Outputs() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_ / "output")) out.push_back(e.path());
    return out;
  }
  // qvmerge alone on a data file, in job/, into job/out.pdf; the response file's text and
  // the job's log. A launcher (a command that runs the rest of its arguments) may come
  // first.
  std::string Merge(const std::string& data, int* code, const std::vector<std::string>& more = {},
                    const std::vector<std::string>& launcher = {}) const {
    const std::string bin = agentBin_;
    const fs::path file = dir_ / "job" / "data.xml";
    std::ofstream(file, std::ios::binary) << data;
    std::vector<std::string> args = launcher;
    const std::vector<std::string> merge = {bin + "/qvmerge", "invoice", file.string(), "-afp" + (dir_ / "forms").string() + "/",
                                     "-z" + (dir_ / "job" / "out.pdf").string(),
                                     "-arx" + (dir_ / "job" / "job.rsp").string(), "-aii" + bin + "/qvmerge.ini",
                                     "-all" + (dir_ / "job" / "job.log").string()};
    args.insert(args.end(), merge.begin(), merge.end());
    args.insert(args.end(), more.begin(), more.end());
    const ToolRun run = RunTool(args);
    *code = run.code;
    const std::string text = ReadText(dir_ / "job" / "job.rsp") + "\n" + ReadText(dir_ / "job" / "job.log");
    fs::remove(dir_ / "job" / "job.log");
    return text;
  }
  // The directory of the qvmerge that Merge runs (its configuration beside it).
  std::string agentBin_ = QV_BIN_DIR;
  std::string PdfText(const fs::path& pdf) const {
    const ToolRun text = RunTool({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(text.code, 0) << text.out;
    return text.out;
  }
};

// A one-page form for XML field output with the fields named (by default NAME, SECRET,
// NOTE, REMARK and TOTAL). The document is a Form element and each page start writes an empty Page
// element, so that the output of several copies, wrapped in one element, is a document
// xmllint and xsltproc read.
inline MdfSpec XmlFieldsForm(const std::vector<std::string>& names = {"NAME", "SECRET", "NOTE", "REMARK", "TOTAL"}) {
  MdfSpec s;
  s.deviceType = 21;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.prologue = "<Form>\n";
  s.pageStart = "<Page/>\n";
  s.epilogue = "</Form>\n";
  MdfPageSpec p;
  int y = 300;
  for (const std::string& name : names) {
    // x y chars lines font kind leading align rotation
    p.fields.push_back({name, "300 " + std::to_string(y) + " 60 4 1 0 0 0 0"});
    y += 400;
  }
  s.pages.push_back(p);
  MdfFontSpec none;
  MdfFontSpec text;
  text.numbers = "0 50 25 0 2 0";
  s.fonts = {none, text};
  s.library = true;  // which holds the epilogue
  s.icfName = "FIELDS";
  return s;
}

class XmlFieldsEndToEnd : public XmlEndToEnd {
 protected:
  void SetUp() override {
    XmlEndToEnd::SetUp();
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), XmlFieldsForm()));
  }
  // What qvmerge printed, read back by xmllint and xsltproc (copies_fields.xsl): "copy",
  // "page" and NAME=TEXT lines.
  std::string Printed() const {
    const std::string out = ReadText(dir_ / "job" / "out.pdf");
    const fs::path wrapped = dir_ / "job" / "copies.xml";
    std::ofstream(wrapped, std::ios::binary) << "<Copies>\n" << out << "</Copies>\n";
    const ToolRun valid = RunTool({"xmllint", "--noout", wrapped.string()});
    EXPECT_EQ(valid.code, 0) << valid.out << out;
    const ToolRun lines = RunTool({"xsltproc", std::string(QV_TEST_DATA) + "/copies_fields.xsl", wrapped.string()});
    EXPECT_EQ(lines.code, 0) << lines.out;
    return lines.out;
  }
};

}  // namespace qvxmltest
