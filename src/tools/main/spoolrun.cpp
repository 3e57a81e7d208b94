// spoolrun: the command runner, a plain console program.
#include <unistd.h>

#include "tools/spoolrun.h"

int main(int argc, char** argv) { return SpoolRunMain(argc, argv, STDIN_FILENO); }
