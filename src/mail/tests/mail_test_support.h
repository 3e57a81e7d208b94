// Test support of the mail agents: a private INI file made the program's, and one mail
// environment over it, the known-preference table back at its built-in rows afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mail/emt_environment.h"
#include "mail/emt_text.h"
#include "runtime/profile.h"

class MailIniFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvmailtestXXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    env_.reset();
    qvEmtKnownPrefStore::ResetTable();
    ProfileSetFile("");
    ProfileFreeCache();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes the INI text and makes a new environment over it.
  qvEmtEnvironment& Env(const std::string& ini) {
    env_.reset();
    const std::string file = dir_ + "/test.ini";
    std::ofstream(file) << ini;
    ProfileFreeCache();
    ProfileSetFile(file);
    env_ = std::make_unique<qvEmtEnvironment>("mailtest");
    return *env_;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::unique_ptr<qvEmtEnvironment> env_;
};

// An argument vector over texts.
struct Argv {
  explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
    for (auto& s : args) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> args;
  std::vector<char*> ptrs;
};
