#include "transform/regex.h"

namespace {

std::string RegexErrorText(int code, const regex_t* regex) {
  char text[256];
  regerror(code, regex, text, sizeof text);
  return text;
}

}  // namespace

TransRegex::~TransRegex() {
  if (compiled_) regfree(&regex_);
}

int TransRegex::Compile(const std::string& pattern, std::string& error) {
  if (compiled_) regfree(&regex_);
  compiled_ = false;
  const int rc = regcomp(&regex_, pattern.c_str(), REG_EXTENDED | REG_NOSUB | REG_NEWLINE);
  if (rc != 0) {
    error = RegexErrorText(rc, &regex_);
    regfree(&regex_);
    return rc;
  }
  compiled_ = true;
  return 0;
}

int TransRegex::Match(const char* line, std::string& error) const {
  const int rc = regexec(&regex_, line, 0, nullptr, 0);
  if (rc != 0 && rc != REG_NOMATCH) error = RegexErrorText(rc, &regex_);
  return rc;
}
