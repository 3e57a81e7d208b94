// The uninstall program's command line. The arguments are joined with blanks into one
// text, which is cut at every "-"; each piece is a letter and its value run together:
//
//   piece     meaning
//   s         silent: no questions, messages into a log file
//   u         also remove the extra setup logs
//   v<ver>    the first three characters of the value become the version
//   h<pid>    the decimal process id to wait for (second phase)
//   p<path>   the program file to delete once that process has ended; its value runs to
//             the end of the text, "-" included, so it is written last
//
// Blanks around a value are dropped; pieces with another letter are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace install {

struct UninstallSettings {
  bool silent = false;
  std::string version = "5.5";
  bool versionGiven = false;
  bool removeExtraLogs = false;
  std::optional<int> parentPid;
  std::string programPath;
};

UninstallSettings ParseUninstallArgs(std::string_view commandLine);

}  // namespace install
