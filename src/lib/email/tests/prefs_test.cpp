// The preference functions of the mail model, over a store that answers one text as it
// holds it (an INI file would trim it).
#include <gtest/gtest.h>

#include "lib/email/qvem52.h"
#include "lib/platform/qvprefhandler.h"

namespace {

class OneValueHandler : public qvIniPrefHandler {
 public:
  explicit OneValueHandler(const char* value) : qvIniPrefHandler(""), value_(value) {}
  using qvIniPrefHandler::Load;
  int Load(uint16_t section, uint16_t key, const qvString& def, qvString& out) override {
    EXPECT_EQ(section, 26944);
    EXPECT_EQ(key, 26951);
    out = def;
    if (value_) out = qvString(value_);
    return 1;
  }

 private:
  const char* value_;
};

TEST(EmPrefs, BoolNumberAndTextAsStored) {
  struct Case {
    const char* value;  // null: the store lacks the key
    int boolean;        // with default 7
    long number;        // with default 99
  } cases[] = {
      {"y", 1, 0},      {"YE", 1, 0},         {"  Yes  ", 1, 0}, {"", 7, 99},     {nullptr, 7, 99},
      {"   ", 0, 0},    {"yesterday", 0, 0},  {"no", 0, 0},      {"1", 0, 1},     {"true", 0, 0},
      {"42abc", 0, 42}, {"abc", 0, 0},        {"-5", 0, -5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    OneValueHandler h(cases[i].value);
    EXPECT_EQ(qvEmPrefBool(&h, 26944, 26951, 7), cases[i].boolean) << "case " << i;
    EXPECT_EQ(qvEmPrefNum(&h, 26944, 26951, 99), cases[i].number) << "case " << i;
    EXPECT_EQ(std::string(static_cast<const char*>(qvEmPrefString(&h, 26944, 26951))),
              cases[i].value ? cases[i].value : "")
        << "case " << i;
  }
  EXPECT_EQ(qvEmPrefNum(nullptr, 26944, 26951, 5), 5);
}

}  // namespace
