// The test mail system as a host loads it: the store root comes from the EmTest FileName
// setting, a message sent to bob lands in bob's inbox there and is listed and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/email/qvem52.h"
#include "lib/platform/qvprefhandler.h"
#include "port/shared_library.h"

namespace {

namespace fs = std::filesystem;
using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

std::string Hash(const char* password) {
  FILE* p = ::popen((std::string("openssl passwd -6 ") + password).c_str(), "r");
  char line[512] = {};
  const bool got = p && std::fgets(line, sizeof line, p);
  if (p) ::pclose(p);
  std::string h = got ? line : "";
  while (!h.empty() && h.back() == '\n') h.pop_back();
  return h;
}

TEST(TestMailSystem, StoreFromTheSettingSendsAndLists) {
  const fs::path dir = fs::temp_directory_path() / ("embtest_" + std::to_string(::getpid()));
  const fs::path root = dir / "somewhere";
  fs::create_directories(root);
  {
    std::ofstream out(root / "passwd");
    out << "alice:" << Hash("a1") << "\nbob:" << Hash("b1") << "\n";
    std::ofstream ini(dir / "mail.ini");
    ini << "[EmTest]\nFileName=" << root.string() << "\n";
  }
  // The state directory holds no store: only the setting can lead to the one above.
  ::setenv("QV_STATE_DIR", (dir / "state").c_str(), 1);
  port::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open({QV_EMBTEST_PLUGIN}, error)) << error;
  GetPnpObj get = nullptr;
  ASSERT_TRUE(library.Bind(get, "QvGetPnpObj", error)) << error;
  auto* env = dynamic_cast<qvEmEnv*>(get(new qvIniPrefHandler((dir / "mail.ini").string())));
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(env->Name())), "test");
  env->Initialize();
  const qvString alice(u"alice"), a1(u"a1"), bob(u"bob"), b1(u"b1");
  ASSERT_EQ(env->Logon(&alice, &a1), 1);
  qvEmDoc* doc = env->NewDoc();
  doc->SetProperty(qvEmSubject, qvString(u"job 12"));
  doc->SetProperty(qvEmText, qvString(u"print me"));
  doc->Recipients(qvEmTo).Add(bob, nullptr);
  env->Send(doc);
  doc->RemoveRef();
  env->Logoff();
  ASSERT_EQ(env->Logon(&bob, &b1), 1);
  qvPtrArray<qvEmDoc*> docs;
  env->Folder(qvEmInbox)->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 1u);
  qvString subject, text;
  docs[0]->GetProperty(qvEmSubject, subject);
  docs[0]->GetProperty(qvEmText, text);
  EXPECT_EQ(std::string(static_cast<const char*>(subject)), "job 12");
  EXPECT_EQ(std::string(static_cast<const char*>(text)), "print me");
  docs[0]->RemoveRef();
  env->Logoff();
  env->UnInitialize();
  library = port::SharedLibrary();
  EXPECT_FALSE(fs::exists(dir / "state" / "mailstore"));
  fs::remove_all(dir);
}

}  // namespace
