// Waiting that tests can take over: retry loops sleep through SleepSeconds, and a test
// installs its own function so that a 22-second retry path runs at once.
#pragma once

namespace port {

using SleepFunction = void (*)(int seconds);

void SleepSeconds(int seconds);
// Installs fn (nullptr restores the real sleep); gives the one it replaces.
SleepFunction SetSleepFunction(SleepFunction fn);

}  // namespace port
