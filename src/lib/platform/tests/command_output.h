// Test support: the standard output of a shell command, and whether it exited 0.
#pragma once

#include <cstdio>
#include <string>

inline std::string Shell(const std::string& cmd, int* ok = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = p ? pclose(p) : -1;
  if (ok) *ok = rc == 0;
  return out;
}
