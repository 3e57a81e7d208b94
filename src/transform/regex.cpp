#include "transform/regex.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The compiler copies what a repetition repeats ("x+" becomes "xx*", "x{3,5}" five
// copies) and its work grows faster than the copies, so a short pattern such as
// "x+++++++++++++++++++++++++++++" or "(a{999}){999}" asks for time and memory without
// bound. This is a bound of the nodes it would build: each atom counts 1, a repetition
// multiplies what it repeats (an interval by its larger bound + 1, the others by 2).
// Patterns past kMaxNodes are refused before they reach the compiler, and so are adjacent
// repetitions ("x+*", "x{2}+"), whose meaning the standard leaves undefined.
constexpr double kMaxNodes = 10000;
constexpr double kRefused = 1e300;

double ExpandedSize(const std::string& p) {
  std::vector<double> outer;  // the sums of the enclosing groups
  double sum = 0, last = 0;
  bool repeated = false;  // the last item was a repetition
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    const bool repetition = c == '*' || c == '+' || c == '?' || c == '{';
    if (repetition && repeated) return kRefused;
    repeated = repetition;
    if (c == '\\') {
      ++i;
      sum += 1;
      last = 1;
    } else if (c == '[') {
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') ++j;
      i = j;
      sum += 1;
      last = 1;
    } else if (c == '(') {
      outer.push_back(sum);
      sum = 0;
    } else if (c == ')' && !outer.empty()) {
      last = sum;
      sum = outer.back() + sum;
      outer.pop_back();
    } else if (c == '*' || c == '+' || c == '?') {
      sum += last;
      last *= 2;
    } else if (c == '{') {
      const std::size_t close = p.find('}', i);
      if (close == std::string::npos) break;
      const std::string bounds = p.substr(i + 1, close - i - 1);
      const double low = std::atof(bounds.c_str());
      const std::size_t comma = bounds.find(',');
      const double high = comma == std::string::npos ? low : std::atof(bounds.c_str() + comma + 1);
      const double factor = std::max(low, high) + 1;
      sum += last * (factor - 1);
      last *= factor;
      i = close;
    } else if (c != '|') {
      sum += 1;
      last = 1;
    }
    if (sum > kMaxNodes || last > kMaxNodes) return sum + last;
  }
  for (double o : outer) sum += o;
  return sum;
}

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
  if (ExpandedSize(pattern) > kMaxNodes) {
    error = "the expression repeats too much to compile";
    return REG_ESPACE;
  }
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
