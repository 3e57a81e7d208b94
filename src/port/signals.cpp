#include "port/signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>

namespace port {

static_assert(sizeof(sigset_t) <= sizeof(unsigned long long[16]));

std::optional<StopSignals> StopSignals::Create(bool hangUp) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (hangUp) sigaddset(&set, SIGHUP);
  sigset_t old;
  if (::pthread_sigmask(SIG_BLOCK, &set, &old) != 0) return std::nullopt;
  int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return std::nullopt;
  }
  StopSignals s;
  s.fd_ = fd;
  s.restore_ = true;
  std::memcpy(s.oldMask_, &old, sizeof old);
  return s;
}

StopSignals::StopSignals(StopSignals&& o) noexcept
    : fd_(o.fd_), stopSignal_(o.stopSignal_), hangUp_(o.hangUp_), restore_(o.restore_) {
  std::memcpy(oldMask_, o.oldMask_, sizeof oldMask_);
  o.fd_ = -1;
  o.restore_ = false;
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) ::close(fd_);
  if (restore_) {
    sigset_t old;
    std::memcpy(&old, oldMask_, sizeof old);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
}

bool StopSignals::Take() {
  bool got = false;
  signalfd_siginfo info;
  for (;;) {
    ssize_t n = ::read(fd_, &info, sizeof info);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof info)) break;
    if (info.ssi_signo == SIGHUP) {
      hangUp_ = true;
      continue;
    }
    stopSignal_ = static_cast<int>(info.ssi_signo);
    got = true;
  }
  return got;
}

bool StopSignals::TakeHangUp() {
  const bool got = hangUp_;
  hangUp_ = false;
  return got;
}

bool StopPending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (::sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

}  // namespace port
