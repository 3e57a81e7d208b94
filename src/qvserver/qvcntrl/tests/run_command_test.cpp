// The console's command runner, event wait and message-number switch.
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/run_command.h"
#include "port/paths.h"
#include "port/sleep.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

int g_slept = -1;
void RecordSleep(int seconds) { g_slept = seconds; }

// 255 stands for a program that cannot be started, an empty line and a child ended by a signal.
// Without waiting, a successful start gives 0.
TEST(RunCommand, ExitCodesAndFailures) {
  struct {
    const char* line;
    bool wait;
    int want;
  } const cases[] = {
      {"/nonexistent/program a b", true, 255}, {"/nonexistent/program", false, 255},
      {"sh -c \"exit 7\"", true, 7},           {"sh -c \"kill -9 $$\"", true, 255},
      {"true", false, 0},                      {"", true, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(RunCommandLine(c.line, c.wait), c.want) << c.line;
  int pumps = 0;
  SetRunAndWaitPump([&] { ++pumps; });
  EXPECT_EQ(RunAndWait("sh -c \"sleep 0.3; exit 3\""), 3);
  EXPECT_GT(pumps, 0);  // the windows were let redraw meanwhile
  // The pump refers to the local counter, so it must be taken out before the test returns.
  SetRunAndWaitPump(nullptr);
  EXPECT_EQ(RunNoWait("/nonexistent/program"), 255);
  SetSpawnMinimized(1);
  EXPECT_EQ(GetSpawnMinimized(), 1);
  SetSpawnMinimized(0);
}

TEST(RunCommand, WaitEventSeconds) {
  port::SetSleepFunction(RecordSleep);
  int code = -1;
  // Without an event the call just sleeps the given seconds and reports code 0.
  EXPECT_TRUE(WaitEventSeconds(nullptr, 2, code));
  EXPECT_EQ(g_slept, 2);
  EXPECT_EQ(code, 0);
  port::SetSleepFunction(nullptr);

  char tmpl[] = "/tmp/qvevent-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  int error = 0;
  auto event = port::NamedEvent::Create(dir + "/e", error);
  ASSERT_TRUE(event);
  event->Set();
  EXPECT_TRUE(WaitEventSeconds(&*event, 1, code));
  EXPECT_EQ(code, 0);
  // The first wait used up the signal, so this one, with no time to wait, finds none and gives
  // 258.
  EXPECT_TRUE(WaitEventSeconds(&*event, 0, code));
  EXPECT_EQ(code, 258);
  event.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(ConsoleTest, MessageNumbersSwitch) {
  ConsoleSetMessageNumbers(true);
  EXPECT_EQ(ConsoleMsgText(183), "[183]Orbanel Control");
  // The switch outlasts the call, so it is turned off again here.
  ConsoleSetMessageNumbers(false);
  EXPECT_EQ(ConsoleMsgText(183), "Orbanel Control");
}

}  // namespace
