// QvTrans: the transformation agent. The common start-up runs first.
#include "runtime/startup.h"
#include "transform/agent.h"

int ProgramMain(int, char**) { return TransProgramMain(); }
