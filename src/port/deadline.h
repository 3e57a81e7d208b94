// Time-outs of the blocking port calls: a call that may wait several times (connect,
// then read; poll, then retry on EINTR) keeps one deadline on the monotonic clock and
// gives each wait what is left of it.
#pragma once

#include <algorithm>
#include <chrono>

namespace port {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll: -1 without a limit (timeoutMs < 0), 0 when
// the deadline has passed.
inline int Remaining(int timeoutMs, SteadyClock::time_point deadline) {
  if (timeoutMs < 0) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace port
