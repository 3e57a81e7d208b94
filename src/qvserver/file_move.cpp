#include "qvserver/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "port/file.h"
#include "port/file_claim.h"
#include "port/paths.h"
#include "port/tempfile.h"
#include "runtime/pathutil.h"

namespace {

// Copies the file src into the open file out: 0, or the errno value of the read or write
// that failed (a full disk gives ENOSPC, not the EIO that a short copy is reported as).
int CopyInto(const std::string& src, int out) {
  // Never through a link nor held in the open of a pipe: the name is a submitter's.
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return errno;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      if (w == 0) return ENOSPC;
      done += w;
    }
  }
}

}  // namespace

int MoveFileNoReplace(const std::string& from, const std::string& to) {
  const std::string src = port::MapPath(from), dst = port::MapPath(to);
  int rc = port::RenameNoReplace(src, dst);
  if (rc != EXDEV) return rc;
  // Across file systems a link (a name refused unread) is moved as a link, a named pipe
  // as a pipe: what they lead to is never read.
  struct stat st {};
  if (::lstat(src.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const std::filesystem::path target = std::filesystem::read_symlink(src, ec);
      if (ec) return ec.value();
      if (::symlink(target.c_str(), dst.c_str()) != 0) return errno;
    } else if (::mkfifo(dst.c_str(), st.st_mode & 07777) != 0) {
      return errno;
    }
    if (::unlink(src.c_str()) != 0) {
      const int error = errno;
      ::unlink(dst.c_str());
      return error;
    }
    return 0;
  }
  if (!S_ISREG(st.st_mode)) return EINVAL;
  std::string dir = PathGetDirectory(dst);
  auto tmp = port::TempFile::Create(dir.empty() ? "." : dir, ".qvmove-");
  if (!tmp) return errno ? errno : EIO;
  if (int error = CopyInto(src, tmp->fd()); error != 0) return error;
  if (::fsync(tmp->fd()) != 0) return errno;
  std::error_code ec;
  std::string kept = tmp->Keep();
  rc = port::RenameNoReplace(kept, dst);
  if (rc != 0) {
    port::RemoveFile(kept);
    return rc;
  }
  if (!std::filesystem::remove(src, ec)) {
    // Both copies would be taken for the file again: undo the copy.
    port::RemoveFile(dst);
    return ec ? ec.value() : ENOENT;
  }
  return 0;
}
