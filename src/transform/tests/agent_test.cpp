// The agent's command line, its split output names and the run-finished message.
#include "transform/agent.h"
#include "transform/tests/transform_fixture.h"

namespace {

TEST(TransAgent, CommandLine) {
  struct {
    std::vector<std::string> args;
    int result;
    int positional;
  } cases[] = {
      {{"in", "out", "def"}, 0, 3},
      {{"in", "out", "def", "more"}, 101, 3},
      {{"-asl1x", "in", "out", "def"}, 103, 3},  // remembered: the scan goes on
      {{"-asl123", "in", "out", "def"}, 103, 0},  // a length error ends it at once
      {{"-asl", "in"}, 103, 0},
      {{"-i12345x", "in"}, 204, 1},
      {{"-i1234567", "in"}, 204, 0},
      {{"-jmaybe", "in"}, 259, 0},
      {{"-aiiother.ini", "-all/tmp/x.log", "in", "out", "def"}, 0, 3},
  };
  for (const auto& tc : cases) {
    TransContext c;
    std::vector<std::string> names;
    EXPECT_EQ(TransScanCommandLine(c, tc.args, names), tc.result) << tc.args[0];
    EXPECT_EQ(static_cast<int>(names.size()), tc.positional) << tc.args[0];
  }
  struct {
    const char* arg;
    bool banner;
    int digits;
    int skip;
    int record;
  } settings[] = {
      {"-j", false, 3, 0, 4096},      {"-jYES", true, 3, 0, 4096},   {"-joff", false, 3, 0, 4096},
      {"-amso0", true, 3, 0, 4096},   {"-amso12345", true, 5, 0, 4096}, {"-asl12", true, 3, 12, 4096},
      {"-I800", true, 3, 0, 800},
  };
  for (const auto& s : settings) {
    TransContext c;
    std::vector<std::string> names;
    ASSERT_EQ(TransScanCommandLine(c, {s.arg}, names), 0) << s.arg;
    EXPECT_EQ(c.banner, s.banner) << s.arg;
    EXPECT_EQ(c.sequenceDigits, s.digits) << s.arg;
    EXPECT_EQ(c.skipLines, s.skip) << s.arg;
    EXPECT_EQ(c.recordSize, s.record) << s.arg;
  }
}

TEST(TransAgent, SplitNames) {
  EXPECT_EQ(TransSplitName("/out/job.dat", 1, 3), "/out/job001.dat");
  EXPECT_EQ(TransSplitName("job.data", 12, 5), "job00012.dat");
  EXPECT_EQ(TransSplitName("out", 1, 3), "out001.");
}

TEST(TransAgent, RunFinishedMessage) {
  EXPECT_EQ(TransFormatNames("%s into %s.", {"a.txt", "b.dat"}), "a.txt into b.dat.");
  // Only %s is filled; any other conversion is text, and a third %s has nothing.
  EXPECT_EQ(TransFormatNames("%d %s %n %s %s %", {"a", "b"}), "%d a %n b  %");
}

}  // namespace
