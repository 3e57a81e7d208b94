// The VIM transport's tests: a message store in a directory of its own with mailboxes whose
// password hashes openssl makes, an environment over settings in an INI file, and checks of
// raised messages and of the store's files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/embtest/testing/store_test_support.h"
#include "lib/email/plugins/vim/vim_env.h"
#include "lib/platform/qvprefhandler.h"

class VimStore {
 public:
  VimStore() {
    static int n = 0;
    dir_ = std::filesystem::temp_directory_path() / ("vim_store_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    port::vim::FailNext("", 0);
    // VIM's default path is the store under the state directory.
    ::setenv("QV_STATE_DIR", dir_.c_str(), 1);
    std::filesystem::create_directories(root());
    std::ofstream out(root() / "passwd");
    out << "alice:" << OpensslHash("alice-secret") << "\n" << "bob:" << OpensslHash("bob-secret") << "\n";
  }
  ~VimStore() {
    env_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path root() const { return dir_ / "mailstore"; }
  const std::filesystem::path& dir() const { return dir_; }
  qvEmVimEnv& Make(std::map<std::string, std::string> settings = {}) {
    std::ofstream out(dir_ / "mail.ini");
    out << "[VIM]\n";
    for (const auto& [k, v] : settings) out << k << "=" << v << "\n";
    out.close();
    prefs_ = std::make_unique<qvIniPrefHandler>((dir_ / "mail.ini").string());
    env_ = std::make_unique<qvEmVimEnv>(prefs_.get());
    env_->Initialize();
    return *env_;
  }
  void Drop() { env_.reset(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<qvIniPrefHandler> prefs_;
  std::unique_ptr<qvEmVimEnv> env_;
};
