// QvPvAgent: the preview agent. The common start-up runs first.
#include "preview/agent.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) { return preview::PvAgentProgramMain(argc, argv); }
