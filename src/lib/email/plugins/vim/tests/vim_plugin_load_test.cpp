// The built plug-in as a host loads it: its one export, one environment for every call,
// the unload sequence; every message id the transport raises has a text.
#include <cctype>
#include <set>

#include "lib/email/plugins/vim/tests/vim_test_support.h"
#include "lib/platform/tests/catalogue_text.h"
#include "port/shared_library.h"

namespace {

using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

TEST(VimPlugIn, QvGetPnpObjGivesOneEnvironmentThatSends) {
  VimStore store;
  port::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open({QV_VIM_PLUGIN}, error)) << error;
  GetPnpObj get = nullptr;
  ASSERT_TRUE(library.Bind(get, "QvGetPnpObj", error)) << error;
  // The mangled name is qvEmVimEnv::Logoff, a method the library contains but must keep to itself.
  EXPECT_EQ(library.Find("_ZN10qvEmVimEnv6LogoffEv", error), nullptr);  // nothing else is exported
  auto* first = new qvIniPrefHandler((store.dir() / "a.ini").string());
  qvIniPrefHandler second((store.dir() / "b.ini").string());
  qvPnpObj* a = get(first);
  ASSERT_NE(a, nullptr);
  // A second call with other settings must return the existing object, not build another.
  EXPECT_EQ(a, get(&second));
  auto* env = dynamic_cast<qvEmEnv*>(a);
  ASSERT_NE(env, nullptr);
  env->PnpSetup();
  env->AllowInteractive(0);
  env->Initialize();
  const qvString user(u"alice"), password(u"alice-secret");
  ASSERT_EQ(env->Logon(&user, &password), 1);
  qvEmDoc* doc = env->NewDoc();
  doc->SetProperty(qvEmSubject, qvString(u"from the plug-in"));
  doc->Recipients(qvEmTo).Add(qvString(u"bob"), nullptr);
  EXPECT_EQ(env->Send(doc), 1);
  doc->RemoveRef();
  // Logoff and UnInitialize run while the library is still loaded, because the environment's code
  // lives in it.
  env->Logoff();
  env->UnInitialize();
  // Assigning an empty library lets go of the loaded one; after that no default environment may be
  // left pointing into it.
  library = port::SharedLibrary();
  EXPECT_EQ(qvEmEnv::Default(), nullptr);
  std::size_t delivered = 0;
  for (const auto& e : std::filesystem::directory_iterator(store.root() / "bob" / "inbox"))
    if (e.path().extension() == ".msg") {
      ++delivered;
      // The tab and newline around the subject make it match a whole stored value, not part of
      // one.
      EXPECT_NE(FileText(e.path()).find("\tfrom the plug-in\n"), std::string::npos);
    }
  EXPECT_EQ(delivered, 1u);
}

TEST(VimPlugIn, EveryIdHasAText) {
  std::set<int> texts;
  for (const char* cat : {"/lib/email/plugins/vim/messages/vim.cat", "/lib/email/messages/email.cat"})
    for (int id : qvtest::CatalogueIds(std::string(QV_PROJECT_DIR) + "/src" + cat)) texts.insert(id);
  // Ids listed by hand; those in vim_ids.h are added by the scan below.
  std::set<int> ids = {23553, 23554, 23556, 23557, 23558, 23559, 23560, 23561, 23563};
  const std::string s = qvtest::FileText(std::string(QV_PROJECT_DIR) + "/src/lib/email/plugins/vim/vim_ids.h");
  // Takes each number that follows an equals sign and a blank: "= 26900," yields 26900, since stoi
  // stops at the first non-digit. Other assignments are skipped by the isdigit test.
  for (std::size_t at = s.find("= "); at != std::string::npos; at = s.find("= ", at + 1))
    if (std::isdigit(static_cast<unsigned char>(s[at + 2]))) ids.insert(std::stoi(s.substr(at + 2)));
  for (int id : ids) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
