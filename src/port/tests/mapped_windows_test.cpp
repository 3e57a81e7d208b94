// A file read through mapped windows: the windows, put together, are the file whatever
// its size against the window's, and a window the system cannot read fails where it
// starts, so that the reader can go on by reading from that offset.
#include "port/mapped_windows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

class MappedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    char tmpl[] = "/tmp/qvmapped-XXXXXX";
    fd_ = ::mkstemp(tmpl);
    ASSERT_GE(fd_, 0);
    path_ = tmpl;
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  void Fill(std::size_t size) {
    text_.clear();
    // Bytes that differ from one page to the next, so that a window taken from the wrong
    // offset shows.
    for (std::size_t i = 0; i < size; ++i) text_.push_back(static_cast<char>('!' + (i * 7 + i / 4093) % 90));
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::pwrite(fd_, text_.data(), text_.size(), 0), static_cast<ssize_t>(text_.size()));
  }
  std::size_t page_ = 4096;
  int fd_ = -1;
  std::string path_;
  std::string text_;
};

TEST_F(MappedWindowsTest, WindowsPutTogetherAreTheFile) {
  struct Case {
    std::size_t pages;  // the file's size: pages of the system's size, and bytes
    std::size_t extra;
    std::size_t window;  // in bytes; rounded up to whole pages
  } cases[] = {
      {.pages = 0, .extra = 0, .window = 4096},
      {.pages = 0, .extra = 1, .window = 4096},
      {.pages = 0, .extra = 4095, .window = 8192},
      {.pages = 1, .extra = 0, .window = 4096},
      {.pages = 2, .extra = 1, .window = 4096},
      {.pages = 7, .extra = 100, .window = 3 * 4096},
      {.pages = 6, .extra = 0, .window = 3 * 4096},
      {.pages = 5, .extra = 17, .window = 1},     // less than a page: a page
      {.pages = 3, .extra = 5, .window = 64 << 20},  // all of it in one window
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Fill(c.pages * page_ + c.extra);
    std::optional<port::MappedWindows> windows = port::MappedWindows::Open(fd_, c.window);
    ASSERT_TRUE(windows) << "case " << i;
    const std::size_t window = std::max((c.window + page_ - 1) / page_ * page_, page_);
    std::string got;
    int taken = 0;
    for (std::span<const std::uint8_t> w; !(w = windows->Next()).empty() && taken < 1000; ++taken) {
      EXPECT_LE(w.size(), window) << "case " << i;
      EXPECT_EQ(got.size() % window, 0u) << "case " << i << ": a window short of its size before the last";
      got.append(reinterpret_cast<const char*>(w.data()), w.size());
    }
    EXPECT_FALSE(windows->failed()) << "case " << i;
    EXPECT_EQ(got, text_) << "case " << i;
    EXPECT_EQ(windows->offset(), text_.size()) << "case " << i;
    EXPECT_TRUE(windows->Next().empty()) << "case " << i << ": the end stays the end";
  }
}

// A file that lost pages after it was opened: the window past its new end fails rather
// than ending the process at the first missing byte, and says where reading must go on.
TEST_F(MappedWindowsTest, WindowPastAShortenedEndFailsAtItsStart) {
  Fill(8 * page_);
  std::optional<port::MappedWindows> windows = port::MappedWindows::Open(fd_, 2 * page_);
  ASSERT_TRUE(windows);
  std::span<const std::uint8_t> first = windows->Next();
  ASSERT_EQ(first.size(), 2 * page_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), first.size()), text_.substr(0, 2 * page_));
  ASSERT_EQ(::ftruncate(fd_, static_cast<off_t>(2 * page_)), 0);
  EXPECT_TRUE(windows->Next().empty());
  EXPECT_TRUE(windows->failed());
  EXPECT_EQ(windows->offset(), 2 * page_);
  EXPECT_TRUE(windows->Next().empty());
}

TEST_F(MappedWindowsTest, OnlyARegularFileIsMapped) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  EXPECT_FALSE(port::MappedWindows::Open(pipe[0], 4096));
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_FALSE(port::MappedWindows::Open(-1, 4096));
}

}  // namespace
