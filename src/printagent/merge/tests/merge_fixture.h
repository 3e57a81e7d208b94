// A clean print agent for each test: a temporary working directory, an INI file the test
// writes, a fresh log that records every message with its number, a new job state, the
// first-parse flag of a new process and the recording driver installed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_args.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/tests/temp_dir_test.h"

class MergeTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* v : {"PRTDEV", "QVMERGE", "QVPREFIXCHAR"}) unsetenv(v);
    UseIni("");
    InitJobState();
  }
  void TearDown() override {
    ResetRuntime();
    TempDirTest::TearDown();
  }
  static void ResetRuntime() {
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
    RspReset();
    StartupReset();
    ResetTraceFile();
    RemoveTempFiles();
    SetFirstParseFlag(true);
  }
  // Starts over with an INI file of this text followed by the program's [Messages] (a key
  // the text gives first wins). Every message is logged with its number to merge.log.
  void UseIni(const std::string& text) { UseBareIni(text + "\n" + MessagesSection()); }
  // The same without the program's messages: every message then has the stand-in text at
  // level 30.
  void UseBareIni(const std::string& text) {
    ResetRuntime();
    std::filesystem::remove(dir_ / "merge.log");
    ProfileSetFile(Write("qvmerge.ini", text));
    LogInit("QvMergeTest");
    LogSetFile(Path("merge.log"));
    LogSetVerbosity(-1000);
  }
  // A [Messages] section with the program's own texts: the runtime's fragments and the
  // merge engine's.
  static std::string MessagesSection() {
    namespace fs = std::filesystem;
    const fs::path merge = fs::path(QV_TEST_DATA).parent_path().parent_path();
    std::string text = "[Messages]\n";
    std::vector<fs::path> fragments = {merge / "messages" / "merge.msg", merge / "messages" / "urls.msg"};
    for (const auto& e : fs::directory_iterator(merge.parent_path().parent_path() / "runtime" / "messages"))
      fragments.push_back(e.path());
    for (const fs::path& f : fragments) text += Read(f.string());
    return text;
  }
  // The log so far, and whether message n was reported.
  std::string LogText() const { return Read(Path("merge.log")); }
  bool Reported(int n) const { return LogText().find("[" + std::to_string(n) + "]") != std::string::npos; }
  static int LastMessage() {
    std::string text;
    return LogGetLastMessage(text);
  }
  // Runs start-up over these arguments (argv[0] first) as the program would get them.
  int Start(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(args_.size());
    char** argv = argv_.data();
    int r = StartupInit(&argc_, &argv);
    startArgv_ = argv;
    return r;
  }
  // Parses a vector as the agent's own command line into the command layer.
  int ParseCommandLine(std::vector<std::string> args) {
    args.insert(args.begin(), "qvmerge");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseOptionArgs(static_cast<int>(args.size()), argv.data(), Job().command);
  }

  std::vector<std::string> args_;
  std::vector<char*> argv_;
  int argc_ = 0;
  char** startArgv_ = nullptr;
  RecordingDriver driver_;
  ScopedDriverServices installed_{driver_};
};
