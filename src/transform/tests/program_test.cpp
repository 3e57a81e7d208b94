// QvTrans as a program: a report that awk writes, the values checked against what awk
// extracts from the same columns, one output file per invoice; exit codes and response
// files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "port/process.h"
#include "port/testing/fault_env.h"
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
      // A message logged with its parameter: status 268 with that text; 268 exits 255.
      {{in, out, (dir_ / "y.tdf").string()}, 255, "^field status\n268\n^field message\n[268]Definition Y record: the encoding UTF8 is"},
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

// A file that cannot be opened, and an output file that cannot be written or closed, is
// named with the system's reason, and an unterminated quote names the record and the input line that opened it, in the log
// and in the response file; nothing is left in the output directory.
TEST_F(QvTransProgram, FailuresNameTheFileTheReasonAndTheRecord) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "record " + std::to_string(i) + "\n";  // past the 64 KiB block
  std::ofstream(dir_ / "many.txt") << many;
  std::ofstream(dir_ / "quote.txt") << "first\nsecond\n'third\nfourth\n";
  std::ofstream(dir_ / "c.tdf") << "O ' N 1 N N N N C;\nE a\n#startscript *\n[@a.]\n#endscript\n";
  // A report of one-line pages, each line written out.
  std::ofstream(dir_ / "r.tdf") << "O ' N 1 N N Y N O\nE v * '' 1 1 * 1 20 0 0 ''\n#startscript *\n[@v.]\n#endscript\n";
  const fs::path outDir = dir_ / "out";
  fs::create_directories(outDir);
  const std::string out = (outDir / "out.dat").string();
  const std::string missing = (dir_ / "missing").string();
  struct Case {
    std::string input;
    std::string definition;
    qvtest::FaultPlan plan;
    int status;
    std::string text;
    std::string output = {};  // out when empty
  } cases[] = {
      {"many.txt", "r.tdf", {.calls = "write", .after = 0}, 163,
       "[163]The output file " + out + " cannot be written: No space left on device"},
      {"quote.txt", "r.tdf", {.calls = "write", .after = 0}, 132,
       "[132]The output file " + out + " cannot be closed: No space left on device"},
      {"quote.txt", "r.tdf", {.calls = "rename", .after = 0, .error = "EIO"}, 132,
       "[132]The output file " + out + " cannot be closed: Input/output error"},
      {"quote.txt", "c.tdf", {}, 170,
       "[170]Delimited input ends inside a quoted field: the quote opened in record 3 at input line 3 is never "
       "closed."},
      {"none.txt", "r.tdf", {}, 104,
       "[104]The input file " + (dir_ / "none.txt").string() + " cannot be opened: No such file or directory"},
      {"quote.txt", "none.tdf", {}, 106,
       "[106]The transformation definition " + (dir_ / "none.tdf").string() +
           " cannot be opened: No such file or directory"},
      {"quote.txt", "r.tdf", {}, 105,
       "[105]The output file " + missing + "/out.dat cannot be opened: No such file or directory",
       missing + "/out.dat"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::remove(dir_ / "vorlane.rsp");
    fs::remove(dir_ / "qvtrans.log");
    qvtest::FaultPlan plan = cases[i].plan;
    plan.dir = outDir.string();
    plan.program = "QvTrans";
    {
      qvtest::FaultScope faults(plan);
      const std::string output = cases[i].output.empty() ? out : cases[i].output;
      EXPECT_EQ(QvTrans({(dir_ / cases[i].input).string(), output, (dir_ / cases[i].definition).string()}),
                cases[i].status)
          << "case " << i;
    }
    EXPECT_EQ(ReadAll(dir_ / "vorlane.rsp"),
              "^field status\n" + std::to_string(cases[i].status) + "\n^field message\n" + cases[i].text + "\n")
        << "case " << i;
    EXPECT_NE(ReadAll(dir_ / "qvtrans.log").find(cases[i].text), std::string::npos)
        << "case " << i << ReadAll(dir_ / "qvtrans.log");
    EXPECT_TRUE(fs::is_empty(outDir)) << "case " << i;
  }
}

// A site's older INI file given with -aii that lacks a message number: the program's
// built-in text of it shows, never a "not in .ini file" text.
TEST_F(QvTransProgram, AnOlderIniFallsBackOnTheBuiltInText) {
  std::string shipped = ReadAll(std::string(QV_BIN_DIR) + "/QvTrans.ini");
  for (const char* key : {"Msg100=", "Msg172="}) {
    const std::size_t at = shipped.find(std::string("\n") + key);
    ASSERT_NE(at, std::string::npos) << key;
    shipped.erase(at + 1, shipped.find('\n', at + 1) - at);
  }
  // Its own wording of another number shows that the older file is the one read.
  const std::size_t own = shipped.find("\nMsg104=");
  ASSERT_NE(own, std::string::npos);
  shipped.replace(own + 1, shipped.find('\n', own + 1) - own - 1, "Msg104=20 Older wording of 104.");
  const std::string old = (dir_ / "old.ini").string();
  std::ofstream(old) << shipped;
  std::ofstream(dir_ / "in.txt") << "line\n";
  const std::string in = (dir_ / "in.txt").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string text;
  } cases[] = {
      {{in, (dir_ / "out.dat").string()}, 100,
       "[100]Too few names on the command line: input, output and definition are needed."},
      {{in, in, "def.tdf"}, 172, "[172]Input and output are the same file."},
      {{(dir_ / "none.txt").string(), (dir_ / "out.dat").string(), "def.tdf"}, 104, "[104]Older wording of 104."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> args = {"-aii" + old};
    args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
    EXPECT_EQ(QvTrans(args), cases[i].status) << "case " << i;
    EXPECT_EQ(ReadAll(dir_ / "vorlane.rsp"),
              "^field status\n" + std::to_string(cases[i].status) + "\n^field message\n" + cases[i].text + "\n")
        << "case " << i;
    EXPECT_EQ(ReadAll(dir_ / "qvtrans.log").find("not in .ini file"), std::string::npos) << "case " << i;
  }
}

}  // namespace
