// qvnojob: the default job card handler. The common start-up runs first.
#include "runtime/startup.h"
#include "tools/nojob.h"

int ProgramMain(int argc, char** argv) { return NoJobProgramMain(argc, argv); }
