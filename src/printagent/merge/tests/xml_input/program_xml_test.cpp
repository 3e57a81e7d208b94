// The built qvmerge with an XML data file: a copy of the program in a bin directory of
// the test's own, with its INI file and qvmerge.kci, and the stand-in plug-in beside it.
// The install root's lib/ holds the stand-in without qvGetXMLTransError, so a load from
// there would fail with -282: the program's own directory comes first.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "port/process.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

namespace fs = std::filesystem;

class ProgramXmlTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    fs::create_directories(dir_ / "bin");
    for (const char* f : {"qvmerge", "qvmerge.ini", "qvmerge.kci"})
      fs::copy_file(fs::path(QV_BIN_DIR) / f, dir_ / "bin" / f);
    fs::create_symlink(QV_XMLTRANS_STAND_IN, dir_ / "bin" / "libqvxmltrans.so");
    fs::create_directories(dir_ / "home" / "lib");
    fs::create_symlink(QV_XMLTRANS_STAND_IN_PARTIAL, dir_ / "home" / "lib" / "libqvxmltrans.so");
    setenv("QV_HOME", Path("home").c_str(), 1);
    setenv("QV_XMLTRANS_EVENTS", Path("events.log").c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : {"QV_HOME", "QV_XMLTRANS_EVENTS", "QV_XMLTRANS_SCRIPT", "QV_XMLTRANS_MESSAGES"}) unsetenv(v);
    MergeTest::TearDown();
  }
  // Runs the copy on data.xml, passing the job through into pass.prn; the exit code.
  int Run() {
    std::vector<std::string> argv = {Path("bin/qvmerge"), "-j", "-arx" + Path("run.rsp"), "-all" + Path("run.log"),
                                     "inv", "data.xml", "-ajb", "-zpass.prn"};
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(argv, error);
    EXPECT_TRUE(p) << "cannot start qvmerge, errno " << error;
    if (!p) return -1;
    EXPECT_TRUE(p->Wait(60000));
    if (!p->Exit()) return -1;
    EXPECT_EQ(p->Exit()->signal, 0);
    return p->Exit()->code;
  }
  std::vector<std::string> LogLines(const std::string& tag) const {
    std::vector<std::string> lines;
    std::istringstream in(Read(Path("run.log")));
    for (std::string line; std::getline(in, line);)
      if (std::size_t at = line.find(tag); at != std::string::npos) lines.push_back(line.substr(at));
    return lines;
  }
};

TEST_F(ProgramXmlTest, TheTranslationIsTheJobsData) {
  Write("data.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n^field name\nOrvex\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read(Path("pass.prn")), "^job -j inv data.xml\n^field name\nOrvex\n^eof\n");
  // The configuration file the translation is given is the one shipped beside the program.
  EXPECT_NE(Read(Path("events.log")).find("arg " + Path("bin/qvmerge.kci") + "\n"), std::string::npos);
  EXPECT_TRUE(LogLines("[282]").empty());
}

TEST_F(ProgramXmlTest, EachMessageOfAFailedTranslationIsOneLogLine) {
  Write("data.xml", "<?xml version=\"1.0\"?>\n<a>\n");
  setenv("QV_XMLTRANS_SCRIPT", "fail", 1);
  setenv("QV_XMLTRANS_MESSAGES", "Line 2: no closing tag\nfor <a>|The run failed.", 1);
  EXPECT_EQ(Run(), 10);
  EXPECT_EQ(LogLines("[283]"), (std::vector<std::string>{"[283]XML data import: Line 2: no closing tag for <a>",
                                                        "[283]XML data import: The run failed."}));
  // The job fails as for a data file that cannot be opened, with the plug-in's first reason
  // as the response file's message.
  EXPECT_EQ(Read(Path("run.rsp")).substr(0, 18), "^field status\n-10\n");
  EXPECT_NE(Read(Path("run.rsp")).find("^field message\n[283]XML data import: Line 2: no closing tag for <a>"),
            std::string::npos)
      << Read(Path("run.rsp"));
  EXPECT_EQ(Read(Path("pass.prn")).find("<a>"), std::string::npos);  // the XML itself is not data
}

}  // namespace
