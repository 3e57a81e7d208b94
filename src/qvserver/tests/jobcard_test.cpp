// Job card parsing into the job's values.
#include <gtest/gtest.h>

#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"

namespace {

// Passes card text to ProcessJob through parameters and checks the parsed values in parameters
// too, since they are set even though the call returns false.
TEST(JobCard, Parse) {
  struct Case {
    const char* card;
    const char* prefix;
    const char* job;
    // Taken from -z, as in -zLASER1; without that switch it is "*", card or no card.
    const char* printer;
    // Taken from -axx; a card without it gives DEFAULT, text that is no card gives QvNoJob.
    const char* task;
    const char* jobId;
    const char* other;
    const char* skip;
  } cases[] = {
      {"^job INVOICE -zLASER1 -axxQvTrans -ajiJ42 copies=2", "^", "INVOICE", "LASER1", "QvTrans", "J42", "copies=2", "1"},
      {"no card here", "", "DEFAULT", "*", "QvNoJob", "", "", "0"},
      {"~JOB letters", "~", "letters", "*", "DEFAULT", "", "", "1"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Parameters are shared between cases, so clearing precedes the ParamSet calls; otherwise a
    // value left by the previous case could satisfy a check.
    NVListFree(nullptr);
    ServerStateReset();
    ParamSet("JobCard", cases[i].card);
    ParamSet("DataFile", "/x/a.dat");
    ParamSet("JobCardFromFile", "yes");
    EXPECT_FALSE(ProcessJob()) << "case " << i;  // no database open: the steps cannot run
    EXPECT_EQ(ParamGet("@PrefixChar"), cases[i].prefix) << "case " << i;
    EXPECT_EQ(ParamGet("@JobName"), cases[i].job) << "case " << i;
    EXPECT_EQ(ParamGet("@PrinterName"), cases[i].printer) << "case " << i;
    EXPECT_EQ(ParamGet("@TaskId"), cases[i].task) << "case " << i;
    EXPECT_EQ(ParamGet("@JobId"), cases[i].jobId) << "case " << i;
    EXPECT_EQ(ParamGet("RawOtherJobTokens"), cases[i].other) << "case " << i;
    EXPECT_EQ(ParamGet("@SkipLines"), cases[i].skip) << "case " << i;
  }
  // Keeps the last case's parameters from reaching later tests in this process.
  NVListFree(nullptr);
  ServerStateReset();
}

}  // namespace
