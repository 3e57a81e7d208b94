// The console steering the real job server (with its pipe manager) on a private instance:
// pause, resume, a job added in the editor and the job table reloaded, a printer reload,
// shut down; and two consoles writing control files at once while the server runs.
#include <sys/wait.h>
#include <unistd.h>

#include "port/kit/headless.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/control_jobs.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/tests/server_fixture.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

using qvtest::ReadText;
using qvtest::WaitUntil;

constexpr char kServer[] = "CONSRV";

class ConsoleServer : public qvtest::ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    WriteJmd("!p LASER1 L1 nul * 0\n!p DEFAULT DEF nul * 0\n"
             "!f INV LASER1 inv.mdf * 0 p QvMerge * * * *\n"
             "!f DATA LASER1 data.mdf * 0 * T1 * * * *\n" +
             Task("T1", "ran @JobName") + Task("QvDnLoad", "dn @MDFName @PrinterName"));
    std::ofstream(dir_ / "mst/L1.mst") << "x";
    status_ = (dir_ / "server.sts").string();
    ini_ = WriteIni(kServer, true, "StatusFile=" + status_ + "\n");
    qvtest::ReplaceInFile(ini_, "SecurityLevel=1\n", "SecurityLevel=1\nWindowTitle=Console Server\nStatusFile=" + status_ + "\n");
    // The console: its INI with the messages and the control-job template, one instance.
    const std::string built = ReadText(std::string(QV_BIN_DIR) + "/qvcntrl.ini");
    std::ofstream(dir_ / "install.ini") << "[Configuration]\n" << kServer << "=" << ini_ << "\n";
    std::ofstream(dir_ / "qvcntrl.ini") << "[Vorlane]\nInstall=" << (dir_ / "install.ini").string() << "\n"
                                        << built.substr(built.find("[Options]"));
    ProfileFreeCache();
    ProfileSetFile((dir_ / "qvcntrl.ini").string());
    h_ = &kit::InstallHeadless();
    kit::AppConfig config = ConsoleAppConfig();
    config.baseName = "qvcntrl-none";
    std::string failure;
    ASSERT_TRUE(kit::AppRun(config, failure)) << failure;
    task_ = kit::TaskWindow();
  }
  void TearDown() override {
    if (kit::WinExists(task_)) {
      JmdCheckSaved();
      kit::WinDestroy(task_);
    }
    kit::KitReset();
    HelpShutDown();
    ProfileFreeCache();
    LogClose();
    ServerFixture::TearDown();
  }
  std::string StatusLine() const {
    const std::string text = ReadText(status_);
    return text.substr(0, text.find('\n'));
  }
  // The console's command chosen from a menu opened a second after the last one, and the
  // boxes it showed.
  std::vector<std::string> Command(int command) {
    h_->Advance(1000);
    if (!kit::MenuEnabled(task_, command)) {
      ADD_FAILURE() << "item " << command << " is greyed";
      return {};
    }
    h_->ClearRecords();
    h_->Command(task_, command);
    std::vector<std::string> out;
    for (const auto& b : h_->boxes()) out.push_back(b.text);
    return out;
  }
  // The items of Pause, Resume and Shut Down the Control menu offers a second later.
  std::vector<std::string> Offered() {
    h_->Advance(1000);
    std::vector<std::string> out;
    for (int id : {kCmdPauseServer, kCmdResumeServer, kCmdShutDownServer})
      if (kit::MenuEnabled(task_, id)) out.push_back(kit::MenuText(task_, id));
    return out;
  }
  void StartServer() {
    Start({}, ini_);
    ASSERT_TRUE(WaitUntil([&] { return Record().find("startup") != std::string::npos && qvtest::fs::exists(status_); }, 15000));
  }

  kit::Headless* h_ = nullptr;
  kit::Window task_ = kit::kNoWindow;
  std::string ini_, status_;
};

TEST_F(ConsoleServer, PauseResumeReloadAndShutDown) {
  StartServer();
  EXPECT_EQ(GetServerStatus(), ServerStatus::kRunning);
  EXPECT_EQ(Command(kCmdStartServer), std::vector<std::string>{"The server is already running."});

  // Pause: the status line shows message 315, and a data file waits.
  EXPECT_EQ(Command(kCmdPauseServer), std::vector<std::string>{"The pause of the server has been requested."});
  ASSERT_TRUE(WaitUntil([&] { return GetServerStatus() == ServerStatus::kPaused; }, 15000)) << StatusLine();
  EXPECT_NE(StatusLine().find("Server paused: only control files are taken"), std::string::npos);
  Drop("collector/a.dat", "^job DATA\n^field x\n1\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(Record().find("ran DATA"), std::string::npos);
  EXPECT_EQ(Offered(), (std::vector<std::string>{"&Resume Orbanel", "Shut &Down Orbanel"}));  // Pause is greyed

  // Resume: the waiting file runs.
  EXPECT_EQ(Command(kCmdResumeServer), std::vector<std::string>{"The resumption of the server has been requested."});
  ASSERT_TRUE(WaitUntil([&] { return Record().find("ran DATA") != std::string::npos; }, 15000)) << Log();

  // A new job made in the editor and saved, then the job table reloaded: its file runs.
  h_->Command(task_, kCmdJmdJobs);
  const kit::Window jobs = EditorWindowGet(EditorKind::kJobs);
  ASSERT_NE(jobs, kit::kNoWindow);
  h_->OnModal(kResJobNameDialog, [&](kit::Window d) {
    h_->Type(d, kJobNameField, "FRESH");
    h_->Click(d, kIdOk);
  });
  h_->Click(jobs, kListNew);
  const kit::Window job = EditorWindowGet(EditorKind::kJobSteps);
  ASSERT_NE(job, kit::kNoWindow);
  h_->Select(job, kListBox, 0);
  h_->OnModal(kResStepDialog, [&](kit::Window d) {
    h_->Type(d, kStepTaskId, "T1");
    h_->Type(d, kStepPrinter, "LASER1");
    h_->Click(d, kIdOk);
  });
  h_->Click(job, kListNew);
  h_->QueueAnswer(1);  // save first
  EXPECT_EQ(Command(kCmdReloadJmd), (std::vector<std::string>{"The job management database has changed. Save the changes?",
                                                              "The reload of the job management database has been requested."}));
  EXPECT_EQ(EditorWindowGet(EditorKind::kJobs), kit::kNoWindow);  // the editor closed with its database
  ASSERT_TRUE(WaitUntil([&] { return Log().find("Reloading the job management database") != std::string::npos; }, 15000));
  Drop("collector/b.dat", "^job FRESH\n^field x\n1\n");
  ASSERT_TRUE(WaitUntil([&] { return Record().find("ran FRESH") != std::string::npos; }, 15000)) << Log();

  // Printer reload of LASER1, all forms.
  h_->OnModal(kResReloadPrinter, [&](kit::Window d) {
    EXPECT_EQ(kit::WinGetTitle(d), "Reload Printer for Console Server");
    EXPECT_EQ(kit::ListLines(d, kReloadList), (std::vector<std::string>{"DEFAULT  ", "LASER1   "}));
    h_->Select(d, kReloadList, 1);
    h_->Click(d, kReloadAllForms);
    h_->Click(d, kIdOk);
  });
  EXPECT_EQ(Command(kCmdReloadPrinter), std::vector<std::string>{"The printer reload has been requested."});
  ASSERT_TRUE(WaitUntil([&] { return Record().find("dn inv.mdf LASER1") != std::string::npos; }, 15000)) << Log();
  EXPECT_FALSE(qvtest::fs::exists(dir_ / "mst/L1.mst"));

  // Shut down: the server ends and removes its status file; the console says stopped.
  EXPECT_EQ(Command(kCmdShutDownServer), std::vector<std::string>{"The shutdown of the server has been requested."});
  ASSERT_TRUE(server_->Wait(20000));
  EXPECT_FALSE(qvtest::fs::exists(status_));
  EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped);
  EXPECT_EQ(Offered(), std::vector<std::string>{});
}

// A server killed with SIGKILL leaves its status file saying it runs: the console tells it
// from a live one, greys Pause (and refuses it when chosen from a menu opened before) and
// starts a new server, which takes over the socket file the killed one left and takes the
// commands.
TEST_F(ConsoleServer, KilledServerIsToldFromALiveOne) {
  StartServer();
  ASSERT_EQ(GetServerStatus(), ServerStatus::kRunning);
  h_->Advance(1000);
  ASSERT_TRUE(kit::MenuEnabled(task_, kCmdPauseServer));
  ::kill(server_->pid(), SIGKILL);
  ASSERT_TRUE(server_->Wait(10000));
  ASSERT_TRUE(qvtest::fs::exists(status_));
  EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped) << StatusLine();
  h_->ClearRecords();
  h_->Command(task_, kCmdPauseServer);
  ASSERT_EQ(h_->boxes().size(), 1u);
  EXPECT_EQ(h_->boxes()[0].text, "The server is not running.");
  EXPECT_EQ(Offered(), std::vector<std::string>{});
  EXPECT_TRUE(qvtest::fs::is_empty(dir_ / "control"));
  const std::string before = StatusLine();
  EXPECT_EQ(Command(kCmdStartServer), std::vector<std::string>{});
  ASSERT_TRUE(WaitUntil([&] { return StatusLine() != before && GetServerStatus() == ServerStatus::kRunning; }, 15000))
      << StatusLine();
  EXPECT_EQ(Command(kCmdPauseServer), std::vector<std::string>{"The pause of the server has been requested."});
  EXPECT_TRUE(WaitUntil([&] { return GetServerStatus() == ServerStatus::kPaused; }, 15000)) << StatusLine();
  // The console's server is not the fixture's: it is shut down here.
  EXPECT_EQ(Command(kCmdShutDownServer), std::vector<std::string>{"The shutdown of the server has been requested."});
  EXPECT_TRUE(WaitUntil([&] { return !qvtest::fs::exists(status_); }, 20000)) << StatusLine();
}

// The Control menu offers what the server can do: nothing before it starts; Pause and
// Shut Down while it runs; Resume and Shut Down while it is paused; nothing once it was
// killed, though its status file still says it runs.
TEST_F(ConsoleServer, ControlMenuOffersWhatTheServerCanDo) {
  const std::string pause = "P&ause Orbanel", resume = "&Resume Orbanel", shutDown = "Shut &Down Orbanel";
  EXPECT_EQ(Offered(), std::vector<std::string>{});
  StartServer();
  EXPECT_EQ(Offered(), (std::vector<std::string>{pause, shutDown})) << StatusLine();
  EXPECT_EQ(Command(kCmdPauseServer), std::vector<std::string>{"The pause of the server has been requested."});
  EXPECT_TRUE(WaitUntil([&] { return Offered() == std::vector<std::string>{resume, shutDown}; }, 15000)) << StatusLine();
  EXPECT_EQ(Command(kCmdResumeServer), std::vector<std::string>{"The resumption of the server has been requested."});
  EXPECT_TRUE(WaitUntil([&] { return Offered() == std::vector<std::string>{pause, shutDown}; }, 15000)) << StatusLine();
  ::kill(server_->pid(), SIGKILL);
  ASSERT_TRUE(server_->Wait(10000));
  // The killed server's pipe manager lives on; it is ended as a clean stop ends it, so that
  // it holds neither the test's directory nor the output the test runner reads.
  int error = 0;
  if (auto ev = port::NamedEvent::Create(port::RuntimeDir() + "/Vorlane/TerminateVorlanePipeKeeper" + kServer, error))
    ev->Set();
  ASSERT_FALSE(StatusLine().empty());  // what it last said stays
  EXPECT_EQ(Offered(), std::vector<std::string>{}) << StatusLine();
}

TEST_F(ConsoleServer, TwoConsolesWritingAtOnceLoseNothing) {
  StartServer();
  const std::vector<std::string> templ = ControlTemplate((dir_ / "qvcntrl.ini").string());
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      int written = 0;
      for (int i = 0; i < 50; ++i) {
        // Another console may hold every free number for a moment: the server frees them.
        for (int tries = 0; tries < 200; ++tries) {
          if (!WriteControlJob(kCmdWordJobTableReload, (dir_ / "control").string(), templ, nullptr).empty()) {
            ++written;
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
      _exit(written == 50 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto reloads = [&] {
    const std::string log = Log();
    std::size_t n = 0;
    for (std::size_t at = log.find("Reloading the job management database"); at != std::string::npos;
         at = log.find("Reloading the job management database", at + 1))
      ++n;
    return n;
  };
  EXPECT_TRUE(WaitUntil([&] { return reloads() == 100; }, 60000)) << reloads();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(reloads(), 100u);
  EXPECT_TRUE(qvtest::fs::is_empty(dir_ / "control"));
}

}  // namespace

namespace {

// The console finds the server by the name its INI gives it ([QvServer] ServerName), not
// by the instance's key in the install INI, which may be spelt otherwise.
TEST_F(ConsoleServer, TheServerIsFoundByTheNameItsIniGives) {
  struct Case {
    const char* key;  // the instance's key in the install INI
  } cases[] = {{"consrv"}, {"Site Server"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::ofstream(dir_ / "install.ini", std::ios::trunc) << "[Configuration]\n" << c.key << "=" << ini_ << "\n";
    ProfileFreeCache();
    ProfileSetFile((dir_ / "qvcntrl.ini").string());
    InstanceSelectIndex(task_, 0);
    ASSERT_NE(CurrentInstance(), nullptr);
    ASSERT_EQ(CurrentInstance()->name, c.key);
    StartServer();
    EXPECT_EQ(GetServerStatus(), ServerStatus::kRunning);
    EXPECT_EQ(Command(kCmdPauseServer), std::vector<std::string>{"The pause of the server has been requested."});
    ASSERT_TRUE(WaitUntil([&] { return GetServerStatus() == ServerStatus::kPaused; }, 15000)) << StatusLine();
    EXPECT_EQ(Command(kCmdShutDownServer), std::vector<std::string>{"The shutdown of the server has been requested."});
    ASSERT_TRUE(server_->Wait(20000));
    EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped);
  }
}

}  // namespace

namespace {

// An instance as vorlane-instance(8) makes it: its units give the server a runtime
// directory of its own (QV_RUNTIME_DIR=/run/vorlane/<name>), which its INI names in
// [Vorlane] RuntimeDirectory, and the install INI's key is spelt otherwise than its
// ServerName. The console, with a runtime directory of its own, finds the server's wake
// socket there: Pause and Shut Down are offered and work while it runs, and nothing once
// it was killed.
TEST_F(ConsoleServer, AnInstanceWithItsOwnRuntimeDirectoryIsSeen) {
  const std::string instanceRun = (dir_ / "run-consrv").string(), consoleRun = (dir_ / "run-console").string();
  qvtest::ReplaceInFile(ini_, "WindowTitle=Console Server\n",
                        "WindowTitle=Console Server\nRuntimeDirectory=" + instanceRun + "\n");
  std::ofstream(dir_ / "install.ini", std::ios::trunc) << "[Configuration]\nconsrv=" << ini_ << "\n";
  ProfileFreeCache();
  ProfileSetFile((dir_ / "qvcntrl.ini").string());
  InstanceSelectIndex(task_, 0);
  setenv("QV_RUNTIME_DIR", instanceRun.c_str(), 1);
  StartServer();
  setenv("QV_RUNTIME_DIR", consoleRun.c_str(), 1);
  EXPECT_EQ(GetServerStatus(), ServerStatus::kRunning) << StatusLine();
  EXPECT_EQ(Offered(), (std::vector<std::string>{"P&ause Orbanel", "Shut &Down Orbanel"}));
  // The status window's line of the instance, while it runs and once it was killed.
  auto statusWindowLine = [] {
    const std::vector<std::string> lines = StatusListLines();
    return lines.size() > 1 ? lines[1] : std::string();
  };
  const std::string stopped = "  - " + ConsoleMsgText(kMsgServerStopped).substr(0, ConsoleMsgText(kMsgServerStopped).find('%'));
  EXPECT_EQ(statusWindowLine().rfind(stopped, 0), std::string::npos) << statusWindowLine();
  EXPECT_EQ(Command(kCmdPauseServer), std::vector<std::string>{"The pause of the server has been requested."});
  ASSERT_TRUE(WaitUntil([&] { return GetServerStatus() == ServerStatus::kPaused; }, 15000)) << StatusLine();
  ::kill(server_->pid(), SIGKILL);
  ASSERT_TRUE(server_->Wait(10000));
  int error = 0;
  if (auto ev = port::NamedEvent::Create(instanceRun + "/Vorlane/TerminateVorlanePipeKeeper" + kServer, error)) ev->Set();
  ASSERT_FALSE(StatusLine().empty());  // what it last said stays
  EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped) << StatusLine();
  EXPECT_EQ(Offered(), std::vector<std::string>{});
  EXPECT_EQ(statusWindowLine().rfind(stopped, 0), 0u) << statusWindowLine();
}

}  // namespace
