// Expressions mean the same in any process locale: a locale with a decimal comma and
// Latin-1 letters (built here with glibc's localedef) changes neither how numbers are
// read nor which bytes LOWER and UPPER treat as letters.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "port/tempfile.h"
#include "runtime/expr.h"

namespace {

// A directory that takes the unique name of a temporary file plus ".d"; removed at the end.
class ScratchDir {
 public:
  ScratchDir() : file_(port::TempFile::Create("", "exprlocale")) {
    if (file_) {
      path_ = file_->path() + ".d";
      std::filesystem::create_directory(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::optional<port::TempFile> file_;
  std::string path_;
};

// Switches the process to a locale and back to "C" when it goes.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

struct LocaleCase {
  const char* expr;
  int result;
  double number;
  const char* text;
};

const LocaleCase kLocaleCases[] = {
    {"1.5 + 1", 0, 2.5, nullptr},
    {"'2.25' * 2", 0, 4.5, nullptr},
    {"'0,5' * 2", 0, 0, nullptr},  // the comma ends the number
    {"CTON(',.', '1.234,5')", 0, 1.2345, nullptr},
    {"LOWER('\xc4X')", 2, 0, "\xc4x"},
    {"UPPER('\xe4x')", 2, 0, "\xe4X"},
    {"'\xe4' ^== '\xc4'", 0, 0, nullptr},
};

TEST(ExprLocale, DecimalCommaLocaleChangesNothing) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string command = "localedef -i de_DE -f ISO-8859-1 " + dir.path() + "/de_DE.ISO-8859-1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef or the de_DE locale source is not installed";
  ASSERT_EQ(setenv("LOCPATH", dir.path().c_str(), 1), 0);
  {
    LocaleScope scope("de_DE.ISO-8859-1");
    ASSERT_TRUE(scope.ok());
    // The locale bites the C library: its strtod stops at the '.'.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);
    for (std::size_t i = 0; i < std::size(kLocaleCases); ++i) {
      const LocaleCase& c = kLocaleCases[i];
      SCOPED_TRACE("case " + std::to_string(i));
      ASSERT_EQ(ExprParse(c.expr), 0);
      double number = -1;
      std::string_view text;
      EXPECT_EQ(ExprEvaluate(number, text), c.result);
      if (c.text) EXPECT_EQ(text, c.text);
      else EXPECT_DOUBLE_EQ(number, c.number);
    }
  }
  unsetenv("LOCPATH");
  ExprParse(nullptr);
}

}  // namespace
