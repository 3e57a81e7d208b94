// The output of an outside tool run by a test (the oracles: ls, sed), split into lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> CommandLines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return lines;
  std::string line;
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  ::pclose(p);
  return lines;
}
