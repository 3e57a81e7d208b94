// The preference store in INI files under a private XDG_CONFIG_HOME: where a root key's
// file lives, what it holds (read back by a second process and by Python's configparser),
// refused roots, damaged files, and writers in two processes at once.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "lib/core/collection.h"
#include "lib/core/encodings.h"
#include "lib/core/tests/text.h"
#include "lib/platform/environment.h"
#include "lib/platform/ini_store.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefholder.h"
#include "lib/platform/qvprefmap.h"

// Each test runs against an empty temporary directory that the fixture names in XDG_CONFIG_HOME
// before the test body makes a handler, so the user's own settings are not touched. The tests save
// through one handler and check the result from several sides: Load, the raw bytes of the file, a
// forked child, a spawned Python. Others plant a file by hand first and then read and save over
// it. The last one goes up a level and reaches the store through a preference map and the default
// environment. The environment variable belongs to the whole process, so the fixture puts it back
// after each test.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Holds the temporary directory and what is needed to restore XDG_CONFIG_HOME. Forked children
// inherit the variable, so they work on the same store as the parent.
class PrefStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/qvprefs-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    home_ = dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied before setenv runs, because the pointer from getenv may no longer hold
    // the old value afterwards.
    if (old) saved_ = old;
    // A variable that was set but empty differs from one that was not set; saved_ is empty in both
    // cases, so this flag tells TearDown which to restore.
    hadOld_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail a test that passed.
    fs::remove_all(home_, ec);
  }
  // Returns the bytes as they are on disk, carriage returns and nuls included. A file that cannot
  // be opened gives an empty string, the same as an empty file.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Passes a marker as the default, so a missing key shows up as "(default)" and cannot be
  // confused with a stored empty text. The handler is expected to answer 1 whether the key was
  // found or not.
  static std::u16string Load(qvPrefHandler& h, const char16_t* section, const char16_t* key) {
    qvString out;
    EXPECT_EQ(h.Load(qvString(section), qvString(key), qvString(u"(default)"), out), 1);
    return U(out);
  }
  // Runs f in a child process; its exit status (0 when f answers true).
  static int InChild(auto&& f) {
    const pid_t pid = ::fork();
    // _exit ends the child at once, without the exit handlers and stream flushing it inherited
    // from the test program; a plain return would let the child go on running the remaining tests.
    if (pid == 0) ::_exit(f() ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status; 128 keeps it apart from the 0 and 1 that f can
    // produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  std::string home_, saved_;
  bool hadOld_ = false;
};

TEST_F(PrefStore, WhereAndWhat) {
  qvTestPrefHandler h;  // the default root
  EXPECT_EQ(U(h.Root()), u"Software\\Test\\5.0");
  // The parts of the root become directories and the last one the file name. The ".ini" is
  // appended to "5.0", not put in place of ".0".
  const std::string file = home_ + "/vorlane/Software/Test/5.0.ini";
  EXPECT_EQ(h.Path(), file);
  EXPECT_EQ(Load(h, u"Mail", u"Host"), u"(default)");  // no file yet
  h.Save(qvString(u"Mail"), qvString(u"Host"), qvString(u"smtp.example"));
  h.Save(qvString(u"Mail"), qvString(u"Port"), qvString(u"25"));
  h.Save(qvString(u"News"), qvString(u"Host"), qvString(u"nntp.example"));
  // Sections and keys stand in the order they were first saved, with one blank line between
  // sections and none at the end.
  EXPECT_EQ(Slurp(file), "[Mail]\nHost=smtp.example\nPort=25\n\n[News]\nHost=nntp.example\n");
  EXPECT_EQ(Load(h, u"mail", u"HOST"), u"smtp.example");  // names as the registry's: any case
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: the owner alone may
  // read and write the file, and enter the directories checked next.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* dir : {"/vorlane", "/vorlane/Software", "/vorlane/Software/Test"}) {
    ASSERT_EQ(::stat((home_ + dir).c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
  qvArray<qvString> names;
  EXPECT_EQ(h.EnumPrefs(qvString(u"Mail"), names), 1);
  ASSERT_EQ(names.Count(), 2u);
  EXPECT_EQ(U(names[0]), u"Host");
  EXPECT_EQ(U(names[1]), u"Port");
  qvArray<qvString> none;
  // A section that does not exist is no error: the call still answers 1 and the array stays empty.
  EXPECT_EQ(h.EnumPrefs(qvString(u"Nowhere"), none), 1);
  EXPECT_EQ(none.Count(), 0u);
  h.Delete(qvString(u"Mail"), qvString(u"Host"));
  EXPECT_EQ(Load(h, u"Mail", u"Host"), u"(default)");
  EXPECT_EQ(Load(h, u"Mail", u"Port"), u"25");
  // A forward slash divides the root just as a backslash does.
  EXPECT_EQ(qvTestPrefHandler(qvString(u"Vendor/Mailer")).Path(), home_ + "/vorlane/Vendor/Mailer.ini");
}

TEST_F(PrefStore, TextsSurviveInASecondProcess) {
  unsigned char blob[1536];
  // 7 is odd, so the bytes run through all 256 values before they repeat, six times over in 1536
  // bytes. Encoded that makes 1536 / 3 * 4 = 2048 characters besides the line breaks, which the
  // store has to carry inside a single value.
  for (size_t i = 0; i < sizeof blob; ++i) blob[i] = static_cast<unsigned char>(i * 7 + 3);
  const qvString base64 = Base64Encode(blob, sizeof blob, 1);  // 2 KB in lines of 76
  ASSERT_GT(base64.Length(), 2000u);
  struct Case {
    qvString section, key, value;
  } cases[] = {
      {u"Mail", u"Blank", u" "},
      {u"Mail", u"Lines", u"one\ntwo\r\nthree\n"},
      {u"Mail", u"Equals", u"a=b==c"},
      {u"Mail", u"Bracket", u"]"},
      {u"Mail", u"Quotes", u"\"quoted\" and \\ back\\"},
      {u"Mail", u"Edges", u"  lead and trail\t"},
      {u"Mail", u"Comment", u"; not a comment"},
      {u"Mail", u"Unicode", u"Gr\u00f6\u00dfe \u20ac"},
      {u"Mail", u"Binary", base64},
      {u"Mail", u"a=b", u"key with an equals sign"},
      {u"Mail", u"[k]", u"key in brackets"},
      {u"Mail", u";semi", u"key like a comment"},
      {u"Mail", u" spaced ", u"key with blanks"},
      {u"Odd]Section", u"k", u"v"},
      {u"Options\\Fonts", u"Size", u"12pt"},
  };
  qvTestPrefHandler writer;
  // Several keys would be misread if written as they stand: "a=b" would split at its first equals
  // sign, "[k]" would look like a header and ";semi" like a comment. The reader must get the same
  // names back, so the keys need escaping as much as the values.
  for (const Case& c : cases) writer.Save(c.section, c.key, c.value);
  // A failed EXPECT inside the child would be recorded only in the child's memory, so the lambda
  // answers with a bool that travels back as the exit status.
  EXPECT_EQ(InChild([&] {
              qvTestPrefHandler reader;
              for (const Case& c : cases) {
                qvString out;
                reader.Load(c.section, c.key, qvString(u"missing"), out);
                if (!out.Equals(c.value)) return false;
              }
              return true;
            }),
            0);
}

TEST_F(PrefStore, ConfigparserReadsIt) {
  qvTestPrefHandler h(qvString(u"Vendor\\Mail\\2.0"));
  struct Case {
    const char16_t *section, *key, *value;
  } plain[] = {
      {u"Mail", u"Host", u"smtp.example"}, {u"Mail", u"User", u"anna"}, {u"Options", u"Width", u"2.5cm"},
      {u"Accounts", u"work", u"yes"},      {u"Accounts", u"home", u"no"},
  };
  for (const Case& c : plain) h.Save(qvString(c.section), qvString(c.key), qvString(c.value));
  // This value is not compared below. It is here so that the file holds an escaped line which
  // configparser must get past without an error.
  h.Save(qvString(u"Mail"), qvString(u"Signature"), qvString(u"Regards,\nAnna"));  // escaped: not plain
  std::string script = home_ + "/read.py", out = home_ + "/out.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // script before Python starts. In the script, optionxform = str keeps the case of the keys; by
  // default configparser would lower it and "Host|smtp.example" would not be found.
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1], encoding='utf-8')\n"
                           "for s in c.sections():\n"
                           "    print('[' + s + ']')\n"
                           "    for k, v in c.items(s):\n"
                           "        print(k + '|' + v)\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output, so what the script prints lands in out.txt.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string file = h.Path();
  // The array points into the local strings, which must stay alive and unchanged until the spawn;
  // the null ends the list. The INI file arrives in the script as sys.argv[1].
  char* argv[] = {const_cast<char*>("python3"), script.data(), file.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(out);
  // A set is enough because the order of the sections and keys does not matter here, only that
  // each expected line was printed.
  std::set<std::string> lines;
  std::istringstream text(Slurp(out));
  for (std::string line; std::getline(text, line);) lines.insert(line);
  for (const char* section : {"[Mail]", "[Options]", "[Accounts]"}) EXPECT_TRUE(lines.count(section)) << section;
  for (const Case& c : plain) {
    const std::string line = IniUtf8(c.key) + "|" + IniUtf8(c.value);
    EXPECT_TRUE(lines.count(line)) << line;
  }
}

TEST_F(PrefStore, RefusedRoots) {
  // A root is refused as soon as one part is "..", "." or empty. The doubled backslash gives an
  // empty part in the middle, "trailing\" one at the end and "\lead" one at the start.
  const char16_t* roots[] = {u"..",          u"Software\\..\\..\\x", u"Software\\\\Test", u".\\x",
                             u"Software\\.", u"a/../../b",           u"trailing\\",       u"\\lead"};
  for (const char16_t* root : roots) {
    // The braces are needed: with parentheses the line would declare a function h that takes a
    // qvString named root.
    qvTestPrefHandler h{qvString(root)};
    // An empty path marks a refused root. The handler still works as an empty store: a save is
    // dropped, a load gives the default and an enumeration answers 1.
    EXPECT_EQ(h.Path(), "") << IniUtf8(root);
    h.Save(qvString(u"Mail"), qvString(u"Host"), qvString(u"x"));
    EXPECT_EQ(Load(h, u"Mail", u"Host"), u"(default)");
    qvArray<qvString> names;
    EXPECT_EQ(h.EnumPrefs(qvString(u"Mail"), names), 1);
  }
  // A directory link that leads out of the store is refused too.
  fs::create_directories(home_ + "/vorlane");
  // The target of the link lies under home_ as well, so the scan at the end would also count a
  // file written through the link.
  fs::create_directories(home_ + "/outside");
  fs::create_directory_symlink(home_ + "/outside", home_ + "/vorlane/Link");
  qvTestPrefHandler linked{qvString(u"Link\\Mail")};
  EXPECT_EQ(linked.Path(), "");
  linked.Save(qvString(u"Mail"), qvString(u"Host"), qvString(u"x"));
  // Nothing was written anywhere.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(home_)) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);
}

TEST_F(PrefStore, DamagedFiles) {
  // One byte over the limit of 10,000; big.substr(1) is exactly 10,000 and must still load. The
  // two texts with nuls in the table carry explicit lengths, 25 and 21, since a string built from
  // a plain literal would end at the first nul.
  const std::string big(10001, 'x');
  struct Case {
    std::string text;
    const char16_t* host;  // the value of Mail/Host read from it
  } cases[] = {
      {"[Mail]\r\nHost=crlf\r\n", u"crlf"},
      {"; comment\n# another\n\n  [Mail]  \n  Host  =  padded  \n", u"padded"},
      {"Host=before any section\n[Mail]\n", u"(default)"},
      {"[Mail\nHost=broken header\n", u"(default)"},
      {"[Other]\nHost=x\n[Mail\nHost=not Other's\n", u"(default)"},
      {"[Mail]\nHost=first\nHost=second\n[mail]\nHost=third\n", u"first"},
      {"[Mail]\nnoequals\nHost\n=no key\nHost=found\n", u"found"},
      {"[Mail]\nHost=\"unclosed quote\n", u"unclosed quote"},
      {"[Mail]\nHost=ends in \\", u"ends in \\"},
      {"[Mail]\nHost=" + big + "\n", u"(default)"},  // longer than 10,000 bytes: missing
      {"[Mail]\nHost=" + big.substr(1) + "\n", nullptr},
      {std::string("[Mail]\nHost=bad \xff\xfe utf8\n"), u"bad "},
      {std::string("[Mail]\n\0\0\nHost=after nul\n", 25), u"after nul"},
      {std::string("[Mail]\nHost=cut\0here\n", 21), u"cut"},
  };
  const std::string file = home_ + "/vorlane/Software/Test/5.0.ini";
  fs::create_directories(fs::path(file).parent_path());
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << cases[i].text;
    qvTestPrefHandler h;
    const std::u16string got = Load(h, u"Mail", u"Host");
    // A null host stands for the value of 10,000 bytes, where the length alone is compared.
    if (cases[i].host) {
      EXPECT_EQ(got, cases[i].host) << "case " << i;
    } else {
      EXPECT_EQ(got.size(), 10000u) << "case " << i;
    }
    // A save keeps what could be read and adds to it.
    h.Save(qvString(u"Mail"), qvString(u"Added"), qvString(u"1"));
    // Adding a key must not disturb what was read before. In the case "ends in \" the file has no
    // final newline, so the added key has to start a line of its own or it would run into Host's
    // value.
    EXPECT_EQ(Load(h, u"Mail", u"Added"), u"1") << "case " << i;
    if (cases[i].host) {
      EXPECT_EQ(Load(h, u"Mail", u"Host"), cases[i].host) << "case " << i;
    }
  }
}

// A site edits the store by hand; the program's saves change only what they set or remove,
// and the file on disk keeps every other line where it stood.
TEST_F(PrefStore, HandEditedLinesSurviveASave) {
  const std::string file = home_ + "/vorlane/Software/Test/5.0.ini";
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << "; Vorlane settings, kept by hand\r\n"
                                           "Orphan=before any section\n"
                                           "\n"
                                           "[Mail]   ; the mail agent\n"
                                           "# the relay\n"
                                           "  Host =  relay.example  \n"
                                           "Port=25\n"
                                           "this line is no setting\n"
                                           "Host=shadowed, never read\n"
                                           "Retries=3\n"
                                           "\n"
                                           "[Broken\n"
                                           "Lost=under a damaged header\n"
                                           "[Print]\n"
                                           "Tray=2\n";
  qvTestPrefHandler h;
  // Five operations, each with its own mark on the file: a value replaced on its line, a key added
  // to a section, a save that changes nothing, a key removed, and a new section.
  h.Save(qvString(u"Mail"), qvString(u"Port"), qvString(u"587"));
  h.Save(qvString(u"Mail"), qvString(u"UseTls"), qvString(u" yes "));
  // Since the value is already the stored one, the line keeps its odd spacing and is not written
  // anew as "Host=relay.example".
  h.Save(qvString(u"Mail"), qvString(u"Host"), qvString(u"relay.example"));  // the same text
  h.Delete(qvString(u"Mail"), qvString(u"Retries"));
  h.Save(qvString(u"Fax"), qvString(u"Line"), qvString(u"1"));
  // UseTls goes in after the section's last setting and before the blank line, and gets quotes
  // because its outer blanks would otherwise be trimmed on reading. Only the line end of the first
  // line differs from the hand-written text: its carriage return is gone.
  EXPECT_EQ(Slurp(file),
            "; Vorlane settings, kept by hand\n"
            "Orphan=before any section\n"
            "\n"
            "[Mail]   ; the mail agent\n"
            "# the relay\n"
            "  Host =  relay.example  \n"
            "Port=587\n"
            "this line is no setting\n"
            "Host=shadowed, never read\n"
            "UseTls=\" yes \"\n"
            "\n"
            "[Broken\n"
            "Lost=under a damaged header\n"
            "[Print]\n"
            "Tray=2\n"
            "\n"
            "[Fax]\n"
            "Line=1\n");
  EXPECT_EQ(Load(h, u"Mail", u"Host"), u"relay.example");
  EXPECT_EQ(Load(h, u"Mail", u"UseTls"), u" yes ");
  // Removing a key takes its shadowed repeats with it: the key is gone, not replaced by them.
  h.Delete(qvString(u"Mail"), qvString(u"Host"));
  EXPECT_EQ(Load(h, u"Mail", u"Host"), u"(default)");
  const std::string after = Slurp(file);
  // The search covers the whole file, so it fails if either the first Host line or the shadowed
  // one is left.
  EXPECT_EQ(after.find("Host"), std::string::npos) << after;
  EXPECT_NE(after.find("# the relay\nPort=587\nthis line is no setting\nUseTls="), std::string::npos) << after;
}

TEST_F(PrefStore, TwoWritersAndAReader) {
  qvTestPrefHandler h;
  // Creates the file before the writers start, so a read that finds it empty or absent can be
  // counted as torn.
  h.Save(qvString(u"Keys"), qvString(u"start"), qvString(u"0"));
  const std::string file = h.Path();
  auto writer = [&](int which) {
    // which is taken by value because the parameter is gone by the time the returned lambda runs.
    return [&, which] {
      qvTestPrefHandler mine;
      for (int i = 0; i < 200; ++i) {
        // The two writers never use the same key, so a save that overwrote the other's work would
        // show as a missing key.
        const std::string key = "w" + std::to_string(which) + "_" + std::to_string(i);
        mine.Save(qvString(u"Keys"), qvString(key.c_str()), qvString(std::to_string(i).c_str()));
      }
      return true;
    };
  };
  const pid_t first = ::fork();
  if (first == 0) ::_exit(writer(1)() ? 0 : 1);
  const pid_t second = ::fork();
  if (second == 0) ::_exit(writer(2)() ? 0 : 1);
  // Meanwhile every read sees a whole file: each line a header or a value, the last one
  // ended, and never fewer keys than before.
  size_t most = 0;
  int reads = 0, torn = 0;
  for (;;) {
    int status = 0;
    // With WNOHANG the call returns 0 while the first writer runs, and the loop goes on reading.
    // Once it has ended, the second is waited for without reading.
    const bool done = ::waitpid(first, &status, WNOHANG) == first;
    if (done) {
      ::waitpid(second, &status, 0);
      break;
    }
    const std::string text = Slurp(file);
    ++reads;
    size_t keys = 0;
    if (text.empty() || text.back() != '\n') ++torn;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.front() == '[') continue;
      if (line.find('=') == std::string::npos) ++torn;
      ++keys;
    }
    // The writers only add keys, so a count below the highest seen so far means a partly written
    // file or a lost save.
    if (keys < most) ++torn;
    most = std::max(most, keys);
  }
  EXPECT_EQ(torn, 0);
  // Without at least one read, the zero count of torn files would prove nothing.
  EXPECT_GT(reads, 0);
  const qvIniStore store = qvIniStore::Parse(Slurp(file));
  ASSERT_NE(store.FindSection(qvString(u"Keys")), nullptr);
  // One starting key and two times 200 from the writers: a lower number means that one process
  // saved over the other's changes.
  EXPECT_EQ(store.FindSection(qvString(u"Keys"))->values.size(), 401u);
  EXPECT_EQ(Load(h, u"Keys", u"w1_199"), u"199");
  EXPECT_EQ(Load(h, u"Keys", u"w2_0"), u"0");
}

// A program's set-up: a handler, a map and its preferences; lookups answer from the
// store and SaveChanges writes what changed.
TEST_F(PrefStore, ProgramSetUp) {
  qvTestPrefHandler h;
  h.Save(qvString(u"Mail"), qvString(u"UseTls"), qvString(u"yes"));
  qvPrefMap map(&h);
  auto* tls = new qvPrefBool(101, 0);
  tls->Name(u"UseTls");
  tls->Section(qvString(u"Mail"));
  auto* port = new qvPrefNum(102, 25, 1);
  port->Name(u"Port");
  port->Section(qvString(u"Mail"));
  map.ConnectToPref(tls);
  map.ConnectToPref(port);
  // The map holds a reference of its own, so the preferences live on after the test gives up its
  // own; they are reached by id from here on.
  tls->RemoveRef();
  port->RemoveRef();
  // The program installs its environment with the map; the libraries ask the environment.
  qvMsEnvironment env;
  env.PrefMap(&map);
  // env is a local object, so the earlier default must be back in place before it goes out of
  // scope.
  qvEnvironment* before = qvEnvironment::Default();
  qvEnvironment::Default(&env);
  // Three sources of an answer: 101 has "yes" in the store, which beats its default of 0; 102 is
  // not stored and gives its own default 25, not the 0 passed in; 999 is in no map, so the
  // caller's 7 comes back.
  EXPECT_EQ(qvEnvironment::DefaultPrefBool(101, 0), 1);
  EXPECT_EQ(qvEnvironment::DefaultPrefNum(102, 0), 25);
  EXPECT_EQ(qvEnvironment::DefaultPrefBool(999, 7), 7);
  EXPECT_EQ(qvPrefBoolHolder(101, 0).Pref(), 1);
  static_cast<qvPrefNum*>(qvEnvironment::DefaultPref(102))->Pref(587);
  map.SaveChanges();
  qvEnvironment::Default(before);
  env.PrefMap(nullptr);
  // Port appears because it was changed to 587; UseTls still reads as it was first saved.
  EXPECT_EQ(Slurp(h.Path()), "[Mail]\nUseTls=yes\nPort=587\n");
}

}  // namespace
