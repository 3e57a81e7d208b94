#include "port/kept_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "port/paths.h"

namespace port {

namespace {

constexpr std::size_t kMaxRecord = 65536;  // what Open reads back of an earlier record

// Writes all of data at offset (or appended when offset < 0); false with errno set. A
// short write is followed by one for the rest, which gives the disk's reason.
bool WriteAll(int fd, std::string_view data, off_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = offset < 0 ? ::write(fd, data.data() + done, data.size() - done)
                                 : ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

KeptFile::KeptFile(KeptFile&& o) noexcept
    : fd_(o.fd_), mode_(o.mode_), length_(o.length_), record_(std::move(o.record_)) {
  o.fd_ = -1;
}

KeptFile& KeptFile::operator=(KeptFile&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    mode_ = o.mode_;
    length_ = o.length_;
    record_ = std::move(o.record_);
    o.fd_ = -1;
  }
  return *this;
}

KeptFile::~KeptFile() { Close(); }

std::optional<KeptFile> KeptFile::Open(std::string_view path, Mode mode) {
  const std::string mapped = MapPath(path);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::kAppend ? O_APPEND : 0);
  int fd;
  do {
    fd = ::open(mapped.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  KeptFile f;
  f.fd_ = fd;
  f.mode_ = mode;
  if (mode == Mode::kReplace) {
    // What an earlier run left is cut at the first write that is shorter, and is the
    // record put back should that write fail.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    f.length_ = end > 0 ? static_cast<std::size_t>(end) : 0;
    if (f.length_ <= kMaxRecord) {
      f.record_.resize(f.length_);
      const ssize_t n = ::pread(fd, f.record_.data(), f.length_, 0);
      f.record_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
  }
  return f;
}

bool KeptFile::Write(std::string_view data) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (mode_ == Mode::kAppend) return WriteAll(fd_, data, -1);
  // A longer record first makes room: the file grows by zero bytes behind the old record's
  // line end, and the write then changes no size, so a reader meets no moment in which the
  // size still is the old one while the bytes already are the new ones.
  if (data.size() > length_ && ::ftruncate(fd_, static_cast<off_t>(data.size())) != 0) return false;
  if (!WriteAll(fd_, data, 0)) {
    const int error = errno;
    if (record_.size() == length_) (void)WriteAll(fd_, record_, 0);
    (void)::ftruncate(fd_, static_cast<off_t>(length_));
    errno = error;
    return false;
  }
  if (data.size() < length_ && ::ftruncate(fd_, static_cast<off_t>(data.size())) != 0) return false;
  length_ = data.size();
  record_.assign(data);
  return true;
}

bool KeptFile::Gone() const {
  if (fd_ < 0) return false;
  // Only the link count is asked for. A stat that asks for the file's times (fstat does)
  // makes the kernel give the next write a fine-grained time of its own, so that the change
  // shows to whoever read the old one, and write the inode for it: asked before every log
  // line, that doubled what each line's write costs.
  struct statx sx {};
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_NLINK, &sx) == 0) {
    if ((sx.stx_mask & STATX_NLINK) != 0) return sx.stx_nlink == 0;
  } else if (errno != ENOSYS && errno != EPERM) {
    return false;
  }
  // A kernel without statx (or a sandbox that refuses it), or a file system that does not
  // tell the count through it.
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

std::optional<std::uint64_t> SizeOfFile(const std::string& path) {
  struct statx sx {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE;
  if (::statx(AT_FDCWD, path.c_str(), 0, kWanted, &sx) == 0) {
    if ((sx.stx_mask & kWanted) == kWanted) {
      if (!S_ISREG(sx.stx_mode)) return std::nullopt;
      return sx.stx_size;
    }
  } else if (errno != ENOSYS && errno != EPERM) {
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

void KeptFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> ReadSettled(std::string_view path, std::size_t maxBytes) {
  const std::string mapped = MapPath(path);
  int fd;
  do {
    fd = ::open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  auto readOnce = [&] {
    std::string text(maxBytes, '\0');
    std::size_t got = 0;
    while (got < maxBytes) {
      const ssize_t n = ::pread(fd, text.data() + got, maxBytes - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
  };
  // A rewrite takes microseconds: a few tries outlast it unless the writer never rests. A
  // text cut short of its line end is never settled (the writer may rest between its steps).
  auto lineCut = [&](const std::string& t) { return !t.empty() && t.size() < maxBytes && t.find('\n') == std::string::npos; };
  std::string last = readOnce();
  for (int i = 0; i < 50; ++i) {
    std::string again = readOnce();
    if (again == last && !lineCut(again)) break;
    last = std::move(again);
  }
  ::close(fd);
  return last;
}

}  // namespace port
