// The built plug-in as a host loads it: its one export, one environment that logs on to a
// profile and sends through the store; every message id the transport raises has a text.
#include <cctype>
#include <set>

#include "lib/email/plugins/mapi/tests/mapi_test_support.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/tests/catalogue_text.h"
#include "port/shared_library.h"

namespace {

using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

TEST(MapiPlugIn, QvGetPnpObjGivesOneEnvironmentThatSends) {
  MapiStore store;
  port::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open({QV_MAPI_PLUGIN}, error)) << error;
  GetPnpObj get = nullptr;
  ASSERT_TRUE(library.Bind(get, "QvGetPnpObj", error)) << error;
  // Neither a C++ method of the environment nor a MAPI function may be visible from outside; Find
  // must return null for both.
  EXPECT_EQ(library.Find("_ZN11qvEmMapiEnv6LogoffEv", error), nullptr);
  EXPECT_EQ(library.Find("MAPILogonEx", error), nullptr);
  // The host knows only the general qvEmEnv interface, so everything from here on runs through
  // virtual calls into the library.
  auto* env = dynamic_cast<qvEmEnv*>(get(new qvIniPrefHandler((store.dir() / "a.ini").string())));
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(Text(env->Name()), "Exchange");
  env->PnpSetup();
  env->AllowInteractive(0);
  env->Initialize();
  const qvString profile(u"alice"), password(u"alice-secret");
  ASSERT_EQ(env->Logon(&profile, &password), 1);
  EXPECT_EQ(SendTo(*env, qvString(u"bob"), qvString(u"through the plug-in"), qvString(u"t")), 1);
  env->Logoff();
  EXPECT_FALSE(env->IsLoggedOn());
  env->UnInitialize();
  // The library is let go only after Logoff and UnInitialize, because the environment's code lives
  // in it. env must not be used after this line.
  library = port::SharedLibrary();
  const auto inbox = MessageFiles(store.root() / "bob" / "inbox");
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_NE(FileText(inbox[0]).find("\tthrough the plug-in\n"), std::string::npos);
}

// Collects the ids that have texts in the two catalogues and the ids that can be raised, then
// requires a text for each of the latter. The test reports every id without one, not just the
// first.
TEST(MapiPlugIn, EveryIdHasAText) {
  std::set<int> texts;
  for (const char* cat : {"/lib/email/plugins/mapi/messages/mapi.cat", "/lib/email/messages/email.cat"})
    for (int id : qvtest::CatalogueIds(std::string(QV_PROJECT_DIR) + "/src" + cat)) texts.insert(id);
  std::set<int> ids = {23553, 23556};
  for (int id = 26769; id <= 26784; ++id) ids.insert(id);
  const std::string s = qvtest::FileText(std::string(QV_PROJECT_DIR) + "/src/lib/email/plugins/mapi/mapi_ids.h");
  // Takes every number that follows "= " in the header's source. stoi stops at the first character
  // that is not a digit, so "= 26764," would give 26764, and an "= " before anything else is
  // skipped.
  for (std::size_t at = s.find("= "); at != std::string::npos; at = s.find("= ", at + 1))
    if (std::isdigit(static_cast<unsigned char>(s[at + 2]))) ids.insert(std::stoi(s.substr(at + 2)));
  for (int id : ids) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
