/*
 * Takes a path's entry name out of the directory text, then checks and opens that name relative to
 * the held descriptor. An empty name from FormEntryName fails in both later steps without a system
 * call, so callers can chain them directly. Failures come back as false or an empty file, with no
 * message.
 */
#include "printagent/merge/form_dir_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

FormDirHandle::FormDirHandle(const std::filesystem::path& resolvedDir) {
  if (!resolvedDir.empty()) fd_ = ::open(resolvedDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

FormDirHandle& FormDirHandle::operator=(FormDirHandle&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

FormDirHandle::~FormDirHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::string_view FormEntryName(std::string_view path, std::string_view plainDir) {
  if (plainDir.empty()) return {};
  // The root's entries follow its one slash; every other directory's follow one of their own.
  const std::size_t skip = plainDir == "/" ? 1 : plainDir.size() + 1;
  // For plainDir "/forms", skip is 7: "/forms/a" yields "a", while "/formsold/a" fails because
  // path[6] is not a slash.
  if (path.size() <= skip || path.substr(0, plainDir.size()) != plainDir || path[skip - 1] != '/') return {};
  const std::string_view name = path.substr(skip);
  if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) return {};
  return name;
}

bool IsPlainFormEntry(const FormDirHandle& dir, std::string_view name, FormFileVersion* version) {
  if (version) *version = FormFileVersion{};
  if (!dir || name.empty()) return false;
  struct stat st {};
  const std::string n(name);
  if (::fstatat(dir.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) return false;
  // A directory passes the check too, but its version stays empty.
  if (version && S_ISREG(st.st_mode)) *version = VersionOfStat(st);
  return true;
}

port::File OpenFormEntry(const FormDirHandle& dir, std::string_view name) {
  if (!dir || name.empty()) return {};
  const std::string n(name);
  int fd = -1;
  do fd = ::openat(dir.fd(), n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  std::FILE* f = ::fdopen(fd, "rb");
  // Until fdopen succeeds the descriptor has no other owner, so it must be closed here.
  if (f == nullptr) {
    ::close(fd);
    return {};
  }
  return port::File(f);
}
