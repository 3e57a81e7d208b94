// The local time, in one place, so that tests can pin it (log lines, unique names).
#pragma once

#include <chrono>
#include <ctime>

namespace port {

using Clock = std::chrono::system_clock;

Clock::time_point Now();
// Pins Now() to t; a default-constructed time point releases it.
void SetFixedNow(Clock::time_point t);
// Broken-down local time of t.
std::tm LocalTime(Clock::time_point t);
int ProcessId();

}  // namespace port
