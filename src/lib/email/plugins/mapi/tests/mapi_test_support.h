// The MAPI transport's tests: a message store with mailboxes alice and bob (password hashes
// made by openssl), profiles in the registry stand-in under a private state directory, an
// environment over them, and checks of raised messages and of the store's files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/embtest/testing/store_test_support.h"
#include "lib/email/plugins/mapi/mapi_env.h"
#include "port/registry.h"

inline constexpr char kProfilesKey[] = "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
inline constexpr char kNtProfilesKey[] =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr char kOptionsKey[] = "Software\\Microsoft\\Exchange\\Client\\Options";

class MapiStore {
 public:
  MapiStore() {
    static int n = 0;
    dir_ = std::filesystem::temp_directory_path() / ("mapi_store_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::create_directories(root());
    ::setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "user").c_str(), 1);
    mapi::FailNext("", 0);
    std::ofstream out(root() / "passwd");
    out << "alice:" << OpensslHash("alice-secret") << "\n" << "bob:" << OpensslHash("bob-secret") << "\n";
    Profile("alice", "alice");
    Profile("bob", "bob");
  }
  ~MapiStore() {
    env_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path root() const { return dir_ / "store"; }
  const std::filesystem::path& dir() const { return dir_; }
  void Profile(const std::string& name, const std::string& mailbox) {
    const std::string key = std::string(kProfilesKey) + "\\" + name;
    port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "StoreRoot", root().string());
    port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "Mailbox", mailbox);
  }
  // An environment that does not talk to a user; logged on to profile when given.
  qvEmMapiEnv& Make(const char* profile = nullptr, const char* password = nullptr) {
    env_ = std::make_unique<qvEmBatchMapiEnv>(nullptr);
    env_->AllowInteractive(0);
    env_->Initialize();
    if (profile) {
      const qvString p(profile), s(password);
      EXPECT_EQ(env_->Logon(&p, &s), 1);
    }
    return *env_;
  }
  void Drop() { env_.reset(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<qvEmMapiEnv> env_;
};

// Sends a message from the environment's user.
inline int SendTo(qvEmEnv& env, const qvString& to, const qvString& subject, const qvString& text,
                  const std::function<void(qvEmDoc&)>& more = {}) {
  qvEmDoc* doc = env.NewDoc();
  doc->SetProperty(qvEmSubject, subject);
  doc->SetProperty(qvEmText, text);
  doc->Recipients(qvEmTo).Names(to, nullptr);
  if (more) more(*doc);
  const int sent = env.Send(doc);
  doc->RemoveRef();
  return sent;
}
