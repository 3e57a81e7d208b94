// The mail framework's preferences: option matching, the store order, yes/no values, the
// table's shared numbers, the trace of look-ups and the message loader.
#include <sys/stat.h>

#include "mail/emt_ids.h"
#include "mail/tests/mail_test_support.h"
#include "runtime/log.h"

namespace {

// Checks how the mail preferences resolve from the command line, the INI file and password files,
// and what the log shows of it. A test calls Env() first, which drops the previous environment and
// builds a new one over the given INI text; then it feeds an Argv to ParseCommandLine and reads
// values back by row number. The preference table is shared beyond one environment, so the
// fixture's TearDown resets it. MailTrace adds a log file in the test's own directory.
class MailFramework : public MailIniFixture {};

TEST_F(MailFramework, OptionsMatchWithoutCaseAndTakeTheRest) {
  const struct {
    const char* argument;
    int number;
    // An option given with no text is found with value "", so absence needs a null pointer of its
    // own here.
    const char* value;  // null: not found
  } cases[] = {
      {"-EMSYS=mapi", 0, "mapi"}, {"-emsys=", 0, ""},  {"-n80", 4, "80"},  {"-n", 4, ""},
      {"-jx", 5, "x"},            {"-emuser=a", 1, "a"}, {"emsys=x", 0, nullptr}, {"-zzz", 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvEmtEnvironment& env = Env("[x]\n");
    Argv args({"prog", cases[i].argument});
    env.Prefs().ParseCommandLine(args.argc(), args.argv());
    qvString value;
    const int found = env.Prefs().GetPref(cases[i].number, value);
    if (!cases[i].value) {
      EXPECT_EQ(found, 0) << "case " << i;
      continue;
    }
    EXPECT_EQ(found, 1) << "case " << i;
    EXPECT_EQ(QvEmtBytes(value), cases[i].value) << "case " << i;
  }
}

// An empty value counts differently by source: "-emuser=" is found as an empty text, while "user="
// in the INI file gives 0, as if the key were not there.
TEST_F(MailFramework, CommandLineBeatsIniAndAnEmptyIniValueIsAbsent) {
  const struct {
    const char* ini;
    const char* argument;
    int found;
    const char* value;
  } cases[] = {
      {"[email]\nuser=b\n", "-emuser=a", 1, "a"},
      {"[email]\nuser=b\n", "-x", 1, "b"},
      {"[email]\nuser=\n", "-x", 0, ""},
      {"[email]\nuser=\n", "-emuser=", 1, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvEmtEnvironment& env = Env(cases[i].ini);
    Argv args({"prog", cases[i].argument});
    env.Prefs().ParseCommandLine(args.argc(), args.argv());
    // A fresh string in each round, so a value left by an earlier row cannot satisfy the
    // comparison when nothing is found.
    qvString value;
    EXPECT_EQ(env.Prefs().GetPref(1, value), cases[i].found) << "case " << i;
    EXPECT_EQ(QvEmtBytes(value), cases[i].value) << "case " << i;
  }
}

TEST_F(MailFramework, LaterArgumentReplacesEarlier) {
  qvEmtEnvironment& env = Env("[x]\n");
  Argv args({"prog", "-emuser=a", "-EMUSER=c"});
  env.Prefs().ParseCommandLine(args.argc(), args.argv());
  EXPECT_EQ(env.Prefs().GetPrefText(1), "c");
}

TEST_F(MailFramework, BoolPrefValues) {
  const struct {
    const char* argument;
    // 7 is neither 0 nor 1, so getting 7 back proves the default came through. "yesterday" does:
    // the whole word must match, not its beginning. "-emsys=" with nothing after it counts as yes.
    int def;
    int expected;
  } cases[] = {
      {"-emsys=y", 7, 1},   {"-emsys=Ye", 7, 1},  {"-emsys=YES", 7, 1},       {"-emsys=n", 7, 0},
      {"-emsys=No", 7, 0},  {"-emsys=", 7, 1},    {"-emsys=yesterday", 7, 7}, {"-emsys=nope", 7, 7},
      {"-emsys=Y", 0, 1},   {"-other", 5, 5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvEmtEnvironment& env = Env("[x]\n");
    Argv args({"prog", cases[i].argument});
    env.Prefs().ParseCommandLine(args.argc(), args.argv());
    EXPECT_EQ(env.Prefs().GetBoolPref(0, cases[i].def), cases[i].expected) << "case " << i;
  }
}

TEST_F(MailFramework, TwoRowsOfOneNumber) {
  qvEmtEnvironment& env = Env("[x]\n");
  qvEmtKnownPrefStore::RegisterPref(200, "-first=", u"one", u"a", u"");
  qvEmtKnownPrefStore::RegisterPref(200, "-second=", u"two", u"b", u"");
  // Both rows of 201 share section s and key k, so a value given through "-same2=" is found
  // whichever row the look-up takes. The rows of 200 differ there, and the first one registered
  // wins.
  qvEmtKnownPrefStore::RegisterPref(201, "-same1=", u"s", u"k", u"");
  qvEmtKnownPrefStore::RegisterPref(201, "-same2=", u"s", u"k", u"");
  qvString section, key;
  ASSERT_TRUE(qvEmtKnownPrefStore::LookupPref(200, section, key));
  EXPECT_EQ(QvEmtBytes(section), "one");
  Argv args({"prog", "-second=x", "-same2=y"});
  env.Prefs().ParseCommandLine(args.argc(), args.argv());
  qvString value;
  EXPECT_EQ(env.Prefs().GetPref(200, value), 0);  // stored under two/b, looked up under one/a
  EXPECT_EQ(env.Prefs().GetPrefText(201), "y");
}

TEST_F(MailFramework, FindFieldGivesTheRowNumber) {
  Env("[x]\n");
  EXPECT_EQ(qvEmtKnownPrefStore::FindField(u"QV_EMAIL_SYSTEM"), 0);
  EXPECT_EQ(qvEmtKnownPrefStore::FindField(u"qv_email_password"), 2);
  // Row 0 is a real row, so a miss has to be -1; a null name gives the same.
  EXPECT_EQ(qvEmtKnownPrefStore::FindField(u"to"), -1);
  qvString null;
  null.SetNull(1);
  EXPECT_EQ(qvEmtKnownPrefStore::FindField(null), -1);
}

// A leading number and its blank are cut off ("20 The mail..." becomes "The mail..."), a text
// without one comes back whole, and the placeholders stay unfilled.
TEST_F(MailFramework, MessagesComeFromTheIniWithoutTheirLevel) {
  Env("[Messages]\nMsg606=20 The mail system %s is not known.\nMsg23553=Error %lu.\n");
  qvString text;
  ASSERT_TRUE(text.LoadResource(606));
  EXPECT_EQ(QvEmtBytes(text), "The mail system %s is not known.");
  ASSERT_TRUE(text.LoadResource(23553));
  EXPECT_EQ(QvEmtBytes(text), "Error %lu.");
  qvString missing;
  EXPECT_FALSE(missing.LoadResource(30001));
}

// The log of a run at -n80 (the log goes to a file of the test).
class MailTrace : public MailFramework {
 protected:
  std::string Log() {
    std::ifstream in(Path("trace.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void SetUp() override {
    // The base SetUp makes the directory that Path() builds on, so it has to run first.
    MailFramework::SetUp();
    LogSetFile(Path("trace.log"));
  }
  void TearDown() override {
    // The log is turned away from the file before the base TearDown removes the directory holding
    // it.
    LogSetFile("");
    MailFramework::TearDown();
  }
};

TEST_F(MailTrace, EveryLookupIsTracedWithItsSourceAndThePasswordNever) {
  // The trace texts are themselves messages loaded by number, so this INI supplies the wording
  // that the checks below search for.
  qvEmtEnvironment& env = Env(
      "[email]\nuser=b\n[Messages]\nMsg608=from the command line\nMsg609=from the INI file\nMsg610=not set\n"
      "Msg611=Setting [%s] %s\nMsg612=Arguments:\nMsg613=  %s\nMsg600=    %s\n");
  Argv args({"prog", "-n80", "-empassword=s3cr3t", "-emsys=smtp"});
  env.Prefs().ParseCommandLine(args.argc(), args.argv());
  env.ReadTraceLevel(args.argc(), args.argv());
  EXPECT_EQ(env.TraceLevel(), 80);
  qvString value;
  // One look-up for each outcome: 1 comes from the INI file, 2 from the command line, 3 is set
  // nowhere.
  env.Prefs().GetPref(1, value);
  env.Prefs().GetPref(2, value);
  env.Prefs().GetPref(3, value);
  const std::string log = Log();
  EXPECT_NE(log.find("-empassword=****"), std::string::npos) << log;
  // Covers both places where the password could show: the list of arguments and the traced look-up
  // of row 2.
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
  EXPECT_NE(log.find("Setting [email] user"), std::string::npos) << log;
  EXPECT_NE(log.find("from the INI file"), std::string::npos) << log;
  EXPECT_NE(log.find("Setting [email] password"), std::string::npos) << log;
  EXPECT_NE(log.find("Setting [EmTest] FileName"), std::string::npos) << log;
  EXPECT_NE(log.find("not set"), std::string::npos) << log;
}

// Digits are read up to the first other character, so "-n25abc" gives 25 and "-nx" gives 0;
// without the option the level is 1.
TEST_F(MailTrace, TraceLevelWithoutDigitsIsZero) {
  const struct {
    const char* argument;
    int level;
  } cases[] = {{"-n", 0}, {"-n80", 80}, {"-nx", 0}, {"-n25abc", 25}, {"-other", 1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvEmtEnvironment& env = Env("[x]\n");
    Argv args({"prog", cases[i].argument});
    env.Prefs().ParseCommandLine(args.argc(), args.argv());
    env.ReadTraceLevel(args.argc(), args.argv());
    EXPECT_EQ(env.TraceLevel(), cases[i].level) << "case " << i;
  }
}

TEST_F(MailFramework, PasswordFileMustBeOwnerOnly) {
  const std::string file = Path("pw");
  std::ofstream(file) << "hunter2\nrest\n";
  qvEmtEnvironment& env = Env("[email]\npasswordfile=" + file + "\n");
  ::chmod(file.c_str(), 0600);
  // Only the first line of the file is the password; "rest" is ignored.
  EXPECT_EQ(env.Prefs().GetPrefText(2), "hunter2");
  ::chmod(file.c_str(), 0640);
  // The same environment now throws because the group may read the file, so the mode is checked at
  // each look-up and not just once.
  EXPECT_THROW(env.Prefs().GetPrefText(2), qvExFull);
}

TEST_F(MailFramework, PasswordFromTheServiceCredentials) {
  const std::string dir = Path("cred");
  std::filesystem::create_directory(dir);
  std::ofstream(dir + "/mailpassword") << "fromcreds\n";
  ::setenv("CREDENTIALS_DIRECTORY", dir.c_str(), 1);
  // The INI names neither a password nor a password file, which leaves the credentials directory
  // as the source.
  qvEmtEnvironment& env = Env("[email]\nuser=u\n");
  // EXPECT rather than ASSERT, so that a mismatch still reaches the unsetenv; the variable belongs
  // to the whole process and would carry over into later tests.
  EXPECT_EQ(env.Prefs().GetPrefText(2), "fromcreds");
  ::unsetenv("CREDENTIALS_DIRECTORY");
}

}  // namespace

namespace {

// Text from outside (a command line, a decoded subject) stays one line in the log.
TEST(EmtLog, ControlCharactersAreWrittenEscaped) {
  // Known control characters become their letter escapes and others a hex form, so byte 7 is
  // written as \x07. The UTF-8 bytes of the umlaut pass unchanged.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"^job invoice\r\n^job evil", "^job invoice\\r\\n^job evil"},
      {"tab\there", "tab\\there"},
      {"bell\a del\x7f", "bell\\x07 del\\x7f"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
  };
  for (const Case& c : cases) EXPECT_EQ(QvEmtLogLine(c.in), c.out) << c.in;
}

}  // namespace
