// The INI writer: the text it makes for each kind of change, what it refuses, and the file
// it leaves (mode, group, link, a writer killed half-way). Read-backs go through the
// runtime's own reader.
#include "qvserver/qvcntrl/profile_write.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

// Each case compares the whole result, so lines that should not change are checked as well.
// Section and key are matched without regard to case, and the written line takes the caller's
// spelling: "a" and "name" find [A] and "Name=old", which becomes "name=new" in the same place.
TEST(ProfileRewriteText, Changes) {
  struct Case {
    const char* name;
    const char* text;
    const char* section;
    const char* key;    // nullptr: empty the section
    const char* value;  // nullptr: remove the key
    const char* want;
  } const cases[] = {
      {.name = "existing key keeps its place and the comments",
       .text = "; top\n[A]\nx=1\n; note\nName=old\ny=2\n[B]\nName=b\n",
       .section = "a", .key = "name", .value = "new",
       .want = "; top\n[A]\nx=1\n; note\nname=new\ny=2\n[B]\nName=b\n"},
      {.name = "a blank before '=' is the same key, as the reader takes it",
       .text = "[A]\nName = x\n", .section = "A", .key = "Name", .value = "y",
       .want = "[A]\nName=y\n"},
      {.name = "new key goes under the last line, before the blank lines",
       .text = "[A]\nx=1\n\n\n[B]\nz=3\n", .section = "A", .key = "k", .value = "v",
       .want = "[A]\nx=1\nk=v\n\n\n[B]\nz=3\n"},
      {.name = "new key at the end of the last section",
       .text = "[A]\nx=1\n\n", .section = "A", .key = "k", .value = "v", .want = "[A]\nx=1\nk=v\n\n"},
      {.name = "new section: a blank line, the header, the key; end blanks dropped",
       .text = "[A]\nx=1\n\n\n", .section = "New", .key = "k", .value = "v",
       .want = "[A]\nx=1\n\n[New]\nk=v\n"},
      {.name = "removal drops every line of the key in the section",
       .text = "[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n", .section = "A", .key = "k", .value = nullptr,
       .want = "[A]\nx=2\n[B]\nk=4\n"},
      {.name = "null key empties the section, keeping its header and blank lines",
       .text = "[A]\nx=1\n\ny=2\n\n[B]\nz=3\n", .section = "A", .key = nullptr, .value = nullptr,
       .want = "[A]\n\n\n[B]\nz=3\n"},
      {.name = "removing a missing key changes nothing",
       .text = "[A]\nx=1\n", .section = "Z", .key = "k", .value = nullptr, .want = "[A]\nx=1\n"},
      {.name = "CR LF lines keep their ends; the new one ends in LF",
       .text = "[A]\r\nx=1\r\n", .section = "A", .key = "x", .value = "2", .want = "[A]\r\nx=2\n"},
      {.name = "only the first section of that name is the reader's",
       .text = "[A]\nx=1\n[A]\nk=old\n", .section = "A", .key = "k", .value = "v",
       .want = "[A]\nx=1\nk=v\n[A]\nk=old\n"},
      {.name = "text after a Ctrl-Z stays behind the new text",
       .text = "[A]\nx=1\n\x1a[A]\nk=hidden\n", .section = "A", .key = "k", .value = "v",
       .want = "[A]\nx=1\nk=v\n\x1a[A]\nk=hidden\n"},
      {.name = "a last line without its line feed is kept so when nothing follows",
       .text = "[A]\nx=1", .section = "A", .key = "y", .value = nullptr, .want = "[A]\nx=1"},
      {.name = "a last line ending in CR keeps it as its own when a line follows",
       .text = "[A]\nx=1\r", .section = "A", .key = "y", .value = "2", .want = "[A]\nx=1\r\r\ny=2\n"},
      {.name = "no sections at all",
       .text = "just text", .section = "S", .key = "k", .value = "v", .want = "just text\n\n[S]\nk=v\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileRewriteText(c.text, c.section, c.key, c.value), c.want) << c.name;
  }
}

// "Note=" and 250 letters make 255 characters, so "[A]" starts a new piece for a reader that takes
// long lines in pieces of that length. It must still count as the middle of a line.
TEST(ProfileRewriteText, LongLinePiecesAreNotHeaders) {
  // A hand-written 700-character line whose 256th character opens a bracket.
  const std::string longLine = "Note=" + std::string(250, 'a') + "[A]" + std::string(442, 'b');
  const std::string text = "[B]\n" + longLine + "\n[C]\nx=1\n";
  // [A] is taken as absent and added at the end. Were the bracket taken for a header, k=v would
  // land right under the long line.
  EXPECT_EQ(ProfileRewriteText(text, "A", "k", "v"), text + "\n[A]\nk=v\n");
  // A real header after the long line is still found, and the long line comes back uncut.
  EXPECT_EQ(ProfileRewriteText(text, "C", "x", "2"), "[B]\n" + longLine + "\n[C]\nx=2\n");
}

TEST(ProfileWriteAccepts, Refusals) {
  // Both strings need names of their own: the table holds only their c_str() pointers, which must
  // stay valid until the loop is done.
  const std::string v600(600, 'v');
  // The edge of the length limit: 510 characters of key, '=' and an empty value make 511 and pass;
  // one character of value makes 512 and is refused.
  const std::string k510(510, 'k');
  struct {
    const char* section;
    const char* key;
    const char* value;
    bool ok;
  } const cases[] = {
      {"S", "k", "v", true},           {"S", "k", "a\nb", false},      {"S", "k", "a\rb", false},
      {"S", "k", v600.c_str(), false}, {"S", k510.c_str(), "", true},  {"S", k510.c_str(), "x", false},
      {"S", "a=b", "v", false},        {"S", "[k", "v", false},        {"S", ";k", "v", false},
      {"S", "k ", "v", false},         {"S\n", "k", "v", false},       {"", "k", "v", false},
      {"a]b", "k", "v", false},        {"S", "", "v", false},          {"S", "k", "a\x1a", false},
      {"S", nullptr, nullptr, true},   {"S", "k", nullptr, true},
  };
  // The rows have no names, so a failure shows the index, counted from 0 along each line of the
  // table: 5 is the long key with the value "x".
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ProfileWriteAccepts(cases[i].section, cases[i].key, cases[i].value), cases[i].ok) << i;
}

class ProfileWriteTest : public TempDirTest {
 protected:
  // Drops what the reader has cached, so that no test starts with the contents of another's files;
  // the base class still has to do its own teardown afterwards.
  void TearDown() override {
    ProfileFreeCache();
    TempDirTest::TearDown();
  }
};

TEST_F(ProfileWriteTest, WritesReadsBackAndRefuses) {
  const std::string ini = Path("c.ini");
  EXPECT_TRUE(ProfileWriteString("Options", "SplashTime", "3", ini.c_str()));
  // A file made from nothing starts with the header. The blank line before a new section is put in
  // only when there is text above it.
  EXPECT_EQ(Read(ini), "[Options]\nSplashTime=3\n");
  EXPECT_EQ(ProfileGetInt("Options", "SplashTime", 0, ini.c_str()), 3);
  // The reader's cache is dropped by every write.
  EXPECT_TRUE(ProfileWriteInt("options", "splashtime", 0, ini.c_str()));
  // The default of 9 tells a stored 0 from a key that was not found, and a reader still holding
  // the old text would give 3.
  EXPECT_EQ(ProfileGetInt("Options", "SplashTime", 9, ini.c_str()), 0);
  const std::string before = Read(ini);
  // Written as it stands, the line feed would end the value and "[Evil]" would become a section
  // header of its own.
  EXPECT_FALSE(ProfileWriteString("Options", "QVEMIO", "1\n[Evil]", ini.c_str()));
  EXPECT_FALSE(ProfileWriteString("Options", "Big", std::string(600, 'x').c_str(), ini.c_str()));
  EXPECT_EQ(Read(ini), before);
  // The writer makes a missing file but not the directories above it.
  EXPECT_FALSE(ProfileWriteString("Options", "k", "v", Path("no/such/dir/c.ini").c_str()));
}

TEST_F(ProfileWriteTest, KeepsModeGroupAndLink) {
  const std::string ini = Write("real.ini", "[A]\nx=1\n");
  ::chmod(ini.c_str(), 0640);
  // Some group other than ours (the tests run as root or as a user with groups).
  gid_t other = ::getgid() == 0 ? 4 : ::getgid();
  // An owner of -1 leaves the owner alone, so only the group changes here.
  ASSERT_EQ(::chown(ini.c_str(), static_cast<uid_t>(-1), other), 0);
  // The link's target is relative, so it has to be resolved from the link's directory and not from
  // the directory the test runs in.
  std::filesystem::create_symlink("real.ini", Path("link.ini"));
  EXPECT_TRUE(ProfileWriteString("A", "x", "2", Path("link.ini").c_str()));
  // Renaming a new file over the path as given would turn the link into a plain file and leave
  // real.ini with the old text.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
  EXPECT_EQ(Read(ini), "[A]\nx=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so a
  // rewrite that added one of those would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, other);
  // A link whose target is not there yet: the target is made, the link stays.
  std::filesystem::create_directory(Path("conf"));
  std::filesystem::create_symlink("conf/new.ini", Path("dangling.ini"));
  EXPECT_TRUE(ProfileWriteString("A", "x", "3", Path("dangling.ini").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.ini")));
  EXPECT_EQ(Read(Path("conf/new.ini")), "[A]\nx=3\n");
  // A loop of links is refused.
  std::filesystem::create_symlink("loop2.ini", Path("loop1.ini"));
  // This closes the circle: loop1 leads to loop2 and back, so following the links never reaches a
  // file and the writer has to give up by itself.
  std::filesystem::create_symlink("loop1.ini", Path("loop2.ini"));
  EXPECT_FALSE(ProfileWriteString("A", "x", "4", Path("loop1.ini").c_str()));
}

// Each round forks a writer and kills it after 0 to 4000 microseconds. Whatever the moment, the
// file must hold the whole old text or the whole new one.
TEST_F(ProfileWriteTest, KilledWriterLeavesOldOrNewFile) {
  const std::string ini = Path("k.ini");
  // A file of some size, so that a write takes long enough to be cut.
  std::string body = "[Big]\n";
  // The 5000 lines come to 243,890 bytes: 45 for each line plus the 18,890 digits of the key
  // numbers.
  for (int i = 0; i < 5000; ++i) body += "Key" + std::to_string(i) + "=" + std::string(40, 'x') + "\n";
  const std::string oldText = body + "[A]\nv=old\n";
  // Both texts have the same length and differ only near the end, so the contents must be
  // compared; the size in the message shows a cut file.
  const std::string newText = body + "[A]\nv=new\n";
  std::mt19937 rng(26);  // seeded: the same points every run
  for (int round = 0; round < 12; ++round) {
    // The temporary stream is closed at the end of this statement, so the old text is complete on
    // disk before the fork and the child inherits no unwritten buffer.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << oldText;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it runs neither the rest of the test nor the fixture's
    // teardown on the directory it shares with the parent.
    if (pid == 0) {
      ProfileWriteString("A", "v", "new", ini.c_str());
      ::_exit(0);
    }
    ::usleep(std::uniform_int_distribution<unsigned>(0, 4000)(rng));
    ::kill(pid, SIGKILL);
    // The file is read only once the child is gone. Its status is not checked, as it may have
    // finished before the signal came.
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string now = Read(ini);
    EXPECT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace

namespace {

TEST_F(ProfileWriteTest, DamagedFilesAreRewrittenWithoutForgedSections) {
  std::string binary;
  // 37 is odd, so each run of 256 steps gives every byte value once, 16 times in all. The first
  // Ctrl-Z comes at i = 35 (35 * 37 + 11 = 1306, which leaves 26), before any NUL or line feed.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
  struct {
    const char* name;
    // A std::string, because the binary text holds NUL bytes at which a plain C string would end.
    std::string text;
  } const cases[] = {
      {"binary bytes", "[A]\nx=1\n" + binary + "\n"},
      {"a 100,000-character line", "[A]\n" + std::string(100000, 'z') + "[B]\n"},
      {"no sections", std::string(3000, '=') + "\n;comment\n"},
      {"bracket lines everywhere", "[\n]\n[]\n[A\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("d.ini", c.text);
    ASSERT_TRUE(ProfileWriteString("Options", "SplashTime", "3", file.c_str())) << c.name;
    const std::string now = Read(file);
    EXPECT_EQ(ProfileGetInt("Options", "SplashTime", 0, file.c_str()), 3) << c.name;
    // The new section comes where the reader's text ends (before a NUL or Ctrl-Z); taken
    // out again, with the line end it gave an unended line, it leaves every old byte.
    const std::string inserted = "\n[Options]\nSplashTime=3\n";
    const std::size_t at = now.find(inserted);
    ASSERT_NE(at, std::string::npos) << c.name;
    std::string rest = now;
    rest.erase(at, inserted.size());
    // In the binary case the reader's text stops in mid-line at the Ctrl-Z, so the writer ends
    // that line first and one extra line feed is left just before the cut. The other texts end in
    // a line feed and come out at their old size.
    if (rest.size() == c.text.size() + 1 && at > 0 && rest[at - 1] == '\n') rest.erase(at - 1, 1);
    EXPECT_TRUE(rest == c.text) << c.name;
  }
}

}  // namespace
