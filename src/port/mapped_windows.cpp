/*
 * Reads a regular file from front to back through read-only memory windows. Open fixes the file
 * size and window length, and each Next drops the previous window before mapping the following
 * one, so a span is good only until the next call. An empty span means the end or a failure, and a
 * failure is final. The descriptor is not closed here and must stay open while Next is used.
 */
#include "port/mapped_windows.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace port {

std::optional<MappedWindows> MappedWindows::Open(int fd, std::size_t window) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const std::size_t page = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096;
  // Offsets of a mapping are multiples of the page size, so windows are too.
  const std::size_t pages = std::max<std::size_t>(1, (window + page - 1) / page);
  // With 4096-byte pages a window of 5000 becomes 8192, and 0 becomes 4096.
  return MappedWindows(fd, static_cast<std::uint64_t>(st.st_size), pages * page);
}

// The source gives up its mapping, so it is unmapped only once.
MappedWindows::MappedWindows(MappedWindows&& o) noexcept
    : fd_(o.fd_),
      size_(o.size_),
      window_(o.window_),
      offset_(o.offset_),
      mapped_(std::exchange(o.mapped_, nullptr)),
      mappedLength_(std::exchange(o.mappedLength_, 0)),
      failed_(o.failed_) {}

MappedWindows::~MappedWindows() { Unmap(); }

void MappedWindows::Unmap() {
  if (mapped_ != nullptr) ::munmap(mapped_, mappedLength_);
  mapped_ = nullptr;
  mappedLength_ = 0;
}

std::span<const std::uint8_t> MappedWindows::Next() {
  Unmap();
  if (failed_ || offset_ >= size_) return {};
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(window_, size_ - offset_));
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(offset_));
  if (p == MAP_FAILED) {
    failed_ = true;
    return {};
  }
  mapped_ = p;
  mappedLength_ = length;
  // A kernel without MADV_POPULATE_READ (before 5.14) fails it too: the file is read then.
  if (::madvise(p, length, MADV_POPULATE_READ) != 0) {
    // Without its pages loaded, the window could raise SIGBUS when the caller touches it.
    Unmap();
    failed_ = true;
    return {};
  }
  offset_ += length;
  return {static_cast<const std::uint8_t*>(p), length};
}

}  // namespace port
