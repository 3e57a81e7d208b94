// Small helpers the private daemons of the tests share: writing a
// configuration file and running a set-up program to its end.
#pragma once

#include <string>
#include <vector>

namespace port {

// Writes text to path, replacing it; true when every byte is written.
bool TestWriteText(const std::string& path, const std::string& text);
// The whole content of the file ("" when it cannot be read).
std::string TestReadText(const std::string& path);
// Every entry below dir, as a path relative to it, sorted: what a call left on disk.
std::vector<std::string> TestTree(const std::string& dir);

// Runs a program to its end (at most a minute); true when it exits with 0,
// otherwise error says which program failed.
bool TestRunToEnd(const std::vector<std::string>& argv, std::string& error);

// Runs a program to its end and gives its exit code: -1 when it cannot start, -2 when it
// runs over timeoutMs (it is killed), -3 when a signal ended it.
int TestRunToExit(const std::vector<std::string>& argv, int timeoutMs = 120000);

}  // namespace port
