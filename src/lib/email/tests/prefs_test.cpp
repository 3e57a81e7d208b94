// The preference functions of the mail model over an INI store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/email/qvem52.h"
#include "lib/platform/qvprefhandler.h"

namespace {

class EmPrefs : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("em_prefs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                     "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A handler over an INI whose section "S" holds key "K" with value (no key when null).
  qvIniPrefHandler Store(const char* value) {
    const auto path = dir_ / "prefs.ini";
    std::ofstream out(path);
    out << "[S]\n";
    if (value) out << "K=" << value << "\n";
    return qvIniPrefHandler(path.string());
  }
  std::filesystem::path dir_;
};

// Section and key by name: the ids' texts are the names the handler looks up.
class NamedHandler : public qvIniPrefHandler {
 public:
  using qvIniPrefHandler::qvIniPrefHandler;
  using qvIniPrefHandler::Load;
  int Load(uint16_t, uint16_t, const qvString& def, qvString& out) override {
    return qvIniPrefHandler::Load(qvString(u"S"), qvString(u"K"), def, out);
  }
};

TEST_F(EmPrefs, BoolAndNumberReadAsStored) {
  struct Case {
    const char* value;  // null: the key is missing
    int boolean;        // with default 7
    long number;        // with default 99
  } cases[] = {
      {"y", 1, 0},          {"YE", 1, 0},      {"  Yes  ", 1, 0}, {"", 7, 99},   {nullptr, 7, 99},
      {"   ", 0, 0},        {"yesterday", 0, 0}, {"no", 0, 0},    {"1", 0, 1},   {"true", 0, 0},
      {"42abc", 0, 42},     {"abc", 0, 0},     {"-5", 0, -5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto path = dir_ / "prefs.ini";
    {
      std::ofstream out(path);
      out << "[S]\n";
      if (cases[i].value) out << "K=" << cases[i].value << "\n";
    }
    NamedHandler h(path.string());
    EXPECT_EQ(qvEmPrefBool(&h, 1, 2, 7), cases[i].boolean) << "case " << i;
    EXPECT_EQ(qvEmPrefNum(&h, 1, 2, 99), cases[i].number) << "case " << i;
    const qvString text = qvEmPrefString(&h, 1, 2);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), cases[i].value ? cases[i].value : "") << "case " << i;
  }
}

}  // namespace
