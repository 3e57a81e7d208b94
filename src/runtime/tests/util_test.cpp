/*
 * Checks the path, string and file helpers, mostly with tables of input and wanted result. The
 * path and string tests need no files, while the file tests write into the fresh directory of
 * their fixture and look at names, contents, stream position or mode afterwards. Some steps build
 * on the ones before them: the token readers carry on from an earlier call, and the second move
 * relies on the first having taken the source away.
 */
#include <sys/stat.h>

#include <cstdio>

#include "runtime/fileutil.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

// Only a dot in the last part starts an extension, so the one in "dir.x" does not count, and of
// several dots the last one wins. An extension is cut to three characters: "long.extension" gives
// "ext". In each row the directory, with its separator or drive colon, and the file name join up
// to the path again.
TEST(PathUtil, Parts) {
  struct Case {
    const char* path;
    const char* ext;
    const char* base;
    const char* dir;
    const char* file;
  } cases[] = {
      {"C:\\dir.x\\file", "", "file", "C:\\dir.x\\", "file"},
      {"file.tar.gz", "gz", "file.tar", "", "file.tar.gz"},
      {"name.", "", "name", "", "name."},
      {"C:file.txt", "txt", "file", "C:", "file.txt"},
      {"/srv/forms/inv.mdf", "mdf", "inv", "/srv/forms/", "inv.mdf"},
      {"long.extension", "ext", "long", "", "long.extension"},
      {"plain", "", "plain", "", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathGetExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(PathGetBaseName(c.path), c.base) << c.path;
    EXPECT_EQ(PathGetDirectory(c.path), c.dir) << c.path;
    EXPECT_EQ(PathFindFileName(c.path), c.file) << c.path;
  }
}

TEST(PathUtil, Edits) {
  std::string p = "name.";
  PathAddExtension(p, "txt");
  EXPECT_EQ(p, "name.");  // an empty extension is an extension
  // Even an empty extension adds its dot, which marks the name as having one.
  p = "name";
  PathAddExtension(p, "");
  EXPECT_EQ(p, "name.");
  p = "a/b.c";
  PathRemoveExtension(p);
  EXPECT_EQ(p, "a/b");
  // The separator is added only where the directory does not already end with one.
  for (const char* dir : {"/srv/in", "/srv/in/"}) {
    p = "data.dat";
    PathPrependDir(p, dir);
    EXPECT_EQ(p, "/srv/in/data.dat") << dir;
  }
  // An empty directory adds no separator either, or the relative name would turn into one at the
  // root.
  p = "x";
  PathPrependDir(p, "");
  EXPECT_EQ(p, "x");
  // A bare drive gets no separator, since "C:" means the current directory of the drive and "C:\"
  // its root.
  p = "C:";
  PathAddSeparator(p);
  EXPECT_EQ(p, "C:");
  p = "C:\\a\\b";
  PathRemoveLastPart(p);
  EXPECT_EQ(p, "C:\\a");
  // There is no separator in "C:b", so there is no last part to take off.
  p = "C:b";
  PathRemoveLastPart(p);
  EXPECT_EQ(p, "C:b");
  p = "/a/b/c.txt";
  PathStripDir(p);
  EXPECT_EQ(p, "c.txt");
  // A leading separator or a drive is enough to count as absolute, even in "D:rel", which has no
  // separator after the colon. A null path is accepted and is not absolute.
  EXPECT_TRUE(PathIsAbsolute("\\x"));
  EXPECT_TRUE(PathIsAbsolute("D:rel"));
  EXPECT_FALSE(PathIsAbsolute("rel/x"));
  EXPECT_FALSE(PathIsAbsolute(nullptr));
}

TEST(StrUtil, ReplaceTrimAndParse) {
  std::string s = "abab";
  // The last argument is the greatest length of the result. "xyzxyz" needs 6, so a limit of 5
  // refuses and leaves the string as it was, while 6 is just enough.
  EXPECT_EQ(StrReplace(s, "ab", "xyz", 5), -1);
  EXPECT_EQ(s, "abab");
  EXPECT_EQ(StrReplace(s, "ab", "xyz", 6), 0);
  EXPECT_EQ(s, "xyzxyz");
  s = "aaa";
  EXPECT_EQ(StrReplace(s, "a", "aa", 100), 0);  // inserted text is not rescanned
  EXPECT_EQ(s, "aaaaaa");
  EXPECT_EQ(StrReplace(s, "", "x", 100), -1);
  s = "  \tpad \t ";
  StrTrim(s);
  EXPECT_EQ(s, "\tpad \t");  // blanks only
  s = "a-b-c";
  StrReplaceChar(s, '-', '+');
  StrRemoveChar(s, 'b');
  EXPECT_EQ(s, "a++c");
  // 1 is on, 0 is off and 2 is neither, the empty text included; case does not matter.
  struct {
    const char* text;
    int want;
  } onoff[] = {{"yes", 1}, {"ON", 1}, {"off", 0}, {"No", 0}, {"maybe", 2}, {"", 2}};
  for (auto& c : onoff) EXPECT_EQ(StrParseOnOff(c.text), c.want) << c.text;
}

TEST(StrUtil, Tokens) {
  // Quotes keep blanks inside a token, may open in the middle of a word, and are dropped from the
  // result. The final call, which finds nothing, leaves the token empty.
  std::string text = "  one \"two words\" th\"re e\"  ";
  std::size_t pos = 0;
  std::string tok;
  std::vector<std::string> got;
  while (StrNextToken(text, pos, tok)) got.push_back(tok);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two words", "thre e"}));
  EXPECT_TRUE(tok.empty());

  // A null text goes on from where the last call stopped, and TokGetInt and TokGetLong share that
  // place, so the order of these calls matters.
  EXPECT_EQ(TokGetInt("12,34;x", ",;"), 12);
  EXPECT_EQ(TokGetLong(nullptr, ",;"), 34);
  EXPECT_EQ(TokGetInt(nullptr, ",;"), 0);  // "x" has no digits
  EXPECT_EQ(TokGetInt(nullptr, ",;"), 0);  // no more tokens
  EXPECT_DOUBLE_EQ(TokGetReal("1.5 2", " "), 1.5);
  EXPECT_EQ(TokGetInt("5", nullptr), 0);

  char buf[3] = {};
  EXPECT_EQ(FormatTwoDigits(5, buf), buf + 2);
  // Numbers below ten get a leading zero; of a longer number the first two digits are kept, so 123
  // gives "12".
  EXPECT_EQ(std::string(buf, 2), "05");
  FormatTwoDigits(123, buf);
  EXPECT_EQ(std::string(buf, 2), "12");
  auto t = GetTimeNow();
  EXPECT_LT(t[0], 24);
  EXPECT_LT(t[1], 60);
}

using FileUtilTest = RuntimeTest;

TEST_F(FileUtilTest, TemporaryAndUniqueNames) {
  auto a = FileGetTempName(dir_.string(), "TIFF");
  auto b = FileGetTempName(dir_.string(), "TIFF");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // The prefix is cut to three characters, "TIFF" to "TIF"; the single letter "x" below comes out
  // as "QVX".
  EXPECT_EQ(std::filesystem::path(*a).filename().string().substr(0, 3), "TIF");
  EXPECT_TRUE(std::filesystem::exists(*a));  // held, so nobody else can take it
  auto c = FileGetTempName(dir_.string(), "x");
  EXPECT_EQ(std::filesystem::path(*c).filename().string().substr(0, 3), "QVX");
  auto e = FileGetTempNameExt(dir_.string(), "PDF", "pdf");
  EXPECT_EQ(std::filesystem::path(*e).extension(), ".pdf");
  EXPECT_TRUE(std::filesystem::exists(*e));

  auto u1 = FileMakeUniqueName(dir_.string(), "spool", "dat");
  auto u2 = FileMakeUniqueName(dir_.string(), "spool", "dat");
  ASSERT_TRUE(u1 && u2);
  EXPECT_NE(*u1, *u2);
  EXPECT_EQ(std::filesystem::path(*u1).filename().string().substr(0, 2), "sp");
  EXPECT_EQ(std::filesystem::path(*u1).extension(), ".dat");
  // Without a stem and an extension the name falls back to one that starts with "qv".
  auto u3 = FileMakeUniqueName(dir_.string(), nullptr, nullptr);
  EXPECT_EQ(std::filesystem::path(*u3).filename().string().substr(0, 2), "qv");
}

TEST_F(FileUtilTest, MoveReplacesTheTarget) {
  Write("from", "new");
  Write("to", "old");
  EXPECT_TRUE(FileMove(Path("from"), Path("to")));
  EXPECT_EQ(Read(Path("to")), "new");
  EXPECT_FALSE(FileExists(Path("from")));
  // The first move took the source away, so a second one has nothing to move and must fail.
  EXPECT_FALSE(FileMove(Path("from"), Path("to")));
}

TEST_F(FileUtilTest, SniffsXml) {
  // The position is checked as well as the answer: it ends up just behind the mark, or at 0
  // without one, whether or not the file is XML.
  struct Case {
    std::string bytes;
    bool xml;
    long pos;
  } cases[] = {
      {"\xEF\xBB\xBF<?xml version", true, 3},
      {"<?XML?>", true, 0},
      {std::string("\xFF\xFE<\0?\0x\0", 8), false, 2},  // three units of five
      {std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), true, 2},  // compared unit by unit
      {std::string("\xFE\xFF\0<\0?\0x\0m\0l", 12), true, 2},
      {std::string("<\0?\0x\0m\0l\0", 10), true, 0},  // UTF-16 known by its first bytes
      {"\xFE\xFF<?xml", false, 2},                     // bytes after a UTF-16 mark
      {"^job inv", false, 0},
      {"<?x", false, 0},
      // Without a declaration: the root element, after blanks or a comment.
      {"<kivo:Data xmlns:kivo=\"u\">", true, 0},
      {"\xEF\xBB\xBF\r\n  <Data>", true, 3},
      {"<!-- made by hand -->\n<Data/>", true, 0},
      {std::string("\xFF\xFE<\0D\0a\0", 8), true, 2},
      {"<_x/>", true, 0},
      // Data whose first line only looks like markup.
      {"< 5 items\n^field A", false, 0},
      {"<", false, 0},
      {"<<<", false, 0},
      {"`CUSTOMER`<b>", false, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string f = Write("x" + std::to_string(i), cases[i].bytes);
    std::FILE* fp = std::fopen(f.c_str(), "rb");
    EXPECT_EQ(IsXMLFile(fp), cases[i].xml) << i;
    EXPECT_EQ(std::ftell(fp), cases[i].pos) << i;
    std::fclose(fp);
  }
}

TEST(PathUtil, FileNameCheck) {
  // 0 is a good name, -1 a refused character and -2 a part longer than eight characters or an
  // extension longer than three. A name with both faults, such as "invoice10?.mdf", gives -1. The
  // DEL character is refused only on request.
  struct {
    const char* name;
    bool refuseDel;
    int result;
  } cases[] = {
      {"invoice.mdf", false, 0},     {"invoice10.mdf", false, -2}, {"inv.mdfx", false, -2},
      {"in?v.mdf", false, -1},       {"in v.mdf", false, -1},      {"a|b", false, -1},
      {"invoice10?.mdf", false, -1}, {"a\x7f", false, 0},           {"a\x7f", true, -1},
      {"~!#$.%&", false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameCheck(c.name, c.refuseDel), c.result) << c.name;
  EXPECT_EQ(FileNamePartCheck(3, "abcd", 4), -2);
  EXPECT_EQ(FileNamePartCheck(3, "a*", 2), -1);
}

}  // namespace

namespace {

TEST(PathUtil, ValidateFileName83) {
  // Only the last part of the path is judged. The literal with \x7f is split in two because the
  // "b" after it would otherwise be read as another hex digit.
  struct {
    const char* path;
    int want;
  } const cases[] = {
      {"c:\\dir\\ABCDEFGH.TXT", 0}, {"/srv/abcdefghijkl.txt", -2}, {"my file.txt", -1},
      {"name.", 0},                  {"abc.defg", -2},              {"a\x7f" "b.txt", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateFileName83(c.path), c.want) << c.path;
}

TEST(PathUtil, PathRootPrefix) {
  // The number counts the parts kept after the root, so 0 leaves "c:\" alone. The result is 1 when
  // something was cut off and 0 when the whole path fits, as with 3 for a path of two parts.
  struct {
    const char* path;
    int n;
    const char* out;
    int want;
  } const cases[] = {
      {"c:\\data\\sub", 0, "c:\\", 1},
      {"c:\\data\\sub", 1, "c:\\data", 1},
      {"c:\\data\\sub", 3, "c:\\data\\sub", 0},
      {"\\\\srv\\share\\dir", 1, "\\\\srv\\share", 1},
      {"/srv/a/b", 2, "/srv/a", 1},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(PathRootPrefix(c.path, c.n, out), c.want) << c.path << " " << c.n;
    EXPECT_EQ(out, c.out) << c.path << " " << c.n;
  }
}

TEST(StrUtil, ConsoleExtensions) {
  std::string t = "a-b-";
  EXPECT_EQ(StrReplaceAll(t, "-", "--"), 2);
  EXPECT_EQ(t, "a--b--");  // lengthened by two, the inserted text not searched again
  EXPECT_EQ(StrReplaceAll(t, "", "x"), 0);
  EXPECT_EQ(StrNCaseCompare("ABCx", "abcy", 3), 0);
  // A limit beyond the end of the strings does no harm, as the comparison stops where they end.
  EXPECT_LT(StrNCaseCompare("abc", "ABD", 5), 0);
  EXPECT_EQ(StrNCaseCompare("ab", "AB", 9), 0);
  char buf[16] = "abcdef";
  // Source and target overlap, so a plain copy from the left would overwrite characters before
  // they were read.
  StrMoveRight(buf + 2, buf);
  EXPECT_STREQ(buf, "ababcdef");
  std::vector<std::string> v = {"b", "B", "a", "ab"};
  StrSortArray(v);
  // The order is by byte value: capitals come before small letters, and "a" before the longer
  // "ab".
  EXPECT_EQ(v, (std::vector<std::string>{"B", "a", "ab", "b"}));
  const std::int32_t s = SecondsSinceMidnight();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
}

class CopyFileOverTest : public TempDirTest {};

TEST_F(CopyFileOverTest, ReplacesTargetKeepingItsMode) {
  Write("src", std::string(100000, 'x'));
  Write("dst", "old");
  ::chmod(Path("dst").c_str(), 0640);
  EXPECT_TRUE(CopyFileOver(Path("src"), Path("dst")));
  EXPECT_EQ(Read(Path("dst")), std::string(100000, 'x'));
  struct stat st {};
  ::stat(Path("dst").c_str(), &st);
  // The mask drops the file type bits, which st_mode holds besides the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A missing source must fail without emptying the target, which still holds the earlier copy.
  EXPECT_FALSE(CopyFileOver(Path("nothere"), Path("dst")));
  EXPECT_EQ(Read(Path("dst")), std::string(100000, 'x'));
}

}  // namespace
