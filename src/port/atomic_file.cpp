#include "port/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "port/file.h"
#include "port/paths.h"

namespace port {

namespace {

std::optional<TempFile> TempBeside(const std::string& target) {
  std::filesystem::path p(target);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  const std::string prefix = "." + p.filename().string() + ".";
  // Unnamed until the commit, where the file system allows: a writer that is killed
  // leaves nothing in the directory; elsewhere a named temporary file.
  if (auto unnamed = TempFile::CreateUnnamed(dir, prefix)) return unnamed;
  return TempFile::Create(dir, prefix);
}

}  // namespace

bool IsTemporaryNameOf(std::string_view name, std::string_view target) {
  constexpr std::size_t kLetters = 6;  // the XXXXXX of mkstemp
  if (target.empty() || name.size() != target.size() + 2 + kLetters || name[0] != '.' ||
      name.substr(1, target.size()) != target || name[target.size() + 1] != '.')
    return false;
  for (char c : name.substr(target.size() + 2))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<AtomicFile> AtomicFile::OpenReplacing(std::string_view path) {
  namespace fs = std::filesystem;
  std::string target = MapPath(path);
  // Links are followed one by one, so that a link whose target does not exist yet gets it
  // made; a chain this long is a loop.
  constexpr int kMaxLinks = 40;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) break;
    if (hops == kMaxLinks) return std::nullopt;
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return std::nullopt;
    target = (link.is_absolute() ? link : fs::path(target).parent_path() / link).lexically_normal().string();
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return Open(target);
  auto tmp = TempBeside(target);
  if (!tmp) return std::nullopt;
  // The group first: changing it may clear set-id bits, which the mode then puts back.
  if (::fchown(tmp->fd(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    // A group this user is not in cannot be given: the file keeps the user's own.
  }
  ::fchmod(tmp->fd(), st.st_mode & 07777);
  return AtomicFile(std::move(target), std::move(*tmp));
}

std::optional<AtomicFile> AtomicFile::Open(std::string_view path, unsigned mode) {
  std::string target = MapPath(path);
  auto tmp = TempBeside(target);
  if (!tmp) return std::nullopt;
  // mkstemp gives 0600; a file others read gets the usual mode under the umask.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(tmp->fd(), static_cast<mode_t>(mode & 0777) & ~mask);
  return AtomicFile(std::move(target), std::move(*tmp));
}

std::optional<AtomicFile> AtomicFile::OpenNew(std::string_view path, unsigned mode) {
  std::optional<AtomicFile> f = Open(path, mode);
  if (f) f->newName_ = true;
  return f;
}

bool AtomicFile::Write(std::string_view data) {
  if (!failed_ && !tmp_.Write(data)) Fail(errno);
  return !failed_;
}

void AtomicFile::Fail(int error) {
  if (!failed_) error_ = error != 0 ? error : EIO;
  failed_ = true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, std::string_view data) {
  while (!failed_ && !data.empty()) {
    ssize_t n = ::pwrite(tmp_.fd(), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return !failed_;
}

bool AtomicFile::Commit(bool durable) {
  if (failed_) return false;
  // A failed flush or rename leaves the temporary file to the destructor, which removes it.
  if (durable && ::fsync(tmp_.fd()) != 0) {
    Fail(errno);
    return false;
  }
  if (newName_) {
    if (!tmp_.LinkAs(target_)) {
      Fail(errno);
      return false;
    }
  } else if (tmp_.named() || !tmp_.LinkAs(target_)) {
    // An unnamed file whose name is still free takes it at once: linkat never replaces a
    // file, so a reader meets the whole file or none, and the directory is changed once
    // instead of twice (a temporary name given, then renamed away). Where the name is
    // held, the file gets its temporary name only now, for the rename that replaces it.
    if ((!tmp_.named() && errno != EEXIST) || !tmp_.Link() || ::rename(tmp_.path().c_str(), target_.c_str()) != 0) {
      Fail(errno);
      return false;
    }
  }
  struct stat st {};
  if (durable && ::fstat(tmp_.fd(), &st) == 0) {
    linked_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  tmp_.Keep();
  // A rename that is not on the disk is no durable commit: said like any other failure.
  if (durable)
    if (int error = SyncDirectory(std::filesystem::path(target_).parent_path().string()); error != 0) {
      Fail(error);
      return false;
    }
  return true;
}

void AtomicFile::Withdraw() {
  if (!linked_ || !failed_) return;
  struct stat held {};
  if (::stat(target_.c_str(), &held) == 0 && held.st_dev == device_ && held.st_ino == inode_)
    ::unlink(target_.c_str());
  linked_ = false;
}

}  // namespace port
