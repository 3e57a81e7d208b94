// The registry stand-in: values beside sub-keys, the default value, the three roots, keys
// of the one-file layout read and converted, refused key paths, malformed key files,
// enumeration and deletion. Results are checked in the files the store leaves on disk.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "port/registry.h"

namespace fs = std::filesystem;

namespace {

using port::RegistryRoot;

// Reads the file byte for byte; binary mode and the whole-buffer copy keep line ends and NULs as
// they are on disk. A file that cannot be opened gives an empty string, so a missing key file
// shows up as a mismatch with the expected text and not as an error of its own.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plants a file without going through the store, which is how the tests lay down old-layout keys,
// malformed files and strays. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the next registry call sees the whole text.
void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every entry below dir, relative, sorted: what a call left on disk.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> out;
  // The iterator would throw on a missing directory. Returning an empty list lets a test state
  // "nothing was created" and "nothing is left" in the same way.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  // Directory order is unspecified, so the paths are sorted by bytes to be comparable with a
  // literal list. A key therefore comes before its own files: "ZURAZI", "ZURAZI/@lock",
  // "ZURAZI/@values".
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each test an empty store. SetUp points the two environment variables that the store takes
// its directories from into a fresh temporary directory, so they must be set before the first
// registry call of a test. Machine keys then land under state/registry and user keys under
// user/vorlane/registry. The environment belongs to the whole process, so two of these tests
// cannot run at once in one process.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/qvreg-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_ / "user").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QV_STATE_DIR");
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(dir_);
  }
  // The directory behind kLocalMachine. It builds the path without creating it, so a test can
  // check that the directory does not exist.
  fs::path Machine() const { return dir_ / "state/registry"; }
  fs::path dir_;
};

TEST_F(RegistryTest, AKeyHoldsValuesAndSubKeysAtOnce) {
  const std::string profiles = "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kCurrentUser, profiles, "DefaultProfile", "Sales")) << port::RegistryLastError();
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kCurrentUser, profiles + "\\Sales", "Flags", 7));
  // A forward slash separates key parts just as a backslash does: this makes Archive a sibling of
  // Sales.
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kCurrentUser, profiles + "/Archive", "Store", "C:\\mail\\a.pst"));
  // Setting again replaces the value, under the name's first spelling, in its place.
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kCurrentUser, profiles, "Count", "2"));
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kCurrentUser, profiles, "defaultprofile", "Archive"));

  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kCurrentUser, profiles, "DEFAULTPROFILE"), "Archive");
  EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kCurrentUser, profiles + "\\Sales", "Flags"), 7u);
  // A value of the other type is not found as this one.
  EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kCurrentUser, profiles, "Count"), std::nullopt);
  // Sales was made before Archive, so the expected order shows that sub-keys are listed by name
  // and not by creation.
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kCurrentUser, profiles), (std::vector<std::string>{"Archive", "Sales"}));
  auto values = port::RegistryValues(RegistryRoot::kCurrentUser, profiles);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2u);
  // Values, unlike sub-keys, keep the order in which they were first set: rewriting DefaultProfile
  // after Count was added does not move it to the end.
  EXPECT_EQ((*values)[0].name, "DefaultProfile");
  EXPECT_EQ((*values)[1].name, "Count");

  const fs::path key = dir_ / "user/vorlane/registry/Software/Microsoft/Windows Messaging Subsystem/Profiles";
  // Pins the format on disk: one line per value, name, "=", type, ":", data. Other tests write
  // such files by hand, so a change of format has to be made there as well.
  EXPECT_EQ(Slurp(key / "@values"), "DefaultProfile=sz:Archive\nCount=sz:2\n");
  EXPECT_EQ(Slurp(key / "Sales/@values"), "Flags=dword:7\n");
  // The data is stored raw, with no escaping of backslashes. It holds a colon too, so a reader has
  // to end the type at the first colon after the equals sign.
  EXPECT_EQ(Slurp(key / "Archive/@values"), "Store=sz:C:\\mail\\a.pst\n");
  // The user's keys are the user's: nothing went to the machine's root.
  EXPECT_FALSE(fs::exists(Machine()));
}

TEST_F(RegistryTest, TheDefaultValueOfAClassesKey) {
  const std::string key = "CLSID\\{8F3C2A10-5D4B-4E21-9A77-0C1D2E3F4A5B}\\CFGFile";
  // A value that was never set is nullopt and not an empty text, even when the key itself does not
  // exist.
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kClassesRoot, key, ""), std::nullopt);
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kClassesRoot, key, "", "/srv/forms/order.cfg"));
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kClassesRoot, key, "Version", 3));
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kClassesRoot, key, ""), "/srv/forms/order.cfg");
  // The classes live in the machine's SOFTWARE\Classes, as the machine registered them.
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, "SOFTWARE\\Classes\\" + key, ""), "/srv/forms/order.cfg");
  EXPECT_EQ(port::RegistryRootDir(RegistryRoot::kClassesRoot), (Machine() / "SOFTWARE/Classes").string());
  // The default value has the empty name, so its line starts directly with "=".
  EXPECT_EQ(Slurp(Machine() / "SOFTWARE/Classes/CLSID/{8F3C2A10-5D4B-4E21-9A77-0C1D2E3F4A5B}/CFGFile/@values"),
            "=sz:/srv/forms/order.cfg\nVersion=dword:3\n");
}

TEST_F(RegistryTest, RootsAndTheirDirectories) {
  struct Case {
    RegistryRoot root;
    fs::path dir;
  } cases[] = {
      {RegistryRoot::kLocalMachine, dir_ / "state/registry"},
      {RegistryRoot::kCurrentUser, dir_ / "user/vorlane/registry"},
      {RegistryRoot::kClassesRoot, dir_ / "state/registry/SOFTWARE/Classes"},
  };
  // Compares paths as text; none of these directories has been made by the test at this point.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(port::RegistryRootDir(cases[i].root), cases[i].dir.string()) << "case " << i;
  // Without XDG_STATE_HOME the user's root falls back to .local/state below HOME. The new result
  // within the same test also shows that the environment is read again at each call and not kept
  // from the first one.
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", (dir_ / "home").c_str(), 1);
  EXPECT_EQ(port::RegistryRootDir(RegistryRoot::kCurrentUser), (dir_ / "home/.local/state/vorlane/registry").string());
}

TEST_F(RegistryTest, KeyNamesAreFoundWithoutRegardToCase) {
  // The set-up writes the service key in its own spelling; the reader asks in lower case.
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\DiZAzadAvavovi",
                                    "ConfigFile", "/etc/vorlane/qvemsrvr.ini"));
  const std::string asked = "system\\currentcontrolset\\services\\DiZAzadAvavovi";
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, asked, "ConfigFile"), "/etc/vorlane/qvemsrvr.ini");
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kLocalMachine, asked, "Start", 3));
  // One branch, in the first spelling: the write through the lower-case path went into the
  // existing directories. Had it been taken literally, a second tree
  // "system/currentcontrolset/services" would stand beside this one.
  EXPECT_EQ(Tree(Machine()), (std::vector<std::string>{"SYSTEM", "SYSTEM/CurrentControlSet", "SYSTEM/CurrentControlSet/Services",
                                                       "SYSTEM/CurrentControlSet/Services/DiZAzadAvavovi",
                                                       "SYSTEM/CurrentControlSet/Services/DiZAzadAvavovi/@lock",
                                                       "SYSTEM/CurrentControlSet/Services/DiZAzadAvavovi/@values"}));
  EXPECT_TRUE(port::RegistryKeyExists(RegistryRoot::kLocalMachine, "System\\CURRENTCONTROLSET"));
}

TEST_F(RegistryTest, AKeyFileOfTheOldLayoutIsReadThenConverted) {
  const std::string key = "SYSTEM\\CurrentControlSet\\Services\\VorlaneOrbanel\\Servers\\ZURAZI";
  const fs::path file = Machine() / "SYSTEM/CurrentControlSet/Services/VorlaneOrbanel/Servers/ZURAZI";
  // The line ends are mixed on purpose: the reader has to drop the CR of the first line, or "41\r"
  // would not parse as a number.
  Put(file, "SpoolId=dword:41\r\nOwner=sz:print room\n");
  // In the old layout the lock is a file beside the key, named after it with ".lock" added; in the
  // directory layout it is "@lock" inside the key.
  Put(file.string() + ".lock", "");

  // The overload without a root works on the machine's root, where the file was put.
  EXPECT_EQ(port::RegistryGetDword(key, "SpoolId"), 41u);
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, key, "owner"), "print room");
  // A key that is still a plain file exists but can have nothing below it, so the answer is an
  // empty list and not the nullopt of a missing key.
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kLocalMachine, key), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_regular_file(file)) << "reading changes nothing";

  // The first write is what converts the key: the file becomes a directory of the same name and
  // its old lines move into "@values" along with the change.
  ASSERT_TRUE(port::RegistrySetDword(key, "SpoolId", 42)) << port::RegistryLastError();
  ASSERT_TRUE(fs::is_directory(file));
  // SpoolId goes from 41 to 42 and stays on the first line, Owner is carried over untouched, and
  // the CRLF has become a plain newline.
  EXPECT_EQ(Slurp(file / "@values"), "SpoolId=dword:42\nOwner=sz:print room\n");
  // The old lock and the directory built aside are gone; only the key is left.
  EXPECT_EQ(Tree(file.parent_path()), (std::vector<std::string>{"ZURAZI", "ZURAZI/@lock", "ZURAZI/@values"}));
  // Now it can have sub-keys too.
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, key + "\\Queue", "Name", "raw"));
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kLocalMachine, key), std::vector<std::string>{"Queue"});
  EXPECT_EQ(port::RegistryGetDword(key, "SpoolId"), 42u);
}

TEST_F(RegistryTest, WritersRacingToConvertAnOldKeyLoseNoValue) {
  // Writers that find the key file, wait on its old lock and find a directory when they
  // get it, go on under the directory's lock: every value arrives.
  const fs::path file = Machine() / "Software/Race";
  // The single old value is the one most easily lost: a writer that started from an empty key
  // instead of the converted file would drop it.
  Put(file, "Old=sz:kept\n");
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  // The threads count failures here and the main thread checks the sum after the joins, so the
  // count has to be atomic.
  std::atomic<int> failed{0};
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([i, &failed] {
      if (!port::RegistrySetDword(RegistryRoot::kLocalMachine, "Software\\Race", "W" + std::to_string(i), i)) ++failed;
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failed.load(), 0);
  auto values = port::RegistryValues(RegistryRoot::kLocalMachine, "Software\\Race");
  ASSERT_TRUE(values);
  // Eight new values and the old one make 9. Fewer would mean that one writer saved a list it had
  // read before another's change.
  EXPECT_EQ(values->size(), kWriters + 1u);
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, "Software\\Race", "Old"), "kept");
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kLocalMachine, "Software\\Race", "W" + std::to_string(i)),
              static_cast<std::uint32_t>(i));
  // All writers ended up in one directory with one lock; neither the old lock nor a half-built
  // directory remains.
  EXPECT_EQ(Tree(file.parent_path()), (std::vector<std::string>{"Race", "Race/@lock", "Race/@values"}));
}

TEST_F(RegistryTest, AnOldKeyFileOnTheWayToANewKeyKeepsItsValues) {
  // An old-layout file stands exactly where the new path needs a directory, so creating a key
  // three levels below it has to convert it first.
  Put(Machine() / "Software/Orvex", "PathName=sz:/opt/vorlane\n");
  ASSERT_TRUE(port::RegistryCreateKey(RegistryRoot::kLocalMachine, "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr"));
  EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, "Software\\Orvex", "PathName"), "/opt/vorlane");
  EXPECT_EQ(Slurp(Machine() / "Software/Orvex/@values"), "PathName=sz:/opt/vorlane\n");
  EXPECT_TRUE(port::RegistryKeyExists(RegistryRoot::kLocalMachine, "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr"));
  // A key that was created but holds no values gives an empty list; nullopt is kept for a key that
  // is missing or cannot be read. The "5.5" part also shows that dots within a name are allowed,
  // while "." and ".." as whole parts are not.
  EXPECT_EQ(port::RegistryValues(RegistryRoot::kLocalMachine, "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr"),
            std::vector<port::RegistryValue>{});
}

TEST_F(RegistryTest, HostileKeyPathsAreRefusedAndTouchNothing) {
  // The key with a NUL needs its explicit length of 12 (8 + 1 + 3 bytes), or the string would end
  // before the NUL. The names "@values" and "@lock" are refused because the store keeps its own
  // files under them. The last case is one byte over the path limit: (max - 1) + 1 + 1 = max + 1.
  struct Case {
    std::string key;
    int error;
  } cases[] = {
      {"..", EINVAL},
      {"Software\\..\\..\\..\\etc", EINVAL},
      {"Software/../x", EINVAL},
      {"Software\\.\\x", EINVAL},
      {"Software\\\\x", EINVAL},
      {"\\Software", EINVAL},
      {"Software\\", EINVAL},
      {"Software\\x\ny", EINVAL},
      {std::string("Software\\x\0y", 12), EINVAL},
      {"Software\\\x7f", EINVAL},
      {"Software\\@values", EINVAL},
      {"@lock", EINVAL},
      {"Software\\" + std::string(256, 'k'), ENAMETOOLONG},
      {std::string(port::kRegistryMaxKeyPath - 1, 'a') + "\\b", ENAMETOOLONG},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser, RegistryRoot::kClassesRoot}) {
      // Cleared first, so that a value left by an earlier round cannot pass for this call's error.
      errno = 0;
      EXPECT_FALSE(port::RegistrySetText(root, c.key, "v", "x")) << "case " << i;
      EXPECT_EQ(errno, c.error) << "case " << i;
      EXPECT_FALSE(port::RegistryLastError().empty()) << "case " << i;
      EXPECT_FALSE(port::RegistryCreateKey(root, c.key)) << "case " << i;
      EXPECT_FALSE(port::RegistryDeleteKey(root, c.key)) << "case " << i;
      EXPECT_EQ(port::RegistryGetText(root, c.key, "v"), std::nullopt) << "case " << i;
      // The path lookup itself gives an empty string for a refused key, so a caller must test for
      // that before using the result as a file name.
      EXPECT_EQ(port::RegistryKeyPath(root, c.key), "") << "case " << i;
    }
  }
  // Compares the whole temporary directory and not just one root: a refusal has to come before
  // even the state directories are made.
  EXPECT_EQ(Tree(dir_), std::vector<std::string>{}) << "a refused path made something";
  // The longest path allowed still works.
  const std::string longest = std::string(200, 'a') + "\\" + std::string(port::kRegistryMaxKeyPath - 201, 'b');
  ASSERT_EQ(longest.size(), port::kRegistryMaxKeyPath);
  EXPECT_FALSE(port::RegistrySetText(RegistryRoot::kLocalMachine, longest, "v", "x"))
      << "a part of 823 bytes is longer than a file name";
  // Both parts have 255 bytes, the longest file name that common Linux file systems take, and the
  // path of 511 bytes is well within its own limit.
  EXPECT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, std::string(255, 'a') + "\\" + std::string(255, 'b'), "v", "x"));
}

TEST_F(RegistryTest, NamesAndTextsTheFileCannotHoldAreRefused) {
  // Each case would read back as something else from a file of one "name=type:data" line per
  // value: an "=" would end the name early, a newline would start another line, and a CR at the
  // end would be dropped as part of the line end.
  struct Case {
    std::string name;
    std::string text;
  } cases[] = {
      {"a=b", "x"},
      {"a\nb", "x"},
      {"a\rb", "x"},
      {"v", "line\nnext"},
      {"v", "cr\r"},
      {"v", std::string("nul\0", 4)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    errno = 0;
    EXPECT_FALSE(port::RegistrySetText(RegistryRoot::kLocalMachine, "Software\\T", cases[i].name, cases[i].text)) << "case " << i;
    EXPECT_EQ(errno, EINVAL) << "case " << i;
  }
  // The key Software\T must not appear either: name and text are checked before the key is
  // created.
  EXPECT_EQ(Tree(dir_), std::vector<std::string>{});
}

TEST_F(RegistryTest, AMalformedKeyFileIsReportedAndNeverRewritten) {
  // The line number counts from 1 and includes blank lines, so in the case with an empty second
  // line the bad one is number 3. 4294967296 is 2^32, one more than a dword can hold.
  struct Case {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"Good=sz:kept\nno equals sign here\n", 2},
      {"Good=sz:kept\nN=dword:12x\n", 2},
      {"Good=sz:kept\nN=dword:4294967296\n", 2},
      {"Good=sz:kept\nN=dword:\n", 2},
      {"Good=sz:kept\nN=dword:-1\n", 2},
      {"Good=sz:kept\n\nB=binary:00ff\n", 3},
      {"Good=sz:kept\nB=text\n", 2},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string key = "Software\\Bad" + std::to_string(i);
    const fs::path file = Machine() / ("Software/Bad" + std::to_string(i)) / "@values";
    Put(file, cases[i].text);
    // Reading one value still works when another line is bad, so a damaged file does not take away
    // the values that can be read.
    EXPECT_EQ(port::RegistryGetText(RegistryRoot::kLocalMachine, key, "Good"), "kept") << "case " << i;
    EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kLocalMachine, key, "N"), std::nullopt) << "case " << i;
    errno = 0;
    // A write has to rewrite the whole file, and the line it cannot parse would be lost on the
    // way. It is refused with EBADMSG instead.
    EXPECT_FALSE(port::RegistrySetText(RegistryRoot::kLocalMachine, key, "New", "x")) << "case " << i;
    EXPECT_EQ(errno, EBADMSG) << "case " << i;
    const std::string where = file.string() + " line " + std::to_string(cases[i].line);
    EXPECT_NE(port::RegistryLastError().find(where), std::string::npos) << "case " << i << ": " << port::RegistryLastError();
    // Listing fails as a whole; a partial list would look like a complete one to the caller.
    EXPECT_EQ(port::RegistryValues(RegistryRoot::kLocalMachine, key), std::nullopt) << "case " << i;
    EXPECT_FALSE(port::RegistryDeleteValue(RegistryRoot::kLocalMachine, key, "Good")) << "case " << i;
    // Neither the refused write nor the refused deletion may change a byte.
    EXPECT_EQ(Slurp(file), cases[i].text) << "case " << i;
  }
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  const std::string key = "System\\CurrentControlSet\\Services\\EventLog\\Application\\DiZAzadAvavovi";
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kLocalMachine, key, "EventMessageFile", "/opt/vorlane/bin/qvemsrvr"));
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kLocalMachine, key, "TypesSupported", 7));
  // Also makes "Sub" on the way, so the deletion further down has two levels to clear.
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kLocalMachine, key + "\\Sub\\Deeper", "X", 1));
  ASSERT_TRUE(port::RegistrySetDword(RegistryRoot::kLocalMachine, "System\\CurrentControlSet\\Services\\EventLog\\Application\\VorlaneOrbanel", "X", 1));

  // Value names are matched without regard to case when deleting, as they are when reading.
  ASSERT_TRUE(port::RegistryDeleteValue(RegistryRoot::kLocalMachine, key, "typessupported"));
  EXPECT_EQ(port::RegistryGetDword(RegistryRoot::kLocalMachine, key, "TypesSupported"), std::nullopt);
  errno = 0;
  EXPECT_FALSE(port::RegistryDeleteValue(RegistryRoot::kLocalMachine, key, "TypesSupported"));
  EXPECT_EQ(errno, ENOENT);
  const fs::path app = Machine() / "System/CurrentControlSet/Services/EventLog/Application";
  EXPECT_EQ(Slurp(app / "DiZAzadAvavovi/@values"), "EventMessageFile=sz:/opt/vorlane/bin/qvemsrvr\n");

  // The key goes with its sub-keys; its sibling stays.
  ASSERT_TRUE(port::RegistryDeleteKey(RegistryRoot::kLocalMachine, key));
  EXPECT_FALSE(port::RegistryKeyExists(RegistryRoot::kLocalMachine, key));
  EXPECT_EQ(Tree(app), (std::vector<std::string>{"VorlaneOrbanel", "VorlaneOrbanel/@lock", "VorlaneOrbanel/@values"}));
  errno = 0;
  EXPECT_FALSE(port::RegistryDeleteKey(RegistryRoot::kLocalMachine, key));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // The empty path means the root itself. Deleting it is refused with EINVAL, so an empty string
  // passed by mistake cannot wipe the whole store.
  EXPECT_FALSE(port::RegistryDeleteKey(RegistryRoot::kLocalMachine, ""));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  // nullopt with ENOENT tells a missing key from one that has no sub-keys, which gives an empty
  // list.
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kLocalMachine, key), std::nullopt);
  EXPECT_EQ(errno, ENOENT);

  // A key of the old layout goes with its lock file.
  Put(app / "Old", "X=dword:1\n");
  // Left behind, this lock would be a stray beside a key that no longer exists.
  Put(app / "Old.lock", "");
  ASSERT_TRUE(port::RegistryDeleteKey(RegistryRoot::kLocalMachine, "System\\CurrentControlSet\\Services\\EventLog\\Application\\Old"));
  EXPECT_FALSE(fs::exists(app / "Old"));
  EXPECT_FALSE(fs::exists(app / "Old.lock"));
}

TEST_F(RegistryTest, SubKeysLeaveOutTheStoresOwnFiles) {
  // A leading dot is allowed in a part: file extensions are registered as keys of this form.
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kClassesRoot, ".pdf", "", "AcroExch.Document"));
  ASSERT_TRUE(port::RegistrySetText(RegistryRoot::kClassesRoot, "CLSID", "", "x"));
  // A key being built aside, an old key's lock and a stray file are not keys.
  fs::create_directories(Machine() / "SOFTWARE/Classes/@new.abc123");
  // There is no key "Other" to go with it, so the file has to be left out for its own name.
  Put(Machine() / "SOFTWARE/Classes/Other.lock", "");
  // The empty path lists the root's own sub-keys. "." sorts before "C", which puts ".pdf" first.
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kClassesRoot, ""), (std::vector<std::string>{".pdf", "CLSID"}));
  // The machine's root shows SOFTWARE although no call here used that root, because the classes
  // are stored below it.
  EXPECT_EQ(port::RegistrySubKeys(RegistryRoot::kLocalMachine, ""), std::vector<std::string>{"SOFTWARE"});
}

}  // namespace
