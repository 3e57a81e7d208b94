#include "printagent/merge/passthrough.h"

#include "printagent/merge/memory.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class PassThrough : public MergeTest {
 protected:
  // Runs the start-up and the agent's own option parse over args, then the pass-through.
  int Run(std::vector<std::string> args) {
    EXPECT_EQ(Start(args), 0);
    EXPECT_EQ(ParseOptionArgs(argc_, startArgv_, Job().command), 0);
    EXPECT_EQ(BuildEffectiveOptions(), 0);
    return PassThroughJob();
  }
};

TEST_F(PassThrough, CardThenDataThenEof) {
  Write("data.dat", "^field name\nOrvex\n");
  EXPECT_EQ(Run({"qvmerge", "c:\\forms\\inv.mdf", "data.dat", "-ajb"}), 0);
  EXPECT_EQ(driver_.output(), "^job inv.mdf data.dat\n^field name\nOrvex\n^eof\n");
  EXPECT_EQ(driver_.Count("OpenOutputDestination"), 1);
  EXPECT_EQ(LastMessage(), -125);
}

TEST_F(PassThrough, Cards) {
  struct Case {
    std::vector<std::string> args;
    std::string card;
  } cases[] = {
      {{"qvmerge", "inv", "-ajb"}, "^job inv -aapon\n"},
      {{"qvmerge", "inv", "-ajb", "-c2", "-arxjob.rsp", "-allx.log", "-zlpt1", "-Zlpt2", "-atft.txt",
        "-tq,q,o.pdf"},
       "^job inv -c2 -aapon\n"},
      {{"qvmerge", "inv", "-AJByes", "-aiiother.ini"}, "^job inv -aapon\n"},
      {{"qvmerge", "inv", "-ajb", "-wtwo\nlines"}, "^job inv \"-wtwo lines\" -aapon\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ResetRuntime();
    InitJobState();
    driver_.Clear();
    EXPECT_EQ(Run(cases[i].args), 0) << "case " << i;
    EXPECT_EQ(driver_.output(), cases[i].card + "^eof\n") << "case " << i;
  }
}

// An argument with a blank is written between double quotes (start-up re-splits the
// arguments it got, so one with a blank arrives as one argument).
TEST_F(PassThrough, ArgumentWithABlank) {
  Write("my data/x.dat", "abc\n");
  EXPECT_EQ(Run({"qvmerge", "inv", "my data/x.dat", "-ajb"}), 0);
  EXPECT_EQ(driver_.output(), "^job inv \"my data/x.dat\"\nabc\n^eof\n");
}

TEST_F(PassThrough, DataIsCopiedUnchangedUpToCtrlZ) {
  std::string data;
  for (int i = 0; i < 2000; ++i) data += static_cast<char>(i % 26 == 0 ? 'x' : i % 256 == 26 ? 'y' : i % 256);
  data += "\r\nlast";
  Write("big.dat", data + "\x1aignored");
  EXPECT_EQ(Run({"qvmerge", "inv", "big.dat", "-ajb"}), 0);
  EXPECT_EQ(driver_.output(), "^job inv big.dat\n" + data + "^eof\n");
  EXPECT_GE(driver_.Count("WriteOutput"), 5);  // 512-byte blocks
}

TEST_F(PassThrough, SkipsLinesAndCharacters) {
  Write("d.dat", "one\ntwo\nthree\n");
  EXPECT_EQ(Run({"qvmerge", "inv", "d.dat", "-ajb", "-asl1", "-asc2"}), 0);
  EXPECT_EQ(driver_.output(), "^job inv d.dat -asl1 -asc2\no\nthree\n^eof\n");
  ResetRuntime();
  InitJobState();
  driver_.Clear();
  EXPECT_EQ(Run({"qvmerge", "inv", "d.dat", "-ajb", "-asl9"}), -192);
}

TEST_F(PassThrough, Failures) {
  EXPECT_EQ(Run({"qvmerge", "inv", "missing.dat", "-ajb"}), -10);
  EXPECT_EQ(LastMessage(), -10);

  ResetRuntime();
  InitJobState();
  driver_.Clear();
  driver_.SetResult("OpenOutputDestination", 0);
  EXPECT_EQ(Run({"qvmerge", "inv", "-ajb"}), -2);
  EXPECT_EQ(driver_.output(), "");

  ResetRuntime();
  InitJobState();
  driver_.Clear();
  driver_.SetResult("WriteOutput", -99);
  EXPECT_EQ(Run({"qvmerge", "inv", "-ajb"}), -99);  // a failed write fails the job
}

TEST(Memory, Wrappers) {
  unsigned char* p = static_cast<unsigned char*>(MemAlloc(0));
  ASSERT_NE(p, nullptr);
  p[0] = 7;  // one usable byte
  p = static_cast<unsigned char*>(MemRealloc(p, 100));
  EXPECT_EQ(p[0], 7);
  MemFree(p);
  MemFree(nullptr);
  unsigned char* q = static_cast<unsigned char*>(MemRealloc(nullptr, 16));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0) << i;
  MemFree(q);
}

}  // namespace
