// Attachments: their files in the three states, copies and lists.
#include "lib/email/tests/em_test_support.h"

namespace {

namespace fs = std::filesystem;

// Checks which files an attachment deletes at its end, when a copy gets a file of its own, and how
// lists compare and remove items. Attachments live in inner scopes, so their destructors have run
// before the tests look at the disk. In state 2 the caller's file is used and kept, in state 1 a
// temporary file is owned and deleted, and in state 0 no current file has been made yet. Each test
// works in a directory named after the process id, which is removed afterwards.
class EmAttachFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("em_attach_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  qvFileId Make(const char* name, const char* text) {
    const fs::path p = dir_ / name;
    // The unnamed stream closes at the end of this statement, so the contents are on file before
    // the id is returned.
    std::ofstream(p, std::ios::binary) << text;
    return qvFileId(qvString(p.string().c_str()));
  }
  fs::path dir_;
};

TEST_F(EmAttachFiles, StatesDecideWhatIsDeleted) {
  const qvFileId f = Make("report.txt", "original");
  const qvFileId t = Make("held.tmp", "temporary");
  {
    EmTestAttach a;
    a.OriginalFile(f, 0, nullptr);
    EXPECT_EQ(a.State(), 2);
    EXPECT_TRUE(a.CurrentFile() == f);
  }
  EXPECT_TRUE(f.Exists());
  {
    EmTestAttach a;
    // Passing t hands it over: the destructor deletes t and leaves the original f alone.
    a.OriginalFile(f, 1, &t);
    EXPECT_EQ(a.State(), 1);
    EXPECT_TRUE(a.CurrentFile() == t);
  }
  EXPECT_FALSE(t.Exists());
  EXPECT_TRUE(f.Exists());
}

TEST_F(EmAttachFiles, CurrentFileFromTheMessageIsOwned) {
  const qvFileId f = Make("invoice.pdf", "x");
  qvFileId made;
  {
    EmTestAttach a;
    a.OriginalFileOnly(f);
    EXPECT_EQ(a.State(), 0);
    // Asking for the current file in state 0 creates it and moves the state to 1, so state 0 has
    // to be checked before this call.
    made = a.CurrentFile();
    EXPECT_EQ(a.State(), 1);
    EXPECT_EQ(FileText(made), "held by the message");
    EXPECT_EQ(std::string(static_cast<const char*>(made.Extension())), "pdf");
  }
  EXPECT_FALSE(made.Exists());
}

TEST_F(EmAttachFiles, CopyOfAnOwnedFileMakesASecond) {
  const qvFileId f = Make("a.txt", "orig");
  const qvFileId t = Make("a.tmp", "payload");
  qvFileId first, second;
  {
    EmTestAttach a;
    a.OriginalFile(f, 1, &t);
    // The copy must get its own file; with a shared one, the first destructor would take it away
    // from the other attachment.
    EmTestAttach b(a);
    first = a.CurrentFile();
    second = b.CurrentFile();
    EXPECT_FALSE(first == second);
    EXPECT_EQ(FileText(second), "payload");
    EXPECT_EQ(b.State(), 1);
  }
  EXPECT_FALSE(first.Exists());
  EXPECT_FALSE(second.Exists());
}

TEST_F(EmAttachFiles, ListRemovesTheFirstEqualOnly) {
  EmTestEnv env;
  const qvFileId f = Make("same.txt", "s");
  qvEmAttachList list(env);
  list.Add(f, 0, nullptr);
  list.Add(f, 0, nullptr);
  list.Add(Make("other.txt", "o"), 0, nullptr);
  // Equal positions show that the first "same.txt" is directly followed by the ";" separator.
  EXPECT_EQ(std::string(static_cast<const char*>(list.Names(nullptr))).find("same.txt;"), 
            std::string(static_cast<const char*>(list.Names(nullptr))).find("same.txt"));
  EmTestAttach probe;
  probe.OriginalFile(f, 0, nullptr);
  // probe is not in the list, so the match is by equality; one of the two equal items goes and
  // three become two.
  list.Remove(&probe);
  EXPECT_EQ(list.Size(), 2u);
  // An index past the end removes nothing.
  list.Remove(7u);
  EXPECT_EQ(list.Size(), 2u);
  // Reading past the end yields an attachment with an empty original file.
  EXPECT_EQ(list[9].OriginalFile().IsEmpty(), 1);
  std::unique_ptr<qvEmAttachList> copy(list.Clone());
  EXPECT_TRUE(*copy == list);
  list.RemoveAll();
  EXPECT_EQ(list.Size(), 0u);
  // The list's items were added in the manner of state 2, so emptying it leaves the caller's file
  // on disk.
  EXPECT_TRUE(f.Exists());
}

}  // namespace
