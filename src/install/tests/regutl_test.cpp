// The installation library's exports, called as a set-up script calls them, on a private
// registry store, unit root and scheduler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "install/qvregutl.h"
#include "install/tests/install_root.h"
#include "port/registry.h"
#include "port/testing/private_cupsd.h"
#include "port/testing/run_program.h"
#include "port/testing/unit_verify.h"

namespace fs = std::filesystem;

namespace {

// A fresh installation root and registry store for one test.
class RegUtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no export is called without
    // the temporary root in place.
    ASSERT_TRUE(root_.Make());
    // dir_ is the directory above the unit root: the account files and units are under dir_ +
    // "/root", while loose test files go beside it.
    dir_ = root_.dir;
  }
  // A missing unit reads as "", which the tests use to show that a refused service left no file.
  std::string Unit(const std::string& name) const { return root_.Unit(name); }
  install_test::InstallRoot root_;
  std::string dir_;
};

TEST_F(RegUtlTest, CreateKeyDropsOneLeadingBackslash) {
  // The path as passed in, whether a handle comes back, and the key to look for afterwards; a lone
  // backslash is an empty path once its one leading backslash is dropped.
  struct Case {
    const char* path;
    bool made;
    const char* key;  // the key that exists afterwards
  };
  const Case cases[] = {
      {"Software\\Orvex\\A", true, "Software\\Orvex\\A"},
      {"\\Software\\Orvex\\B", true, "Software\\Orvex\\B"},
      {"", false, nullptr},
      {"\\", false, nullptr},
      {"Software\\..\\..\\x", false, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QvHKey key = QvRegistryCreateKey(QV_HKEY_LOCAL_MACHINE, cases[i].path, "class");
    EXPECT_EQ(key != 0, cases[i].made) << i;
    if (cases[i].key) {
      EXPECT_TRUE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, cases[i].key)) << i;
    }
    if (key) {
      EXPECT_EQ(QvRegistryCloseKey(key), 1) << i;
    }
  }
  // A number that was not handed out as a handle is refused with 0.
  EXPECT_EQ(QvRegistryCloseKey(12345), 0);
}

TEST_F(RegUtlTest, KeyPathsPastTheLimitAreRefused) {
  // 1020 letters and four backslashes make 1024 characters. The longest part is the last, 1024 -
  // 801 = 223 letters, so a refusal comes from the whole path and not from a part longer than a
  // file name may be.
  const std::string atLimit = std::string(1024 - 4, 'a').insert(200, "\\").insert(400, "\\").insert(600, "\\")
                                  .insert(800, "\\");
  // The leading backslash is dropped, which leaves 1024 + 1 = 1025 characters, one too many.
  std::string tooLong = "\\" + atLimit + "b";
  QvHKey key = QvRegistryCreateKey(QV_HKEY_LOCAL_MACHINE, tooLong.c_str(), "");
  EXPECT_EQ(key, 0u);
  // Below a key handle the joined path counts.
  QvHKey base = QvRegistryCreateKey(QV_HKEY_LOCAL_MACHINE, "Base", "");
  ASSERT_NE(base, 0u);
  // "Base", a backslash and 1024 characters join to 1029, although the part passed in is within
  // the limit by itself.
  EXPECT_EQ(QvRegistryCreateKey(base, atLimit.c_str(), ""), 0u);
  // The same handle still takes a short name, so the refusal above was about the length and not
  // the handle.
  QvHKey child = QvRegistryCreateKey(base, "Child", "");
  EXPECT_NE(child, 0u);
  EXPECT_TRUE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, "Base\\Child"));
  QvRegistryCloseKey(child);
  QvRegistryCloseKey(base);
}

TEST_F(RegUtlTest, CopyEntriesCopiesSubKeysAndValuesWhole) {
  using port::RegistryRoot;
  const std::string longText(5000, 'x');  // past the 256 bytes a value once held
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, "Src", "PathName", "/usr"));
  // No key is made beforehand: the setters have to create the path, here three levels deep.
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kLocalMachine, "Src\\Sub\\Deep", "N", 7));
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, "Src\\Sub", "Long", longText));
  ASSERT_TRUE(port::RegistryCreateKey(RegistryRoot::kCurrentUser, "Dst"));
  // The source has a leading backslash, dropped as in QvRegistryCreateKey, and the copy crosses
  // from one root to another.
  EXPECT_EQ(QvRegistryCopyEntries(QV_HKEY_LOCAL_MACHINE, "\\Src", QV_HKEY_CURRENT_USER, "Dst"), 1);
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kCurrentUser, "Dst", "PathName").value_or(""), "/usr");
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kCurrentUser, "Dst\\Sub", "Long").value_or(""), longText);
  // Two levels below the copied key and a number instead of text: the copy descends all the way
  // and keeps the type.
  EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kCurrentUser, "Dst\\Sub\\Deep", "N").value_or(0), 7u);
  EXPECT_EQ(QvRegistryCopyEntries(QV_HKEY_LOCAL_MACHINE, "Missing", QV_HKEY_CURRENT_USER, "Dst2"), 0);
}

TEST_F(RegUtlTest, ServiceUnitsWithAccountForms) {
  struct Case {
    const char* account;
    const char* dependency;
    int result;
    const char* user;  // the User= line, nullptr when no unit is written
  };
  const Case cases[] = {
      {"vorlane", nullptr, 1, "User=vorlane"},
      {".\\vorlane", nullptr, 1, "User=vorlane"},
      {"vorlane", "VorlaneOrbanel", 1, "User=vorlane"},
      {"CORP\\vorlane", nullptr, 0, nullptr},  // a domain account has no counterpart here
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A unit name of its own for each row, so that a unit left by an earlier row cannot satisfy a
    // later one.
    const std::string name = "QvTest" + std::to_string(i);
    // A null dependency picks the export without one. VorlaneOrbanel has no unit in this root, so
    // a dependency need not exist when the service is created.
    const int r = c.dependency
                      ? QvRegServiceCreateDep(name.c_str(), "Test service", "/usr/bin/qvserver -x", c.account, "pw",
                                              c.dependency)
                      : QvRegServiceCreate(name.c_str(), "Test service", "/usr/bin/qvserver -x", c.account, "pw");
    EXPECT_EQ(r, c.result) << i;
    const std::string unit = Unit(name);
    if (!c.user) {
      EXPECT_EQ(unit, "") << i;
      continue;
    }
    // The line end is part of the search, or a longer account name beginning with "vorlane" would
    // pass too.
    EXPECT_NE(unit.find(std::string(c.user) + "\n"), std::string::npos) << i << unit;
    EXPECT_NE(unit.find("ExecStart=/usr/bin/qvserver -x\n"), std::string::npos) << i << unit;
    EXPECT_EQ(unit.find("pw"), std::string::npos) << i << ": no password in a unit";
    if (c.dependency) {
      EXPECT_NE(unit.find("Requires=VorlaneOrbanel.service\nAfter=VorlaneOrbanel.service\n"), std::string::npos) << i;
    }
  }
}

TEST_F(RegUtlTest, ServiceStatusAndDelete) {
  // Start values that no answer uses, so the zeros below prove that both were written.
  int exists = 9, running = 9;
  // An unknown service is an answer, not a failure: the call gives 1 and reports exists as 0. A
  // name that cannot be a unit's, such as "../x" below, gives 0.
  EXPECT_EQ(QvRegGetServiceStatus("NoSuchService", &exists, &running), 1);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(running, 0);
  ASSERT_EQ(QvRegServiceCreate("VorlaneOrbanel", "Job server", "/usr/bin/qvserver", "vorlane", ""), 1);
  EXPECT_EQ(QvRegGetServiceStatus("VorlaneOrbanel", &exists, &running), 1);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(running, 0);  // not the system's root: nothing runs
  EXPECT_EQ(QvRegGetServiceStatus("../x", &exists, &running), 0);
  EXPECT_NE(QvRegServiceDelete("VorlaneOrbanel"), 0);
  // The unit went with the first call, so a second delete has nothing to remove and fails.
  EXPECT_EQ(QvRegServiceDelete("VorlaneOrbanel"), 0);
  EXPECT_EQ(Unit("VorlaneOrbanel"), "");
}

TEST_F(RegUtlTest, ServiceFieldsThatWouldBreakTheUnitAreRefused) {
  // Written as it stands, the line end would start a second directive in the unit, a command of
  // its own.
  EXPECT_EQ(QvRegServiceCreate("QvA", "Line\nExecStartPre=/bin/evil", "/usr/bin/qvserver", "vorlane", ""), 0);
  EXPECT_EQ(QvRegServiceCreate("QvB", "B", "qvserver", "vorlane", ""), 0);  // not absolute
  EXPECT_EQ(QvRegServiceCreate("QvC", "C", "/usr/bin/q $HOME %h", "vorlane", ""), 1);
  EXPECT_NE(Unit("QvC").find("ExecStart=/usr/bin/q $$HOME %%h\n"), std::string::npos) << Unit("QvC");
  // The tokenizer yields four words: /usr/bin/q, a b, a lone semicolon and x\y. The blank and the
  // backslash each bring quotes, the backslash is doubled inside them, and the semicolon is
  // escaped without quotes.
  EXPECT_EQ(QvRegServiceCreate("QvD", "D", "/usr/bin/q \"a b\" ; x\\y", "vorlane", ""), 1);
  EXPECT_NE(Unit("QvD").find("ExecStart=/usr/bin/q \"a b\" \\; \"x\\\\y\"\n"), std::string::npos) << Unit("QvD");
  EXPECT_EQ(Unit("QvA"), "");
}

TEST_F(RegUtlTest, UnitPassesTheVerifier) {
  if (!port::SystemdAnalyzeAvailable()) GTEST_SKIP() << "no systemd-analyze";
  // The built program is named because systemd-analyze verify reports a command it cannot find;
  // root is an account that the temporary passwd file already has.
  ASSERT_EQ(QvRegServiceCreate("VorlaneOrbanel", "Job server", (std::string(QV_BIN_DIR) + "/qvserver").c_str(),
                               "root", ""),
            1);
  port::UnitVerifyResult r = port::VerifyServiceUnit(dir_ + "/root", "VorlaneOrbanel");
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(RegUtlTest, Accounts) {
  // The expected results in the order of the calls: domain check, user check, add, user check
  // again.
  struct Case {
    const char* user;
    int domain, before, add, after;
  };
  // The rows build on each other: the third finds the account that the first one added, so their
  // order matters. "-rf" passes the domain check but is refused as a user name, since a tool would
  // read it as options.
  const Case cases[] = {
      {"qvsvc", 1, 0, 1, 1},
      {".\\qvsvc2", 1, 0, 1, 1},
      {"qvsvc", 1, 1, 1, 1},  // existing: accepted unchanged
      {"CORP\\qvsvc", 0, 0, 0, 0},
      {"-rf", 1, 0, 0, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(QvRegCheckDomain(c.user), c.domain) << i;
    EXPECT_EQ(QvRegCheckUser(c.user), c.before) << i;
    EXPECT_EQ(QvRegAddUser(c.user, "secret"), c.add) << i;
    EXPECT_EQ(QvRegCheckUser(c.user), c.after) << i;
  }
  const std::string passwd = port::TestReadText(dir_ + "/root/etc/passwd");
  EXPECT_NE(passwd.find("qvsvc:x:"), std::string::npos) << passwd;
  EXPECT_NE(passwd.find("Orvex Service Logon User"), std::string::npos) << passwd;
  // The group file starts with root and users alone, so this group came with the added accounts.
  EXPECT_NE(port::TestReadText(dir_ + "/root/etc/group").find("vorlane:x:"), std::string::npos);
  // The password handed to QvRegAddUser must not turn up in the account files as plain text.
  EXPECT_EQ(port::TestReadText(dir_ + "/root/etc/shadow").find("secret"), std::string::npos);
  EXPECT_EQ(::getenv("QV_UNIT_ROOT") != nullptr, true);
}

TEST_F(RegUtlTest, MiscellaneousExports) {
  char host[QV_HOST_NAME_BUFFER] = {};
  EXPECT_EQ(QvGetHostName(host), 1);
  EXPECT_EQ(std::string(host).find('.'), std::string::npos);
  EXPECT_FALSE(std::string(host).empty());

  char version[QV_VERSION_BUFFER] = "junk";
  EXPECT_EQ(QvGetVersionNumber((std::string(QV_BIN_DIR) + "/qvsetup").c_str(), version), 1);
  // Position 0, not merely found: the version has to begin with 5.5.
  EXPECT_EQ(std::string(version).find("5.5"), 0u) << version;
  // Filled again so that the failing call below is seen to empty the buffer and not just leave it
  // alone.
  std::strcpy(version, "junk");
  const std::string plain = dir_ + "/plain";
  port::TestWriteText(plain, "no note here");
  EXPECT_EQ(QvGetVersionNumber(plain.c_str(), version), 0);
  EXPECT_STREQ(version, "");

  const std::string marker = dir_ + "/ran";
  // The marker is checked as soon as the call returns, so this holds only if the export waited for
  // the program to end.
  EXPECT_EQ(QvLaunchAndWait(1, ("/usr/bin/touch \"" + marker + "\"").c_str()), 1);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(QvLaunchAndWait(0, (dir_ + "/no-such-program").c_str()), 0);

  char type[QV_PRINTER_TYPE_BUFFER] = {};
  EXPECT_EQ(QvPrnGetPrinterType("any", type), 1);
  EXPECT_STREQ(type, "Garbage");
  char proc[QV_PRINT_PROC_DIR_BUFFER] = {};
  EXPECT_EQ(QvPrnGetPrintProcDir(proc), 1);
  // "/filter" has seven characters; substr throws for a shorter path, which also fails the test.
  EXPECT_EQ(std::string(proc).substr(std::string(proc).size() - 7), "/filter");
}

TEST_F(RegUtlTest, PrintersOnThePrivateScheduler) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  port::TcpSink sink;
  const std::string uri = "socket://127.0.0.1:" + std::to_string(sink.port());
  EXPECT_EQ(QvPrnAddPrinter("QvRaw1", uri.c_str(), "QvPrint", "first"), 0);
  EXPECT_EQ(QvPrnAddPrinter("QvRaw1", uri.c_str(), "QvPrint", "again"), 0);  // exists: 0
  EXPECT_EQ(QvPrnAddPrinter("QvRaw2", uri.c_str(), "QvPrint", "second"), 0);
  EXPECT_EQ(QvPrnAddPrinter("QvRaw3", uri.c_str(), "QvPrint", "third"), 0);
  EXPECT_EQ(QvPrnAddPrinter("bad name", uri.c_str(), "QvPrint", ""), 1);

  char name[QV_PRINTER_NAME_BUFFER] = {};
  char share[QV_PRINTER_NAME_BUFFER] = {};
  // New queues are unshared: the walk is empty until the administrator shares two.
  EXPECT_EQ(QvPrnGetNextPrinter(name, share), 0);
  std::string error;
  // QvRaw2 stays unshared between two shared queues, so the walk must skip it and still go on to
  // QvRaw3.
  ASSERT_TRUE(port::TestRunToEnd({"lpadmin", "-p", "QvRaw1", "-o", "printer-is-shared=true"}, error)) << error;
  ASSERT_TRUE(port::TestRunToEnd({"lpadmin", "-p", "QvRaw3", "-o", "printer-is-shared=true"}, error)) << error;
  // The second walk needs no reset: the call that returned 0 at the end also put the walk back to
  // its start.
  for (int walk = 0; walk < 2; ++walk) {
    std::vector<std::string> seen;
    while (QvPrnGetNextPrinter(name, share)) {
      EXPECT_STREQ(name, share);
      seen.push_back(name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"QvRaw1", "QvRaw3"})) << "walk " << walk;
  }
  // A reset in the middle starts the walk over.
  ASSERT_EQ(QvPrnGetNextPrinter(name, share), 1);
  EXPECT_STREQ(name, "QvRaw1");
  // The reset is asked for through the name buffer, which is input as well as output. It fetches
  // no printer and so returns 0.
  std::strcpy(name, "GetNextPrinterListReset");
  EXPECT_EQ(QvPrnGetNextPrinter(name, share), 0);
  EXPECT_STREQ(name, "GetNextPrinterListReset");  // a reset leaves the buffers alone
  // With the reset word still in the buffer the next call would reset again instead of fetching.
  name[0] = '\0';
  ASSERT_EQ(QvPrnGetNextPrinter(name, share), 1);
  EXPECT_STREQ(name, "QvRaw1");
  EXPECT_EQ(QvPrnGetNextPrinter(nullptr, share), 0);

  // Removal does not depend on sharing: QvRaw2 was absent from the walks but can be removed, once.
  EXPECT_EQ(QvPrnRemovePrinter("QvRaw2"), 1);
  EXPECT_EQ(QvPrnRemovePrinter("QvRaw2"), 0);
}

}  // namespace
