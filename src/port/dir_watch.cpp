#include "port/dir_watch.h"

#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace port {

namespace {

// Changes kept between two TakeChanges(): a caller that never takes them (or a flood of
// events) must not grow them without end. Past this many they count as lost.
constexpr std::size_t kMaxKeptChanges = 65536;

}  // namespace

std::optional<DirWatch> DirWatch::Create() {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return DirWatch(fd);
}

DirWatch::DirWatch(DirWatch&& o) noexcept
    : fd_(o.fd_), count_(o.count_), changes_(std::move(o.changes_)), lost_(o.lost_) {
  std::memcpy(watches_, o.watches_, sizeof watches_);
  o.fd_ = -1;
}

DirWatch::~DirWatch() {
  if (fd_ >= 0) ::close(fd_);
}

int DirWatch::Add(const std::string& dir, bool writes) {
  if (fd_ < 0 || count_ >= 8) return -1;
  const unsigned mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                        IN_ONLYDIR | (writes ? IN_MODIFY : 0u);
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
      const char* name = buffer + off + sizeof(inotify_event);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
      if (ev.mask & IN_Q_OVERFLOW) {
        seen = ~0u;
        lost_ = true;
        continue;
      }
      // A directory added twice has one descriptor: each of its watches gets the change.
      for (int i = 0; i < count_; ++i) {
        if (watches_[i] != ev.wd) continue;
        seen |= 1u << i;
        // Events of the directory itself carry no name.
        if (ev.len == 0 || off > n) continue;
        if (changes_.size() >= kMaxKeptChanges) {
          lost_ = true;
          continue;
        }
        changes_.push_back(DirChange{.watch = i,
                                     .name = std::string(name, ::strnlen(name, ev.len)),
                                     .gone = (ev.mask & (IN_DELETE | IN_MOVED_FROM)) != 0,
                                     .written = (ev.mask & IN_ALL_EVENTS) == IN_MODIFY,
                                     .closedWrite = (ev.mask & IN_CLOSE_WRITE) != 0,
                                     .cookie = ev.cookie});
      }
    }
    // The system hands over every pending event that fits: with room left for the largest
    // one, none was pending, and one more read would only say so.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) break;
  }
  return seen;
}

std::vector<DirChange> DirWatch::TakeChanges(bool& lost) {
  lost = lost_;
  lost_ = false;
  std::vector<DirChange> out;
  out.swap(changes_);
  return out;
}

}  // namespace port
