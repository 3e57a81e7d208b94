// QvCtrlUn: removes the installed system (install/uninstall.h). The exit code is always 0.
#include <string>

#include "install/uninstall.h"
#include "install/uninstall_args.h"
#include "install/uninstall_host.h"

int main(int argc, char** argv) {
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
