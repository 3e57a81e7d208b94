// What a program built on the runtime gets before its own work starts: the demonstration
// that `make demo` runs. It reports what start-up made of its command line and INI file
// through numbered messages, and ends with a response file like every agent.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) {
  LogInit("StartupDemo");
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "-?") {
      MsgPrintUsage();
      return 0;
    }
  PrintBanner(stdout, "Vorlane start-up demo", "common runtime", "ready");

  MsgReportStr(-9001, argv[0]);
  for (int i = 1; i < argc; ++i) MsgReportIntStr(-9002, i, argv[i]);
  MsgReportStr(-9003, StartupGetServerName().c_str());

  char keys[1024];
  if (ProfileGetString("Demo", nullptr, "", keys, sizeof keys) > 0)
    for (const char* k = keys; *k; k += std::string(k).size() + 1)
      MsgReportStr2(-9004, k, ProfileGetString("Demo", k, "").c_str());
  MsgReport(-9005);

  std::string message;
  LogGetLastMessage(message);
  RspWrite(0, message.c_str(), {"Arguments", "ServerName"},
           {std::to_string(argc - 1), StartupGetServerName()});
  return 0;
}
