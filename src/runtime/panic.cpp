// Retrying, and the panic file that records a log that stayed out of reach.
#include <cstdio>

#include "port/file.h"
#include "port/sleep.h"
#include "runtime/log.h"
#include "runtime/startup.h"

int RetrySleep(int seconds) {
  if (StartupGetStopFlag()) return 1;
  port::SleepSeconds(seconds);
  return 0;
}

int RetryOrPanic(int seconds, int* counter, int max, std::string_view panicText) {
  if ((*counter)++ <= max) {
    RetrySleep(seconds);
    return 0;
  }
  PanicWrite(panicText);
  return 1;
}

int PanicWrite(std::string_view text) {
  std::string line = LogFormatLine(text);
  // The first free name keeps earlier panic files; only when all twenty exist is the first
  // writable one overwritten.
  for (const char* mode : {"wx", "w"}) {
    for (int i = 0; i < 20; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "panic.%03d", i);
      port::File f = port::File::Open(name, mode);
      if (!f) continue;
      f.Write("PANIC ERROR: '" + line + "'\n");
      f.Close();
      return 1;
    }
  }
  return 1;
}
