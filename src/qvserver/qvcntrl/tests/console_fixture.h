// A console on the headless kit: a fresh temporary directory, an INI file with the
// console's messages and the options a test gives, and the task window made as the
// console makes it.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>

#include "port/kit/headless.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

class ConsoleTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    h = &kit::InstallHeadless();
    WriteIni("");
  }
  void TearDown() override {
    if (kit::WinExists(kit::TaskWindow())) {
      JmdCheckSaved();  // a test's unsaved changes ask nothing at the end
      kit::WinDestroy(kit::TaskWindow());
    }
    kit::KitReset();
    HelpShutDown();
    ProfileFreeCache();
    LogClose();
    TempDirTest::TearDown();
  }
  // The console INI: [Vorlane] Install naming install.ini, [Options] with these lines, and
  // the console's messages. Unless a test writes its own, install.ini lists one instance
  // "main" with every directory set.
  void WriteIni(const std::string& options) {
    ProfileFreeCache();
    LogClose();
    ini = Write("qvcntrl.ini", "[Vorlane]\nInstall=" + Path("install.ini") + "\n[Options]\n" + options +
                                   "\n[Messages]\n" + ConsoleMessages());
    ProfileSetFile(ini);
    if (!std::filesystem::exists(Path("install.ini"))) {
      Write("install.ini", "[Configuration]\nmain=" + Path("main.ini") + "\n");
      WriteInstanceIni("main.ini", "Main Server", "");
    }
  }
  // An instance INI with its title, every directory and a JMD file, and more lines; the
  // reader takes a section's first occurrence, so further [Vorlane] keys come in vorlane.
  // Its server is named as the file is ("main" for "main.ini").
  std::string WriteInstanceIni(const std::string& name, const std::string& title, const std::string& more,
                               const std::string& vorlane = "") {
    const std::string server = "[QvServer]\nServerName=" + std::filesystem::path(name).stem().string() + "\n";
    const std::string path = Write(name, "[Vorlane]\n" + vorlane + "WindowTitle=" + title + "\n" + server + "[Paths]\nDataPath=" + Path("data") +
                           "\nBackupPath=" + Path("backup") + "\nErrorPath=" + Path("error") + "\nExePath=" +
                           Path("bin") + "\n[Options]\nJMDFileName=" + Path("jmd.ini") + "\n[QVEMIO]\nIniFileName=" + Path("qvemio.ini") + "\n" + more);
    ProfileUnload(path.c_str());
    return path;
  }
  // The database's messages and every message file of the console, as the built INI joins
  // them.
  static std::string ConsoleMessages() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::string(QV_SOURCE_DIR) + "/messages"))
      if (e.path().extension() == ".msg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string text = Read(std::string(QV_PROJECT_DIR) + "/src/jobdb/messages/jobdb.msg");
    for (const auto& f : files) text += Read(f.string());
    return text;
  }
  // What body gives when run in a child process by an ordinary user, whom permissions bind
  // (nobody, for a test run as root): "" after a failure, which the test is told of.
  static std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
      const std::string said = body();
      _exit(::write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    return got;
  }
  // Starts the console's application; the help file is looked for under baseName.
  kit::Window Start(const std::string& baseName = "qvcntrl-none") {
    kit::AppConfig config = ConsoleAppConfig();
    config.baseName = baseName;
    std::string failure;
    EXPECT_TRUE(kit::AppRun(config, failure)) << failure;
    return kit::TaskWindow();
  }
  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : h->boxes()) out.push_back(b.text);
    return out;
  }

  kit::Headless* h = nullptr;
  std::string ini;
};
