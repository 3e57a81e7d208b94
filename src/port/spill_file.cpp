#include "port/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>


namespace port {

SpillFile::SpillFile(std::string_view dir, std::string_view prefix, std::size_t limit)
    : dir_(dir), prefix_(prefix), limit_(limit) {}

SpillFile& SpillFile::operator=(SpillFile&& o) noexcept {
  if (this == &o) return *this;
  dir_ = std::move(o.dir_);
  prefix_ = std::move(o.prefix_);
  limit_ = o.limit_;
  held_ = std::move(o.held_);
  error_ = o.error_;
  file_.reset();
  if (o.file_) file_.emplace(std::move(*o.file_));
  o.file_.reset();
  return *this;
}

std::string SpillFile::Name() const {
  // The file has no name: the pattern says where it is.
  return TempFilePattern(dir_, prefix_);
}

bool SpillFile::Write(std::string_view bytes) {
  if (error_ != 0) {
    errno = error_;
    return false;
  }
  if (!file_ && held_.size() + bytes.size() <= limit_) {
    // Grown by doubling while small, and past a buffer's worth to the limit at once, so
    // that large text is not copied again at every doubling: memory the system gives
    // costs nothing until it is written, so a job just under the limit still holds no
    // more than it wrote.
    const std::size_t wanted = held_.size() + bytes.size();
    if (held_.capacity() < wanted)
      held_.reserve(wanted > kSpillBuffer ? limit_ : std::min(limit_, std::max(wanted, 2 * held_.capacity())));
    held_.append(bytes);
    return true;
  }
  if (!file_) {
    // Without a name, so that a process that is killed leaves nothing behind; where the
    // file system cannot make such a file, the name goes at once.
    std::optional<TempFile> made = TempFile::CreateUnnamed(dir_, prefix_);
    if (made) {
      file_.emplace(std::move(*made));
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      if (std::optional<TempFile> named = TempFile::Create(dir_, prefix_); named && named->Unlink())
        file_.emplace(std::move(*named));
    }
    if (!file_) {
      error_ = errno;
      return false;
    }
    // What was held goes first; the memory it took is given back.
    if (!Flush()) return false;
    std::string().swap(held_);
  }
  // A piece of half a buffer or more goes to the file as it is, behind what waits: it
  // would take a write of its own soon anyway, and is not copied first.
  const bool direct = bytes.size() >= kSpillBuffer / 2;
  if ((direct || held_.size() + bytes.size() > kSpillBuffer) && !Flush()) return false;
  if (direct) {
    if (!file_->Write(bytes)) {
      error_ = errno;
      return false;
    }
    return true;
  }
  held_.append(bytes);
  return true;
}

bool SpillFile::Flush() {
  if (error_ != 0) {
    errno = error_;
    return false;
  }
  if (!file_ || held_.empty()) return true;
  if (!file_->Write(held_)) {
    error_ = errno;
    return false;
  }
  held_.clear();
  return true;
}

File SpillFile::OpenForReading() {
  if (error_ != 0) {
    errno = error_;
    return File();
  }
  if (!file_) return File(::fmemopen(held_.data(), held_.size(), "rb"));
  if (!Flush()) return File();
  return File::Open(file_->SelfPath(), "rb");
}

}  // namespace port
