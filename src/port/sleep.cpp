#include "port/sleep.h"

#include <chrono>
#include <thread>

namespace port {

namespace {
void RealSleep(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }
SleepFunction g_sleep = RealSleep;
}  // namespace

void SleepSeconds(int seconds) { g_sleep(seconds); }

SleepFunction SetSleepFunction(SleepFunction fn) {
  SleepFunction old = g_sleep;
  g_sleep = fn ? fn : RealSleep;
  return old;
}

}  // namespace port
