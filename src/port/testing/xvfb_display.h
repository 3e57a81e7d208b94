// Test support: the display of a test's private X server (Xvfb). Each test process asks
// for a display number of its own, derived from its pid, instead of letting Xvfb search
// for the first free one (-displayfd alone). A searching server tries every display below
// its own while the other tests' servers start and stop around it; in CI a console once
// could not open the display that such a search had just reported. A server given its
// own number touches no other display, and one that finds its number taken ends at once
// ("Cannot establish any listening sockets"), so the next attempt takes another.
// -displayfd still says when the server is ready: it writes the display number there.
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "port/process.h"

namespace qvtest {

inline constexpr int kXvfbAttempts = 5;

// The Xvfb command line of this process's attempt (0 up to kXvfbAttempts - 1): display
// numbers 100 to 29,999, far from the ones people and other tools use first.
inline std::vector<std::string> XvfbCommand(int attempt, int readyFd, const std::string& screen) {
  const unsigned spread = static_cast<unsigned>(::getpid()) + static_cast<unsigned>(attempt) * 7919u;
  const int display = 100 + static_cast<int>(spread % 29900u);
  // -noreset: a server resets when its last client leaves, and drops the connections
  // being made at that moment; the tests' tools come and go while a program starts.
  return {"Xvfb", ":" + std::to_string(display), "-displayfd", std::to_string(readyFd), "-nolisten", "tcp",
          "-noreset", "-screen", "0", screen};
}

// What the server wrote to fd within ms ("" when it wrote nothing: it ended, or was slow).
// Closes fd.
inline std::string XvfbReadyDisplay(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char buf[16] = {};
  std::string display;
  if (::poll(&p, 1, ms) == 1 && ::read(fd, buf, sizeof buf - 1) > 0)
    display = ":" + std::string(buf, std::strcspn(buf, "\n"));
  ::close(fd);
  return display;
}

// Starts Xvfb with that screen ("WxHxDEPTH") as xvfb, taking the next display while one
// is taken; the display, or "" when no attempt gave one (xvfb then holds no server).
inline std::string StartXvfb(std::optional<port::Process>& xvfb, const std::string& screen) {
  for (int attempt = 0; attempt < kXvfbAttempts; ++attempt) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    int error = 0;
    xvfb = port::Process::Spawn(XvfbCommand(attempt, fds[1], screen), error);
    ::close(fds[1]);
    if (!xvfb) {
      ::close(fds[0]);
      return {};
    }
    if (std::string display = XvfbReadyDisplay(fds[0], 10000); !display.empty()) return display;
    if (xvfb->IsAlive()) {
      ::kill(xvfb->pid(), SIGKILL);
      xvfb->Wait(5000);
    }
    xvfb.reset();
  }
  return {};
}

}  // namespace qvtest
