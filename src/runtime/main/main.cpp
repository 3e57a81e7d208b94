// The common entry point of every program built on the runtime. "--help" and "--version"
// are answered first (program_info.h), before the start-up reads or writes anything.
#include "runtime/builtin_messages.h"
#include "runtime/program_info.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv, [&] { return MsgBuiltinUsage(argv[0]); }); rc >= 0) return rc;
  if (int rc = StartupInit(&argc, &argv); rc != 0) return ExitCodeFor(rc);
  return ExitCodeFor(ProgramMain(argc, argv));
}
