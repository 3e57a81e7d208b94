// The built plug-in as a host loads it: its one export, the same environment for every
// call, and the unload sequence; every message id the transport raises has a text.
#include <cctype>
#include <set>

#include "lib/email/plugins/pop/tests/pop_test_support.h"
#include "lib/platform/tests/catalogue_text.h"
#include "port/shared_library.h"

namespace {

using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

TEST(PopPlugIn, QvGetPnpObjGivesOneEnvironment) {
  port::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open({QV_POP_PLUGIN}, error)) << error;
  GetPnpObj get = nullptr;
  ASSERT_TRUE(library.Bind(get, "QvGetPnpObj", error)) << error;
  EXPECT_EQ(library.Find("_ZN11qvEmPOP3Env6LogoffEv", error), nullptr);  // nothing else is exported
  PopEnvFiles files;
  auto* first = new qvIniPrefHandler((files.dir() / "a.ini").string());
  qvIniPrefHandler second((files.dir() / "b.ini").string());
  qvPnpObj* a = get(first);
  qvPnpObj* b = get(&second);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  auto* env = dynamic_cast<qvEmEnv*>(a);
  ASSERT_NE(env, nullptr);
  env->PnpSetup();
  EXPECT_EQ(qvEmEnv::Default(), env);
  env->AllowInteractive(0);
  env->Initialize();
  env->Usage(qvEmEnv::kUsageSendOnly);
  const qvString password(u"x");
  EXPECT_EQ(env->Logon(nullptr, &password), 1);
  env->Logoff();
  env->UnInitialize();
  library = port::SharedLibrary();  // unloads: PnpCleanup, the environment, the first handler
  EXPECT_EQ(qvEmEnv::Default(), nullptr);
}

TEST(PopPlugIn, EveryIdHasAText) {
  std::set<int> texts;
  for (const char* cat : {"/lib/email/plugins/pop/messages/pop.cat", "/lib/email/messages/email.cat",
                          "/lib/platform/messages/platform.cat"}) {
    for (int id : qvtest::CatalogueIds(std::string(QV_PROJECT_DIR) + "/src" + cat)) texts.insert(id);
  }
  std::set<int> ids;
  for (const char* header : {"/lib/email/plugins/pop/pop_ids.h", "/lib/email/em_ids.h"}) {
    const std::string s = qvtest::FileText(std::string(QV_PROJECT_DIR) + "/src" + header);
    for (std::size_t at = s.find("= "); at != std::string::npos; at = s.find("= ", at + 1))
      if (std::isdigit(static_cast<unsigned char>(s[at + 2]))) ids.insert(std::stoi(s.substr(at + 2)));
  }
  ids.erase(16563);  // the data services' separator text, not the transport's
  for (int id = 23953; id <= 23970; ++id)
    if (id <= 23956 || id >= 23963) ids.insert(id);
  for (int id : ids) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
