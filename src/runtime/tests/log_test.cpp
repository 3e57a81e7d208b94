#include "runtime/log.h"

#include <chrono>

#include "port/clock.h"
#include "runtime/builtin_messages.h"
#include "runtime/program_banners.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

class LogTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // 2026-03-04 05:06:07 local time, so log lines can be compared whole.
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    port::SetFixedNow(port::Clock::from_time_t(std::mktime(&t)));
  }
  void TearDown() override {
    port::SetFixedNow({});
    RuntimeTest::TearDown();
  }
  void Init(const std::string& extra) {
    std::string ini = Write("log.ini",
                            "[Vorlane]\nLogFile=test.log\n[Options]\n" + extra +
                                "\n[Messages]\nMsg1=-5 quiet\nMsg2=0 plain @P1.\nMsg3=10 ten\nMsg4=10 ten again\n"
                                "Msg5=20 twenty\nMsg7=45 loud\nMsg8=no level\nMsg604=20 indirect\n"
                                "Msg9=+5 plus\nMsg6=30 Unable to open or write file @P1.\n");
    ProfileSetFile(ini);
    LogSetFile("test.log");
    LogSetProgramName("prog");
    LogInit("Test");
    LogSetStatusFile("status.txt");
  }
  std::string LogText() { return Read(Path("test.log")); }

  struct TextCase {
    int number;
    const char* text;
    int level;
  };
  // Each message's text and the level it sets.
  static void ExpectTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
      EXPECT_EQ(MsgGetText(c.number), c.text) << c.number;
      EXPECT_EQ(LogGetState().currentLevel, c.level) << c.number;
    }
  }
};

TEST_F(LogTest, LevelsRouteMessages) {
  struct Step {
    int number;
    bool logged;      // reaches the log (verbosity 0)
    bool status;      // written to the status file
    int keptAfter;    // kept message number afterwards
  } steps[] = {
      {-1, false, false, 0},  // level -5: nowhere
      {-2, true, true, -2},   // level 0: everywhere
      {-3, true, true, -3},   // 10 replaces 0
      {-4, true, true, -4},   // a later 10 replaces an earlier one
      {-5, true, true, -5},   // 20
      {-3, true, true, -5},   // 10 after 20: the first stays
      {-7, true, true, -5},   // 45: logged, never kept
      {-8, true, true, -5},   // no number: level 0
  };
  Init("");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    std::filesystem::remove(Path("status.txt"));
    std::size_t before = LogText().size();
    MsgReportStr(steps[i].number, "p");
    EXPECT_EQ(LogText().size() > before, steps[i].logged) << "step " << i;
    EXPECT_EQ(std::filesystem::exists(Path("status.txt")), steps[i].status) << "step " << i;
    std::string kept;
    EXPECT_EQ(LogGetLastMessage(kept), steps[i].keptAfter) << "step " << i;
  }
  std::string kept;
  LogGetLastMessage(kept);
  EXPECT_EQ(kept, "[5]twenty");
  EXPECT_EQ(Read(Path("status.txt")), "260304 05:06:07 prog: [8]no level\n");
  EXPECT_NE(LogText().find("260304 05:06:07 prog: [2]plain p\n"), std::string::npos);
}

// The kept log follows its name as a log opened for every line would: a log removed, or
// replaced by another file renamed over it, is made again (or appended to) by the next
// line; a log moved away (rotated) keeps the lines until LogReopen lets go of it.
TEST_F(LogTest, KeptLogFollowsItsName) {
  Init("");
  const std::string log = Path("test.log");
  const std::string moved = Path("moved.log");
  struct Step {
    const char* what;
    const char* line;
    const char* logAfter;    // test.log's lines afterwards
    const char* movedAfter;  // moved.log's
  } steps[] = {
      {"", "one", "one", ""},
      {"remove", "two", "two", ""},
      {"replace", "three", "other\nthree", ""},
      {"move", "four", "", "other\nthree\nfour"},
      {"reopen", "five", "five", "other\nthree\nfour"},
  };
  auto lines = [&](const std::string& path) {
    std::string out;
    const std::string text = std::filesystem::exists(path) ? Read(path) : "";
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      if (const std::size_t p = line.find("[2]plain "); p != std::string::npos) line = line.substr(p + 9);
      out += (out.empty() ? "" : "\n") + line;
      at = end + 1;
    }
    return out;
  };
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "remove") std::filesystem::remove(log);
    if (what == "replace") {
      Write("other.log", "other\n");
      std::filesystem::rename(Path("other.log"), log);
    }
    if (what == "move") std::filesystem::rename(log, moved);
    if (what == "reopen") LogReopen();
    MsgReportStr(-2, step.line);
    EXPECT_EQ(lines(log), step.logAfter) << step.line;
    EXPECT_EQ(lines(moved), step.movedAfter) << step.line;
  }
}

// A held status file keeps the state's line; the messages still reach the log and the
// kept message, and the next line after the release goes to the file again.
TEST_F(LogTest, HeldStatusKeepsItsLine) {
  Init("");
  MsgReport(-3);
  LogHoldStatus(true);
  MsgReportStr(-2, "later");
  MsgReport(-5);
  EXPECT_EQ(Read(Path("status.txt")), "260304 05:06:07 prog: [3]ten\n");
  EXPECT_NE(LogText().find("[2]plain later\n"), std::string::npos);
  std::string kept;
  EXPECT_EQ(LogGetLastMessage(kept), -5);
  LogHoldStatus(false);
  MsgReport(-4);
  EXPECT_EQ(Read(Path("status.txt")), "260304 05:06:07 prog: [4]ten again\n");
  // A new log state starts unheld.
  LogHoldStatus(true);
  Init("");
  MsgReport(-3);
  EXPECT_EQ(Read(Path("status.txt")), "260304 05:06:07 prog: [3]ten\n");
}

TEST_F(LogTest, TextsAndLevels) {
  Init("");
  ExpectTexts({
      {604, "[604]indirect", 20},
      {-604, "[604]indirect", 20},
      {-77, "[77]** Message Msg77 not in .ini file **", 30},
      {-400, "[400]@P1.", -10},  // no text of its own: its first parameter, quietly
      {-8, "[8]no level", 0},
      {-9, "[9]plus", 5},
  });
  // 604 and -604 share a key but are cached apart.
  int entries = 0;
  for (const auto& e : LogGetState().cache) entries += (e.number == 604 || e.number == -604);
  EXPECT_EQ(entries, 2);

  // -400 reaches the log only below its level, and is never kept.
  MsgReportStr(-400, "diagnostic");
  EXPECT_EQ(LogText().find("diagnostic"), std::string::npos);
  LogSetVerbosity(-10);
  MsgReportStr(-400, "diagnostic");
  EXPECT_NE(LogText().find("[400]diagnostic"), std::string::npos);
  std::string kept;
  EXPECT_EQ(LogGetLastMessage(kept), 0);
}

// The program's built-in table stands in for a number the INI file lacks; the INI file's
// own text of a number wins over it, and a number neither knows keeps the missing text.
TEST_F(LogTest, BuiltInTextsFillWhatTheIniLacks) {
  struct ClearedAfterwards {
    ~ClearedAfterwards() { MsgSetBuiltinTexts({}); }
  } cleared;
  MsgSetBuiltinTexts("[Messages]\nMsg3=30 built-in ten\nMsg379=20 Stopped: @P1.\nMsg380=-2 quiet built-in\n");
  Init("");
  ExpectTexts({
      {-379, "[379]Stopped: @P1.", 20},
      {380, "[380]quiet built-in", -2},
      {-3, "[3]ten", 10},  // the INI file's text
      {-381, "[381]** Message Msg381 not in .ini file **", 30},
  });
  MsgReportStr(-379, "disk full");
  EXPECT_NE(LogText().find("[379]Stopped: disk full"), std::string::npos) << LogText();
}

TEST_F(LogTest, SettingsFromTheIni) {
  Init("LogFile=\nMsgDateStampFormat=%Y/%m/%d\nVerbosity=5\n");
  EXPECT_EQ(LogGetState().verbosity, 5);
  EXPECT_EQ(LogGetState().dateFormat, "%Y/%m/%d");
  LogPrint(0, "line");
  EXPECT_EQ(LogText(), "2026/03/04 prog: line\n");
}

// A text from outside (a file name, a parameter) stays on its line: its line ends and other
// control characters are written out, so that nothing in it reads as a line of its own.
TEST_F(LogTest, ALineEndInATextCannotStartALine) {
  Init("LogFile=\nMsgDateStampFormat=%Y/%m/%d\n");
  LogPrint(0, "file a\n2026/03/04 prog: [330]forged\r\x1b[2J\x7f\tend");
  EXPECT_EQ(LogText(), "2026/03/04 prog: file a\\n2026/03/04 prog: [330]forged\\r\\x1b[2J\\x7f\tend\n");
}

TEST_F(LogTest, StreamNamesIgnoreCase) {
  Init("");
  LogSetFile("STDOUT");
  testing::internal::CaptureStdout();
  LogPrint(0, "to stdout");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "260304 05:06:07 prog: to stdout\n");
  LogSetFile("");
  EXPECT_TRUE(LogWrite("nowhere"));
}

int g_sleeps = 0;
void CountSleep(int seconds) { g_sleeps += seconds; }

TEST_F(LogTest, UnwritableLogGoesToStandardErrorAtOnce) {
  Init("");
  port::SetSleepFunction(CountSleep);
  g_sleeps = 0;
  LogSetFile(Path("no/such/dir/x.log"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  LogPrint(0, "lost?");
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sleeps, 0);  // no wait
  EXPECT_EQ(out, "Redirecting logfile output to stderr.\n");
  // Why, once, then the line.
  EXPECT_EQ(err, "260304 05:06:07 prog: " + LogFileFaultText(Path("no/such/dir/x.log"), ENOENT) +
                     "\n260304 05:06:07 prog: lost?\n");
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
  // No panic file in the current directory (the test's directory is the current one).
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
    EXPECT_NE(e.path().filename().string().rfind("panic.", 0), 0u) << e.path();
  // The log stays on standard error.
  EXPECT_EQ(LogGetState().logFile, "stderr");
  testing::internal::CaptureStderr();
  LogPrint(0, "next");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "260304 05:06:07 prog: next\n");
}

TEST_F(LogTest, PanicFilesTakeTheFirstFreeName) {
  Init("");
  PanicWrite("first");
  PanicWrite("again");
  EXPECT_EQ(Read(Path("panic.000")), "PANIC ERROR: '260304 05:06:07 prog: first\n'\n");
  EXPECT_TRUE(std::filesystem::exists(Path("panic.001")));
}

TEST_F(LogTest, StopFlagEndsRetriesAtOnce) {
  port::SetSleepFunction(CountSleep);
  g_sleeps = 0;
  StartupSetStopFlag(true);
  EXPECT_EQ(RetrySleep(5), 1);
  EXPECT_EQ(g_sleeps, 0);
  StartupSetStopFlag(false);
  int counter = 0;
  EXPECT_EQ(RetryOrPanic(1, &counter, 1, "x"), 0);
  EXPECT_EQ(RetryOrPanic(1, &counter, 1, "x"), 0);
  EXPECT_EQ(RetryOrPanic(1, &counter, 1, "x"), 1);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(g_sleeps, 2);
}

TEST_F(LogTest, UsageLines) {
  Init("[Usage]\nUsage1=usage: prog@tb file\nUsage2=second @qu @P1. @qu\nUsage4=not reached\n");
  NVListSet(nullptr, "@P1", "x");
  testing::internal::CaptureStdout();
  MsgPrintUsage();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: prog\t file\nsecond \" x \"\n");
}

TEST(Banner, Layout) {
  auto lines = BannerLines("  0123456789 ", "left", "right");
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 73u);
  auto at = [&](int line, int col) { return static_cast<unsigned char>(lines[line][col]); };
  EXPECT_EQ(lines[2].substr(35, 10), "0123456789");  // a 10-character title starts at 35
  EXPECT_EQ(at(0, 8), 0xC9);
  EXPECT_EQ(at(0, 72), 0xBB);
  EXPECT_EQ(at(6, 8), 0xC8);
  EXPECT_EQ(at(6, 40), 0xCD);
  EXPECT_EQ(at(0, 33), 0xD1);  // the inner box's sides at 33 and 47
  EXPECT_EQ(at(0, 47), 0xD1);
  EXPECT_EQ(at(1, 33), 0xB3);
  EXPECT_EQ(at(2, 47), 0xB3);
  EXPECT_EQ(at(3, 33), 0xC0);
  EXPECT_EQ(at(3, 40), 0xC4);
  EXPECT_EQ(at(3, 47), 0xD9);
  EXPECT_EQ(at(4, 8), 0xBA);
  EXPECT_EQ(lines[5].substr(11, 4), "left");
  EXPECT_EQ(lines[5].substr(65, 5), "right");  // ends at column 69

  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buf, &size);
  PrintBanner(mem, "0123456789", "left", "right");
  std::fclose(mem);
  std::string printed(buf, size);
  std::free(buf);
  EXPECT_EQ(printed.substr(0, 2), "\n\n");
  EXPECT_NE(printed.find("\u2554"), std::string::npos);
  EXPECT_NE(printed.find("\u2502 0123456789  \u2502"), std::string::npos);
}

// Every program's banner fits its box: the title and its inner box inside the frame, and
// the left text and the version on line 5 whole, with a blank at least between them.
TEST(Banner, EveryProgramsTextsFit) {
  for (std::size_t i = 0; i < std::size(kProgramBanners); ++i) {
    const ProgramBanner& b = kProgramBanners[i];
    const std::vector<std::string> lines = BannerLines(b.title, b.left, b.right);
    const int titleAt = 40 - static_cast<int>(b.title.size()) / 2;
    EXPECT_GT(titleAt - 2, 8) << "case " << i;
    EXPECT_LT(titleAt + static_cast<int>(b.title.size()) + 2, 72) << "case " << i;
    EXPECT_EQ(lines[2].substr(static_cast<std::size_t>(titleAt), b.title.size()), b.title) << "case " << i;
    const std::string expected = std::string(b.left) + std::string(59 - b.left.size() - b.right.size(), ' ') +
                                 std::string(b.right);
    ASSERT_LT(b.left.size() + b.right.size(), 59u) << "case " << i;
    EXPECT_EQ(lines[5].substr(11, 59), expected) << "case " << i;
  }
}

// A left text too long for the line is cut a blank short of the right one, which stays whole.
TEST(Banner, LeftTextNeverRunsIntoTheRight) {
  const std::string left(70, 'L');
  const std::vector<std::string> lines = BannerLines("T", left, "Version 9");
  EXPECT_EQ(lines[5].substr(11, 59), std::string(49, 'L') + " Version 9");
  EXPECT_EQ(static_cast<unsigned char>(lines[5][72]), 0xBA);
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buf, &size);
  PrintBanner(mem, "T", left, "Version 9");
  std::fclose(mem);
  const std::string printed(buf, size);
  std::free(buf);
  EXPECT_NE(printed.find(std::string(49, 'L') + " Version 9  \u2551"), std::string::npos) << printed;
}

}  // namespace
