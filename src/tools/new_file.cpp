// Files written whole and renamed to a free name (new_file.h).
#include "tools/new_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "port/file_claim.h"

std::optional<NewFile> NewFile::Create(const std::string& dir) {
  auto tmp = port::TempFile::Create(dir.empty() ? "." : dir, ".qvnew-", ".tmp");
  if (!tmp) return std::nullopt;
  // mkstemp makes the file for its owner alone; what others pick up gets the modes any
  // file this program creates would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(tmp->fd(), 0666 & ~mask) != 0) return std::nullopt;
  return NewFile(std::move(*tmp));
}

bool NewFile::Write(std::string_view data) {
  while (error_ == 0 && !data.empty()) {
    const ssize_t n = ::write(tmp_.fd(), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return error_ == 0;
}

int NewFile::Place(const std::string& name) {
  if (error_ != 0) return error_;
  if (!synced_) {
    if (::fsync(tmp_.fd()) != 0) return error_ = errno;
    synced_ = true;
  }
  const int rc = port::RenameNoReplace(tmp_.path(), name);
  if (rc == 0) tmp_.Keep();
  return rc;
}
