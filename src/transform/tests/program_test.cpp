// QvTrans as a program: a report that awk writes, the values checked against what awk
// extracts from the same columns, one output file per invoice; exit codes and response
// files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "port/process.h"
#include "runtime/tests/temp_dir_test.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class QvTransProgram : public TempDirTest {
 protected:

  // The exit code; the process must end by itself.
  int Run(std::vector<std::string> argv) {
    int error = 0;
    std::optional<port::Process> p = port::Process::Spawn(argv, error);
    EXPECT_TRUE(p) << argv[0] << " errno " << error;
    if (!p) return -1;
    EXPECT_TRUE(p->Wait(120000));
    EXPECT_EQ(p->Exit()->signal, 0);
    return p->Exit()->code;
  }
  int QvTrans(std::vector<std::string> args) {
    std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/QvTrans", "-j", "-all" + (dir_ / "qvtrans.log").string(),
                                     "-arx" + (dir_ / "vorlane.rsp").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
  }
  std::string Data(const char* name) { return std::string(QV_TEST_DATA) + "/" + name; }
};

TEST_F(QvTransProgram, InvoicesMatchTheAwkOracle) {
  const std::string report = (dir_ / "report.txt").string();
  ASSERT_EQ(Run({"awk", "-v", "out=" + report, "-f", Data("report.awk")}), 0);
  ASSERT_EQ(Run({"awk", "-v", "prefix=" + (dir_ / "expect").string(), "-f", Data("oracle.awk"), report}), 0);
  const std::string out = (dir_ / "out.dat").string();
  ASSERT_EQ(QvTrans({"-amso1000", report, out, Data("invoices.tdf")}), 0) << ReadAll(dir_ / "qvtrans.log");
  for (int n = 1; n <= 200; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, n == 1 ? "out.dat" : "out%04d.dat", n - 1);
    ASSERT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_EQ(ReadAll(dir_ / name), ReadAll(dir_ / ("expect" + std::to_string(n) + ".txt"))) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out0200.dat"));
  EXPECT_EQ(ReadAll(dir_ / "vorlane.rsp"), "^field status\n0\n^field message\n[0]Transformation finished.\n");
  EXPECT_NE(ReadAll(dir_ / "qvtrans.log").find("Transformed " + report + " into " + out), std::string::npos);
}

TEST_F(QvTransProgram, ResultsAndExitCodes) {
  std::ofstream(dir_ / "in.txt") << "line\n";
  std::ofstream(dir_ / "unknown.tdf") << "O ' N 0 N N Y N O\nX nothing\n";
  std::ofstream(dir_ / "y.tdf") << "O ' N 0 N N Y N O\nY latin1 UTF8\n";
  const std::string in = (dir_ / "in.txt").string(), out = (dir_ / "out.dat").string();
  struct {
    std::vector<std::string> args;
    int exit;
    std::string response;
  } cases[] = {
      {{in, out}, 100, "^field status\n100\n"},
      {{in, out, (dir_ / "unknown.tdf").string(), "extra"}, 101, "^field status\n101\n"},
      {{"-asl123", in, out, (dir_ / "unknown.tdf").string()}, 103, "^field status\n103\n"},
      {{"-jmaybe", in, out, (dir_ / "unknown.tdf").string()}, 255, "^field status\n259\n"},
      {{in, in, (dir_ / "unknown.tdf").string()}, 172, "^field status\n172\n"},
      {{in, out, (dir_ / "unknown.tdf").string()}, 116, "^field status\n116\n^field message\n[116]"},
      // A message logged with its parameter: status 268 and no text; 268 exits 255.
      {{in, out, (dir_ / "y.tdf").string()}, 255, "^field status\n268\n^field message\n\n"},
  };
  for (const auto& tc : cases) {
    fs::remove(dir_ / "vorlane.rsp");
    EXPECT_EQ(QvTrans(tc.args), tc.exit) << tc.args.back();
    EXPECT_EQ(ReadAll(dir_ / "vorlane.rsp").substr(0, tc.response.size()), tc.response) << tc.args.back();
  }
  // The failed runs left no output behind, not even half of one.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(ReadAll(dir_ / "qvtrans.log").find("X nothing"), std::string::npos);
}

// A byte-order mark before the report is not part of its first line.
TEST_F(QvTransProgram, ByteOrderMarkSkipped) {
  std::ofstream(dir_ / "bom.txt") << "\xEF\xBB\xBF" "abc\n";
  std::ofstream(dir_ / "bom.tdf") << "O ' N 0 N N Y N O\nE v * '' 1 1 * 1 5 0 0 ''\n#startscript *\n[@v.]\n#endscript\n";
  ASSERT_EQ(QvTrans({(dir_ / "bom.txt").string(), (dir_ / "bom.dat").string(), (dir_ / "bom.tdf").string()}), 0);
  EXPECT_EQ(ReadAll(dir_ / "bom.dat"), "[abc]\n");
}

// An error in the second output file: the first, finished, stays; the one in progress
// leaves nothing behind.
TEST_F(QvTransProgram, FailedSplitFileIsRemoved) {
  std::string report = "INV1\na\nINV2\n";
  for (int i = 0; i < 25; ++i) report += "b\n";
  report += std::string(100, 'x') + "\n";
  std::ofstream(dir_ / "split.txt") << report;
  std::ofstream(dir_ / "split.tdf") << "O ' N 0 N N Y N O\nF 'INV' 1 10 0\nE v * '' 1 1 * 1 20 0 0 ''\n"
                                       "#startscript *\n@v.\n#endscript\n";
  const fs::path out = dir_ / "out" / "split.dat";
  fs::create_directories(out.parent_path());
  EXPECT_EQ(QvTrans({"-i64", (dir_ / "split.txt").string(), out.string(), (dir_ / "split.tdf").string()}), 169);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(out.parent_path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"split.dat"});
  EXPECT_EQ(ReadAll(out), "INV1\n");
}

}  // namespace
