// The run's output file: replaced whole by a complete translation, left as it was by a
// failed one or when read-only, and no temporary file left beside it.
#include "lib/xmldata/plugin/output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/qvexception.h"

namespace fs = std::filesystem;

namespace {

// Exercises qvXMLWriteOutputFile in a temporary directory made fresh for each test and removed
// after it. A test seeds the target file or leaves it out, passes a lambda that writes lines to
// the stream, throws or records that it ran, and then looks at the bytes on disk. Where the entry
// count is checked it must be one: the target alone, since a leftover temporary file would make it
// two.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "xmltrans-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overloads keep cleanup from throwing. The owner's rights come back first
    // because entries cannot be removed from a directory without write permission.
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  static qvString Q(const fs::path& p) { return qvString(p.string().c_str(), nullptr); }

  fs::path dir_;
};

TEST_F(OutputFileTest, ACompleteTranslationReplacesTheFile) {
  const fs::path out = dir_ / "data.dat";
  Write(out, "old contents\n");
  qvXMLWriteOutputFile(Q(out), [](qvStreamFile& s) {
    s.Write(qvString(u"^symbolset UTF8"), 1);
    // The line feed inside the text comes out as CR LF too, so these two writes give three lines.
    s.Write(qvString(u"two\nlines"), 1);
  });
  EXPECT_EQ(Read(out), "^symbolset UTF8\r\ntwo\r\nlines\r\n") << "a binary stream ends lines with CR LF";
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, AFailedTranslationLeavesTheOldFile) {
  const fs::path out = dir_ / "data.dat";
  Write(out, "old contents\n");
  try {
    qvXMLWriteOutputFile(Q(out), [](qvStreamFile& s) {
      s.Write(qvString(u"half"), 1);
      // Thrown after a line was written, so the old contents would be lost if the stream wrote
      // straight into data.dat.
      QvExThrow(29210);
    });
    ADD_FAILURE() << "the error was swallowed";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 29210);
  }
  EXPECT_EQ(Read(out), "old contents\n");
  EXPECT_EQ(Entries(), 1u) << "the temporary file is gone";
}

TEST_F(OutputFileTest, AReadOnlyOutputIsRefusedAndKept) {
  const fs::path out = dir_ / "data.dat";
  Write(out, "old contents\n");
  fs::permissions(out, fs::perms::owner_read | fs::perms::group_read);
  bool translated = false;
  try {
    qvXMLWriteOutputFile(Q(out), [&](qvStreamFile&) { translated = true; });
    ADD_FAILURE() << "a read-only output was written";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 16647);
    EXPECT_TRUE(e.HasResId(16652)) << "the message names the file";
  }
  // The flag is still false, so the refusal came before the lambda was called.
  EXPECT_FALSE(translated);
  EXPECT_EQ(Read(out), "old contents\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, ANewFileIsMadeAndADirectoryThatCannotBeWrittenFails) {
  const fs::path out = dir_ / "new.dat";
  qvXMLWriteOutputFile(Q(out), [](qvStreamFile& s) { s.Write(qvString(u"x"), 1); });
  EXPECT_EQ(Read(out), "x\r\n");
  // The parent directory does not exist and the lambda does nothing, so the exception comes from
  // making the file, not from translating.
  EXPECT_THROW(qvXMLWriteOutputFile(Q(dir_ / "missing" / "x.dat"), [](qvStreamFile&) {}), qvExFull);
}

}  // namespace
