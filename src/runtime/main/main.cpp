// The common entry point of every program built on the runtime. "--help" and "--version"
// are answered first (program_info.h), before the start-up reads or writes anything. A
// program started with no arguments at all that then fails also prints its usage on
// standard error: its reason went into its response file and log, and someone who typed
// the bare name at a terminal sees neither.
#include <cstdio>

#include "runtime/builtin_messages.h"
#include "runtime/program_info.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv, [&] { return MsgBuiltinUsage(argv[0]); }); rc >= 0) return rc;
  const bool bare = argc <= 1;
  const std::string usage = bare ? MsgBuiltinUsage(argv[0]) : std::string();
  int rc = StartupInit(&argc, &argv);
  if (rc == 0) rc = ProgramMain(argc, argv);
  if (rc != 0 && bare) std::fwrite(usage.data(), 1, usage.size(), stderr);
  return ExitCodeFor(rc);
}
