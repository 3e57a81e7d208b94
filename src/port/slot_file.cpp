#include "port/slot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "port/file.h"

namespace port {

namespace {

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The header's three numbers, or false. from_chars refuses signs, blanks and overflow.
bool ParseHeader(std::string_view head, std::uint64_t& sequence, std::size_t& length, std::uint64_t& sum) {
  auto number = [&](std::uint64_t& out, int base) {
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), out, base);
    if (ec != std::errc() || end == head.data()) return false;
    head.remove_prefix(static_cast<std::size_t>(end - head.data()));
    return true;
  };
  std::uint64_t len = 0;
  if (!number(sequence, 10) || head.empty() || head[0] != ' ') return false;
  head.remove_prefix(1);
  if (!number(len, 10) || head.empty() || head[0] != ' ') return false;
  head.remove_prefix(1);
  if (!number(sum, 16) || !head.empty()) return false;
  length = static_cast<std::size_t>(len);
  return len <= SlotFile::kSlotSize;
}

// The text of one slot's bytes, with its sequence number; nothing when the slot is not valid.
std::optional<std::string> SlotText(const char* slot, std::size_t size, std::uint64_t& sequence) {
  const std::string_view bytes(slot, size);
  const std::string_view tag = SlotFile::kTag;
  if (bytes.substr(0, tag.size()) != tag) return std::nullopt;
  const std::size_t eol = bytes.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  std::size_t length = 0;
  std::uint64_t sum = 0;
  if (eol < tag.size() || !ParseHeader(bytes.substr(tag.size(), eol - tag.size()), sequence, length, sum))
    return std::nullopt;
  if (length > size - eol - 1) return std::nullopt;
  std::string text(bytes.substr(eol + 1, length));
  if (Fnv1a(text) != sum) return std::nullopt;
  return text;
}

bool WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

SlotFile::~SlotFile() { Close(); }

void SlotFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  sequence_ = 0;
  newestSlot_ = -1;
}

bool SlotFile::Open(const std::string& path, bool create) {
  Close();
  bool made = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT && create) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    made = fd >= 0;
  }
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  // Both slots exist from the start, so that no later write changes the file's size (a
  // sync of the data alone then suffices). A file opened only if it exists is taken as
  // it is.
  struct stat st {};
  if (create && ::fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(2 * kSlotSize))
    ::ftruncate(fd, 2 * kSlotSize);
  if (made) {
    // The new name must outlast a crash as the slots written into it do.
    SyncDirectory(std::filesystem::path(path).parent_path().string());
  }
  Read();  // the newest sequence number, so the next write goes past it
  return true;
}

std::optional<std::string> SlotFile::Read() {
  if (fd_ < 0) return std::nullopt;
  std::vector<char> bytes(2 * kSlotSize);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::optional<std::string> newest;
  std::uint64_t best = 0;
  newestSlot_ = -1;
  for (std::size_t slot = 0; slot < 2 && slot * kSlotSize < got; ++slot) {
    std::uint64_t sequence = 0;
    const std::size_t size = std::min(kSlotSize, got - slot * kSlotSize);
    if (auto text = SlotText(bytes.data() + slot * kSlotSize, size, sequence); text && (!newest || sequence > best)) {
      newest = std::move(text);
      best = sequence;
      newestSlot_ = static_cast<int>(slot);
    }
  }
  sequence_ = best;
  return newest;
}

bool SlotFile::Write(const std::string& text, bool durable) {
  if (fd_ < 0) return false;
  const std::uint64_t sequence = sequence_ + 1;
  char head[96];
  const int n = std::snprintf(head, sizeof head, "%s%llu %zu %llx\n", kTag, static_cast<unsigned long long>(sequence),
                              text.size(), static_cast<unsigned long long>(Fnv1a(text)));
  if (n <= 0 || static_cast<std::size_t>(n) + text.size() > kSlotSize) return false;
  // Only what the header counts is written: the rest of the slot is never read, and a
  // write of one block is what a sync pays for.
  std::string slot(head, static_cast<std::size_t>(n));
  slot += text;
  // Never over the newest valid slot; with none, slot A, so that the file begins with a
  // slot (whatever else it held before).
  const int target = newestSlot_ == 0 ? 1 : 0;
  if (!WriteAll(fd_, slot.data(), slot.size(), static_cast<off_t>(target) * static_cast<off_t>(kSlotSize))) {
    // The slot may be spoilt now: the other one is what a reader finds.
    return false;
  }
  if (durable && ::fdatasync(fd_) != 0) return false;
  sequence_ = sequence;
  newestSlot_ = target;
  return true;
}

}  // namespace port
