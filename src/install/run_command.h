// Running a system tool (useradd, lpadmin, systemctl ...) from an argument vector, never
// through a shell, to its end.
#pragma once

#include <string>
#include <vector>

namespace install {

// The tool's exit code; -1 (error set to the errno value) when it could not be started,
// 128 + the signal when one ended it. With output, its standard output is collected there;
// its standard error goes to ours.
int RunCommand(const std::vector<std::string>& argv, std::string* output, int& error);

}  // namespace install
