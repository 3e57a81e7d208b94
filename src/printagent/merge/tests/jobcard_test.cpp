#include "printagent/merge/jobcard.h"

#include "printagent/merge/option_codes.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class JobCards : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ASSERT_EQ(ParseCommandLine({"invoice", "data.dat"}), 0);  // the agent's own command line
    ASSERT_FALSE(FirstParseFlag());
  }
};

TEST_F(JobCards, SplitJobCard) {
  std::vector<std::string> args;
  EXPECT_EQ(SplitJobCard("inv -c2 \"a b\"", args, 40), 4);
  EXPECT_EQ(args, (std::vector<std::string>{"", "inv", "-c2", "a b"}));
  std::string many;
  for (int i = 0; i < 45; ++i) many += " a" + std::to_string(i);
  EXPECT_EQ(SplitJobCard(many.c_str(), args, 40), 40);
  EXPECT_EQ(args.back(), "a38");  // 39 arguments
  // "@file" is not expanded on a card.
  Write("opts.txt", "-c9\n");
  EXPECT_EQ(SplitJobCard("inv @opts.txt", args, 40), 3);
  EXPECT_EQ(args[2], "@opts.txt");
}

TEST_F(JobCards, JobCommand) {
  JobState& j = Job();
  EXPECT_EQ(ProcessJobCommand("-c3"), 0);
  EXPECT_EQ(j.job.ncopies, 3);
  EXPECT_EQ(j.mdfname, "invoice.mdf");  // no form on the card: the command line's stays

  j.form.ncopies = 5;
  EXPECT_EQ(ProcessJobCommand("other second.dat -c4"), 0);
  EXPECT_EQ(j.maindatafile, "data.dat");  // a card's second positional argument is ignored
  EXPECT_EQ(j.mdfname, "other.mdf");      // no form open: the card names the job's form
  EXPECT_EQ(j.job.ncopies, 4);
  EXPECT_EQ(j.form.ncopies, -1);  // the card clears the form layer

  j.bEnableHatJob = 0;
  EXPECT_EQ(ProcessJobCommand("third -c7"), 0);
  EXPECT_EQ(j.job.ncopies, 4);
  EXPECT_EQ(j.mdfname, "other.mdf");
}

TEST_F(JobCards, JobCommandWhileAFormIsOpen) {
  JobState& j = Job();
  j.formstream = port::File::Open(Write("open.mdf", "x"), "r");
  ASSERT_TRUE(j.formstream);
  EXPECT_EQ(ProcessJobCommand("other -c2"), 0);
  EXPECT_EQ(j.mdfname, "invoice.mdf");
  EXPECT_TRUE(j.formstream);  // put back after the parse
  EXPECT_EQ(j.job.ncopies, 2);
}

// Switches that redirect where the job writes or what it reads are refused on cards,
// reported, and the rest of the card applies; on the agent's own command line they apply.
TEST_F(JobCards, SecurityRefusals) {
  struct Case {
    int security;
    const char* card;
    bool refused;
    const char* why;
  } cases[] = {
      {48, "-zlpt2", true, "output redirection"},
      {48, "-atftrace.txt", true, "trace redirection"},
      {48, "-tq,q,out.pdf", true, "output redirection"},
      {16, "-zlpt2", false, nullptr},
      {32, "-atftrace.txt", false, nullptr},
      {0, "-attkeys.ini", true, "path redirection"},
      {0, "-amsmacros.mst", true, "path redirection"},
      {0, "-afp/etc", true, "path redirection"},
      {0, "-alp/etc", true, "path redirection"},
      {0, "-adp/etc", true, "path redirection"},
      {0, "-axaxsl=/etc/x.xsl", true, "path redirection"},
      {kDefaultSecurityLevel, "-zlpt2", true, "output redirection"},
      {kDefaultSecurityLevel, "-c2", false, nullptr},
      {0, "-afdF", true, "formatting printer storage"},  // the disk or flash formatted
      {0, "-afmf", true, "formatting printer storage"},
      {0, "-afdY", false, nullptr},  // stored on disk, not formatted
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    SetFirstParseFlag(false);  // a card, read after the command line
    InitJobState();
    Job().SecurityLevel = cases[i].security;
    std::string card = std::string(cases[i].card) + " -c6";
    EXPECT_EQ(ProcessJobCommand(card.c_str()), 0) << "case " << i;
    EXPECT_EQ(Job().job.ncopies, 6) << "case " << i;  // the rest of the card applies
    EXPECT_EQ(Reported(259), cases[i].refused) << "case " << i;
    if (cases[i].why) {
      EXPECT_NE(LogText().find(cases[i].why), std::string::npos) << "case " << i;
    }
  }
  // On a card: refused; the same switch on the command line: applied.
  InitJobState();
  Job().SecurityLevel = 48;
  EXPECT_EQ(ProcessJobCommand("-zlpt2"), 0);
  EXPECT_FALSE(Job().job.outloc);
  SetFirstParseFlag(true);
  EXPECT_EQ(ParseCommandLine({"-zlpt2"}), 0);
  EXPECT_EQ(Job().command.outloc, "lpt2");
}

TEST_F(JobCards, DefaultSecurityLevelIsTheMostRestrictive) {
  EXPECT_EQ(Job().SecurityLevel, 1 | 4 | 16 | 32 | 256);
}

TEST_F(JobCards, JobCardErrorsStopTheCard) {
  EXPECT_EQ(ProcessJobCommand("-c2 -agsmRandom -c9"), -199);
  EXPECT_EQ(Job().job.ncopies, 2);  // what came before the error stays
  EXPECT_EQ(Job().mdfname, "invoice.mdf");
}

TEST_F(JobCards, HatFormWithoutAName) {
  EXPECT_EQ(ProcessHatForm("-c2", 0), -17);
  EXPECT_EQ(Job().mdfname, "invoice.mdf");
  EXPECT_EQ(LastMessage(), -17);
}

// The card's options go into the form layer and the form is started: here it does not
// exist, so the start fails with its reason.
TEST_F(JobCards, HatFormStartsTheForm) {
  EXPECT_EQ(ProcessHatForm("statement -c2", 0), -6);
  EXPECT_EQ(Job().form.ncopies, 2);
  EXPECT_EQ(Job().mdfname, "statement.mdf");
  EXPECT_EQ(LastMessage(), -6);
  EXPECT_NE(LogText().find("statement.mdf"), std::string::npos);
}

}  // namespace
