// The record rewritten in place: the newest valid slot is read back, a slot spoilt by a
// write cut short leaves the one before, a file that holds no slot (an older server's
// record) gets its first slot at the start, and a record too long for a slot is refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "port/slot_file.h"

namespace {

namespace fs = std::filesystem;
using port::SlotFile;

class SlotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvslot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "rec.job").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Overwrites one byte of the file.
  void Spoil(std::size_t offset) const {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.put('#');
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(SlotFileTest, NewestValidSlotWins) {
  SlotFile f;
  ASSERT_TRUE(f.Open(path_));
  EXPECT_FALSE(f.Read());
  ASSERT_TRUE(f.Write("first\n", true));
  ASSERT_TRUE(f.Write("second\n", false));
  EXPECT_EQ(f.Read(), "second\n");
  EXPECT_EQ(fs::file_size(path_), 2 * SlotFile::kSlotSize);
  // A second holder of the file (the next server) reads the same.
  {
    SlotFile again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_EQ(again.Read(), "second\n");
  }
  // The newest slot (B) spoilt in its text, then in its header: the slot before stands.
  struct Case {
    std::size_t offset;
  } cases[] = {{SlotFile::kSlotSize + 30}, {SlotFile::kSlotSize + 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(f.Write("second\n", false));
    ASSERT_TRUE(f.Write("third\n", false)) << "case " << i;  // into B again, after "second" in A
    Spoil(cases[i].offset);
    SlotFile reader;
    ASSERT_TRUE(reader.Open(path_)) << "case " << i;
    EXPECT_EQ(reader.Read(), "second\n") << "case " << i;
    // The next write goes over the spoilt slot, never over the one that stands.
    ASSERT_TRUE(reader.Write("fourth\n", false)) << "case " << i;
    SlotFile last;
    ASSERT_TRUE(last.Open(path_));
    EXPECT_EQ(last.Read(), "fourth\n") << "case " << i;
    ASSERT_TRUE(f.Open(path_));
  }
  EXPECT_FALSE(f.Write(std::string(SlotFile::kSlotSize, 'x'), false));
  ASSERT_TRUE(f.Write("", false));
  EXPECT_EQ(f.Read(), "");
}

TEST_F(SlotFileTest, FileWithoutSlotsGetsItsFirstAtTheStart) {
  std::ofstream(path_) << "dir /x/\nname a.dat\n";
  SlotFile f;
  ASSERT_TRUE(f.Open(path_));
  EXPECT_FALSE(f.Read());
  ASSERT_TRUE(f.Write("new\n", false));
  std::ifstream in(path_, std::ios::binary);
  std::string head(std::string(SlotFile::kTag).size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, SlotFile::kTag);
  EXPECT_EQ(f.Read(), "new\n");
}

}  // namespace
