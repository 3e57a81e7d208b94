// The command runner (spoolrun): standard input stored in a temporary file whose name a
// command gets in place of the argument "%file" (or after its last argument), the command
// run from an argument vector (no shell) and waited for, its exit code returned. For "lpr"
// anything the command writes to its standard output makes a code 0 into 100.
//
//   status  meaning
//   code    the command's exit code; 128 + n when signal n ended it
//   100     lpr mode: the command wrote to its standard output and returned 0
//   1       no command; no temporary file
//   2       the temporary file cannot be opened
//   3       writing the temporary file failed
//   4       the pipe cannot be made; the command cannot be started
//   5       standard output cannot be redirected
//   6       the pipe cannot be handed over or closed
//
// The temporary file (mode 0600) is removed on every path once it was made, also when
// this program is stopped by SIGINT, SIGTERM or SIGHUP while the command runs.
#pragma once

#include <string>
#include <vector>

// The command's arguments with "%file" (any case) replaced by file, or file appended when
// no argument is "%file".
std::vector<std::string> SpoolRunArguments(const std::vector<std::string>& command, const std::string& file);

// The run: input is the descriptor copied into the temporary file (standard input).
int SpoolRunMain(int argc, char** argv, int input);
