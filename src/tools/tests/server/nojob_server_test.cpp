// The job server runs the default job card handler in answer mode for a data file that
// came without a job card, and runs the job again with the card it answered.
#include "qvserver/tests/server_fixture.h"

namespace {

class NoJobServer : public qvtest::ServerFixture {};

TEST_F(NoJobServer, TheAnsweredCardRunsTheJobAgain) {
  const std::string rules = (dir_ / "nojob.rules").string();
  std::ofstream(rules) << "\n2 3 INVOICE \"^job INV\"\n";
  WriteJmd("!f INV * inv.mdf * 0 * SHOWER * * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           Task("SHOWER", "show @JobName") + "!x QvNoJob * " + std::string(QV_BIN_DIR) + "/qvnojob \"@DataFile " +
           rules + " -x\"\n");
  const std::string ini = WriteIni("SRVNOJOB", false);
  Drop("collector/plain.dat", "no card on this line\nOrvex Invoice 42\n", 20);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(Record(), "startup\nshow INV\nshutdown\n");
  EXPECT_TRUE(qvtest::fs::exists(dir_ / "backup" / "plain.dat"));
  // The data file itself is left as it came.
  EXPECT_EQ(qvtest::ReadText(dir_ / "backup" / "plain.dat"), "no card on this line\nOrvex Invoice 42\n");
}

}  // namespace
