// A console whose current instance "main" has a status file, the server's messages 310
// and 315, and a wake socket a test can listen on, under a runtime directory of its own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "port/local_socket.h"
#include "port/paths.h"
#include "qvserver/qvcntrl/control_jobs.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

class ControlTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    WriteConsoleIni("");
    setenv("QV_RUNTIME_DIR", Path("run").c_str(), 1);
    std::filesystem::create_directories(Path("data"));
    WriteInstanceIni("main.ini", "Main Server", "[Messages]\nMsg310=10 Job server ended\nMsg315=10 Server paused now\n",
                     "StatusFile=" + Path("server.sts") + "\n");
    SetControlWaits(300, 300);
  }
  void TearDown() override {
    SetControlWaits(10000, 50000);
    unsetenv("QV_RUNTIME_DIR");
    ConsoleTest::TearDown();
  }
  // The console INI with the shipped control-job template.
  void WriteConsoleIni(const std::string& options) {
    std::string shipped = Read(std::string(QV_SOURCE_DIR) + "/qvcntrl.ini");
    WriteIni(options + "\n" + shipped.substr(shipped.find("[QVCNTRLJOB]")));
  }
  void Status(const std::string& firstLine) { Write("server.sts", firstLine + "\nmore\n"); }
  // A second on the console's clock: the Control menu has taken the server's state.
  void Tick() { h->Advance(1000); }
  // Listens where the server of "main" (or its e-mail agent) is woken.
  port::LocalListener Listen(const std::string& pipe = "main.ctr") {
    int error = 0;
    auto l = port::LocalListener::Listen(port::MapPath("\\\\.\\pipe\\Vorlane\\" + pipe), error);
    EXPECT_TRUE(l) << error;
    return std::move(*l);
  }
  static bool Kicked(port::LocalListener& l) {
    int error = 0;
    return l.Accept(0, error).has_value();
  }
  std::vector<std::string> ControlFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path("data"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};
