// What tells one version of a form file from the next, from an fstat of the open stream:
// a change in place moves the modification time (and usually the size), a replacement
// gives another inode. The change time is taken too: a rewrite that keeps the size and
// sets the modification time back still moves it.
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct FormFileVersion {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FormFileVersion&) const = default;
};

inline FormFileVersion VersionOfStat(const struct stat& st) {
  auto ns = [](const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return FormFileVersion{true, st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}
