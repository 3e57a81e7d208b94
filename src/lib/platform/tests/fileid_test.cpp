// qvFileId: the parts of a name, changing them, relative and absolute ids, the name for
// display, and the operations on the file system through the mapped path.
#include "lib/platform/fileid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "lib/core/qvexception.h"
#include "lib/core/qvtime.h"
#include "lib/platform/tests/raised_ids.h"
#include "port/paths.h"

namespace fs = std::filesystem;

namespace {

// Goes through the string's narrow form, so that expectations can be plain literals and a failure
// prints readable text. The copy ends at the first NUL.
std::string Str(const qvString& s) { return std::string(static_cast<const char*>(s)); }

// Gives a test a directory of its own, which goes away with the object, so that fixed names such
// as "a.txt" can't meet those of another test or run.
struct FileIdScratch {
  fs::path path;
  FileIdScratch() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qvfileid-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~FileIdScratch() {
    std::error_code ec;
    // The owner's rights are put back first, since a directory without them can't be emptied. Both
    // calls report through ec, so a failure doesn't throw out of the destructor.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  // Returns text so that callers can add to it or pass c_str() on. The name may hold
  // subdirectories, but an absolute one would replace the scratch directory, as fs::path joins
  // work.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Creates the file or replaces its content. The stream is a temporary that closes at the end of
// the statement, so the bytes are on file for the next call. The parent directory must exist
// already.
void Touch(const std::string& path, const std::string& bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

// Each row is one id text with the parts it must split into. Only the last dot starts an
// extension, so "a.b.c" is "a.b" plus "c", and ".." is "." with an empty extension. "C:name" has a
// location but no path, which makes it local and relative at once.
TEST(QvFileId, Parts) {
  // portable: the qualified text (separators '\\'); user: the name as this system spells
  // it, with "<root>" for the install root that drive letters map to.
  struct Case {
    const char16_t* text;
    const char *server, *location, *path, *name, *ext, *portable, *user;
    // Compared directly with the ints that IsLocalFile and Relative return, so a true answer has
    // to be exactly 1.
    int local, relative;
  } cases[] = {
      {u"File://C:/dir/sub/name.ext", "File://", "C:", "/dir/sub", "name", "ext", "C:\\dir\\sub\\name.ext",
       "<root>/dir/sub/name.ext", 1, 0},
      {u"http://host/dir/a.txt", "http://", "", "host/dir", "a", "txt", "http://host\\dir\\a.txt",
       "http://host/dir/a.txt", 0, 0},
      {u"C:\\dir\\x.txt", "", "C:", "\\dir", "x", "txt", "C:\\dir\\x.txt", "<root>/dir/x.txt", 1, 0},
      {u"C:name", "", "C:", "", "name", "", "C:name", "<root>/name", 1, 1},
      {u"a.b.c", "", "", "", "a.b", "c", "a.b.c", "a.b.c", 1, 1},
      {u"/tmp/x/a.txt", "", "", "/tmp/x", "a", "txt", "\\tmp\\x\\a.txt", "/tmp/x/a.txt", 1, 0},
      {u"file:///tmp/x/a.txt", "file://", "", "/tmp/x", "a", "txt", "\\tmp\\x\\a.txt", "/tmp/x/a.txt", 1, 0},
      {u"\\a", "", "", "\\", "a", "", "\\a", "/a", 1, 0},
      {u"dir/", "", "", "dir", "", "", "dir\\", "dir/", 1, 1},
      {u"dir.d/name", "", "", "dir.d", "name", "", "dir.d\\name", "dir.d/name", 1, 1},
      {u"..", "", "", "", ".", "", "..", "..", 1, 1},
      {u"", "", "", "", "", "", "", "", 1, 1},
  };
  const std::string root = port::InstallRoot();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string user = c.user;
    // The marker is six characters long, the count that replace takes off: "<root>/name" becomes
    // the install root followed by "/name".
    if (user.starts_with("<root>")) user.replace(0, 6, root);
    const qvFileId id{qvString(c.text)};
    EXPECT_EQ(Str(id.Server()), c.server) << "case " << i;
    EXPECT_EQ(Str(id.RawLocation()), c.location) << "case " << i;
    EXPECT_EQ(Str(id.Path()), c.path) << "case " << i;
    EXPECT_EQ(Str(id.FileName()), c.name) << "case " << i;
    EXPECT_EQ(Str(id.Extension()), c.ext) << "case " << i;
    // Naming the base class picks its UserName, which gives the text with backslashes, whereas the
    // call on id below gives the name mapped to this system.
    EXPECT_EQ(Str(qvMsFileIdImpl(qvString(c.text)).qvFileIdImpl::UserName()), c.portable) << "case " << i;
    EXPECT_EQ(Str(id.UserName()), user) << "case " << i;
    // This looks at the expected text, which the line above compares with the result. It also
    // catches an install root that holds a backslash.
    EXPECT_EQ(user.find('\\'), std::string::npos) << "case " << i;
    EXPECT_EQ(id.IsLocalFile(), c.local) << "case " << i;
    EXPECT_EQ(id.Relative(), c.relative) << "case " << i;
    // Taking apart and putting together names the same file.
    qvString l, p, n, e, s;
    // Explode and Implode take the parts in the same order, with the server last although it
    // stands first in the text.
    id.Explode(&l, &p, &n, &e, &s);
    qvFileId again{qvString(u"")};
    again.Implode(l, p, n, e, s);
    // ".." can't make the round trip: its parts are "." and an empty extension, and an empty
    // extension adds no dot, as the row for "C:name" shows.
    if (Str(id) != "..") {
      EXPECT_EQ(Str(again.UserName()), user) << "case " << i;
    }
  }
  EXPECT_EQ(Str(qvFileId(u"File://C:/d/a.x").Location()), "File://C:");
  EXPECT_EQ(Str(qvFileId(u"File://C:/d/a.x").LocPath()), "File://C:/d");
}

// Each row applies one change to a fresh id and compares the whole text, so the parts that should
// stay are checked too. Removing the extension of "a..x" takes both dots, "default" acts only
// where no extension exists, and Location and Server supply the ":" and "://" that their arguments
// lack. The separator before the name comes out as a backslash, while those inside a path stay as
// written.
TEST(QvFileId, ChangingParts) {
  struct Case {
    const char16_t* text;
    const char* op;
    const char16_t* arg;
    const char* want;
  } cases[] = {
      {u"a.b.c", "ext", u"x", "a.b.x"},          {u"a.b.c", "ext", u"", "a.b"},
      {u"a..x", "ext", u"", "a"},                {u"a", "ext", u".txt", "a.txt"},
      {u"C:\\d\\a.txt", "name", u"b", "C:\\d\\b.txt"},
      {u"C:\\d\\a.txt", "fileext", u"b.xml", "C:\\d\\b.xml"},
      {u"C:\\d\\a.txt", "default", u"xml", "C:\\d\\a.txt"},
      {u"C:\\d\\a", "default", u"xml", "C:\\d\\a.xml"},
      {u"\\a\\b\\n", "removepath", u"", "\\a\\n"},  // the path \a\b\ gives \a
      {u"\\n", "removepath", u"", "\\n"},           // the root stays
      {u"x\\n", "removepath", u"", "n"},
      {u"n", "addpath", u"x", "\\x\\n"},
      {u"\\a\\n", "addpath", u"b", "\\a\\b\\n"},
      {u"C:\\d\\a.txt", "locpath", u"D:\\e\\f", "D:\\e\\f\\a.txt"},
      {u"C:\\d\\a.txt", "location", u"E", "E:\\d\\a.txt"},
      {u"http://h/d/a.txt", "server", u"https", "https://h/d\\a.txt"},
      {u"http://C:/d/a.txt", "rawlocation", u"D:", "http://D:/d\\a.txt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvFileId id{qvString(c.text)};
    const qvString arg(c.arg);
    // A std::string, so that the comparisons below look at the characters and not at pointers.
    const std::string op = c.op;
    // A name that matches no branch leaves the id as it was, and a row that expects no change
    // would then pass without testing anything. A new op in the table needs its branch here.
    if (op == "ext") id.Extension(arg);
    else if (op == "name") id.FileName(arg);
    else if (op == "fileext") id.FileExt(arg);
    else if (op == "default") id.DefaultExt(arg);
    else if (op == "removepath") id.RemovePath();
    else if (op == "addpath") id.AddPath(arg);
    else if (op == "locpath") id.LocPath(arg);
    else if (op == "location") id.Location(arg);
    else if (op == "server") id.Server(arg);
    else if (op == "rawlocation") id.RawLocation(arg);
    EXPECT_EQ(Str(id), c.want) << "case " << i;
  }
}

// Subtracting a base removes it from the front of the id, whatever its case, slash style or
// closing separator, and leaves the id whole if the base doesn't match up to a component boundary.
// Adding a base does the reverse for relative ids.
TEST(QvFileId, RelativeAndAbsolute) {
  struct Case {
    const char16_t *id, *base;
    const char* want;
  } cases[] = {
      {u"C:\\dir\\sub\\x.txt", u"C:\\dir", "sub\\x.txt"},
      {u"C:\\dir\\sub\\x.txt", u"c:\\DIR\\", "sub\\x.txt"},
      {u"C:\\dir\\sub\\x.txt", u"D:\\dir", "C:\\dir\\sub\\x.txt"},
      {u"C:\\dirx\\x.txt", u"C:\\dir", "C:\\dirx\\x.txt"},  // not on a component boundary
      {u"File://C:/dir/x.txt", u"C:\\dir", "x.txt"},
      {u"http://h/dir/x.txt", u"C:\\dir", "http://h/dir/x.txt"},
      {u"x.txt", u"", "x.txt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvFileId id{qvString(cases[i].id)};
    id -= qvFileId{qvString(cases[i].base)};
    EXPECT_EQ(Str(id), cases[i].want) << "case " << i;
  }
  // Qualifying: a base that is an existing directory adds its own name.
  FileIdScratch dir;
  // The directory must exist before the ids are added, as that is what makes "forms.d" count as a
  // directory and not as a file name with an extension.
  fs::create_directory(dir / "forms.d");
  const qvFileId base{qvString((dir / "forms.d").c_str())};
  const qvFileId rel{qvString(u"sub\\a.mdf")};
  // Both sides are mapped and normalized, so that only the file named counts and not how the
  // separators are spelled.
  EXPECT_EQ(fs::path(Str(qvFileId(rel + base).UserName())).lexically_normal(),
            fs::path(Str(qvFileId(qvString((dir / "forms.d\\sub\\a.mdf").c_str())).UserName())).lexically_normal());
  // Nothing exists at this base, so its last component is taken for a file name and a.txt replaces
  // it. The next line shows that an id which is already absolute ignores the base.
  EXPECT_EQ(Str(qvFileId(u"a.txt") + qvFileId(u"C:\\no\\such")), "C:\\no\\a.txt");
  EXPECT_EQ(Str(qvFileId(u"C:\\x\\a.txt") + qvFileId(u"C:\\no\\such")), "C:\\x\\a.txt");
  // Relative ids made absolute name the file under the current directory.
  qvFileId cwd{qvString(u"a.txt")};
  cwd.AbsoluteName();
  EXPECT_EQ(Str(cwd), (fs::current_path() / "a.txt").string());
}

TEST(QvFileId, DisplayName) {
  // This text is 54 characters long. With only "delta" replaced it has 52, too many for 50, so
  // "gamma" goes as well and 46 remain. For 40, keeping "alpha" would give 41, so every directory
  // goes, leaving 35. For 30 the file name is cut too, which gives 29.
  const qvFileId id{qvString(u"C:\\alpha\\beta\\gamma\\delta\\a-rather-long-name.extension")};
  struct Case {
    uint32_t max;
    const char* want;  // null: only the length is checked
  } cases[] = {
      {200, "C:\\alpha\\beta\\gamma\\delta\\a-rather-long-name.extension"},
      // The last directory becomes "...", then two at a time collapse into it.
      {50, "C:\\alpha\\beta\\...\\a-rather-long-name.extension"},
      {40, "C:\\...\\a-rather-long-name.extension"},
      {30, "C:\\...\\a-rather-l...extension"},
      {20, nullptr}, {8, nullptr}, {1, nullptr}, {0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvString shown = id.DisplayName(cases[i].max);
    if (cases[i].want) {
      EXPECT_EQ(Str(shown), cases[i].want) << "case " << i;
    } else {
      // For the small limits the test asks only that something was cut, not that the result fits.
      EXPECT_LT(shown.Length(), qvString(id).Length()) << "case " << i;
    }
    if (cases[i].max >= 30) {
      EXPECT_LE(shown.Length(), cases[i].max) << "case " << i << " " << Str(shown);
    }
  }
}

// However many directories a long id has, they collapse into the one ellipsis, and the
// text shown is the one a path of a few dozen gives.
TEST(QvFileId, DisplayNameOfManyDirectories) {
  // Both counts are compared with the same literals, so the result must not depend on how many
  // directories were dropped.
  for (const int directories : {40, 5000}) {
    std::u16string text = u"C:\\";
    for (int i = 0; i < directories; ++i) text += u"dir/";
    text += u"name.dat";
    // The length is passed along with the text, which runs to 20011 characters for 5000
    // directories.
    const qvFileId id{qvString(text.c_str(), static_cast<uint32_t>(text.size()))};
    // Twelve directories give 3 + 47 + 5 + 8 = 63 characters, and a thirteenth would make 67, over
    // the limit of 64. With 20, one directory gives 19 and a second would give 23.
    EXPECT_EQ(Str(id.DisplayName(64)), "C:\\dir/dir/dir/dir/dir/dir/dir/dir/dir/dir/dir/dir\\...\\name.dat")
        << directories << " directories";
    EXPECT_EQ(Str(id.DisplayName(20)), "C:\\dir\\...\\name.dat") << directories << " directories";
  }
}

TEST(QvFileId, MappedPaths) {
  FileIdScratch dir;
  const char* old = std::getenv("QV_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. After that, old
  // serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("QV_HOME", dir.path.c_str(), 1);
  fs::create_directories(dir.path / "data");
  Touch(dir / "data/a.txt");
  // The answer is kept and checked after QV_HOME is restored. Exists has to run while the variable
  // points at the scratch directory, because that is where drive C: must lead.
  const bool reached = qvFileId(u"C:\\data\\a.txt").Exists();
  if (old) ::setenv("QV_HOME", saved.c_str(), 1);
  else ::unsetenv("QV_HOME");
  EXPECT_TRUE(reached);

  fs::create_directories(dir.path / "x");
  Touch(dir / "x/a.txt");
  const qvFileId plain{qvString((dir / "x/a.txt").c_str())};
  const qvFileId url{qvString(("file://" + dir / "x/a.txt").c_str())};
  EXPECT_TRUE(plain.Exists());
  EXPECT_TRUE(url.Exists());
  EXPECT_EQ(plain.UserName(), url.UserName());
  EXPECT_FALSE(qvFileId(u"").Exists());
}

TEST(QvFileId, FileSystemOperations) {
  FileIdScratch dir;
  Touch(dir / "plain.txt");
  // The length is explicit: eight leading bytes and the five of " rest". The space also ends the
  // last hex escape, which would swallow a hex digit that followed it.
  Touch(dir / "doc.stg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13));
  fs::create_directory(dir.path / "sub");
  struct Case {
    std::string name;
    // The type is 0 for a plain file, 1 for a structured one and 2 for a directory. A missing file
    // gives 0 as well, so the type alone doesn't show that a file exists.
    int exists, type, structured;
  } cases[] = {
      {"plain.txt", 1, 0, 0}, {"doc.stg", 1, 1, 1}, {"sub", 1, 2, 0}, {"none", 0, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvFileId id{qvString((dir / cases[i].name).c_str())};
    EXPECT_EQ(id.Exists(), cases[i].exists) << "case " << i;
    EXPECT_EQ(id.FileType(), cases[i].type) << "case " << i;
    EXPECT_EQ(id.IsStructured(), cases[i].structured) << "case " << i;
  }

  qvFileId plain{qvString((dir / "plain.txt").c_str())};
  EXPECT_FALSE(plain.IsReadOnly());
  // With an argument IsReadOnly sets the state, without one it asks for it. The mode bits are read
  // separately below, to see that the change reached the disk.
  plain.IsReadOnly(1);
  EXPECT_TRUE(plain.IsReadOnly());
  EXPECT_EQ(fs::status(dir / "plain.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  // A read-only file is not deleted without force.
  EXPECT_EQ(RaisedIds([&] { plain.Delete(0); }), (std::vector<int>{16748, 16652, 16751}));
  EXPECT_TRUE(plain.Exists());
  plain.IsReadOnly(0);
  EXPECT_FALSE(plain.IsReadOnly());
  // Made read-only again so that the forced delete has something to overcome.
  plain.IsReadOnly(1);
  plain.Delete(1);
  EXPECT_FALSE(fs::exists(dir / "plain.txt"));
  // Force gets past the read-only state but not past a missing file, which raises the same ids as
  // the refusal above.
  EXPECT_EQ(RaisedIds([&] { plain.Delete(1); }), (std::vector<int>{16748, 16652, 16751}));
  EXPECT_TRUE(qvFileId(u"/no/such/file").IsReadOnly());

  // Rename without replace refuses a name that is taken and changes nothing.
  Touch(dir / "a.txt", "A");
  Touch(dir / "b.txt", "B");
  qvFileId a{qvString((dir / "a.txt").c_str())};
  const qvFileId b{qvString((dir / "b.txt").c_str())}, c{qvString((dir / "c.txt").c_str())};
  // The first id differs with the operation: 16748 for Delete, 16749 for Rename, 16753 for Copy,
  // 16758 for MakeDir and 16759 for RemoveDir. The two after it are the same for all of them.
  EXPECT_EQ(RaisedIds([&] { a.Rename(b, 0); }), (std::vector<int>{16749, 16652, 16751}));
  EXPECT_EQ(a, qvFileId(qvString((dir / "a.txt").c_str())));
  // A rename that succeeds also changes the id, so a now names c.txt and the next call moves that
  // file over b.txt. The refused one above had to leave a alone.
  a.Rename(c, 0);
  EXPECT_EQ(a, c);
  EXPECT_TRUE(fs::exists(dir / "c.txt"));
  a.Rename(b, 1);
  EXPECT_FALSE(fs::exists(dir / "c.txt"));
  std::ifstream renamed(dir / "b.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(renamed), {}), "A");

  // Copy leaves no temporary file behind, refuses a taken name without replace.
  Touch(dir / "d.txt", "D");
  const qvFileId d{qvString((dir / "d.txt").c_str())};
  // Copy runs on a temporary made from b, so b keeps naming b.txt, which has held "A" since the
  // rename.
  EXPECT_EQ(RaisedIds([&] { qvFileId(b).Copy(d, 0); }), (std::vector<int>{16753, 16652, 16751}));
  qvFileId(b).Copy(d, 1);
  qvFileId(b).Copy(qvFileId(qvString((dir / "e.txt").c_str())), 0);
  std::ifstream copied(dir / "e.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "A");
  // Permission to replace concerns the target only; a missing source is still refused, with the
  // ids of a taken name.
  EXPECT_EQ(RaisedIds([&] { qvFileId(u"/no/such").Copy(d, 1); }), (std::vector<int>{16753, 16652, 16751}));

  // Directories: made, listed with wildcards without case, removed with their contents;
  // a link to a directory outside goes as a link.
  FileIdScratch outside;
  Touch(outside / "keep.txt");
  qvFileId tree{qvString((dir / "tree").c_str())};
  tree.MakeDir();
  EXPECT_EQ(RaisedIds([&] { tree.MakeDir(); }), (std::vector<int>{16758, 16652, 16751}));
  fs::create_directories(dir.path / "tree/deep/er");
  Touch(dir / "tree/One.TXT");
  Touch(dir / "tree/two.txt");
  Touch(dir / "tree/noext");
  Touch(dir / "tree/deep/er/x");
  fs::create_directory_symlink(outside.path, dir.path / "tree/link");
  struct List {
    // A leading backslash in the pattern is ignored, "?" stands for one character, and "*.*" also
    // finds names without a dot, as does an empty pattern. Only the directory's own entries are
    // listed: "deep" appears, what lies in it doesn't.
    const char16_t* pattern;
    std::set<std::string> want;
  } lists[] = {
      {u"*.txt", {"One.TXT", "two.txt"}},
      {u"\\T?O.*", {"two.txt"}},
      {u"*.*", {"One.TXT", "two.txt", "noext", "deep", "link"}},
      {u"", {"One.TXT", "two.txt", "noext", "deep", "link"}},
  };
  for (size_t i = 0; i < std::size(lists); ++i) {
    qvStorage<qvFileId> found;
    tree.Enumerate(qvString(lists[i].pattern), found);
    // A set, since the order of the listing is not part of what is checked.
    std::set<std::string> names;
    for (uint32_t k = 0; k < found.Count(); ++k) {
      EXPECT_TRUE(found[k].Exists()) << "list " << i;
      names.insert(Str(found[k].FileExt()));
      const std::string mapped = Str(found[k].UserName());
      // The ids found carry the directory they were found in, so they can be used as they are.
      EXPECT_NE(mapped.find(dir.path.filename().string()), std::string::npos) << mapped;
    }
    EXPECT_EQ(names, lists[i].want) << "list " << i;
  }
  qvStorage<qvFileId> byName;
  // With an empty pattern the id's own name serves as the pattern. "*.TXT" finds One.TXT and
  // two.txt, hence the count of 2.
  qvFileId(qvString((dir / "tree/*.TXT").c_str())).Enumerate(qvString(u""), byName);
  EXPECT_EQ(byName.Count(), 2u);
  // A first argument of 0 refuses a directory that still has contents, and 1 removes them with it.
  // The file behind the link must survive, as checked below.
  EXPECT_EQ(RaisedIds([&] { tree.RemoveDir(0, 0); }), (std::vector<int>{16759, 16652, 16751}));
  tree.RemoveDir(1, 0);
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(QvFileId, TempNames) {
  // "_", four numbers each ending in a letter g to v, ".tmp".
  const char* const layout = "_[0-9a-f]*[g-v][0-9a-f]*[g-v][0-9a-f]*[g-v][0-9a-f]*[g-v][.]tmp";
  qvString::EstablishEnvironment();
  // One list for each thread, so the appends need no lock; the lists are read only after both
  // joins.
  std::vector<std::string> names[2];
  auto make = [&](int t) {
    for (int i = 0; i < 1000; ++i) {
      qvFileId id;
      // No extension is given, which yields ".tmp". TempName also creates the file, as the stat
      // below relies on, so a name once given is taken.
      id.TempName(nullptr);
      names[t].push_back(Str(id.UserName()));
    }
  };
  std::thread one(make, 0), two(make, 1);
  one.join();
  two.join();
  std::set<std::string> distinct;
  for (const auto& list : names) {
    for (const auto& user : list) {
      std::string linux = user;
      for (char& ch : linux) ch = ch == '\\' ? '/' : ch;
      struct stat st{};
      // An ASSERT, because the mode in st means nothing if the call failed.
      ASSERT_EQ(::stat(linux.c_str(), &st), 0) << linux;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << linux;
      EXPECT_THAT(fs::path(linux).filename().string(), ::testing::MatchesRegex(layout)) << linux;
      distinct.insert(linux);
    }
  }
  // Two threads with 1000 names each: a name handed out twice would make the set smaller.
  EXPECT_EQ(distinct.size(), 2000u);
  for (const auto& p : distinct) fs::remove(p);

  const qvString xml(u"xml");
  qvFileId withExt;
  withExt.TempName(&xml);
  EXPECT_EQ(Str(withExt.Extension()), "xml");
  EXPECT_TRUE(withExt.Exists());
  withExt.Delete(0);
}

TEST(QvFileId, TimeBasedNames) {
  FileIdScratch dir;
  const qvString where(dir.path.c_str()), ext(u"dat");
  // Taken names are skipped; all 100 taken is refused. Retried when the clock's second
  // turns over in between.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string stamp = Str(qvTime().Format(0)).substr(0, 6);
    // With number 00 taken, the first free name for this stamp is 01, which is what id must get.
    Touch(dir / (stamp + "00.dat"));
    qvFileId id;
    id.TimeBasedName(where, &ext);
    // Fills 01 to 99, padded to two digits, so 7 becomes "07". Together with 00 that takes all 100
    // names of this stamp.
    for (int i = 1; i < 100; ++i) Touch(dir / (stamp + (i < 10 ? "0" : "") + std::to_string(i) + ".dat"));
    qvFileId full;
    const std::vector<int> ids = RaisedIds([&] { full.TimeBasedName(where, &ext); });
    // The clock is read again before anything is checked. If the stamp has changed, the names made
    // may belong to another one, so the results are dropped and the next attempt starts with a new
    // stamp.
    if (Str(qvTime().Format(0)).substr(0, 6) != stamp) continue;
    EXPECT_EQ(Str(id.FileExt()), stamp + "01.dat");
    EXPECT_EQ(ids, (std::vector<int>{16588, 16652, 16751}));
    return;
  }
  FAIL() << "the clock kept moving";
}

}  // namespace
