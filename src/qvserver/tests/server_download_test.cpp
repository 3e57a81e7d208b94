// Form download at start-up (-l, -lPRINTER) and the "Printer Reload" control command: only
// the "p" steps of the print agent run, a printer's MST file is deleted first, and one
// download never starts the same command line twice.
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::fs::exists;
using qvtest::ServerFixture;

class ServerDownload : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!p LASER1 L1 nul * 0\n"
             "!p LASER2 L2 nul * 0\n"
             "!p DEFAULT DEF nul * 0\n"
             "!f INV LASER1 inv.mdf * 0 p QvMerge * * * *\n"
             "!f INV LASER2 inv.mdf * 0 p QvMerge * * * *\n"
             "!f LOGO LASER1 logo.mdf * 0 p QvMerge * * * *\n"
             "!f INV2 LASER1 inv.mdf * 0 p QvMerge * * * *\n"  // same command line as row 1
             "!f INV LASER1 inv.mdf * 0 * QvMerge * * * *\n"   // not for preloading
             "!f PAY LASER2 pay.mdf * 0 p OTHER * * * *\n" +    // not the print agent
             Task("QvDnLoad", "dn @MDFName @PrinterName") + Task("QvRefresh", "re @MDFName @PrinterName") +
             Task("OTHER", "other"));
    for (const char* m : {"L1.mst", "L2.mst", "DEF.mst", "NOSUCH.mst"}) std::ofstream(dir_ / "mst" / m) << "x";
  }
};

TEST_F(ServerDownload, AtStartUp) {
  struct Case {
    const char* option;
    const char* record;
    const char* mstLeft;  // the MST files still there, joined by blanks
    bool nothingMessage;
  } cases[] = {
      {"-l", "dn inv.mdf LASER1\ndn inv.mdf LASER2\ndn logo.mdf LASER1\nstartup\nshutdown\n", "NOSUCH.mst", false},
      {"-lLASER2", "dn inv.mdf LASER2\nstartup\nshutdown\n", "L1.mst DEF.mst NOSUCH.mst", false},
      {"-lNOSUCH", "startup\nshutdown\n", "L1.mst L2.mst DEF.mst", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    qvtest::fs::remove(rec_);
    qvtest::fs::remove(dir_ / "server.log");
    for (const char* m : {"L1.mst", "L2.mst", "DEF.mst", "NOSUCH.mst"}) std::ofstream(dir_ / "mst" / m) << "x";
    std::string ini = WriteIni("SRVDL" + std::to_string(i), false);
    ASSERT_EQ(RunSingleScan({cases[i].option}, ini), 0);
    EXPECT_EQ(Record(), cases[i].record);
    std::string left;
    for (const char* m : {"L1.mst", "L2.mst", "DEF.mst", "NOSUCH.mst"})
      if (exists(dir_ / "mst" / m)) left += (left.empty() ? "" : " ") + std::string(m);
    EXPECT_EQ(left, cases[i].mstLeft);
    EXPECT_EQ(Log().find("Nothing to download or reload for NOSUCH") != std::string::npos, cases[i].nothingMessage);
  }
}

TEST_F(ServerDownload, PrinterReloadCommand) {
  auto reload = [](const char* form, const char* printers) {
    return std::string("^job qvcntrl\n^field Command\nPrinter Reload\n^field FormFile\n") + form +
           "\n^field Printer\n" + printers;
  };
  Drop("control/qvctrl01.msg", reload("*", "LASER1\nLASER2\n"), 50);
  Drop("control/qvctrl02.msg", reload("logo.mdf", "LASER1\n"), 40);
  Drop("control/qvctrl03.msg", reload("none.mdf", "LASER1\n"), 30);
  std::string ini = WriteIni("SRVRELOAD", false);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(Record(),
            "startup\n"
            "dn inv.mdf LASER1\ndn logo.mdf LASER1\ndn inv.mdf LASER2\n"  // "*": both printers' forms
            "re logo.mdf LASER1\n"  // one form: its "p" step for that printer
            "error-job\n"           // a form without such a step fails the control job
            "shutdown\n");
  EXPECT_FALSE(exists(dir_ / "mst/L1.mst"));
  EXPECT_FALSE(exists(dir_ / "mst/L2.mst"));
  EXPECT_TRUE(exists(dir_ / "mst/DEF.mst"));
  std::string log = Log();
  EXPECT_NE(log.find("Nothing to download or reload for none.mdf"), std::string::npos);
  for (const char* f : {"control/qvctrl01.msg", "control/qvctrl02.msg", "control/qvctrl03.msg"})
    EXPECT_FALSE(exists(dir_ / f)) << f;
  EXPECT_TRUE(exists(dir_ / "error/qvctrl03.msg"));
}

}  // namespace
