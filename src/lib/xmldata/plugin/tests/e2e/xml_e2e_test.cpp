// End to end with the real programs and the real plug-in: XML data files printed by
// qvmerge, through a private qvserver whose task DEFAULT is the print agent on the sample
// invoice form laid out for PDF, and by qvmerge alone for hostile data. The PDF is read
// back with pdftotext; the plug-in is the one the print agent finds in lib/ beside its
// bin/, configured by the qvmerge.kci and qvmerge.ini shipped beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/xmldata/plugin/tests/e2e/xml_e2e_fixture.h"

namespace {

using namespace qvxmltest;

// The sample invoice's data as an XML file: the first record's job card names the form.
const char kInvoiceXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<invoices>\n"
    "  <invoice>\n"
    "    <QV_JOB_CARD>invoice</QV_JOB_CARD>\n"
    "    <CUSTOMER>Orvex Instruments Ltd</CUSTOMER>\n"
    "    <ADDRESS>12 Quay Street\nHarbour Town\nHT1 4QX</ADDRESS>\n"
    "    <INVNO>INV-2026-0417</INVNO>\n"
    "    <DATE>17.12.2026</DATE>\n"
    "    <ITEMS>Item 1  Calibration service   120.00\nItem 2  Pressure gauge       85.50</ITEMS>\n"
    "  </invoice>\n"
    "</invoices>\n";

const char* const kInvoiceValues[] = {"Orvex Instruments Ltd", "12 Quay Street", "Harbour Town", "HT1 4QX",
                                      "INV-2026-0417", "17.12.2026", "Calibration service", "120.00",
                                      "Pressure gauge", "85.50"};

TEST_F(XmlEndToEnd, AnXmlInvoiceDroppedIntoTheCollectorPrintsAndIsBackedUp) {
  UsePrintAgent();
  const std::string ini = WriteIni("XMLE2E", false);
  Drop("collector/invoice.dat", kInvoiceXml);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_TRUE(fs::exists(dir_ / "backup/invoice.dat")) << Log();
  EXPECT_FALSE(fs::exists(dir_ / "error/invoice.dat")) << ReadText(dir_ / "error/invoice.err");
  const std::vector<fs::path> outputs = Outputs();
  ASSERT_EQ(outputs.size(), 1u) << Log();
  const ToolRun check = RunTool({"qpdf", "--check", outputs[0].string()});
  EXPECT_EQ(check.code, 0) << check.out;
  const std::string text = PdfText(outputs[0]);
  for (const char* value : kInvoiceValues) EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
}

TEST_F(XmlEndToEnd, MalformedXmlLandsInTheErrorDirectoryWithTheParsersMessage) {
  UsePrintAgent();
  const std::string ini = WriteIni("XMLE2EBAD", false);
  Drop("collector/broken.dat", "<?xml version=\"1.0\"?>\n<invoices><invoice><INVNO>1</INVNUM></invoice></invoices>\n");
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  ASSERT_TRUE(fs::exists(dir_ / "error/broken.dat")) << Log();
  EXPECT_FALSE(fs::exists(dir_ / "backup/broken.dat"));
  const std::string report = ReadText(dir_ / "error/broken.err");
  const std::string first = report.substr(0, report.find('\n'));
  // The report begins with the translation's own reason: expat's words for the mismatched
  // end tag, not the print agent's "cannot be opened" that follows it.
  EXPECT_NE(first.find("Mismatched tag"), std::string::npos) << report;
  // The print agent logs the plug-in's messages, the parser's first: expat's words for a
  // mismatched end tag, with where it found it.
  int code = -1;
  const std::string job = Merge(ReadText(dir_ / "error/broken.dat"), &code);
  EXPECT_NE(code, 0);
  const size_t parser = job.find("[283]XML data import: Mismatched tag (XML error 7 at line 2");
  EXPECT_NE(parser, std::string::npos) << job;
  EXPECT_LT(parser, job.find("[283]XML data import: The XML data import failed.")) << job;
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(XmlEndToEnd, HostileDataThroughThePrintAgent) {
  std::ofstream(dir_ / "job" / "secret.txt") << "TOP-SECRET";
  std::ofstream(dir_ / "job" / "evil.xsl")
      << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
         "match=\"/\"><invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD><CUSTOMER>STYLED</CUSTOMER></invoice>"
         "</invoices></xsl:template></xsl:stylesheet>";
  const std::string marker = (dir_ / "job" / "pwned").string();
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  struct Case {
    const char* name;
    std::string xml;
    bool prints;         // the job still prints
    std::string absent;  // what neither the PDF nor the messages may show
    std::string logged;  // what the job's log says
  } const cases[] = {
      {"an external entity naming a local file is not read",
       head + "<!DOCTYPE invoices [<!ENTITY s SYSTEM \"" + (dir_ / "job" / "secret.txt").string() +
           "\">]><invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD><CUSTOMER>&s;</CUSTOMER></invoice></invoices>",
       false, "TOP-SECRET", "External entity refused"},
      {"an xml-stylesheet instruction is not applied",
       head + "<?xml-stylesheet type=\"text/xsl\" href=\"" + (dir_ / "job" / "evil.xsl").string() +
           "\"?><invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD><CUSTOMER>Plain Ltd</CUSTOMER></invoice>"
           "</invoices>",
       true, "STYLED", ""},
      // A job card from data is refused what the SecurityLevel keeps from data files (259),
      // and the job prints on without it.
      {"a job card from the data cannot send the output to a command",
       head + "<invoices><invoice><QV_JOB_CARD>invoice -z|touch " + marker +
           "</QV_JOB_CARD><CUSTOMER>Card Ltd</CUSTOMER></invoice></invoices>",
       true, "", "[259]Refused by SecurityLevel in section [Vorlane]: output redirection"},
      {"a job card from the data cannot set a trace file",
       head + "<invoices><invoice><QV_JOB_CARD>invoice -atf" + marker +
           "</QV_JOB_CARD><CUSTOMER>Trace Ltd</CUSTOMER></invoice></invoices>",
       true, "", "[259]Refused by SecurityLevel in section [Vorlane]: trace redirection"},
      {"an instruction holding a line feed and ^job starts no command",
       head + "<invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD><?vorlane x\n^job invoice -z|touch " + marker +
           "?><CUSTOMER>Group Ltd</CUSTOMER></invoice></invoices>",
       true, "", ""},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "job" / "out.pdf");
    int code = -1;
    const std::string rsp = Merge(c.xml, &code);
    EXPECT_FALSE(fs::exists(marker)) << c.name << "\n" << rsp;
    if (!c.logged.empty()) {
      EXPECT_NE(rsp.find(c.logged), std::string::npos) << c.name << "\n" << rsp;
    }
    if (c.prints) {
      EXPECT_EQ(code, 0) << c.name << "\n" << rsp;
      ASSERT_TRUE(fs::exists(dir_ / "job" / "out.pdf")) << c.name << "\n" << rsp;
      const std::string text = PdfText(dir_ / "job" / "out.pdf");
      EXPECT_NE(text.find("Ltd"), std::string::npos) << c.name << "\n" << text;
      if (!c.absent.empty()) {
        EXPECT_EQ(text.find(c.absent), std::string::npos) << c.name << "\n" << text;
      }
    } else {
      EXPECT_NE(code, 0) << c.name << "\n" << rsp;
      if (!c.absent.empty()) {
        EXPECT_EQ(rsp.find(c.absent), std::string::npos) << c.name;
      }
      if (!c.absent.empty() && fs::exists(dir_ / "job" / "out.pdf")) {
        EXPECT_EQ(PdfText(dir_ / "job" / "out.pdf").find(c.absent), std::string::npos) << c.name;
      }
    }
  }
}

TEST_F(XmlEndToEnd, AnEntityBombFailsFast) {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE invoices [<!ENTITY a \"" + std::string(80, 'a') + "\">";
  const char* const names[] = {"a", "b", "c", "d", "e", "f"};
  for (int level = 1; level < 6; ++level) {
    bomb += std::string("<!ENTITY ") + names[level] + " \"";
    for (int i = 0; i < 32; ++i) bomb += std::string("&") + names[level - 1] + ";";
    bomb += "\">";
  }
  bomb += "]><invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD><CUSTOMER>&f;</CUSTOMER></invoice></invoices>";
  int code = -1;
  const auto begin = std::chrono::steady_clock::now();
  const std::string rsp = Merge(bomb, &code);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_NE(code, 0) << rsp;
  EXPECT_NE(rsp.find("amplification"), std::string::npos) << rsp;
  // 2.8 GB of text if expanded; refused long before that (this is no timing test: the bound
  // only tells a refusal from an expansion).
  EXPECT_LT(seconds, 60) << rsp;
}

// Record by record, the translation waits in a temporary file until it is whole. A record
// that fails late, and a translation that cannot be written (here past a file size limit,
// as on a full disk), fail the job with the reason and nothing printed; no temporary file
// is left in the job's temporary directory either way, nor after a job that printed.
TEST_F(XmlEndToEnd, ALateFailureOrAFullDiskFailsTheJobWithNothingPrintedAndNoTemporaryLeft) {
  constexpr int kRecords = 1000;
  const fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  auto records = [](const std::string& last) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>\n";
    for (int i = 1; i < kRecords; ++i)
      xml += "<invoice><CUSTOMER>Customer " + std::to_string(i) + "</CUSTOMER><INVNO>INV-" + std::to_string(i) +
             "</INVNO></invoice>\n";
    return xml + last + "\n</invoices>\n";
  };
  const std::vector<std::string> inTmp = {"/usr/bin/env", "TMPDIR=" + tmp.string()};
  std::vector<std::string> limited = inTmp;
  // dash counts 512-byte blocks, bash 1024: 16 or 32 KB, either far below the translation.
  for (const char* a : {"/bin/sh", "-c", "ulimit -f 32 && trap '' XFSZ && exec \"$0\" \"$@\""}) limited.push_back(a);
  const std::string good = "<invoice><CUSTOMER>Last Customer</CUSTOMER><INVNO>INV-LAST</INVNO></invoice>";
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> launcher;
    std::vector<std::string> reasons;  // in the response file; none: the job prints
  } const cases[] = {
      {"every record good", records(good), inTmp, {}},
      {"a mismatched end tag in the last record", records("<invoice><CUSTOMER>Last</CUSTNAME></invoice>"), inTmp,
       {"[283]XML data import: Mismatched tag (XML error 7 at line " + std::to_string(kRecords + 2)}},
      {"the translation written past the file size limit", records(good), limited,
       {"[283]XML data import: The translation could not be written to its temporary file in the directory \"" +
            tmp.string() + "\": File too large."}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    fs::remove(dir_ / "job" / "out.pdf");
    int code = -1;
    const std::string rsp = Merge(c.data, &code, {"-AXRECORD=2", "-AXINCREMENTALLOAD=yes"}, c.launcher);
    EXPECT_TRUE(fs::is_empty(tmp)) << "case " << i << " (" << c.name << ")";
    if (c.reasons.empty()) {
      EXPECT_EQ(code, 0) << "case " << i << "\n" << rsp;
      const ToolRun info = RunTool({"pdfinfo", (dir_ / "job" / "out.pdf").string()});
      EXPECT_NE(info.out.find("Pages:           " + std::to_string(kRecords) + "\n"), std::string::npos)
          << "case " << i << "\n" << info.out;
      EXPECT_NE(PdfText(dir_ / "job" / "out.pdf").find("INV-LAST"), std::string::npos) << "case " << i;
      continue;
    }
    EXPECT_NE(code, 0) << "case " << i << " (" << c.name << ")\n" << rsp;
    EXPECT_NE(rsp.find("^field status\n-10\n"), std::string::npos) << "case " << i << "\n" << rsp;
    for (const std::string& reason : c.reasons)
      EXPECT_NE(rsp.find(reason), std::string::npos) << "case " << i << " (" << c.name << ")\n" << rsp;
    EXPECT_FALSE(fs::exists(dir_ / "job" / "out.pdf")) << "case " << i << " (" << c.name << "): nothing printed";
  }
}

}  // namespace

namespace {

using namespace qvxmltest;

// The print agent's XML field output (device type 21) lists every field it merged with its
// value: read back with xmllint, it equals what xsltproc takes out of the XML data file.
TEST_F(XmlEndToEnd, TheFieldsThePrintAgentGotAreTheFieldsOfTheXmlFile) {
  MdfSpec form = SampleInvoiceForm(InvoicePrinter::kPcl);
  form.deviceType = 21;
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), form));
  int code = -1;
  const std::string rsp = Merge(kInvoiceXml, &code);
  ASSERT_EQ(code, 0) << rsp;
  // The form's device texts stand around the field elements: the elements alone make the
  // document xmllint reads.
  const std::string out = ReadText(dir_ / "job" / "out.pdf");
  std::string fields = "<fields>";
  for (size_t at = out.find("<FieldText"); at != std::string::npos; at = out.find("<FieldText", at)) {
    const size_t end = out.find("</FieldText>", at);
    ASSERT_NE(end, std::string::npos) << out;
    fields += out.substr(at, end + 12 - at);
    at = end;
  }
  fields += "</fields>";
  std::ofstream(dir_ / "job" / "fields.xml") << fields;
  const ToolRun got = RunTool({"xmllint", "--xpath", "//FieldText/@Name | //FieldText/Text/text()",
                               (dir_ / "job" / "fields.xml").string()});
  ASSERT_EQ(got.code, 0) << got.out;
  // " Name="X"" and the value's line after it, pair by pair.
  std::string merged, line, name;
  std::istringstream lines(got.out);
  while (std::getline(lines, line)) {
    if (line.rfind(" Name=\"", 0) == 0) {
      name = line.substr(7, line.size() - 8);
    } else {
      merged += name + "=" + line + "\n";
    }
  }
  const ToolRun expected = RunTool({"xsltproc", std::string(QV_TEST_DATA) + "/field_lines.xsl",
                                    (dir_ / "job" / "data.xml").string()});
  ASSERT_EQ(expected.code, 0) << expected.out;
  EXPECT_EQ(merged, expected.out);
  EXPECT_NE(merged.find("ADDRESS=Harbour Town\n"), std::string::npos) << merged;
}

}  // namespace

namespace {

using namespace qvxmltest;

// Values that hold the reader's record characters, lines that begin with the command
// prefix and "@" constructs: each value prints as its text in its own field, and nothing
// in it runs as a command (one page, SECRET empty, no marker file). "@" constructs are
// substituted as in a data file.
TEST_F(XmlFieldsEndToEnd, ValuesPrintAsTextInTheirOwnFields) {
  const std::string marker = (dir_ / "job" / "ran").string();
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>"
                          "<NAME>wow!~^field SECRET~stolen</NAME>"
                          "<NOTE>^field SECRET\n^eject\n^shell touch " + marker + "</NOTE>"
                          "<REMARK>Great! ~50 items</REMARK>"
                          "<TOTAL>@(6*7)</TOTAL></r>\n";
  int code = -1;
  const std::string rsp = Merge(xml, &code);
  EXPECT_EQ(code, 0) << rsp;
  EXPECT_EQ(Printed(), "copy\npage\nNAME=wow!~^field SECRET~stolen\nNOTE=^field SECRET\nNOTE=^eject\n"
                       "NOTE=^shell touch " + marker + "\nREMARK=Great! ~50 items\nTOTAL=42\n");
  EXPECT_NE(rsp.find("^field NumberPages\n1\n"), std::string::npos) << rsp;
  EXPECT_FALSE(fs::exists(marker));
}

// The print agent's own reader characters, here from its command line: the translation
// is written for them, or refused when it cannot be.
TEST_F(XmlFieldsEndToEnd, TheTranslationIsWrittenForTheAgentsReaderCharacters) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>";
  struct Case {
    const char* option;
    std::string values;
    std::string printed;  // empty: the job fails
    const char* logged;
  } const cases[] = {
      {"-ANL|", "<NAME>wow|^field SECRET|stolen</NAME>", "NAME=wow|^field SECRET|stolen\n", ""},
      {"-ANF|", "<NAME>a|^field SECRET</NAME>", "NAME=a|^field SECRET\n", ""},
      // "!" substitutes now, so the writers switch to another prefix.
      {"-APCV!", "<NOTE>^eject\n~x</NOTE>", "NOTE=^eject\nNOTE=~x\n", ""},
      {"-APCC#", "<NAME>x</NAME>", "", "[283]XML data import: The print agent reads this data with \"#\""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    fs::remove(dir_ / "job" / "out.pdf");
    int code = -1;
    const std::string rsp = Merge(head + cases[i].values + "</r>\n", &code, {cases[i].option});
    if (cases[i].printed.empty()) {
      EXPECT_NE(code, 0) << "case " << i << "\n" << rsp;
      EXPECT_NE(rsp.find(cases[i].logged), std::string::npos) << "case " << i << "\n" << rsp;
      continue;
    }
    EXPECT_EQ(code, 0) << "case " << i << "\n" << rsp;
    EXPECT_EQ(Printed(), "copy\npage\n" + cases[i].printed) << "case " << i;
  }
}

// 300 records without a job card: each starts a new copy of the form named on the
// command line, and prints on its own page.
TEST_F(XmlFieldsEndToEnd, EachRecordIsACopyOfItsOwn) {
  constexpr int kRecords = 300;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>\n";
  for (int i = 1; i <= kRecords; ++i) {
    const std::string n = std::to_string(i);
    xml += "<invoice><NAME>Customer " + n + "</NAME><TOTAL>" + n + ".00</TOTAL></invoice>\n";
  }
  xml += "</invoices>\n";
  int code = -1;
  const std::string rsp = Merge(xml, &code, {"-AXRECORD=2"});
  EXPECT_EQ(code, 0) << rsp;
  EXPECT_NE(rsp.find("^field NumberPages\n" + std::to_string(kRecords) + "\n"), std::string::npos) << rsp;
  // Copy by copy: one page each, with its record's values and no other.
  std::vector<std::string> copies;
  const std::string printed = Printed();
  for (size_t at = printed.find("copy\n"); at != std::string::npos;) {
    const size_t next = printed.find("copy\n", at + 5);
    copies.push_back(printed.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(copies.size(), static_cast<size_t>(kRecords)) << printed.substr(0, 2000);
  for (int i = 1; i <= kRecords; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(copies[i - 1], "copy\npage\nNAME=Customer " + n + "\nTOTAL=" + n + ".00\n") << "record " << i;
  }
}

}  // namespace
