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

// Reports that path, named by namedBy (a command, an option, a kind of reference), is
// refused because it lies outside the trusted directories: message -616, which names the
// INI key that adds a directory. Gives -616.
int TrustedReportRefusal(std::string_view path, std::string_view namedBy);
