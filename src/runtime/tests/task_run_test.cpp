// Running tasks for real. The test binary is its own task program: started with
// "--task-child" as its first argument it serves as a resident task, speaking the
// channel protocol of task_channel.cpp, and never reaches the tests.
//
// Command lines for the task: "<this binary>" --task-child -asn<server> <action> ...
//   reply S T     writes a field response (status S, message "<pid> T"), sets the event, stays
//   basic S T     the same in the basic format
//   echo A...     reply 0 with the message "<pid> A|A|..." (its arguments as it got them)
//   silent        sets the event without writing a response, stays
//   deaf MS T     reply 0 T, then takes no command for MS milliseconds and ends
//   done S T      writes a field response and ends with exit code |S|
//   answer S T    answers as the suite's programs do (response writer, the runner's answer
//                 file when it names one), with field OutputFileName "out.pdf", and ends
//   exit C        ends with exit code C, no response
//   crash         ends by SIGTERM, no response
// A task that cannot listen on its channel (somebody else has it) ends after its first
// command with the exit code of its status; an idle one ends after 10 seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "port/atomic_file.h"
#include "port/clock.h"
#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "port/slot_file.h"
#include "port/testing/self_args.h"
#include "runtime/cmdline.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/response.h"
#include "runtime/task.h"
#include "runtime_fixture.h"

namespace {

constexpr char kChildFlag[] = "--task-child";
constexpr int kChildIdleMs = 10000;
constexpr char kServer[] = "TaskTest";

// ---- the task program ------------------------------------------------------------------

void WriteResponse(const std::string& text) {
  if (auto f = port::AtomicFile::Open(kTaskResponseFile)) {
    f->Write(text);
    f->Commit(false);
  }
}

struct ChildOutcome {
  bool stays = true;
  int exitCode = 0;
  int deafMs = 0;
};

// args: program, flag, -asn<server>, action, parameters.
ChildOutcome ChildAct(const std::vector<std::string>& args) {
  auto param = [&](std::size_t k) { return args.size() > 3 + k ? args[3 + k] : std::string(); };
  const std::string action = param(0);
  const std::string pid = std::to_string(port::ProcessId());
  auto code = [](const std::string& s) { return std::min(std::abs(std::atoi(s.c_str())), 255); };
  ChildOutcome out;
  if (action == "reply" || action == "done" || action == "deaf") {
    const std::string status = action == "deaf" ? "0" : param(1);
    WriteResponse("^field status\n" + status + "\n^field message\n" + pid + " " + param(2) + "\n");
    out.exitCode = code(status);
    out.stays = action != "done";
    if (action == "deaf") out.deafMs = std::atoi(param(1).c_str());
  } else if (action == "basic") {
    WriteResponse(param(1) + "\n" + pid + " " + param(2));
    out.exitCode = code(param(1));
  } else if (action == "echo") {
    std::string joined;
    for (std::size_t k = 4; k < args.size(); ++k) joined += (k > 4 ? "|" : "") + args[k];
    WriteResponse("^field status\n0\n^field message\n" + pid + " " + joined + "\n");
  } else if (action == "answer") {
    // As every program of the suite answers: the runner's word taken at start-up, then the
    // response writer.
    RspTakeOutcomeKept();
    RspSetFileName(kTaskResponseFile);
    RspWrite(std::atoi(param(1).c_str()), (pid + " " + param(2)).c_str(), {"OutputFileName"}, {"out.pdf"});
    out = {false, code(param(1)), 0};
  } else if (action == "silent") {
  } else if (action == "exit") {
    out = {false, code(param(1)), 0};
  } else if (action == "crash") {
    std::raise(SIGTERM);
  } else {
    out = {false, 99, 0};
  }
  return out;
}

int ChildMain(std::vector<std::string> args) {
  std::freopen("/dev/null", "w", stdout);
  std::string server = "ZURAZI";
  for (const auto& a : args)
    if (a.rfind("-asn", 0) == 0) server = a.substr(4);
  const std::string task = PathGetBaseName(args[0]);
  const std::string rt = port::RuntimeDir();
  int error = 0;
  auto event = port::NamedEvent::Open(rt + "/Vorlane." + server + "." + task, error);
  auto listener = port::LocalListener::Listen(rt + "/Vorlane/" + server + ".DIR/" + task, error);
  for (;;) {
    ChildOutcome o = ChildAct(args);
    if (!o.stays || !listener || !event) return o.exitCode;
    event->Set();
    if (o.deafMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(o.deafMs));
      return 0;
    }
    std::optional<std::string> command;
    while (!command) {
      auto conn = listener->Accept(kChildIdleMs, error);
      if (!conn) return 0;  // idle: nobody needs us any more
      if (!conn->Write(std::string_view("\x06", 1), 1000, error)) continue;
      std::string text;
      char buf[512];
      while (text.find('\0') == std::string::npos && text.size() < 65536) {
        long n = conn->Read(buf, sizeof buf, 5000, error);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
      }
      if (std::size_t nul = text.find('\0'); nul != std::string::npos) command = text.substr(0, nul);
    }
    if (CmdLineTokenize(*command, args) != 0 || args.size() < 2 || args[1] != kChildFlag) return 98;
  }
}

[[maybe_unused]] const bool kIsChild = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 2 && args[1] == kChildFlag) std::_Exit(ChildMain(std::move(args)));
  return false;
}();

// ---- the tests ---------------------------------------------------------------------------

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

class TaskRunTest : public RuntimeTest {
 protected:
  // The runner's messages, as every program's INI carries them.
  void UseShippedTaskMessages() {
    std::ifstream shipped(std::string(QV_PROJECT_DIR) + "/src/runtime/messages/tasks.msg");
    std::stringstream texts;
    texts << shipped.rdbuf();
    ProfileSetFile(Write("task.ini", "[Messages]\n" + texts.str()));
  }
  void SetUp() override {
    RuntimeTest::SetUp();
    ::setenv("QV_RUNTIME_DIR", Path("run").c_str(), 1);
    StartupSetServerName(kServer);
    LogSetFile(Path("task.log"));
    TaskReset();
  }
  void TearDown() override {
    // Whatever still runs is told to end, so that no task outlives the test.
    for (int i = 0; i < TaskGetHighWater(); ++i) {
      if (!TaskIsAlive(i)) continue;
      int status;
      std::optional<std::string> message;
      TaskRun(Command(TaskGetSlot(i).programName, "done 0 bye"), status, message);
    }
    TaskReset();
    ::unsetenv("QV_RUNTIME_DIR");
    RuntimeTest::TearDown();
  }
  static std::string Command(const std::string& program, const std::string& action) {
    return "\"" + program + "\" " + kChildFlag + " -asn" + kServer + " " + action;
  }
  static std::string Command(const std::string& action) { return Command(SelfPath(), action); }
  std::string Log() const { return Read(Path("task.log")); }
};

// The pid and the text of a message "<pid> <text>".
std::pair<std::string, std::string> SplitMessage(const std::optional<std::string>& m) {
  if (!m) return {"<none>", ""};
  std::size_t blank = m->find(' ');
  if (blank == std::string::npos) return {*m, ""};
  return {m->substr(0, blank), m->substr(blank + 1)};
}

TEST_F(TaskRunTest, OneProgramCommandAfterCommand) {
  UseShippedTaskMessages();
  struct {
    const char* action;
    const char* staleResponse;  // written before the run, as a crashed task would leave it
    int status;
    const char* text;           // the message after the pid; nullptr: an empty message,
                                // or for a task that a signal ended, the runner's own message
    bool sameProcess;           // served by the process of the step before
  } const steps[] = {
      {"reply 0 one", nullptr, 0, "one", false},
      {"reply -12 two", nullptr, -12, "two", true},
      {"basic 7 three", nullptr, 7, "three", true},
      {"silent", "^field status\n0\n^field message\nold\n", -621, nullptr, true},
      {"crash", nullptr, -620, nullptr, true},
      {"reply 0 four", nullptr, 0, "four", false},
      {"exit 4", nullptr, 4, nullptr, true},
      {"exit 0", "0\nold", -621, nullptr, false},
      {"done 9 five", nullptr, 9, "five", false},
      // Started with it: each value one argument, nothing expanded.
      {"echo \"b c\" 'x;y' $(z) * `w`", nullptr, 0, "b c|x;y|$(z)|*|`w`", false},
      // Handed over the socket: the same.
      {"echo 'p q' r;s", nullptr, 0, "p q|r;s", true},
      {"done 0 bye", nullptr, 0, "bye", true},
  };
  std::string lastPid;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].staleResponse) Write(kTaskResponseFile, steps[i].staleResponse);
    int status = 12345;
    std::optional<std::string> message;
    EXPECT_EQ(TaskRun(Command(steps[i].action), status, message), 0) << "step " << i;
    EXPECT_EQ(status, steps[i].status) << "step " << i;
    ASSERT_TRUE(message) << "step " << i;
    auto [pid, text] = SplitMessage(message);
    if (steps[i].text) {
      EXPECT_EQ(text, steps[i].text) << "step " << i;
      if (!lastPid.empty()) {
        EXPECT_EQ(pid == lastPid, steps[i].sameProcess) << "step " << i << " pid " << pid;
      }
      lastPid = pid;
    } else if (steps[i].status == -620) {
      // The signal that ended the task is named, for the job's report.
      EXPECT_NE(message->find("ended by signal " + std::to_string(SIGTERM)), std::string::npos)
          << "step " << i << ": " << *message;
    } else {
      EXPECT_EQ(*message, "") << "step " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(Path(kTaskResponseFile))) << "step " << i;
    EXPECT_EQ(TaskGetHighWater(), 1) << "step " << i;
  }
  EXPECT_NE(Log().find("[620]"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[621]"), std::string::npos) << Log();
}

// A runner that keeps its tasks' outcome and names an answer file: its tasks answer there
// and make no vorlane.rsp, an answer is gone once taken, a task that answers in vorlane.rsp
// is read as before, and so is one that cannot open the answer file. What a task answered
// to a runner that stopped is read by the next runner of that file.
TEST_F(TaskRunTest, AKeptOutcomeIsAnsweredInTheAnswerFile) {
  static bool sawResponseFile = false;
  const TaskEndedHook oldHook =
      TaskSetEndedHook([](int, bool) { sawResponseFile = std::filesystem::exists(kTaskResponseFile); });
  TaskSetOutcomeKept(true);
  const std::string answer = Path("state/srv.answer");
  ASSERT_TRUE(TaskSetAnswerFile(answer));
  auto answerText = [&] {
    port::SlotFile f;
    return f.Open(answer, false) ? f.Read().value_or("<no slot>") : "<no file>";
  };
  struct {
    const char* action;
    int status;
    const char* text;  // nullptr: no message
    bool inFile;       // answered in vorlane.rsp
    bool removeAnswerFile = false;
  } const steps[] = {
      {"answer 0 first", 0, "first", false},
      {"exit 0", -621, nullptr, false},  // no answer: not the one before
      {"answer -7 second", -7, "second", false},
      {"done 3 own", 3, "own", true},  // a task that writes vorlane.rsp itself
      {"answer 0 third", 0, "third", true, true},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    if (steps[i].removeAnswerFile) std::filesystem::remove(answer);
    int status = 12345;
    std::optional<std::string> message;
    sawResponseFile = !steps[i].inFile;
    ASSERT_EQ(TaskRun(Command(steps[i].action), status, message), 0);
    EXPECT_EQ(status, steps[i].status);
    if (steps[i].text) {
      EXPECT_EQ(SplitMessage(message).second, steps[i].text);
    } else {
      EXPECT_EQ(message.value_or("<none>"), "");
    }
    EXPECT_EQ(sawResponseFile, steps[i].inFile);
    if (steps[i].text && std::string(steps[i].action).rfind("answer", 0) == 0) {
      ASSERT_EQ(TaskReturnFields().size(), 1u);
      EXPECT_EQ(TaskReturnFields()[0].first, "OutputFileName");
      EXPECT_EQ(TaskReturnFields()[0].second, "out.pdf");
    }
    EXPECT_FALSE(std::filesystem::exists(Path(kTaskResponseFile)));
    if (!steps[i].removeAnswerFile) {
      EXPECT_EQ(answerText(), "");
    }
  }
  TaskSetEndedHook(oldHook);

  // A task of a runner that stopped answered; the next runner takes it, once.
  ASSERT_TRUE(TaskSetAnswerFile(answer));
  {
    port::SlotFile f;
    ASSERT_TRUE(f.Open(answer, false));
    ASSERT_TRUE(f.Write("^field status\n5\n^field message\nleft\n", false));
  }
  ASSERT_TRUE(TaskSetAnswerFile(""));
  ASSERT_TRUE(TaskSetAnswerFile(answer));
  int status = 0;
  std::string message;
  ASSERT_TRUE(TaskReadResponse(status, message));
  EXPECT_EQ(status, 5);
  EXPECT_EQ(message, "left");
  TaskRemoveResponse();
  EXPECT_FALSE(TaskReadResponse(status, message));
}

TEST_F(TaskRunTest, TwoProgramsAreTwoTasks) {
  // Another path to the same binary is another program, with its own channel.
  std::filesystem::create_symlink(SelfPath(), Path("other_task"));
  const std::string programs[] = {SelfPath(), Path("other_task")};
  std::string pids[2];
  for (int round = 0; round < 2; ++round) {
    for (int p = 0; p < 2; ++p) {
      int status = -1;
      std::optional<std::string> message;
      TaskRun(Command(programs[p], "reply 0 r"), status, message);
      EXPECT_EQ(status, 0) << "round " << round << " program " << p;
      std::string pid = SplitMessage(message).first;
      if (round == 0) pids[p] = pid;
      EXPECT_EQ(pid, pids[p]) << "round " << round << " program " << p;
    }
  }
  EXPECT_NE(pids[0], pids[1]);
  EXPECT_EQ(TaskGetHighWater(), 2);
  // The program name compares without case.
  std::string upper = SelfPath();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(TaskFind(upper), 0);
}

TEST_F(TaskRunTest, TaskNotTakingACommandIsStartedAfresh) {
  // The first task stays alive but takes no command for longer than the runner waits.
  TaskSetPipeWait(200);
  int status = -1;
  std::optional<std::string> message;
  TaskRun(Command("deaf 600 first"), status, message);
  EXPECT_EQ(status, 0);
  const std::string deafPid = SplitMessage(message).first;

  TaskRun(Command("reply 0 second"), status, message);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(SplitMessage(message).second, "second");
  EXPECT_NE(SplitMessage(message).first, deafPid);
  EXPECT_NE(Log().find("Wait Named Pipe: Error: 110."), std::string::npos) << Log();
}

TEST_F(TaskRunTest, CannotRun) {
  UseShippedTaskMessages();
  struct {
    const char* server;
    std::string commandLine;
    const char* logged;
  } const cases[] = {
      {kServer, "", nullptr},
      {kServer, "   ", nullptr},
      {kServer, "/nonexistent/qvconv -x", "[625]The program /nonexistent/qvconv of the task cannot be started: No such file or directory"},
      {"../escape", Command("reply 0 x"), "[622]"},
      {"a/b", Command("reply 0 x"), "[622]"},
      {kServer, "/bin/.. x", "[622]"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    StartupSetServerName(cases[i].server);
    Write(kTaskResponseFile, "0\nstale");
    int status = 0;
    std::optional<std::string> message = "x";
    EXPECT_EQ(TaskRunEx(cases[i].commandLine, status, message, 1), 0) << "case " << i;
    EXPECT_EQ(status, -1) << "case " << i;
    EXPECT_FALSE(message) << "case " << i;
    EXPECT_FALSE(std::filesystem::exists(Path(kTaskResponseFile))) << "case " << i;
    if (cases[i].logged) {
      EXPECT_NE(Log().find(cases[i].logged), std::string::npos) << "case " << i << Log();
    }
    for (int k = 0; k < TaskGetHighWater(); ++k) EXPECT_FALSE(TaskGetSlot(k).inUse) << "case " << i;
  }
  // Nothing was made outside the runtime directory.
  EXPECT_FALSE(std::filesystem::exists(Path("escape.DIR")));
  EXPECT_FALSE(std::filesystem::exists(Path("run/Vorlane/escape.DIR")));
}

TEST_F(TaskRunTest, LeastRecentlyTakenLiveTaskIsClosedNotStopped) {
  int status = -1;
  std::optional<std::string> message;
  TaskRun(Command("reply 0 live"), status, message);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(TaskIsAlive(0));
  const int pid = TaskGetSlot(0).process->pid();
  for (int i = 1; i < kTaskSlotCount; ++i) ASSERT_EQ(TaskAllocSlot("p" + std::to_string(i)), i);

  EXPECT_EQ(TaskAllocSlot("newcomer"), 0);
  EXPECT_FALSE(TaskGetSlot(0).process);
  EXPECT_FALSE(TaskGetSlot(0).event);
  EXPECT_TRUE(TaskGetSlot(0).pipeName.empty());
  EXPECT_EQ(TaskGetSlot(0).programName, "newcomer");
  EXPECT_EQ(::kill(pid, 0), 0);  // the task itself goes on

  // It still serves its channel: tell it to end, speaking the protocol by hand.
  const std::string channel = Path("run/Vorlane/" + std::string(kServer) + ".DIR/" + TaskNameOf(SelfPath()));
  int error = 0;
  auto pipe = port::LocalSocket::Connect(channel, 5000, error);
  ASSERT_TRUE(pipe) << error;
  char ready = 0;
  ASSERT_EQ(pipe->Read(&ready, 1, 5000, error), 1) << error;
  EXPECT_EQ(ready, '\x06');
  std::string command = Command("done 0 bye");
  command.push_back('\0');
  EXPECT_TRUE(pipe->Write(command, 5000, error)) << error;
  // It has answered and ended once its channel is gone.
  for (int k = 0; k < 500 && std::filesystem::exists(channel); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists(channel));
}

}  // namespace
