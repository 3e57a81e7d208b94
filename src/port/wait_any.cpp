/*
 * Builds one poll set from the descriptors and polls it again after each interrupting signal,
 * against a deadline fixed at entry.
 */
#include "port/wait_any.h"

#include <errno.h>
#include <poll.h>

#include <chrono>

namespace port {

int WaitAnyReadable(const std::vector<int>& fds, int timeoutMs) {
  std::vector<pollfd> p;
  p.reserve(fds.size());
  for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int left = timeoutMs;
    if (timeoutMs >= 0) {
      // Rounded up: with 0.4 ms left poll gets 1, where 0 would return before the deadline.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      left = ms < 0 ? 0 : static_cast<int>(ms);
    }
    int r = ::poll(p.data(), p.size(), left);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return kWaitFailed;
    if (r == 0) return kWaitTimeout;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].fd >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR))) return static_cast<int>(i);
    // Reached when poll reported only other events, such as POLLNVAL for a descriptor that is not
    // open.
    return kWaitFailed;
  }
}

}  // namespace port
