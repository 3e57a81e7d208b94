// Test support: the view manager on the kit's headless backend, with its registry, cache,
// state and runtime directories in the test's temporary directory, and a recording
// xdg-open first on PATH (it appends the path it was given to opened.txt and, while the
// file "hold" exists, waits as a viewer the user still has open does).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "port/kit/headless.h"
#include "preview/tests/agent_program.h"
#include "preview/viewer_core.h"
#include "preview/viewer_files.h"
#include "preview/viewer_window.h"

namespace preview::testing {

class ViewerTest : public AgentProgramTest {
 protected:
  void SetUp() override {
    AgentProgramTest::SetUp();
    h = &kit::InstallHeadless();
    for (const auto& [name, sub] : std::vector<std::pair<const char*, const char*>>{
             {"QV_STATE_DIR", "machine"}, {"XDG_STATE_HOME", "user"}, {"XDG_CACHE_HOME", "cache"}, {"QV_RUNTIME_DIR", "run"}})
      ::setenv(name, Path(sub).c_str(), 1);
    oldPath_ = ::getenv("PATH") ? ::getenv("PATH") : "";
    Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + Path("opened.txt") + "'\nwhile [ -e '" + Path("hold") +
                              "' ]; do sleep 0.05; done\nexit 0\n");
    ::chmod(Path("bin/xdg-open").c_str(), 0755);
    ::setenv("PATH", (Path("bin") + ":" + oldPath_).c_str(), 1);
    settings = std::make_unique<ViewerSettings>("5.5", nullptr);
    settings->SetText("PreviewKey", kTestKey);
    settings->SetText("Port", "0");
    settings->SetYesNo("Prompt", false);
    settings->SetYesNo("Hide", false);
    log.Open(Path("viewer.log"));
  }
  void TearDown() override {
    Stop();
    kit::KitReset();
    for (const char* name : {"QV_STATE_DIR", "XDG_STATE_HOME", "XDG_CACHE_HOME", "QV_RUNTIME_DIR"}) ::unsetenv(name);
    ::setenv("PATH", oldPath_.c_str(), 1);
    AgentProgramTest::TearDown();
  }
  // The window and both threads, as the program starts them.
  void Start() {
    work = MakeWorkDirectory().dir;
    window = std::make_unique<ViewerWindow>(*settings, log, "5.5.0.308");
    ASSERT_TRUE(window->Create(settings->YesNo("Hide")));
    manager = std::make_unique<ViewManager>(*settings, log, ConfigFromSettings(*settings, work), window->Hooks());
    window->Attach(manager.get());
    manager->StartDisplay();
    const ViewManager::Listening listening = manager->StartReceiving();
    receiving = listening == ViewManager::Listening::kOn;
    if (listening == ViewManager::Listening::kFailed) window->PostQuit();
  }
  void Stop() {
    if (window) window->Closing();
    if (manager) manager->Shutdown();
    manager.reset();
    window.reset();
  }
  // Runs the window thread's posted events until done() holds (at most ms).
  bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h->DeliverPostedWaiting(50);
    }
    return true;
  }
  std::vector<std::string> Opened() {
    std::vector<std::string> lines;
    std::istringstream in(Read(Path("opened.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int SendFile(const std::string& file, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"-host=127.0.0.1", "-port=" + std::to_string(manager->port()), "-file=" + file,
                                     "-src=Orders"};
    args.insert(args.end(), more.begin(), more.end());
    return RunAgent(args);
  }

  kit::Headless* h = nullptr;
  std::unique_ptr<ViewerSettings> settings;
  ViewerLog log;
  std::string work;
  std::unique_ptr<ViewerWindow> window;
  std::unique_ptr<ViewManager> manager;
  bool receiving = false;

 private:
  std::string oldPath_;
};

}  // namespace preview::testing
