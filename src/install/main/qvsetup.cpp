// qvsetup: the installation library's exports from the command line (setup_command.h).
#include <string>
#include <vector>

#include "install/setup_command.h"
#include "runtime/program_info.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv, install::kSetupUsage); rc >= 0) return rc;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return install::RunSetupCommand(args);
  } catch (...) {
    return 1;
  }
}
