// pipekeeper: the pipe manager program (its own plain main, no common start-up).
#include "qvserver/pipemanager/pipekeeper.h"

int main(int argc, char** argv) { return PipeKeeperMain(argc, argv); }
