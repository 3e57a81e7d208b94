// Decimal texts of documents under a thread locale whose decimal separator is a comma: the
// values still write and read ".". The comma locale is compiled by localedef into a
// temporary directory.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/tests/raised.h"

namespace {

class CommaLocale {
 public:
  CommaLocale() {
    dir_ = std::filesystem::temp_directory_path() / ("kivo_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string command = "localedef -c -i de_DE -f UTF-8 " + (dir_ / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) < 0) return;
    // LOCPATH only while the locale is loaded, then as it was.
    const char* locpath = std::getenv("LOCPATH");
    const std::string before = locpath ? locpath : "";
    setenv("LOCPATH", dir_.c_str(), 1);
    handle_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (locpath) setenv("LOCPATH", before.c_str(), 1);
    else unsetenv("LOCPATH");
    if (handle_) previous_ = uselocale(handle_);
  }
  ~CommaLocale() {
    if (handle_) {
      uselocale(previous_);
      freelocale(handle_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  bool ready() const { return handle_ != nullptr; }

 private:
  std::filesystem::path dir_;
  locale_t handle_ = nullptr;
  locale_t previous_ = nullptr;
};

TEST(KivoClassicNumbers, DocumentsKeepThePointUnderACommaLocale) {
  const CommaLocale comma;
  ASSERT_TRUE(comma.ready()) << "localedef could not compile de_DE";
  // The locale is in force: the utility library's own conversion writes a comma here.
  qvString plain;
  plain.Number(2.5, 1, 1);
  ASSERT_EQ(kivoText(plain), "2,5");

  EXPECT_EQ(kivoText(qvString(KivoDouble(2.5, 3))), "2.5");
  EXPECT_EQ(KivoDouble(qvString(u"2.5"), 3).getValue(), 2.5);
  EXPECT_EQ(kivoText(qvString(KivoMeasurement(qvString(u"2.5cm")))), "2.5cm");
  KivoOption scale(u"scale", u"%lf");
  scale.setValue(u"0.75", 0);
  EXPECT_EQ(scale.getDouble(), 0.75);
  // And the thread's locale is back afterwards.
  plain.Number(0.5, 1, 1);
  EXPECT_EQ(kivoText(plain), "0,5");
}

}  // namespace
