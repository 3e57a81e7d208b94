// Host name, starting a program and file versions. A command line is split into words by
// the runtime's tokenizer and started without a shell; there is no window to show, so the
// show flag has no effect. A file's version is the version note the build writes into every
// program and shared library.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "install/message_box.h"
#include "install/qvregutl.h"
#include "port/file_version.h"
#include "port/process.h"
#include "runtime/cmdline.h"

extern "C" {

int QvGetHostName(char* out) {
  try {
    char name[HOST_NAME_MAX + 1] = {};
    if (!out || ::gethostname(name, sizeof name - 1) != 0) return 0;
    std::string shortName(name);
    shortName = shortName.substr(0, shortName.find('.'));
    return install::CopyOut(shortName, out, QV_HOST_NAME_BUFFER) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int QvLaunchAndWait(int /*show*/, const char* commandLine) {
  try {
    std::vector<std::string> argv;
    int error = EINVAL;
    std::optional<port::Process> child;
    if (commandLine && CmdLineTokenize(commandLine, argv) == 0 && !argv.empty())
      child = port::Process::Spawn(argv, error);
    if (!child) {
      install::ShowMessage("Orvex Tessaly Solutions Install", "Unable to create process\nError " +
                                                                  std::to_string(error) + ": " +
                                                                  install::SystemText(error));
      return 0;
    }
    child->Wait(-1);
    return 1;
  } catch (...) {
    return 0;
  }
}

int QvGetVersionNumber(const char* path, char* out) {
  try {
    if (!out) return 0;
    out[0] = '\0';
    if (!path) return 0;
    std::optional<std::string> version = port::FileVersion(path);
    return version && install::CopyOut(*version, out, QV_VERSION_BUFFER) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
