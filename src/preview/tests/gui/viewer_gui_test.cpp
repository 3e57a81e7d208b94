// The real view manager under a private X server (Xvfb on a display of its own): its window
// found by title with xdotool, a file from the built agent opened through a recording
// xdg-open, a second start that exits 183, a screenshot kept in the build's gui-shots/, and
// Exit with its question answered.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "port/registry.h"
#include "port/testing/loopback_port.h"
#include "port/testing/xvfb_display.h"
#include "preview/tests/agent_program.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

class ViewerGui : public testing::AgentProgramTest {
 protected:
  void SetUp() override {
    AgentProgramTest::SetUp();
    const std::string display = qvtest::StartXvfb(xvfb_, "1024x768x24");
    ASSERT_FALSE(display.empty()) << "Xvfb gave no display";
    env_ = {"DISPLAY=" + display, "QV_STATE_DIR=" + Path("machine"),
            "XDG_STATE_HOME=" + Path("user"), "XDG_CACHE_HOME=" + Path("cache"), "QV_RUNTIME_DIR=" + Path("run"),
            "PATH=" + Path("bin") + ":" + std::string(::getenv("PATH")),
            "LSAN_OPTIONS=suppressions=" + std::string(QV_PROJECT_DIR) + "/src/qvserver/qvcntrl/tests/gui/lsan.supp"};
    for (const std::string& e : env_) ::putenv(const_cast<char*>(e.c_str()));
    Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + Path("opened.txt") + "'\n");
    ::chmod(Path("bin/xdg-open").c_str(), 0755);
    port_ = loopback::FreePort();
    const std::string key = "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr";
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"PreviewKey", testing::kTestKey}, {"Port", std::to_string(port_)}, {"Hide", "N"}, {"Prompt", "N"}})
      ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kLocalMachine, key, name, value));
  }
  void TearDown() override {
    for (auto* p : {&viewer_, &xvfb_})
      if (*p && (*p)->IsAlive()) {
        ::kill((*p)->pid(), SIGKILL);
        (*p)->Wait(5000);
      }
    for (const char* name : {"DISPLAY", "QV_STATE_DIR", "XDG_STATE_HOME", "XDG_CACHE_HOME", "QV_RUNTIME_DIR", "LSAN_OPTIONS"})
      ::unsetenv(name);
    AgentProgramTest::TearDown();
  }
  int Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    int error = 0;
    auto p = port::Process::Spawn(args, error);
    return p && p->Wait(10000) ? p->Exit()->code : -1;
  }
  bool WaitWindow(const std::string& title) {
    for (int i = 0; i < 100; ++i) {
      if (Xdo({"search", "--name", "^" + title + "$"}) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // A screenshot of the screen kept in the build's gui-shots/, as the bytes of its PNG.
  std::string Shot(const std::string& name) {
    const std::string dir = std::string(QV_BIN_DIR) + "/../gui-shots";
    fs::create_directories(dir);
    int error = 0;
    auto shot = port::Process::Spawn({"import", "-window", "root", dir + "/" + name + ".png"}, error);
    EXPECT_TRUE(shot && shot->Wait(20000) && shot->Exit()->code == 0) << name;
    return Read(dir + "/" + name + ".png");
  }
  std::optional<port::Process> xvfb_, viewer_;
  std::vector<std::string> env_;
  int port_ = 0;
};

TEST_F(ViewerGui, ReceivesOpensAndExits) {
  int error = 0;
  viewer_ = port::Process::Spawn({std::string(QV_BIN_DIR) + "/QvPreView", "-debug"}, error);
  ASSERT_TRUE(viewer_);
  ASSERT_TRUE(WaitWindow("View Manager Idle"));
  ASSERT_EQ(RunAgent({"-host=127.0.0.1", "-port=" + std::to_string(port_), "-file=" + Write("out/report.pdf", "%PDF-1.4\n")}),
            0)
      << Log();
  const std::string stored = Path("cache/vorlane/QvPreview/report.pdf");
  for (int i = 0; i < 100 && Read(Path("opened.txt")).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Read(Path("opened.txt")), stored + "\n");
  EXPECT_EQ(Read(stored), "%PDF-1.4\n");

  // A second start asks the first to show itself and ends with 183.
  auto second = port::Process::Spawn({std::string(QV_BIN_DIR) + "/QvPreView"}, error);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->Wait(20000));
  EXPECT_EQ(second->Exit()->code, 183);

  const std::string general = Shot("view-manager");
  // A click on the second tab shows the Options page in place of General.
  ASSERT_EQ(Xdo({"search", "--name", "^View Manager Idle$", "mousemove", "--window", "%1", "105", "18", "click", "1"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string options = Shot("view-manager-options");
  EXPECT_FALSE(general.empty());
  EXPECT_NE(general, options);

  // Exit asks first; OK ends the program.
  ASSERT_EQ(Xdo({"search", "--name", "^View Manager Idle$", "windowfocus", "--sync"}), 0);
  ASSERT_EQ(Xdo({"key", "--delay", "100", "alt+x"}), 0);
  ASSERT_TRUE(WaitWindow("View Manager"));
  ASSERT_EQ(Xdo({"key", "--delay", "100", "Return"}), 0);
  ASSERT_TRUE(viewer_->Wait(20000));
  EXPECT_EQ(viewer_->Exit()->code, 0);
  const std::string log = Read(Path("machine/QvPreView.Log"));
  EXPECT_NE(log.find("View Manager: Started...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("View Manager: Exiting\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace preview
