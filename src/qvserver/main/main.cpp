// qvserver: the job server program.
#include "qvserver/server.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) { return ServerMain(argc, argv); }
