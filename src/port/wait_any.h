// Waiting for the first of several descriptors to turn readable, with a time limit: the
// one wait of a program that sleeps on notifications, sockets and signals at once.
#pragma once

#include <vector>

namespace port {

inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// The index (into fds) of the first readable descriptor, kWaitTimeout when none turned
// readable within timeoutMs (-1: no limit), kWaitFailed when the wait itself failed.
// Descriptors below 0 are not waited for.
int WaitAnyReadable(const std::vector<int>& fds, int timeoutMs);

}  // namespace port
