#include "port/named_event.h"

#include "port/deadline.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace port {

namespace {

// Opens the FIFO at path and checks that it is one of ours: a planted file or another
// user's FIFO must not take the event's place.
int OpenFifo(const std::string& path, int& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    error = EEXIST;
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<NamedEvent> NamedEvent::Create(const std::string& path, int& error) {
  error = 0;
  // Mostly the event is there from an earlier run of the same task: opened at once, with
  // no look at its directory and no mkfifo that fails.
  if (int fd = OpenFifo(path, error); fd >= 0) return NamedEvent(fd);
  if (error != ENOENT) return std::nullopt;
  error = 0;
  std::filesystem::path p(path);
  if (p.has_parent_path()) {
    std::error_code ec;
    if (std::filesystem::create_directories(p.parent_path(), ec))
      std::filesystem::permissions(p.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    error = errno;
    return std::nullopt;
  }
  int fd = OpenFifo(path, error);
  if (fd < 0) return std::nullopt;
  return NamedEvent(fd);
}

std::optional<NamedEvent> NamedEvent::Open(const std::string& path, int& error) {
  error = 0;
  int fd = OpenFifo(path, error);
  if (fd < 0) return std::nullopt;
  return NamedEvent(fd);
}

NamedEvent& NamedEvent::operator=(NamedEvent&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

NamedEvent::~NamedEvent() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedEvent::Set() {
  if (fd_ < 0) return false;
  for (;;) {
    if (::write(fd_, "\1", 1) == 1) return true;
    if (errno == EINTR) continue;
    // A full buffer is an event that is set already.
    return errno == EAGAIN;
  }
}

bool NamedEvent::Drain() {
  bool any = false;
  char buf[256];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return any;
  }
}

void NamedEvent::Reset() {
  if (fd_ >= 0) Drain();
}

bool NamedEvent::Wait(int timeoutMs) {
  if (fd_ < 0) return false;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, Remaining(timeoutMs, deadline));
    if (r < 0 && errno != EINTR) return false;
    // Another holder may have taken the signal between poll and read: wait on.
    if (r > 0 && Drain()) return true;
    if (r == 0 || (timeoutMs >= 0 && Remaining(timeoutMs, deadline) == 0)) return false;
  }
}

WaitOutcome WaitForProcessOrEvent(Process& process, NamedEvent& event, int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (!process.IsAlive()) return WaitOutcome::kProcessEnded;
    int wait = Remaining(timeoutMs, deadline);
    // Without a descriptor for the process its end is polled for every 10 ms.
    if (process.WaitHandle() < 0) wait = wait < 0 ? 10 : std::min(wait, 10);
    pollfd p[2] = {{event.fd(), POLLIN, 0}, {process.WaitHandle(), POLLIN, 0}};
    int r = ::poll(p, process.WaitHandle() < 0 ? 1 : 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return WaitOutcome::kFailed;
    }
    if (!process.IsAlive()) return WaitOutcome::kProcessEnded;
    if ((p[0].revents & POLLIN) && event.Wait(0)) return WaitOutcome::kEventSet;
    if ((p[0].revents & (POLLERR | POLLNVAL)) || (p[1].revents & POLLNVAL)) return WaitOutcome::kFailed;
    if (timeoutMs >= 0 && Remaining(timeoutMs, deadline) == 0) return WaitOutcome::kTimeout;
  }
}

}  // namespace port
