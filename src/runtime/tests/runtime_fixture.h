// A clean process-wide runtime for each test: a fresh temporary working directory and no
// state left from the test before (INI cache, log state, parameters, response file name,
// start-up arguments).
#pragma once

#include <string>
#include <vector>

#include "port/sleep.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/tests/temp_dir_test.h"

class RuntimeTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetAll();
  }
  void TearDown() override {
    ResetAll();
    port::SetSleepFunction(nullptr);
    TempDirTest::TearDown();
  }
  static void ResetAll() {
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
    RspReset();
    RspReaderClose();
    RspReaderOpen("");
    StartupReset();
  }
  // Runs start-up over these arguments as a program would get them.
  int Start(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(args_.size());
    char** argv = argv_.data();
    return StartupInit(&argc_, &argv) == 0 ? (out_ = argv, 0) : -1;
  }

  std::vector<std::string> args_;
  std::vector<char*> argv_;
  int argc_ = 0;
  char** out_ = nullptr;
};
