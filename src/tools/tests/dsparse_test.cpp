// The data stream parsing tool: records joined over lines, each record kind in both
// modes, the printer value with and without -stripport and the copies it leads to, the
// refusals, and the built dsparse: its response file, the copies of its output, what
// qvdata reads of its output and qvmerge printing it without a message.
#include <gtest/gtest.h>

#include <cstdio>

#include "port/print_queue.h"
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "tools/dsparse.h"
#include "tools/tests/tool_run.h"

namespace {

using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

struct DsResult {
  int rc = -1;
  std::string out;
  std::string message;
  int copies = 0;
  std::vector<std::pair<std::string, std::string>> asked;  // printers asked for collation
};

DsResult Convert(const std::string& input, bool fieldsOnly = false, bool stripPort = false, bool collates = true,
                 const std::string& formPath = "/nonexistent") {
  DsResult r;
  std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  DsOptions o;
  o.fieldsOnly = fieldsOnly;
  o.stripPort = stripPort;
  o.formPath = formPath;
  o.printerCollates = [&r, collates](const std::string& printer, const std::string& port) {
    r.asked.emplace_back(printer, port);
    return collates;
  };
  DsConverter c(o);
  r.rc = c.Run(in, r.out, r.message);
  r.copies = c.copies();
  std::fclose(in);
  return r;
}

constexpr char kDefs[] =
    "JOBXXXXDEF\tQUEUE\tCOPIES\tCOLLATE\tARGPRINTER\t\n"
    "FORMXXXDEF\tFORM\t\n"
    "STATICXDEF\tLOGO\tMOTTO\t\n"
    "HDRXXXXDEF\tRUNDATE\t\n"
    "LINEXXXDEF\tITEM\tPRICE\t\n";

TEST(DsParse, RecordKindsInBothModes) {
  struct Case {
    const char* records;
    const char* normal;
    const char* fields;
  } cases[] = {
      {"JOBXXXXDET\tinvoice\t1\tY\tlaser\t\n", "^job invoice -zlaser\n",
       "Orvex Orbanel Job processing command:\n^job invoice -zlaser\n"},
      {"FORMXXXDET\tINVOICE\t\nFORMXXXDET\tINVOICE\t\nFORMXXXDET\tSTATEMENT\t\n",
       "^form INVOICE.mdf\n^page 1\n^undefine group:\n^form STATEMENT.mdf\n",
       "\nForm name: INVOICE.mdf\n\n\nForm name: INVOICE.mdf\n\n\nForm name: STATEMENT.mdf\n\n"},
      {"STATICXDET\tlogo.bmp\tQuality first\t\n",
       "^newfield '\n^define LOGO\nlogo.bmp\n^define MOTTO\nQuality first\n^group LOGOXXXDEF\n",
       "\nStatic definition group STATICXDET:\n^define LOGO\nlogo.bmp\n^define MOTTO\nQuality first\n"},
      {"HDRXXXXDET\t2026-12-18\t\n", "^global RUNDATE\n2026-12-18\n", "\nGlobal group HDRXXXXDET:\n^global RUNDATE\n"},
      // A line that does not end with a tab runs on into the next, its line end kept.
      {"LINEXXXDET\tWidget\nlarge\t9.99\t\n", "^group LINEXXXDEF\n^field ITEM\nWidget\nlarge\n^field PRICE\n9.99\n",
       "\nDynamic field group LINEXXXDET:\n^field ITEM\n^field PRICE\n"},
      // More values than names, and fewer: up to the shorter.
      {"LINEXXXDET\tA\t1\textra\t\nLINEXXXDET\tB\t\n",
       "^group LINEXXXDEF\n^field ITEM\nA\n^field PRICE\n1\n^group LINEXXXDEF\n^field ITEM\nB\n", nullptr},
      // No definition, other records, the parser's own job card: nothing.
      {"NOPEXXXDET\tx\t\nCOMMENT\tx\t\n^job qvparse\n", "", ""},
      // CR LF line ends read as LF.
      {"HDRXXXXDET\tmonday\t\r\n", "^global RUNDATE\nmonday\n", nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string input = std::string(kDefs) + cases[i].records;
    DsResult r = Convert(input);
    EXPECT_EQ(r.rc, kDsOk) << "case " << i << r.message;
    EXPECT_EQ(r.out, cases[i].normal) << "case " << i;
    if (cases[i].fields == nullptr) continue;
    r = Convert(input, true);
    EXPECT_EQ(r.out, cases[i].fields) << "case " << i;
  }
  // A later definition replaces the earlier one; the user's own form comes first.
  TempDir dir;
  WriteText(dir.path / "INVOICE_USER.mdf", "form");
  const DsResult r = Convert(std::string(kDefs) + "LINEXXXDEF\tSKU\t\nLINEXXXDET\tA1\t\nFORMXXXDET\tINVOICE\t\n", false,
                             false, true, dir.path.string());
  EXPECT_EQ(r.out, "^group LINEXXXDEF\n^field SKU\nA1\n^form INVOICE_USER.mdf\n");
}

TEST(DsParse, PrintersAndCopies) {
  struct Case {
    const char* printer;
    bool strip;
    const char* written;
    const char* name;
    const char* port;
  } printers[] = {
      {"laser,LPT1: -x", true, "laser -x", "laser", "LPT1:"},
      {"laser,LPT1: -x", false, "laser,LPT1: -x", "laser", "LPT1:"},
      // Without a blank after the port the whole value is the printer.
      {"laser,LPT1:", true, "laser,LPT1:", "laser,LPT1:", ""},
      {"\"Front Desk,LPT2:\" -y", true, "\"Front Desk\" -y", "Front Desk", "LPT2:"},
      {"laser -x,y", true, "laser -x,y", "laser", ""},
  };
  for (std::size_t i = 0; i < std::size(printers); ++i) {
    const DsPrinter p = DsParsePrinter(printers[i].printer, printers[i].strip);
    EXPECT_EQ(p.written, printers[i].written) << "case " << i;
    EXPECT_EQ(p.name, printers[i].name) << "case " << i;
    EXPECT_EQ(p.port, printers[i].port) << "case " << i;
  }
  struct CopyCase {
    const char* job;
    bool collates;
    const char* card;
    int copies;  // the output files
  } cases[] = {
      {"JOBXXXXDET\tq\t3\tN\tlaser\t\n", true, "^job q -zlaser -c3 -acollateno\n", 1},
      {"JOBXXXXDET\tq\t3\tY\tlaser,LPT1: -x\t\n", false, "^job q -zlaser -x -c3 -acollateyes\n", 1},
      {"JOBXXXXDET\tq\t3\tY\tlaser\t\n", true, "^job q -zlaser\n", 3},
      {"JOBXXXXDET\tq\t1\tN\tlaser\t\n", true, "^job q -zlaser\n", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const DsResult r = Convert(std::string(kDefs) + cases[i].job, false, true, cases[i].collates);
    EXPECT_EQ(r.out, cases[i].card) << "case " << i;
    EXPECT_EQ(r.copies, cases[i].copies) << "case " << i;
  }
  // The collation question names the printer and its port.
  const DsResult asked = Convert(std::string(kDefs) + cases[1].job, false, true, false);
  ASSERT_EQ(asked.asked.size(), 1u);
  EXPECT_EQ(asked.asked[0], (std::pair<std::string, std::string>{"laser", "LPT1:"}));
  // A label job keeps its copies to itself.
  const DsResult label = Convert("JOBXXXXDEF\tCOPIES\tIS_LABELPRINTJOB\t\nJOBXXXXDET\t4\tY\t\n");
  EXPECT_EQ(label.out, "^job\n");
  EXPECT_EQ(label.copies, 4);
}

// What would become a command of the output is refused, naming the record.
TEST(DsParse, CommandTextIsRefused) {
  struct Case {
    const char* records;
    const char* message;
  } cases[] = {
      {"JOBXXXXDET\tq\n^eject\t1\tY\tlaser\t\n", "record 6 (JOBXXXXDET): the job card value QUEUE holds a line end"},
      {"LINEXXXDET\tWidget\n^job evil\t9.99\t\n", "record 6 (LINEXXXDET): field ITEM would make a command line"},
      {"LINEXXXDET\t^page 2\t9.99\t\n", "record 6 (LINEXXXDET): field ITEM would make a command line"},
      {"HDRXXXXDET\t^file /etc/passwd\t\n", "record 6 (HDRXXXXDET): field RUNDATE would make a command line"},
      {"JOBXXXXDET\tq\t100\tY\tlaser\t\n", "record 6 (JOBXXXXDET): COPIES 100 is more than 99"},
      {"JOBXXXXDET\tq\t99999999999999999999\tY\tlaser\t\n",
       "record 6 (JOBXXXXDET): COPIES 99999999999999999999 is more than 99"},
      {"FORMXXXDET\tA\nB\t\n", "record 6 (FORMXXXDET): the FORM value holds a line end"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const DsResult r = Convert(std::string(kDefs) + cases[i].records);
    EXPECT_EQ(r.rc, kDsRefused) << "case " << i;
    EXPECT_EQ(r.message, cases[i].message) << "case " << i;
  }
  // A form is named by its base name only.
  EXPECT_EQ(Convert(std::string(kDefs) + "FORMXXXDET\t../../etc/INVOICE\t\n").out, "^form INVOICE.mdf\n");
  EXPECT_EQ(DsDefinitions::Hash("JOBXXXXDEF"), DsDefinitions::Hash("JOBXXXXDEF"));
  EXPECT_LT(DsDefinitions::Hash("\xff\xfe long name past the bytes"), 101u);
}

std::string Rsp(const TempDir& dir) { return ReadText(dir.path / "VORLANE.RSP"); }

TEST(DsParse, ProgramArgumentsAndResponse) {
  TempDir dir;
  WriteText(dir.path / "in.txt", std::string(kDefs) + "JOBXXXXDET\tq\t2\tY\tnosuchqueue\t\nFORMXXXDET\tINV\t\n");
  WriteText(dir.path / "ds.ini", "[Paths]\nFormPath=" + dir.path.string() + "\n");
  const std::string self = ToolPath("dsparse");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"in.txt", "out.dat"}, 161, "Invalid number of arguments"},
      {{"in.txt", "out.dat", "ds.ini", "-other"}, 161, "Unknown argument: -other"},
      {{"in.txt", "out.dat", "ds.ini", "-stripport", "x"}, 161, "Unknown argument: -stripport"},
      {{"in.txt", "out.dat", "none.ini", "-stripport"}, 10, "unable to open configuration file: none.ini"},
      {{"none.txt", "out.dat", "ds.ini", "-stripport"}, 10, "unable to open input file: none.txt"},
      {{"in.txt", "nodir/out.dat", "ds.ini", "-stripport"}, 10, "unable to open file for output: nodir/out.dat"},
      {{"in.txt", "out.dat", "ds.ini", "-stripport"}, 0, "successfully processed in.txt to output file out.dat"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> argv{self};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    const auto r = RunTool(argv, dir.path);
    EXPECT_EQ(r.status, cases[i].status) << "case " << i << r.err;
    EXPECT_EQ(Rsp(dir), "^field status\n" + std::to_string(cases[i].status) + "\n^field message\n" + self + ": " +
                            cases[i].message + "\n^field UserFormType\n" + (cases[i].status == 0 ? "INV" : "") + "\n")
        << "case " << i;
  }
  // Two copies: the output and out2.dat, the same text; a copy never replaces a file.
  EXPECT_EQ(ReadText(dir.path / "out.dat"), "^job q -znosuchqueue\n^form INV.mdf\n");
  EXPECT_EQ(ReadText(dir.path / "out2.dat"), ReadText(dir.path / "out.dat"));
  auto r = RunTool({self, "in.txt", "out.dat", "ds.ini", "-stripport"}, dir.path);
  EXPECT_EQ(r.status, 255);  // 505 in the response file, which readers trust
  EXPECT_EQ(Rsp(dir).rfind("^field status\n505\n^field message\n" + self + ": error writing out2.dat\n", 0), 0u)
      << Rsp(dir);
  // Fields only: the list beside the output's name.
  r = RunTool({self, "in.txt", "out.dat", "ds.ini", "-outputfieldsonly", "more"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir.path / "out.dat.fields.txt"),
            "Orvex Orbanel Job processing command:\n^job q -znosuchqueue\n\nForm name: INV.mdf\n\n");
  // Three names alone convert with neither option.
  r = RunTool({self, "in.txt", "three.dat", "ds.ini"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir.path / "three.dat"), ReadText(dir.path / "out.dat"));
  // A refused record: its message, no output.
  WriteText(dir.path / "bad.txt", std::string(kDefs) + "HDRXXXXDET\t^eject\t\n");
  r = RunTool({self, "bad.txt", "bad.dat", "ds.ini", "-stripport"}, dir.path);
  EXPECT_EQ(r.status, kDsRefused);
  EXPECT_NE(Rsp(dir).find("record 6 (HDRXXXXDET): field RUNDATE would make a command line"), std::string::npos);
  EXPECT_FALSE(tools_test::fs::exists(dir.path / "bad.dat"));
}

// The output is a data file qvdata reads and qvmerge prints without a message.
TEST(DsParse, OutputReadsAndMerges) {
  TempDir dir;
  ASSERT_TRUE(WriteMdfFile((dir.path / "invoice.mdf").string(), SampleInvoiceForm()));
  WriteText(dir.path / "ds.ini", "[Paths]\nFormPath=" + dir.path.string() + "\n");
  WriteText(dir.path / "in.txt",
            "^job qvparse\n"
            "JOBXXXXDEF\tJOBNAME\t\nJOBXXXXDET\tinvoice\t\n"
            "FORMXXXDEF\tFORM\t\nFORMXXXDET\tinvoice\t\n"
            "INVHEADDEF\tCUSTOMER\tINVNO\tDATE\t\nINVHEADDET\tOrvex Instruments Ltd\tINV-2026-0417\t17.12.2026\t\n"
            "INVITEMDEF\tITEMS\t\nINVITEMDET\tItem 1  Calibration service   120.00\nItem 2  Site visit   310.00\t\n");
  auto r = RunTool({ToolPath("dsparse"), "in.txt", "inv.dat", "ds.ini", "-stripport"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err << Rsp(dir);
  const auto dump = RunTool({ToolPath("qvdata"), "dump", "inv.dat"}, dir.path);
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char* shown : {"CUSTOMER = \"Orvex Instruments Ltd\"", "INVNO = \"INV-2026-0417\"",
                            "ITEMS = \"Item 1  Calibration service   120.00\\nItem 2  Site visit   310.00\""})
    EXPECT_NE(dump.out.find(shown), std::string::npos) << shown << "\n" << dump.out;
  r = RunTool({ToolPath("qvmerge"), "-j", "-arxmerge.rsp", "-zinv.pcl", "-alllog.txt", "invoice.mdf", "inv.dat"},
              dir.path);
  EXPECT_EQ(r.status, 0) << ReadText(dir.path / "merge.rsp");
  const std::string rsp = ReadText(dir.path / "merge.rsp");
  EXPECT_NE(rsp.find("^field message\n\n"), std::string::npos) << rsp;
  const std::string pcl = ReadText(dir.path / "inv.pcl");
  for (const char* text : {"Orvex Instruments Ltd", "INV-2026-0417", "Item 2  Site visit"})
    EXPECT_NE(pcl.find(text), std::string::npos) << text;
}

// The collation question goes to the queue: a CUPS queue collates copies itself, so the
// copies stay with the data file, which is written once per copy.
TEST(DsParse, TheQueueSaysWhetherItCollates) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddPpdQueue("trays", sink.port(), std::string(QV_TEST_DATA) + "/tray-printer.ppd"))
      << cupsd.error() << cupsd.ErrorLog();
  port::QueueInfo info;
  port::QueueError error;
  ASSERT_TRUE(port::QueryQueue("trays", info, error)) << error.text;
  EXPECT_TRUE(info.collates);
  TempDir dir;
  WriteText(dir.path / "ds.ini", "[Paths]\nFormPath=(DEFAULT)\n");
  WriteText(dir.path / "in.txt", std::string(kDefs) + "JOBXXXXDET\tq\t3\tY\ttrays,LPT1: -x\t\n");
  const auto r = RunTool({ToolPath("dsparse"), "in.txt", "out.dat", "ds.ini", "-stripport"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"out.dat", "out2.dat", "out3.dat"})
    EXPECT_EQ(ReadText(dir.path / name), "^job q -ztrays -x\n") << name;
}

}  // namespace
