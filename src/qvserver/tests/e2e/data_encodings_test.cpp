// One invoice in the encodings and line ends that applications write, printed to PDF by the
// real print agent, directly and through the job server: poppler's pdftotext of each page
// equals that of the same invoice as a UTF-8 data file with "^symbolset UTF8". The files
// in tests/data/encodings were written by other programs (Python's ElementTree, lxml, a
// Windows editor's byte-order mark); the others are made here from the UTF-8 original by
// iconv.
#include <functional>

#include "port/process.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::RunTool;
using qvtest::ToolRun;

std::string DataFile(const std::string& name) { return ReadText(fs::path(QV_TEST_DATA) / "encodings" / name); }

// The UTF-8 original: the marked file without its mark.
std::string Original() { return DataFile("N1-utf8-bom.dat").substr(3); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

class DataEncodings : public qvtest::ServerFixture {
 public:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output", "in"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / "in" / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The bytes of iconv's conversion of text from UTF-8 into encoding.
  std::string Iconv(const std::string& text, const char* encoding) const {
    Write("iconv.in", text);
    const ToolRun run = RunTool({"iconv", "-f", "UTF-8", "-t", encoding, (dir_ / "in" / "iconv.in").string()});
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
  }
  // What an outside program writes for the ElementTree file given as its last argument.
  std::string Rewritten(std::vector<std::string> command) const {
    Write("rewrite.in", DataFile("X1-et-kivo.xml"));
    command.push_back((dir_ / "in" / "rewrite.in").string());
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
  }
  // pdftotext of a PDF; empty when there is none.
  std::string PageText(const fs::path& pdf) const {
    if (!fs::exists(pdf)) return {};
    const ToolRun run = RunTool({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
  }
  // qvmerge on the invoice form for in/name into out.pdf: its exit code, the page text in text.
  int Merge(const std::string& name, std::string& text) const {
    const std::string bin = QV_BIN_DIR;
    const fs::path pdf = dir_ / "out.pdf";
    fs::remove(pdf);
    const ToolRun run = RunTool({bin + "/qvmerge", "invoice", (dir_ / "in" / name).string(),
                                 "-afp" + (dir_ / "forms").string() + "/", "-z" + pdf.string(),
                                 "-aii" + bin + "/qvmerge.ini", "-all" + (dir_ / "agent.log").string(),
                                 "-arx" + (dir_ / "agent.rsp").string()});
    text = PageText(pdf);
    return run.code;
  }
  // The job server's single scan over the file dropped as collector/inv.dat (the print agent as task
  // DEFAULT, printing into output/): where it went ("backup" or "error"), the page text in text.
  std::string Serve(const std::string& bytes, std::string& text) {
    const std::string bin = QV_BIN_DIR;
    for (const char* d : {"backup", "error", "output"})
      for (const std::string& f : Files(d)) fs::remove(dir_ / d / f);
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.pdf * 0\n!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin +
             "/qvmerge.ini\"\n");
    const std::string ini = WriteIni("SRVENC", false);
    Drop("collector/inv.dat", bytes);
    EXPECT_EQ(RunSingleScan({}, ini), 0);
    const std::vector<std::string> out = Files("output");
    text = out.size() == 1 ? PageText(dir_ / "output" / out[0]) : std::string();
    if (fs::exists(dir_ / "backup/inv.dat")) return "backup";
    return fs::exists(dir_ / "error/inv.dat") ? "error" : "nowhere";
  }
};

struct Variant {
  const char* name;
  bool card;  // it begins with a job card, which the job server needs
  std::function<std::string(const DataEncodings&, const std::string& original)> bytes;
};

const Variant kVariants[] = {
    {"UTF-8", true, [](const DataEncodings&, const std::string& o) { return o; }},
    {"UTF-8 with byte-order mark", true, [](const DataEncodings&, const std::string&) { return DataFile("N1-utf8-bom.dat"); }},
    {"UTF-8 with byte-order mark, no symbol set", true,
     [](const DataEncodings&, const std::string& o) { return "\xEF\xBB\xBF" + Replace(o, "^symbolset UTF8\n", ""); }},
    {"UTF-16LE with byte-order mark", true, [](const DataEncodings&, const std::string&) { return DataFile("N2-utf16le-bom.dat"); }},
    {"UTF-16BE with byte-order mark", true,
     [](const DataEncodings& t, const std::string& o) { return "\xFE\xFF" + t.Iconv(o, "UTF-16BE"); }},
    {"UTF-16LE by iconv (its mark)", true, [](const DataEncodings& t, const std::string& o) { return t.Iconv(o, "UTF-16"); }},
    {"CR line ends", true, [](const DataEncodings&, const std::string&) { return DataFile("N4-cr-only.dat"); }},
    {"CR LF line ends", true, [](const DataEncodings&, const std::string& o) { return Replace(o, "\n", "\r\n"); }},
    {"UTF-16LE, CR LF line ends", true,
     [](const DataEncodings& t, const std::string& o) { return "\xFF\xFE" + t.Iconv(Replace(o, "\n", "\r\n"), "UTF-16LE"); }},
    {"windows-1252 with ^symbolset ACP_1252", true,
     [](const DataEncodings& t, const std::string& o) { return t.Iconv(Replace(o, "^symbolset UTF8", "^symbolset ACP_1252"), "WINDOWS-1252"); }},
    {"XML by ElementTree", false, [](const DataEncodings&, const std::string&) { return DataFile("X1-et-kivo.xml"); }},
    {"XML in UTF-16 by ElementTree", false, [](const DataEncodings&, const std::string&) { return DataFile("X7-et-utf16.xml"); }},
    {"XML by lxml, CDATA, pretty printed", false,
     [](const DataEncodings&, const std::string&) { return DataFile("X4-lxml-cdata-pretty.xml"); }},
    {"XML in ISO-8859-15 by ElementTree", false,
     [](const DataEncodings&, const std::string&) { return DataFile("X8-et-iso8859-15.xml"); }},
    // Neither ElementTree's default write (ASCII, character references) nor canonical XML
    // writes a declaration.
    {"XML by ElementTree's default write, no declaration", false,
     [](const DataEncodings& t, const std::string&) {
       return t.Rewritten({"python3", "-c",
                           "import sys, xml.etree.ElementTree as E\n"
                           "E.parse(sys.argv[1]).write(sys.stdout.buffer)"});
     }},
    {"canonical XML by xmllint, no declaration", false,
     [](const DataEncodings& t, const std::string&) { return t.Rewritten({"xmllint", "--c14n"}); }},
    {"XML in windows-1250 by iconv", false,
     [](const DataEncodings& t, const std::string&) {
       return t.Iconv(Replace(Replace(DataFile("X1-et-kivo.xml"), "encoding='UTF-8'", "encoding='windows-1250'"), " € ", " &#8364; "),
                      "WINDOWS-1250");
     }},
};

TEST_F(DataEncodings, ThePrintAgentPrintsEachAsTheUtf8Original) {
  const std::string original = Original();
  Write("original.dat", original);
  std::string expected;
  ASSERT_EQ(Merge("original.dat", expected), 0) << ReadText(dir_ / "agent.log");
  ASSERT_NE(expected.find("Müller & Söhne <GmbH> – 100 €"), std::string::npos) << expected;
  for (std::size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + v.name);
    Write("variant", v.bytes(*this, original));
    std::string text;
    EXPECT_EQ(Merge("variant", text), 0) << ReadText(dir_ / "agent.log");
    EXPECT_EQ(text, expected) << ReadText(dir_ / "agent.log");
    EXPECT_EQ(ReadText(dir_ / "agent.log").find("[219]"), std::string::npos) << ReadText(dir_ / "agent.log");
  }
}

TEST_F(DataEncodings, TheJobServerPrintsEachAsTheUtf8Original) {
  const std::string original = Original();
  std::string expected;
  ASSERT_EQ(Serve(original, expected), "backup") << ReadText(dir_ / "error/inv.err");
  ASSERT_NE(expected.find("Müller & Söhne <GmbH> – 100 €"), std::string::npos) << expected;
  for (std::size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    if (!v.card) continue;
    SCOPED_TRACE("case " + std::to_string(i) + ": " + v.name);
    std::string text;
    EXPECT_EQ(Serve(v.bytes(*this, original), text), "backup") << ReadText(dir_ / "error/inv.err");
    EXPECT_EQ(text, expected);
    // The card is logged as read, without a mark or a 0 byte.
    EXPECT_EQ(Log().find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_NE(Log().find("with job card ^job invoice\n"), std::string::npos) << Log();
  }
}

// qvdata convert of each to a data file of type 2 (explicit records) and 4 (groups), the
// converted file printed by the print agent. Type 2 has no place for a job card line: a
// variant with one is refused, the line named, and nothing written.
TEST_F(DataEncodings, ConvertedFilesPrintAsTheUtf8Original) {
  const std::string original = Original();
  Write("original.dat", original);
  std::string expected;
  ASSERT_EQ(Merge("original.dat", expected), 0) << ReadText(dir_ / "agent.log");
  const std::string bin = QV_BIN_DIR;
  for (std::size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    Write("variant", v.bytes(*this, original));
    for (const char* type : {"2", "4"}) {
      SCOPED_TRACE("case " + std::to_string(i) + ": " + v.name + ", type " + type);
      fs::remove(dir_ / "in" / "converted.dat");
      const ToolRun convert = RunTool({bin + "/qvdata", "convert", (dir_ / "in" / "variant").string(),
                                       (dir_ / "in" / "converted.dat").string(), "--type", type});
      if (v.card && std::string(type) == "2") {
        EXPECT_EQ(convert.code, 1) << convert.out;
        EXPECT_NE(convert.out.find("20501: The data hold the line \"^job invoice"), std::string::npos) << convert.out;
        EXPECT_NE(convert.out.find("which file type 2 cannot hold"), std::string::npos) << convert.out;
        EXPECT_FALSE(fs::exists(dir_ / "in" / "converted.dat"));
        continue;
      }
      EXPECT_EQ(convert.code, 0) << convert.out;
      std::string text;
      EXPECT_EQ(Merge("converted.dat", text), 0) << ReadText(dir_ / "agent.log");
      EXPECT_EQ(text, expected) << ReadText(dir_ / "in" / "converted.dat");
    }
  }
}

// 8-bit data that name no symbol set: the data library reads them in PC-850 and writes them
// back as the same bytes without a symbol set line, so that the print agent reads the
// saved file in the set it read the original in (the form's data symbol set once the job
// card is read) and prints it alike.
TEST_F(DataEncodings, EightBitDataWithoutASymbolSetPrintAsTheirSave) {
  const std::string bin = QV_BIN_DIR;
  const std::string original = "^job invoice\n^field CUSTOMER\nCaf\x82 M\x81ller \xAB\xAC\n^field INVNO\nX1\n";
  Write("eight.dat", original);
  std::string expected;
  ASSERT_EQ(Merge("eight.dat", expected), 0) << ReadText(dir_ / "agent.log");
  ASSERT_NE(expected.find("X1"), std::string::npos) << expected;
  const ToolRun dump = RunTool({bin + "/qvdata", "dump", (dir_ / "in" / "eight.dat").string()});
  EXPECT_NE(dump.out.find("CUSTOMER = \"Caf\xC3\xA9 M\xC3\xBCller \xC2\xBD\xC2\xBC\""), std::string::npos) << dump.out;
  fs::remove(dir_ / "in" / "saved.dat");
  const ToolRun convert = RunTool({bin + "/qvdata", "convert", (dir_ / "in" / "eight.dat").string(),
                                   (dir_ / "in" / "saved.dat").string(), "--type", "4"});
  ASSERT_EQ(convert.code, 0) << convert.out;
  const std::string saved = ReadText(dir_ / "in" / "saved.dat");
  EXPECT_EQ(saved.find("symbolset"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Caf\x82 M\x81ller \xAB\xAC\r\n"), std::string::npos) << saved;
  std::string text;
  EXPECT_EQ(Merge("saved.dat", text), 0) << ReadText(dir_ / "agent.log");
  EXPECT_EQ(text, expected);
}

// XML whose declared encoding no program reads is refused by both, each naming it; a
// document type declaration, which the print agent's XML reader takes, the data library
// refuses as such.
TEST_F(DataEncodings, WhatIsNotReadIsRefusedByName) {
  const std::string bin = QV_BIN_DIR;
  std::string expected;
  Write("original.dat", Original());
  ASSERT_EQ(Merge("original.dat", expected), 0);
  struct Case {
    std::string xml;
    const char* agent;    // in the print agent's log; "" when it prints the invoice
    const char* library;  // qvdata's message
  } cases[] = {
      {Replace(DataFile("X8-et-iso8859-15.xml"), "iso-8859-15", "x-no-such-set"), "[283]XML data import: Unknown encoding",
       "20498: The XML data declare the encoding x-no-such-set, which is not read: save them as UTF-8."},
      {Replace(DataFile("X1-et-kivo.xml"), "?>\n<kivo:Data", "?>\n<!DOCTYPE kivo:Data [\n<!ENTITY co \"Orvex\">\n]>\n<kivo:Data"),
       "", "20499: The XML data hold a document type declaration (<!DOCTYPE kivo:Data [), which is not read"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    Write("refused.xml", c.xml);
    fs::remove(dir_ / "agent.log");
    std::string text;
    const int merged = Merge("refused.xml", text);
    if (*c.agent) {
      EXPECT_NE(merged, 0);
      EXPECT_EQ(text, "");
      EXPECT_NE(ReadText(dir_ / "agent.log").find(c.agent), std::string::npos) << ReadText(dir_ / "agent.log");
    } else {
      EXPECT_EQ(merged, 0) << ReadText(dir_ / "agent.log");
      EXPECT_EQ(text, expected);
    }
    fs::remove(dir_ / "in" / "refused.dat");
    const ToolRun convert = RunTool({bin + "/qvdata", "convert", (dir_ / "in" / "refused.xml").string(),
                                     (dir_ / "in" / "refused.dat").string(), "--type", "4"});
    EXPECT_NE(convert.code, 0);
    EXPECT_NE(convert.out.find(c.library), std::string::npos) << convert.out;
    EXPECT_FALSE(fs::exists(dir_ / "in" / "refused.dat"));
  }
}

}  // namespace
