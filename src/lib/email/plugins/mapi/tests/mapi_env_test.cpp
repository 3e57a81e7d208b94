// The MAPI environment over the store: the failure table, the logon profile choice, a
// cancelled logon, log-off refusals, folders by code and name translation.
#include "lib/email/plugins/mapi/tests/mapi_test_support.h"
#include "port/shared_library.h"

namespace {

// Checks the environment from logon to log-off against a store made fresh for each test. Most
// tests follow one path: build a MapiStore, get the environment from it, log on or fail to, then
// look at results, raised message ids and reference counts. Raised gives the id and text of what a
// call raised, with id 0 when nothing was. Folders and documents taken from the environment are
// given back, because held objects keep it logged on.
const qvString kAlice(u"alice"), kAlicePassword(u"alice-secret");

// Pairs each result code with the message id it must raise. The last two rows have the top bit
// clear, which makes them successes, so a warning such as 0x00040380 must not raise.
TEST(MapiFailures, TableOfResults) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {0x80004002, 26777}, {0x80004005, 26774}, {0x80040103, 26770}, {0x8004010A, 26781}, {0x8004010F, 26779},
      {0x80040111, 26783}, {0x8004011A, 26771}, {0x8004011D, 26769}, {0x80040201, 26782}, {0x80040302, 26772},
      {0x80040304, 26773}, {0x80040607, 26780}, {0x80070005, 26778}, {0x8007000E, 26775}, {0x80070057, 26776},
      {0x80040700, 26784}, {0x00040380, 0},     {0, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Raised([&] { MapiCheck(static_cast<mapi::HRESULT>(cases[i].first)); }).first, cases[i].second) << i;
  // A code with no message of its own must still be traceable: the general text carries it as an
  // unsigned decimal, 0x80040700 being 2147747584.
  EXPECT_NE(Raised([] { MapiCheck(mapi::Hr(0x80040700)); }).second.find("2147747584"), std::string::npos);
}

// The default profile "bobs" is in the registry in all cases, but is used only where
// PickLogonProfile is "0"; with "1" or no value MAPI is given an empty name. Without a dialog that
// empty name fails the logon.
TEST(MapiLogon, ProfileChoiceFromTheRegistry) {
  struct Case {
    const char* pick;  // null: no such value
    int interactive;
    const char* profile;  // what MAPI is given
    mapi::ULONG flags;
    uint16_t raised;
  } const cases[] = {
      {nullptr, 0, "", 0x8022, 26783},
      {"1", 0, "", 0x8022, 26783},
      {"0", 0, "bobs", 0x8022, 0},
      {nullptr, 1, "", mapi::MAPI_EXPLICIT_PROFILE | mapi::MAPI_LOGON_UI, 0},
      {"0", 1, "bobs", mapi::MAPI_EXPLICIT_PROFILE | mapi::MAPI_LOGON_UI, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MapiStore store;
    store.Profile("bobs", "bob");
    port::RegistrySetText(port::RegistryRoot::kCurrentUser, kNtProfilesKey, "DefaultProfile", "bobs");
    // A null pick leaves the value out of the registry, which must act like "1" and not like "0".
    if (cases[i].pick) port::RegistrySetText(port::RegistryRoot::kCurrentUser, kOptionsKey, "PickLogonProfile", cases[i].pick);
    qvEmMapiEnv& env = store.Make();
    env.AllowInteractive(cases[i].interactive);
    const qvString password(u"bob-secret");
    // Starts at -1 so that a cancelled logon, which returns 0, differs from a call that raised and
    // returned nothing.
    int result = -1;
    // No user name is passed, so the profile can come only from the registry settings.
    EXPECT_EQ(Raised([&] { result = env.Logon(nullptr, &password); }).first, cases[i].raised) << i;
    EXPECT_EQ(mapi::LastLogonProfile(), cases[i].profile) << i;
    EXPECT_EQ(mapi::LastLogonFlags(), cases[i].flags) << i;
    // An interactive logon shows a dialog, which the user cancels: 0, nothing open.
    if (cases[i].interactive) { EXPECT_EQ(result, 0) << i; }
    if (!cases[i].raised && !cases[i].interactive) { EXPECT_EQ(Text(env.UserName()), "bob") << i; }
    EXPECT_EQ(env.IsLoggedOn(), !cases[i].raised && !cases[i].interactive) << i;
  }
}

// Tells a cancelled logon, which quietly returns 0, from a wrong password, which raises.
TEST(MapiLogon, CancelAndSecondLogon) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make();
  const int before = mapi::InitializeCount();
  mapi::FailNext("MAPILogonEx", mapi::MAPI_E_USER_CANCEL);
  EXPECT_EQ(env.Logon(&kAlice, &kAlicePassword), 0);
  EXPECT_FALSE(env.IsLoggedOn());
  // The count of MAPI initialisations is back where it was, so the cancelled logon undid its own.
  EXPECT_EQ(mapi::InitializeCount(), before);
  const qvString wrong(u"nope");
  EXPECT_EQ(Raised([&] { env.Logon(&kAlice, &wrong); }).first, 26783);
  ASSERT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  EXPECT_EQ(env.Logon(&kAlice, &wrong), 1);  // logged on: nothing changes
  EXPECT_EQ(env.Folder(qvEmInbox), inbox);
  // The inbox was taken twice, and each taking needs its own release.
  inbox->RemoveRef();
  inbox->RemoveRef();
}

// The store checks passwords through libcrypt, loaded at the first logon: without it no
// password is taken, the right one neither.
TEST(MapiLogon, RefusedWhenPasswordsCannotBeChecked) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make();
  {
    // The refusal lasts only to the end of this block. The logon after it succeeds in the same
    // environment, so a failed load must not be remembered.
    port::ScopedLibraryRefusal refused("libcrypt");
    EXPECT_EQ(Raised([&] { env.Logon(&kAlice, &kAlicePassword); }).first, 26783);
    EXPECT_FALSE(env.IsLoggedOn());
  }
  EXPECT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
  EXPECT_TRUE(env.IsLoggedOn());
}

// Log-off with something held raises nothing and changes nothing, so the test looks at IsLoggedOn
// after each attempt: first with a document held, then with a folder, then with neither.
TEST(MapiLogon, LogoffRefusedWhileObjectsAreHeld) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmDoc* doc = env.NewDoc();
  env.Logoff();
  EXPECT_TRUE(env.IsLoggedOn());
  doc->RemoveRef();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  EXPECT_FALSE(env.AllowLogout());
  env.Logoff();
  EXPECT_TRUE(env.IsLoggedOn());
  inbox->RemoveRef();
  EXPECT_TRUE(env.AllowLogout());
  env.Logoff();
  EXPECT_FALSE(env.IsLoggedOn());
}

TEST(MapiFolders, ByCode) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmFolder* root = env.Folder(qvEmRoot);
  ASSERT_NE(root, nullptr);
  const uint32_t count = root->RefCount();
  EXPECT_EQ(env.Folder(qvEmRoot), root);
  // Asking for the root again adds no reference, unlike the inbox, so this test does not release
  // it.
  EXPECT_EQ(root->RefCount(), count);
  // A code that stands for no folder gives null instead of raising.
  EXPECT_EQ(env.Folder(static_cast<qvEmFolderCode>(3)), nullptr);
  qvString name;
  // The root has no MAPI object behind it, so it has no display name and its document list below
  // is empty.
  EXPECT_EQ(root->GetProperty(qvEmSubject, name), 0);
  qvPtrArray<qvEmDoc*> docs;
  root->ListDocs(docs);
  EXPECT_EQ(docs.Count(), 0u);
  qvPtrArray<qvEmFolder*> stores;
  root->ListFolders(stores);
  ASSERT_EQ(stores.Count(), 1u);
  EXPECT_EQ(stores[0]->GetProperty(qvEmSubject, name), 1);
  // The store's own name is expected here, not the name of the subtree folder that its listing
  // goes through.
  EXPECT_EQ(Text(name), "alice");
  qvPtrArray<qvEmFolder*> top;
  stores[0]->ListFolders(top);
  std::vector<std::string> names;
  for (unsigned i = 0; i < top.Count(); ++i) {
    top[i]->GetProperty(qvEmSubject, name);
    names.push_back(Text(name));
    // Listed folders arrive with a reference for the caller, dropped here once the name is copied.
    top[i]->RemoveRef();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"inbox", "outbox", "sent items"}));
  stores[0]->RemoveRef();
}

TEST(MapiNames, TranslateBothWays) {
  MapiStore store;
  {
    // The inner block closes the file, so the entries are written out before the environment is
    // made.
    std::ofstream out(store.root() / "addressbook");
    // Carol has both a lower-case and an upper-case SMTP proxy with different addresses; the
    // upper-case one is expected as the result.
    out << "0A01\tCarol Jones\tcarol@example.com\tsmtp:cj@old.example\tSMTP:carol@example.com\tX400:c=us\n";
    out << "0A02\tDan Brown\tdan@example.com\tsmtp:dan@example.com\n";
  }
  qvEmMapiEnv& env = store.Make();
  qvString logged(u"Carol Jones");
  // Before logon a translation gives 0 instead of raising.
  EXPECT_EQ(env.TranslateName(logged, qvEmEnv::kNameDisplay, qvEmEnv::kNameAddress), 0);  // not logged on
  const qvString a(u"alice"), p(u"alice-secret");
  ASSERT_EQ(env.Logon(&a, &p), 1);
  struct Case {
    const char16_t* name;
    qvEmEnv::NameType from, to;
    int translated;
    const char* after;
  } const cases[] = {
      {u"Carol Jones", qvEmEnv::kNameDisplay, qvEmEnv::kNameAddress, 1, "carol@example.com"},
      {u"Dan Brown", qvEmEnv::kNameDisplay, qvEmEnv::kNameAddress, 0, "Dan Brown"},  // only a lower-case proxy
      {u"Nobody", qvEmEnv::kNameDisplay, qvEmEnv::kNameAddress, 0, "Nobody"},
      {u"carol@example.com", qvEmEnv::kNameAddress, qvEmEnv::kNameDisplay, 1, "Carol Jones"},
      {u"CAROL@example.com", qvEmEnv::kNameAddress, qvEmEnv::kNameDisplay, 1, "Carol Jones"},
      {u"who@example.com", qvEmEnv::kNameAddress, qvEmEnv::kNameDisplay, 0, "who@example.com"},
      {u"Carol Jones", qvEmEnv::kNameDisplay, qvEmEnv::kNameDisplay, 0, "Carol Jones"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The name is translated in place, so a fresh copy is made per case; where nothing is
    // translated it must come back unchanged.
    qvString name(cases[i].name);
    EXPECT_EQ(env.TranslateName(name, cases[i].from, cases[i].to), cases[i].translated) << i;
    EXPECT_EQ(Text(name), cases[i].after) << i;
  }
}

}  // namespace
