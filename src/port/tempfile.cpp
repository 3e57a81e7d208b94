#include "port/tempfile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "port/paths.h"

namespace port {

std::string TempDirectory() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

std::optional<TempFile> TempFile::Create(std::string_view dir, std::string_view prefix,
                                         std::string_view suffix) {
  std::string base = dir.empty() ? TempDirectory() : MapPath(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  std::string name = base + std::string(prefix) + "XXXXXX" + std::string(suffix);
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  return TempFile(fd, std::move(name));
}

TempFile::TempFile(TempFile&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)), keep_(o.keep_) {
  o.fd_ = -1;
  o.keep_ = true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
}

std::string TempFile::Keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  keep_ = true;
  return path_;
}

bool TempFile::Unlink() {
  if (path_.empty() || ::unlink(path_.c_str()) != 0) return false;
  // The name is free now: another file may take it, and must not be removed for this one.
  keep_ = true;
  return true;
}

}  // namespace port
