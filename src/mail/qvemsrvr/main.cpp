// qvemsrvr: the common runtime's start-up, then the program (wiring only).
#include "mail/emsrvr.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) { return QvEmSrvrMain(argc, argv); }
