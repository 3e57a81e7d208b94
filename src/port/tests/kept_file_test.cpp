// Kept files: the log appended to and the status file rewritten in place, checked by what
// a reader finds in the file.
#include "port/kept_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "port/file.h"

namespace fs = std::filesystem;

namespace {

class KeptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvkept-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(KeptFileTest, ReplaceLeavesExactlyTheLastRecord) {
  const fs::path path = dir_ / "status";
  std::ofstream(path) << "a much longer line that an earlier run left behind\n";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f);
  const char* records[] = {"short\n", "a longer line than before\n", "mid line\n", "x\n"};
  for (std::size_t i = 0; i < std::size(records); ++i) {
    ASSERT_TRUE(f->Write(records[i])) << "record " << i;
    EXPECT_EQ(port::ReadWholeFile(path.string()), records[i]) << "record " << i;
  }
}

TEST_F(KeptFileTest, AppendKeepsEveryLineOfTwoWriters) {
  const fs::path path = dir_ / "log";
  auto a = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kAppend);
  auto b = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kAppend);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Write("one\n"));
  ASSERT_TRUE(b->Write("two\n"));
  ASSERT_TRUE(a->Write("three\n"));
  EXPECT_EQ(port::ReadWholeFile(path.string()), "one\ntwo\nthree\n");
}

// A reader taking the first line while the file is rewritten over and over finds one of
// the records whole, never an empty or a mixed line (a plain read may catch a rewrite
// half done: Linux does not order reads against writes of the same page).
TEST_F(KeptFileTest, FirstLineReaderNeverSeesAHalfRecord) {
  const fs::path path = dir_ / "status";
  const std::string longer = "260304 05:06:07 QvServer: [306]Processing file invoice-000123.dat\n";
  const std::string shorter = "260304 05:06:08 QvServer: [300]Waiting\n";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f && f->Write(longer));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = port::ReadSettled(path.string(), 512).value_or("");
      const std::string line = text.substr(0, text.find('\n') + 1);
      if (line != longer && line != shorter) ++bad;
    }
  });
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(f->Write(i % 2 ? longer : shorter));
  done = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

TEST_F(KeptFileTest, GoneAfterTheNameIsRemoved) {
  const fs::path path = dir_ / "status";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->Gone());
  fs::remove(path);
  EXPECT_TRUE(f->Gone());
  EXPECT_FALSE(port::KeptFile::Open((dir_ / "no/such/dir/x").string(), port::KeptFile::Mode::kAppend));
}

}  // namespace
