// Task argument building: values from outside stay inside the argument they were put in,
// are never scanned again and cannot name files of the task.
#include <gtest/gtest.h>

#include "qvserver/task_args.h"
#include "runtime/nvlist.h"

namespace {

// Runs the argument builders against a known set of variables. Each test starts from a freshly
// filled list, the one addressed by nullptr, and leaves it empty, so no value carries over into
// another test.
class TaskArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NVListFree(nullptr);
    NVListSet(nullptr, "@MDFName", "INVOICE.MDF");
    NVListSet(nullptr, "@PrinterName", "LASER1");
    NVListSet(nullptr, "@JobName", "two words");
    NVListSet(nullptr, "@Evil", "@MDFName");
    // This value and the next start with a character that is refused at the start of an argument
    // but accepted further in, as in "-x@/etc/passwd".
    NVListSet(nullptr, "@Indirect", "@/etc/passwd");
    NVListSet(nullptr, "@IniOpt", "-aiievil.ini");
  }
  void TearDown() override { NVListFree(nullptr); }
};

// The dot after a name ends it and is dropped: "-m@MDFName." gives "-mINVOICE.MDF". An unknown
// name stays as written, and a value with a blank remains one argument.
TEST_F(TaskArgsTest, Substitution) {
  struct Case {
    const char* raw;
    // Takes the place of @OtherJobTokens, one argument per element, so "x y" is not split.
    std::vector<std::string> other;
    std::vector<std::string> args;
    bool error;
  } cases[] = {
      {"-m@MDFName. -z@PrinterName", {}, {"-mINVOICE.MDF", "-zLASER1"}, false},
      {"-j@JobName", {}, {"-jtwo words"}, false},
      {"@Unset -x", {}, {"@Unset", "-x"}, false},
      {"-e@Evil", {}, {"-e@MDFName"}, false},  // inserted text is not scanned again
      {"a @OtherJobTokens b", {"copies=2", "x y"}, {"a", "copies=2", "x y", "b"}, false},
      {"@Indirect", {}, {}, true},
      {"@IniOpt", {}, {}, true},
      {"-x@Indirect", {}, {"-x@/etc/passwd"}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TaskArgs t = BuildTaskArgs(cases[i].raw, cases[i].other, {});
    EXPECT_EQ(!t.error.empty(), cases[i].error) << "case " << i << ": " << t.error;
    // On a refusal only the error text counts; the arguments are not compared.
    if (!cases[i].error) {
      EXPECT_EQ(t.args, cases[i].args) << "case " << i;
    }
  }
}

// An empty line means refusal: one kind of quote in an argument is accepted, both kinds together
// or a doubled one are not.
TEST_F(TaskArgsTest, CommandLineRoundTrips) {
  struct Case {
    std::vector<std::string> argv;
    bool ok;
  } cases[] = {
      {{"/bin/prog", "a", "b c"}, true},
      {{"/bin/prog", "say \"hi\""}, true},
      {{"/bin/prog", "it's"}, true},
      {{"/bin/prog", "both ' and \""}, false},
      {{"/bin/prog", "doubled \"\" quote"}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string error;
    std::string line = JoinCommandLine(cases[i].argv, error);
    EXPECT_EQ(!line.empty(), cases[i].ok) << "case " << i << ": " << error;
  }
}

TEST_F(TaskArgsTest, GetProfileOnlyInOwnTexts) {
  // With false the call comes back unexpanded, as a single argument.
  TaskArgs card = SubstituteArgs("@getprofile(LogFile,Vorlane)", false);
  ASSERT_EQ(card.args.size(), 1u);
  EXPECT_EQ(card.args[0], "@getprofile(LogFile,Vorlane)");
}

}  // namespace
