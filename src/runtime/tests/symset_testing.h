// Shared by the symbol-set tests: a fixture that starts every test with a fresh module
// (and the runtime fixture's temporary working directory), the messages the module
// reports, the shipped key file, and hex helpers for readable expected bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset.h"
#include "runtime/symset_convert.h"
#include "runtime/tests/runtime_fixture.h"

struct SymSetMessage {
  int code;
  int level;
  std::string text1;
  std::string text2;
};

inline std::vector<SymSetMessage>& SymSetMessages() {
  static std::vector<SymSetMessage> messages;
  return messages;
}

inline void SymSetRecord(int code, int level, const char* t1, const char* t2) {
  SymSetMessages().push_back({code, level, t1, t2});
}

// The messages of one code.
inline std::vector<SymSetMessage> SymSetMessagesOf(int code) {
  std::vector<SymSetMessage> out;
  for (const auto& m : SymSetMessages())
    if (m.code == code) out.push_back(m);
  return out;
}

// The key file and tables the install ships (the build tree's share/, where the build makes them).
inline std::string ShippedKeyFile() { return std::string(QV_SHARE_DIR) + "/VorlKeys.ini"; }

// "41 42 8140" -> the bytes 41 42 81 40: each word is one or more bytes in hexadecimal.
inline std::string Hex(std::string_view words) {
  std::string out;
  std::size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && words[i] == ' ') ++i;
    std::size_t start = i;
    while (i < words.size() && words[i] != ' ') ++i;
    for (std::size_t k = start; k + 1 < i; k += 2)
      out += static_cast<char>(std::stoi(std::string(words.substr(k, 2)), nullptr, 16));
  }
  return out;
}

// The bytes as "41 42 81 40".
inline std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The conversion as SymSetConvertAlloc gives it.
inline std::string Convert(SymSetId from, SymSetId to, std::string_view text) {
  std::string out;
  EXPECT_EQ(SymSetConvertAlloc(from, to, text.data(), text.size(), out), 0);
  return out;
}

class SymSetTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    SymSetSetKeysFileHook(nullptr);
    SymSetTerm();
    SymSetMessages().clear();
  }
  void TearDown() override {
    SymSetSetKeysFileHook(nullptr);
    SymSetTerm();
    RuntimeTest::TearDown();
  }
  // Starts the module with all messages passed on and the copy option on.
  void Init(const std::string& keyFile, int copy = 1, int third = 0) {
    SymSetInit(keyFile.c_str(), SymSetRecord, 3, copy, third);
  }
  // A key file in the working directory.
  std::string KeyFile(const std::string& text, const std::string& name = "VorlKeys.ini") { return Write(name, text); }
};
