#include "port/dir_watch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace port {

std::optional<DirWatch> DirWatch::Create() {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return DirWatch(fd);
}

DirWatch::~DirWatch() {
  if (fd_ >= 0) ::close(fd_);
}

int DirWatch::Add(const std::string& dir) {
  if (fd_ < 0 || count_ >= 8) return -1;
  const unsigned mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;
  int wd = ::inotify_add_watch(fd_, dir.c_str(), mask);
  if (wd < 0) return -1;
  watches_[count_] = wd;
  return count_++;
}

unsigned DirWatch::Drain() {
  unsigned seen = 0;
  // Large enough for many events at once; each event is a header plus a name of at most
  // NAME_MAX + 1 bytes.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event ev;
      std::memcpy(&ev, buffer + off, sizeof ev);
      for (int i = 0; i < count_; ++i)
        if (watches_[i] == ev.wd) seen |= 1u << i;
      if (ev.mask & IN_Q_OVERFLOW) seen = ~0u;
      off += sizeof(inotify_event) + ev.len;
    }
  }
  return seen;
}

}  // namespace port
