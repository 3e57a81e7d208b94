// qvemsend: the common runtime's start-up, then the program (wiring only).
#include "mail/emsend.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) { return QvEmSendMain(argc, argv); }
