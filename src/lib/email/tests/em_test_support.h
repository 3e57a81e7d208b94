// A transport for the mail model's tests: an environment whose log-on answers as told, a
// folder that counts its deletions, and an attachment whose contents "in the message" are
// a fixed text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/email/qvem52.h"
#include "lib/platform/stream_file.h"

class EmTestAttach : public qvEmAttach {
 public:
  void SaveFromDoc(const qvFileId& target) const override {
    std::ofstream(static_cast<const char*>(target.UserName()), std::ios::binary) << "held by the message";
  }
  qvEmAttach* Clone() const override { return new EmTestAttach(*this); }
};

class EmTestAddrList : public qvEmAddrList {
 public:
  using qvEmAddrList::qvEmAddrList;
  qvEmAddrList* Clone() const override { return new EmTestAddrList(*Env()); }
};

class EmTestEnv : public qvEmEnv {
 public:
  int logonAnswer = 0;
  int loggedOn = 0;
  int logons = 0;
  int Logon(const qvString*, const qvString*) override {
    ++logons;
    loggedOn = logonAnswer;
    return logonAnswer;
  }
  int LogonDefault() override { return Logon(nullptr, nullptr); }
  void Logoff() override { loggedOn = 0; }
  int IsLoggedOn() const override { return loggedOn; }
  qvString UserName() const override { return qvString(u"tester"); }
  qvEmFolder* Folder(qvEmFolderCode) override { QvExThrow(kEmNotSupported); }
  qvEmDoc* NewDoc() override { return nullptr; }
  qvEmAddr* NewAddr() override { return new qvEmAddr(*this); }
  qvEmAddrList* NewAddrList() override { return new EmTestAddrList(*this); }
  qvEmAttach* NewAttach() override { return new EmTestAttach(); }
  qvEmAttachList* NewAttachList() override { return new qvEmAttachList(*this); }
  int Send(qvEmDoc*) override { return 1; }
  using qvEmEnv::EnsureLoggedIn;
  using qvEmEnv::TryInteractive;
};

// The message id a call raises (0 when it raises nothing).
template <class F>
uint16_t RaisedId(F&& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

inline std::string FileText(const qvFileId& f) {
  std::ifstream in(static_cast<const char*>(f.UserName()), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
