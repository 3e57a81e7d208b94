// The messaging agent's pieces that need no mail system: message kinds, the delete words,
// attachment entries, the prepared data file, file resolution, symbol sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "mail/emsend.h"
#include "mail/emt_plugin.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
  TempDir() {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qvemsendXXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempDir() {
    // The overload with an error code does not report failures by throwing, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

TEST(MailSenderPieces, Kinds) {
  // Type words match in either case. An unknown or empty word means normal, and so does "qvm" when
  // the data flag is false.
  const struct {
    const char* type;
    bool data;
    qvEsKind kind;
    const char* name;
  } cases[] = {{"data", true, qvEsKind::kData, "data"},      {"QVM", true, qvEsKind::kQvm, "qvm"},
               {"packedqvm", true, qvEsKind::kPackedQvm, "PackedQvm"}, {"other", true, qvEsKind::kNormal, "normal"},
               {"qvm", false, qvEsKind::kNormal, "normal"},  {"", true, qvEsKind::kNormal, "normal"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(QvEmSendKind(cases[i].type, cases[i].data), cases[i].kind) << "case " << i;
    EXPECT_STREQ(QvEmSendKindName(QvEmSendKind(cases[i].type, cases[i].data)), cases[i].name) << "case " << i;
  }
}

TEST(MailSenderPieces, DeleteWords) {
  // Words are split at semicolons, with blanks around them and case ignored. An unknown word is
  // skipped without spoiling its neighbours: "attachments;bogus" still sets attachments.
  const struct {
    const char* setting;
    bool t, d, x, a;
  } cases[] = {{"", false, false, false, false},      {"all", true, true, true, true},
               {"TEXT", false, false, true, false},   {"data; template", true, true, false, false},
               {"attachments;bogus", false, false, false, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvEsDeleteSet s = QvEmSendDeleteSet(cases[i].setting);
    EXPECT_EQ(s.templateFile, cases[i].t) << "case " << i;
    EXPECT_EQ(s.data, cases[i].d) << "case " << i;
    EXPECT_EQ(s.text, cases[i].x) << "case " << i;
    EXPECT_EQ(s.attachments, cases[i].a) << "case " << i;
  }
}

TEST(MailSenderPieces, AttachmentEntries) {
  // The bar is found in the separator setting despite the blanks before it and the x behind it.
  // Empty entries and "*" yield nothing, so five pieces between semicolons leave two attachments.
  // An entry without a bar has an empty display name.
  const auto split = QvEmSendAttachEntries("Invoice|inv.pdf; notes.txt ;;*", "  |x");
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].display, "Invoice");
  EXPECT_EQ(split[0].file, "inv.pdf");
  EXPECT_EQ(split[1].display, "");
  EXPECT_EQ(split[1].file, "notes.txt");
  EXPECT_TRUE(QvEmSendAttachEntries("*", "|").empty());
  // With no separator set, the bar is an ordinary character of the file name.
  const auto plain = QvEmSendAttachEntries("Invoice|inv.pdf", "");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].file, "Invoice|inv.pdf");
}

TEST(MailSenderPieces, PreparedDataFile) {
  TempDir dir;
  const std::string data = dir.path + "/d.dat", pre = dir.path + "/pre.txt";
  std::ofstream(data) << "line0\nline1\nABCline2\nline3\nline4\n";
  std::ofstream(pre) << "PREAMBLE\n";
  // Whole lines are dropped first, then characters from the start of the next line: 2 and 3 remove
  // line0, line1 and the ABC of ABCline2. The preamble goes in front of what is left. Skipping 9
  // of the 5 lines still makes a copy, an empty one, whereas nothing to change makes none and
  // returns an empty path.
  const struct {
    std::string preamble;
    int lines, chars;
    const char* expected;  // null: no copy made
  } cases[] = {
      {"", 2, 3, "line2\nline3\nline4\n"},
      {"", 0, 0, nullptr},
      {"", 0, 2, "ne0\nline1\nABCline2\nline3\nline4\n"},
      {pre, 4, 0, "PREAMBLE\nline4\n"},
      {"", 9, 0, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string out = QvEmSendPrepareData(data, cases[i].preamble, cases[i].lines, cases[i].chars);
    if (!cases[i].expected) {
      EXPECT_TRUE(out.empty()) << "case " << i;
      continue;
    }
    EXPECT_EQ(fs::path(out).extension(), ".dat") << "case " << i;
    EXPECT_EQ(Read(out), cases[i].expected) << "case " << i;
    // The copy lies outside the TempDir's care, so each one is removed here.
    fs::remove(out);
  }
}

TEST(MailSenderPieces, Resolving) {
  TempDir dir;
  fs::create_directories(dir.path + "/a/sub");
  fs::create_directories(dir.path + "/b");
  std::ofstream(dir.path + "/here.txt") << "x";
  std::ofstream(dir.path + "/b/there.txt") << "x";
  std::ofstream(dir.path + "/a/sub/deep.txt") << "x";
  // The base directory itself is searched although the list names only a and b.
  EXPECT_EQ(QvEmSendResolve("here.txt", dir.path, "a;b"), dir.path + "/here.txt");
  // Relative list entries are taken from the base directory, and the blank after the semicolon is
  // dropped.
  EXPECT_EQ(QvEmSendResolve("there.txt", dir.path, "a; b"), dir.path + "/b/there.txt");
  EXPECT_EQ(QvEmSendResolve("sub/deep.txt", dir.path, "a"), dir.path + "/a/sub/deep.txt");
  EXPECT_EQ(QvEmSendResolve("there.txt", dir.path, dir.path + "/b"), dir.path + "/b/there.txt");
  // An absolute name comes back unchanged even though no such file exists; only a relative name
  // that is found nowhere throws.
  EXPECT_EQ(QvEmSendResolve("/abs/not/there", dir.path, ""), "/abs/not/there");
  try {
    QvEmSendResolve("none.txt", dir.path, "a;b");
    // Without this, a call that returned normally would let the test pass.
    ADD_FAILURE() << "no exception";
  } catch (qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 835);
  }
}

TEST(MailSenderPieces, SymbolSets) {
  const qvCharConverter* before = qvCharConverter::Default();
  // The default converter is shared by the whole process, so its code page is noted before the
  // calls below replace it.
  const int beforeCp = before->CodePageNum();
  EXPECT_EQ(QvEmSendSetSymbolSet("108", 0), 1);
  EXPECT_EQ(qvCharConverter::Default()->CodePageNum(), 65001);
  // The result 0 means nothing was switched: the default is still 65001 (UTF-8) from the call
  // before.
  EXPECT_EQ(QvEmSendSetSymbolSet("2", 1), 0);  // PC850 kept out
  EXPECT_EQ(qvCharConverter::Default()->CodePageNum(), 65001);
  EXPECT_EQ(QvEmSendSetSymbolSet("ISO-8859-2", 0), 1);
  EXPECT_EQ(qvCharConverter::Default()->CodePageNum(), 28592);
  try {
    QvEmSendSetSymbolSet("NO-SUCH-SET", 0);
    ADD_FAILURE() << "no exception";
  } catch (qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 836);
  }
  // Passing null puts the starting default back, so later tests do not inherit ISO-8859-2.
  qvCharConverter::Default(nullptr);
  EXPECT_EQ(qvCharConverter::Default()->CodePageNum(), beforeCp);
}

TEST(MailSenderPieces, LibraryNames) {
  // The known system words map to fixed libraries in either case. Other names must be bare file
  // names ending in .so: both kinds of slash are refused, as is "custom". The source matters too,
  // since custom.so is accepted with 608 and 609 but refused with 833.
  const struct {
    const char* system;
    uint16_t source;
    const char* file;  // null: refused (606)
  } cases[] = {
      {"SMTP", 608, "libqvbpop.so"}, {"mapi", 833, "libqvbmap.so"}, {"vim", 609, "libqvbvim.so"},
      {"test", 608, "libembtest.so"}, {"custom.so", 608, "custom.so"}, {"custom.so", 609, "custom.so"},
      {"custom.so", 833, nullptr},    {"custom", 608, nullptr},        {"/tmp/x.so", 608, nullptr},
      {"../x.so", 609, nullptr},      {"a\\b.so", 608, nullptr},       {"..", 608, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto got = QvEmtLibraryCandidates(cases[i].system, cases[i].source);
    if (!cases[i].file) {
      EXPECT_FALSE(got) << "case " << i;
      continue;
    }
    // The assertion ends the test here, because the loop below dereferences the optional.
    ASSERT_TRUE(got) << "case " << i;
    ASSERT_FALSE(got->empty()) << "case " << i;
    // Every candidate is an absolute path to the same file name, so the candidates can differ only
    // in their directory.
    for (const std::string& c : *got) {
      EXPECT_EQ(fs::path(c).filename(), cases[i].file) << "case " << i;
      EXPECT_TRUE(fs::path(c).is_absolute()) << "case " << i;
    }
  }
}

}  // namespace
