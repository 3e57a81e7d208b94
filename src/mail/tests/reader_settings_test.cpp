// The mail reader's settings: the cycle time, the store order per message (job card, the
// type's section, command line, INI), and the required keys.
#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/tests/mail_test_support.h"

namespace {

class TestServerEnvironment : public qvEmServerEnvironment {
 public:
  TestServerEnvironment() : qvEmServerEnvironment("readertest") {}
  // Returns at once, so no test sits through a real cycle time.
  int WaitForNextCycle(int) override { return 0; }
};

class ReaderSettings : public MailIniFixture {
 protected:
  // Builds a fresh environment from the given INI text and options. The old one is destroyed
  // first, so a reference from an earlier call must not be used after the next. The stream is a
  // temporary that closes at the end of its statement, so the text is on disk before the profile
  // reads it.
  TestServerEnvironment& Server(const std::string& ini, std::vector<std::string> args = {}) {
    server_.reset();
    std::ofstream(Path("reader.ini")) << ini;
    // The cases reuse one path, so values cached from the previous INI text have to go.
    ProfileFreeCache();
    ProfileSetFile(Path("reader.ini"));
    server_ = std::make_unique<TestServerEnvironment>();
    qvEmServerEnvironment::RegisterPrefs();
    args.insert(args.begin(), "qvemsrvr");
    Argv argv(args);
    server_->Prefs().ParseCommandLine(argv.argc(), argv.argv());
    return *server_;
  }
  void TearDown() override {
    server_.reset();
    MailIniFixture::TearDown();
  }
  std::unique_ptr<TestServerEnvironment> server_;
};

// Ends inside [settings], so keys appended without a section header, such as DeleteAfterRead
// below, still belong to that section.
constexpr const char* kBase = "[settings]\nPath=/base\nAllowedSenders=*\n";

TEST_F(ReaderSettings, CycleTime) {
  // 10 and 0 are taken as they stand. Trailing text, an empty value, a negative number and one too
  // large for an int all give 3600; "10s" is not read as 10.
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{"10", 10}, {"10s", 3600}, {"0", 0}, {"", 3600}, {"-5", 3600}, {"99999999999", 3600}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    TestServerEnvironment& env = Server(std::string(kBase) + "[server]\nCycleTime=" + cases[i].value + "\n");
    env.ReadServerSettings();
    EXPECT_EQ(env.CycleTime(), cases[i].seconds) << "case " << i;
  }
}

TEST_F(ReaderSettings, TheSubjectAndTheTypeSectionGoFirst) {
  const std::string ini = std::string(kBase) + "DeleteAfterRead=yes\nJobCard=^job FROMINI\n"
                          "[INVOICE]\nPath=/invoices\nDeleteAfterRead=no\n[server]\nPath=/server\n";
  // For the path, the type's section beats -emPath, which beats [settings]: INVOICE gives
  // /invoices, while OTHER has no section and gives /cmd. For the card, a ^job subject beats
  // -emJobCard, which beats the INI. A packed subject picks the section but brings no card.
  const struct {
    const char* subject;
    std::vector<std::string> args;
    const char* path;
    int deleteAfterRead;
    const char* card;
  } cases[] = {
      {"^job INVOICE -z1", {}, "/invoices", 0, "^job INVOICE -z1"},
      {"^job INVOICE", {"-emPath=/cmd"}, "/invoices", 0, "^job INVOICE"},
      {"^job OTHER", {"-emPath=/cmd"}, "/cmd", 1, "^job OTHER"},
      {"hello", {}, "/base", 1, "^job FROMINI"},
      {"hello", {"-emJobCard=^job CMD"}, "/base", 1, "^job CMD"},
      {"^job server", {}, "/base", 1, "^job server"},  // a section of the program's own
      {"qvm: track: INVOICE: x", {}, "/invoices", 0, "^job FROMINI"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TestServerEnvironment& env = Server(ini, cases[i].args);
    env.SetMessageType(cases[i].subject);
    EXPECT_EQ(env.Settings().path, cases[i].path) << "case " << i;
    EXPECT_EQ(env.Settings().deleteAfterRead, cases[i].deleteAfterRead) << "case " << i;
    EXPECT_EQ(env.JobCard(), cases[i].card) << "case " << i;
  }
}

TEST_F(ReaderSettings, PathAndAllowedSendersAreRequired) {
  const struct {
    const char* ini;
    const char* subject;
    uint16_t id;
  } cases[] = {
      {"[settings]\nAllowedSenders=*\n", "x", kSrMsgNoPath},
      {"[settings]\nPath=/p\n", "x", kSrMsgNoSenders},
      {"[settings]\nPath=/p\nAllowedSenders=*\n[EMPTY]\nPath=\n[NOPATH]\nPath=\"\"\n", "^job NOPATH", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TestServerEnvironment& env = Server(cases[i].ini);
    try {
      env.SetMessageType(cases[i].subject);
      // Reached only when nothing was thrown, so an id of 0 marks a case that must pass: an empty
      // Path in the type's section is no error while [settings] has one.
      EXPECT_EQ(cases[i].id, 0) << "case " << i;
    } catch (qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), cases[i].id) << "case " << i;
    }
  }
}

}  // namespace
