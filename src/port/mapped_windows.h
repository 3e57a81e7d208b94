// A regular file read front to back through read-only mappings of a window at a time:
// the bytes are taken where the page cache holds them instead of being copied into a
// buffer by read(). Only one window is mapped at once, and it is unmapped as the next one
// is taken, so that the pages of a long file do not all count against the process.
//
// Each window's pages are made present when it is mapped (MADV_POPULATE_READ), which also
// finds a page the system cannot read: the window then fails, where touching the page
// would have ended the process, and the caller reads the file from offset() on instead,
// which reports the error as a read does. The file must not shrink while it is read: it
// is meant for a file this process made and only it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace port {

class MappedWindows {
 public:
  // A window is a multiple of the page size (rounded up); fd stays the caller's and must
  // stay open while windows are taken. Nothing when fd is no regular file.
  static std::optional<MappedWindows> Open(int fd, std::size_t window);
  MappedWindows(MappedWindows&& o) noexcept;
  MappedWindows& operator=(MappedWindows&&) = delete;
  MappedWindows(const MappedWindows&) = delete;
  MappedWindows& operator=(const MappedWindows&) = delete;
  ~MappedWindows();

  // The next window's bytes, the one before unmapped; empty at the end of the file and
  // when the window could not be mapped (failed() then says so, and every later call
  // gives nothing).
  std::span<const std::uint8_t> Next();
  bool failed() const { return failed_; }
  // The offset of the first byte no window gave.
  std::uint64_t offset() const { return offset_; }

 private:
  MappedWindows(int fd, std::uint64_t size, std::size_t window) : fd_(fd), size_(size), window_(window) {}
  void Unmap();
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::size_t window_ = 0;
  std::uint64_t offset_ = 0;
  void* mapped_ = nullptr;
  std::size_t mappedLength_ = 0;
  bool failed_ = false;
};

}  // namespace port
