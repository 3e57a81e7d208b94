// spoolrun: the command runner, a plain console program.
#include <unistd.h>

#include "runtime/program_info.h"
#include "tools/spoolrun.h"

// Ends with the help or version answer's code when that is zero or more; otherwise SpoolRunMain
// gets the arguments and the standard input descriptor, and its result is returned unchanged.
int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: spoolrun COMMAND [ARGUMENT...]\n"
                                   "\tstandard input into a temporary file, whose name COMMAND gets in place of %file\n"
                                   "\t(or after its last argument); the command's exit code is returned");
      rc >= 0)
    return rc;
  return SpoolRunMain(argc, argv, STDIN_FILENO);
}
