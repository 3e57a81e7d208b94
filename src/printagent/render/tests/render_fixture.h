// A clean print agent for each field formatting test: a temporary working directory, an
// INI file the test writes (with the program's message texts), a log that records every
// message with its number, a new job state and the recording driver installed. LC_TIME is
// pinned to "C" so that strftime's day and month names are the English ones.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/pdf417_files.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_TIME, "C");
    char tmpl[] = "/tmp/qvrender-XXXXXX";
    dir_ = mkdtemp(tmpl);
    UseIni("");
    InitJobState();
  }
  void TearDown() override {
    ResetRuntime();
    DeletePDF417TempFiles();  // the symbols' pictures, which a job removes at its end
    FreeJobState();
    std::filesystem::remove_all(dir_);
  }
  static void ResetRuntime() {
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
  }
  // Starts over with an INI file of this text followed by the program's [Messages].
  void UseIni(const std::string& text) {
    ResetRuntime();
    std::filesystem::remove(dir_ / "render.log");
    ProfileSetFile(Write("qvmerge.ini", text + "\n" + MessagesSection()));
    LogInit("QvRenderTest");
    LogSetFile((dir_ / "render.log").string());
    LogSetVerbosity(-1000);
  }
  static std::string MessagesSection() {
    namespace fs = std::filesystem;
    const fs::path agent = fs::path(QV_SOURCE_DIR).parent_path();
    std::string text = "[Messages]\n";
    for (const fs::path& f : {agent / "render" / "messages" / "render.msg", agent / "merge" / "messages" / "merge.msg"})
      text += Read(f.string());
    for (const auto& e : fs::directory_iterator(agent.parent_path() / "runtime" / "messages")) text += Read(e.path());
    return text;
  }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string LogText() const { return Read((dir_ / "render.log").string()); }
  // How many times message n was reported.
  int Reports(int n) const {
    const std::string log = LogText(), tag = "[" + std::to_string(n < 0 ? -n : n) + "]";
    int count = 0;
    for (std::size_t p = log.find(tag); p != std::string::npos; p = log.find(tag, p + 1)) ++count;
    return count;
  }

  std::filesystem::path dir_;
  RecordingDriver driver_;
  ScopedDriverServices installed_{driver_};
};
