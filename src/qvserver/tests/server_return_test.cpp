// Returned task fields end to end: a field that [ReturnParms] lists reaches the next
// step's parameters (and each job starts again from the section's default), an unlisted
// field changes nothing, NumTasksToSkip passes over following steps, and the default job
// card handler (QvNoJob) returning "jobcard" "_..." makes the file run again with that card.
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ServerFixture;

class ServerReturn : public ServerFixture {};

TEST_F(ServerReturn, FieldsSkipsAndRerun) {
  WriteJmd("!f PASS * pass.mdf * 0 * SETTER * * * *\n"
           "!f PASS * pass.mdf * 0 * SHOWER * * * *\n"
           "!f SHOW * show.mdf * 0 * SHOWER * * * *\n"
           "!f SKIP * skip.mdf * 0 * SKIPPER * * * *\n"
           "!f SKIP * skip.mdf * 0 * TWO * * * *\n"
           "!f SKIP * skip.mdf * 0 * THREE * * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           Task("SETTER", "set +Color=red +Shape=round") + Task("SHOWER", "show @Color @Shape @SkipLines") +
           Task("SKIPPER", "one +NumTasksToSkip=1~~") + Task("TWO", "two") + Task("THREE", "three") +
           Task("QvNoJob", "nojob +JobCard=_^job~PASS~~"));
  std::string ini = WriteIni("SRVRET", false, "", "[ReturnParms]\nColor=grey\n");
  Drop("collector/pass.dat", "^job PASS\n", 50);
  Drop("collector/show.dat", "^job SHOW\n", 40);
  Drop("collector/skip.dat", "^job SKIP\n", 30);
  Drop("collector/plain.dat", "no card on this line\n", 20);
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_EQ(Record(),
            "startup\n"
            "set\nshow red @Shape 1\n"      // listed field taken, unlisted one ignored
            "show grey @Shape 1\n"          // the next job starts from the default
            "one\nthree\n"                  // one following step skipped
            "nojob\nset\nshow red @Shape 0\n"  // run again as PASS, card not from the file
            "shutdown\n");
  EXPECT_NE(Log().find("Job step skipped: task TWO of form SKIP"), std::string::npos);
  for (const char* f : {"pass.dat", "show.dat", "skip.dat", "plain.dat"})
    EXPECT_TRUE(qvtest::fs::exists(dir_ / "backup" / f)) << f;
}

}  // namespace
