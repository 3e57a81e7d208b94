// pipekeeper: the pipe manager program (its own plain main, no common start-up).
#include "qvserver/pipemanager/pipekeeper.h"
#include "runtime/program_info.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv, kPipeKeeperUsage); rc >= 0) return rc;
  return PipeKeeperMain(argc, argv);
}
