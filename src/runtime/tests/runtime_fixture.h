// A clean process-wide runtime for each test: a fresh temporary working directory and no
// state left from the test before (INI cache, log state, parameters, response file name,
// start-up arguments).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "port/sleep.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvrt-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ResetAll();
  }
  void TearDown() override {
    ResetAll();
    port::SetSleepFunction(nullptr);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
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
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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

  std::filesystem::path dir_, old_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  int argc_ = 0;
  char** out_ = nullptr;
};
