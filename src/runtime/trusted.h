// Where files named from outside (message parameters, response-file includes) may be read
// from: the directory of the program's INI file, the directories listed in
// [Vorlane] TrustedPaths (separated by ';'), and any directory the caller adds for the
// case at hand (the response file's own directory for its includes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> TrustedDirectories();
bool IsTrustedFile(std::string_view path, const std::vector<std::string>& extraDirs = {});
