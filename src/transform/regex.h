// A compiled POSIX extended regular expression (glibc's regcomp), owned: compiled without
// sub-match reporting and newline-sensitive, run on whole lines without flags.
#pragma once

#include <regex.h>

#include <string>

class TransRegex {
 public:
  TransRegex() = default;
  TransRegex(const TransRegex&) = delete;
  TransRegex& operator=(const TransRegex&) = delete;
  ~TransRegex();

  // 0, or the library's error code with its text in error.
  int Compile(const std::string& pattern, std::string& error);
  // 0 match, REG_NOMATCH, or another error code with its text in error.
  int Match(const char* line, std::string& error) const;
  bool compiled() const { return compiled_; }

 private:
  regex_t regex_{};
  bool compiled_ = false;
};
