// The common entry point of every program built on the runtime.
#include "runtime/startup.h"

int main(int argc, char** argv) {
  if (int rc = StartupInit(&argc, &argv); rc != 0) return ExitCodeFor(rc);
  return ExitCodeFor(ProgramMain(argc, argv));
}
