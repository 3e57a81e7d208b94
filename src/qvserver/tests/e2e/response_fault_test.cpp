// A response that cannot be written, through a private qvserver and the real print agent.
// Under the server qvmerge answers into the server's answer file in its state directory,
// and into vorlane.rsp in the collector when that fails. The file-system fault library
// (port/testing/fault_env.h) fails qvmerge's writes of both (the answer file's write, and
// vorlane.rsp's write or the rename that puts it in place). The job is no printed job:
// its data file goes to the error directory, the report's first line is what qvmerge
// logged about the failure (message 623 with the file and the system's reason, since the
// response that would carry it is missing), and the output file the job made is gone.
// With the answer file alone failing, the job prints, answered in vorlane.rsp; with no
// fault it prints as well.
// The server keeps its tasks' answers itself: under it qvmerge syncs no answer, so a sync
// that fails in the collector leaves the job printed, while qvmerge run by hand still
// syncs its vorlane.rsp and says when it cannot.
#include <optional>

#include "port/testing/fault_env.h"
#include "qvserver/tests/e2e/print_agent_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::FaultScope;
using qvtest::ReadText;

using ResponseFault = qvtest::PrintAgentFixture;

TEST_F(ResponseFault, AJobWithoutItsResponseFailsWithTheAgentsReasonAndLeavesNoOutput) {
  struct Case {
    const char* calls;
    const char* error;
    const char* reason;
  } cases[] = {
      {"write", "EIO", "Input/output error"},
      {"rename", "ENOSPC", "No space left on device"},
  };
  const std::string ini = WriteIni("SRVRSPFAULT", false);
  const std::string data = SampleInvoiceData(2);
  const std::string both = (dir_ / "collector").string() + ":" + (dir_ / "state").string();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.calls);
    const std::string name = "inv" + std::to_string(i) + ".dat", stem = "inv" + std::to_string(i);
    Drop("collector/" + name, data);
    {
      FaultScope scope({.calls = std::string(c.calls) + ",pwrite", .after = 0, .error = c.error, .dir = both,
                        .program = "qvmerge"});
      RunSingleScan({}, ini);
    }
    ASSERT_TRUE(fs::exists(dir_ / "error" / name)) << Log();
    EXPECT_FALSE(fs::exists(dir_ / "backup" / name));
    const std::string report = ReadText(dir_ / "error" / (stem + ".err"));
    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_EQ(first.rfind("[623]", 0), 0u) << report;
    EXPECT_NE(first.find((dir_ / "collector").string() + "/vorlane.rsp"), std::string::npos) << report;
    EXPECT_NE(first.find(c.reason), std::string::npos) << report;
    EXPECT_TRUE(Files("output").empty()) << ::testing::PrintToString(Files("output"));
    EXPECT_TRUE(Files("collector").empty()) << ::testing::PrintToString(Files("collector"));
  }
  // With the answer file alone failing, and without a fault, the job prints.
  for (const bool fault : {true, false}) {
    SCOPED_TRACE(fault ? "the answer file fails" : "no fault");
    const std::string name = std::string(fault ? "fallback" : "good") + ".dat";
    Drop("collector/" + name, data);
    {
      std::optional<FaultScope> scope;
      if (fault)
        scope.emplace(qvtest::FaultPlan{
            .calls = "pwrite", .after = 0, .error = "EIO", .dir = (dir_ / "state").string(), .program = "qvmerge"});
      EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
    }
    EXPECT_TRUE(fs::exists(dir_ / "backup" / name)) << ReadText(dir_ / "error" / (name.substr(0, name.size() - 4) + ".err"));
    const std::vector<std::string> made = Files("output");
    ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
    EXPECT_EQ(ReadText(dir_ / "output" / made[0]).rfind("%PDF-", 0), 0u);
    fs::remove(dir_ / "output" / made[0]);
    EXPECT_FALSE(fs::exists(dir_ / "collector" / "vorlane.rsp"));
  }
}

TEST_F(ResponseFault, UnderTheServerTheAnswerIsNotSyncedByHandItIs) {
  const std::string ini = WriteIni("SRVRSPSYNC", false);
  const std::string data = SampleInvoiceData(2), collector = (dir_ / "collector").string();
  const qvtest::FaultPlan syncFails{.calls = "fsync", .after = 0, .error = "EDQUOT", .dir = collector,
                                    .program = "qvmerge"};
  Drop("collector/kept.dat", data);
  {
    FaultScope scope(syncFails);
    EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  }
  EXPECT_TRUE(fs::exists(dir_ / "backup" / "kept.dat")) << ReadText(dir_ / "error" / "kept.err");
  const std::vector<std::string> made = Files("output");
  ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
  EXPECT_EQ(ReadText(dir_ / "output" / made[0]).rfind("%PDF-", 0), 0u);

  // The same job by hand, answering into vorlane.rsp in the collector.
  Drop("hand.dat", data);
  const std::string bin = QV_BIN_DIR, log = (dir_ / "hand.log").string();
  const std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", collector, bin + "/qvmerge",
                                      "invoice", (dir_ / "hand.dat").string(),
                                      "-afp" + (dir_ / "forms").string() + "/",
                                      "-z" + (dir_ / "output").string() + ",u.pdf", "-aii" + bin + "/qvmerge.ini",
                                      "-all" + log};
  int error = 0;
  std::optional<port::Process> p;
  {
    FaultScope scope(syncFails);
    p = port::Process::Spawn(argv, error);
  }
  ASSERT_TRUE(p && p->Wait(60000) && p->Exit()) << error;
  EXPECT_FALSE(fs::exists(dir_ / "collector" / "vorlane.rsp"));
  const std::string said = ReadText(log);
  EXPECT_NE(said.find("[623]"), std::string::npos) << said;
  EXPECT_NE(said.find(collector + "/vorlane.rsp"), std::string::npos) << said;
  EXPECT_NE(said.find("Disk quota exceeded"), std::string::npos) << said;
}

}  // namespace
