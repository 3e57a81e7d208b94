// QvCtrlUn: removes the installed system (install/uninstall.h). The exit code is always 0.
#include <string>

#include "install/uninstall.h"
#include "install/uninstall_args.h"
#include "install/uninstall_host.h"
#include "runtime/program_info.h"

int main(int argc, char** argv) {
  // A result of 0 or more is the exit code of an answered request; a negative one lets the removal
  // go on.
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: QvCtrlUn [-s] [-u] [-vVERSION]\n"
                                   "\tremoves the installation: its units, the files of its install manifest\n"
                                   "\t-s silent: no questions, messages into a log file; -u also the extra setup logs");
      rc >= 0)
    return rc;
  // The arguments "-s" and "-u" become the one text "-s -u", which ParseUninstallArgs splits
  // again.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line += argv[i];
  }
  try {
    install::SystemUninstallHost host;
    install::RunUninstall(install::ParseUninstallArgs(line), host);
  } catch (...) {
  }
  return 0;
}
