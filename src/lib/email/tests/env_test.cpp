// The mail environment: numbering, the display-name tables, the error table, log-on and
// interaction checks.
#include "lib/email/tests/em_test_support.h"

namespace {

// Runs the environment base class through EmTestEnv, whose log-on answer and logged-on state are
// plain fields that a test sets before each call, and checks the static resource tables directly.
// Failures are compared as message ids through RaisedId, where 0 means that nothing was raised.
TEST(EmEnv, NumbersAreConsecutiveAndEqualityFollowsThem) {
  EmTestEnv a, b;
  // Exactly one apart: no other environment may be constructed between a and b.
  EXPECT_EQ(b.EnvNumber(), a.EnvNumber() + 1);
  EXPECT_TRUE(a == a);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == b);
}

TEST(EmEnv, PropertyAndFolderResources) {
  struct Case {
    int code;
    uint16_t property;
    uint16_t folder;
  } cases[] = {{0, 23964, 23954}, {1, 23965, 23955}, {2, 23963, 23956}, {3, 23966, 23953}, {4, 23967, 23953},
               {5, 23968, 23953}, {6, 23969, 23953}, {7, 23970, 23953}, {8, 23963, 23953}, {-1, 23963, 23953}};
  // Codes 8 and -1 check the fallback: 23963 for a property, 23953 for a folder.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(qvEmEnv::PropertyResource(static_cast<qvEmPropCode>(cases[i].code)), cases[i].property) << i;
    EXPECT_EQ(qvEmEnv::FolderResource(static_cast<qvEmFolderCode>(cases[i].code)), cases[i].folder) << i;
  }
}

TEST(EmEnv, ErrorTableRaisesItsRowOrTheCode) {
  const qvEmErrItem table[] = {{7, 26971}, {101, 26974}, {0, 0}};
  const qvEmErrItem empty[] = {{0, 0}};
  EXPECT_EQ(RaisedId([&] { QvEmThrow(101, table); }), 26974);
  EXPECT_EQ(RaisedId([&] { QvEmThrow(7, table); }), 26971);
  try {
    // The table holds only its {0, 0} end row, so the search finds nothing and the general message
    // 23553 must carry the code itself in its text.
    QvEmThrow(4242, empty);
    FAIL() << "nothing raised";
  } catch (qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 23553);
    std::unique_ptr<qvString> text(e.String());
    EXPECT_NE(std::string(static_cast<const char*>(*text)).find("4242"), std::string::npos)
        << static_cast<const char*>(*text);
  }
}

TEST(EmEnv, EnsureLoggedInAndTryInteractive) {
  EmTestEnv env;
  env.loggedOn = 1;
  EXPECT_EQ(RaisedId([&] { env.EnsureLoggedIn(); }), 0);
  // An environment already logged on must not be asked to log on again.
  EXPECT_EQ(env.logons, 0);
  env.loggedOn = 0;
  env.logonAnswer = 0;
  EXPECT_EQ(RaisedId([&] { env.EnsureLoggedIn(); }), 23554);
  env.logonAnswer = 1;
  EXPECT_EQ(RaisedId([&] { env.EnsureLoggedIn(); }), 0);
  EXPECT_EQ(RaisedId([&] { env.TryInteractive(); }), 0);
  env.AllowInteractive(0);
  EXPECT_EQ(RaisedId([&] { env.TryInteractive(); }), 23562);
}

TEST(EmEnv, DefaultFollowsSetupAndCleanup) {
  EmTestEnv env;
  env.PnpSetup();
  EXPECT_EQ(qvEmEnv::Default(), &env);
  env.PnpCleanup();
  EXPECT_EQ(qvEmEnv::Default(), nullptr);
  // EmTestEnv overrides neither NewAddrBookList nor Post, so these calls reach the base versions,
  // which raise 23556.
  EXPECT_EQ(RaisedId([&] { env.NewAddrBookList(); }), 23556);
  EXPECT_EQ(RaisedId([&] { env.Post(nullptr, nullptr); }), 23556);
}

}  // namespace
