// Bytes held in memory up to a limit, then in a file made when they pass it: a reader gets
// every byte written in order whichever way they went, a file exists only past the limit,
// and it goes with the object.
#include "port/spill_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SpillFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvspill-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t Files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  static std::string ReadAll(port::SpillFile& s) {
    port::File f = s.OpenForReading();
    EXPECT_TRUE(f);
    if (!f) return {};
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
    return text;
  }
  fs::path dir_;
};

TEST_F(SpillFileTest, ReadsBackWhatWasWrittenHeldOrSpilled) {
  constexpr std::size_t kLimit = 1000;
  struct Case {
    std::vector<std::size_t> writes;  // sizes, written in turn
    bool spilled;
    std::size_t limit = kLimit;
  } cases[] = {
      {{}, false},
      {{0}, false},
      {{10, 20}, false},
      {{kLimit}, false},
      {{600, 400}, false},
      {{600, 401}, true},
      {{kLimit + 1}, true},
      {{900, 3 * port::kSpillBuffer, 7}, true},  // a piece larger than the buffer goes straight to the file
      {std::vector<std::size_t>(5000, 97), true},  // many small pieces after the spill
      // Pieces of half a buffer or more go to the file behind small ones that wait.
      {{900, port::kSpillBuffer / 2, 10, port::kSpillBuffer / 2 - 1, 5, port::kSpillBuffer / 2 + 1, 3}, true},
      // Held text that grows past a buffer's worth, then spills with a large piece.
      {{40000, 40000, 7}, false, 200000},
      {{40000, 40000, 200000, 11}, true, 200000},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string written;
    {
      port::SpillFile s(dir_.string(), "QVT", cases[i].limit);
      for (std::size_t size : cases[i].writes) {
        std::string piece(size, '\0');
        for (std::size_t k = 0; k < size; ++k) piece[k] = static_cast<char>('a' + (written.size() + k) % 23);
        ASSERT_TRUE(s.Write(piece)) << "case " << i;
        written += piece;
      }
      EXPECT_EQ(s.spilled(), cases[i].spilled) << "case " << i;
      EXPECT_EQ(Files(), 0u) << "case " << i << ": a spilled file has no name";
      EXPECT_EQ(ReadAll(s), written) << "case " << i;
      if (s.spilled()) {
        EXPECT_EQ(s.path().rfind((dir_ / "QVT").string(), 0), 0u) << s.path();
        EXPECT_EQ(s.Name(), s.path());
        EXPECT_EQ(s.held(), 0u);
        // Written on after a read, read again from the start.
        ASSERT_TRUE(s.Write("tail")) << "case " << i;
        EXPECT_EQ(ReadAll(s), written + "tail") << "case " << i;
      } else {
        EXPECT_EQ(s.held(), written.size());
        EXPECT_EQ(s.path(), "");
        EXPECT_EQ(s.Name(), (dir_ / "QVTXXXXXX").string());
      }
    }
    EXPECT_EQ(Files(), 0u) << "case " << i << ": the file outlived its object";
  }
}

// A process killed while its bytes are in the file leaves nothing in the directory.
TEST_F(SpillFileTest, AKilledWriterLeavesNoFile) {
  for (std::size_t limit : {std::size_t{0}, std::size_t{16}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      port::SpillFile s(dir_.string(), "QVM", limit);
      if (!s.Write(std::string(3 * port::kSpillBuffer, 'x')) || !s.Flush() || !s.spilled()) ::_exit(1);
      ::raise(SIGKILL);
      ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before it was killed, status " << status;
    EXPECT_EQ(Files(), 0u) << "limit " << limit;
  }
}

// A file that cannot be made fails the write that needed it and every write after it;
// below the limit the directory is never looked at.
TEST_F(SpillFileTest, AFileThatCannotBeMadeFailsFromThenOn) {
  port::SpillFile s((dir_ / "missing").string(), "QVT", 8);
  ASSERT_TRUE(s.Write("12345678"));
  EXPECT_EQ(ReadAll(s), "12345678");
  errno = 0;
  EXPECT_FALSE(s.Write("9"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(s.Write(""));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(s.OpenForReading());
  EXPECT_EQ(s.Name(), (dir_ / "missing" / "QVTXXXXXX").string());
}

}  // namespace
