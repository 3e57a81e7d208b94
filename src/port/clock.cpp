/*
 * Keeps one process-wide time that, once set, replaces the system clock for callers of Now().
 */
#include "port/clock.h"

#include <unistd.h>

namespace port {

namespace {
Clock::time_point g_fixed{};
}

// The epoch stands for "not pinned", so it cannot itself be pinned.
Clock::time_point Now() { return g_fixed == Clock::time_point{} ? Clock::now() : g_fixed; }

void SetFixedNow(Clock::time_point t) { g_fixed = t; }

std::tm LocalTime(Clock::time_point t) {
  std::time_t tt = Clock::to_time_t(t);
  std::tm out{};
  localtime_r(&tt, &out);
  return out;
}

int ProcessId() { return static_cast<int>(::getpid()); }

}  // namespace port
