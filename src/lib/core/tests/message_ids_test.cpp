// Every message id the library raises has a text in the catalogue beside the library.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/core/qvstring.h"

namespace fs = std::filesystem;

namespace {

TEST(MessageIds, EveryRaisedIdHasAText) {
  std::set<int> ids;
  for (const char* dir : {"core", "platform"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR).parent_path() / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      // "QvExThrow(N", "qvExFull(N" and "qvExErrItem item(N" with a number of 4 or 5 digits.
      for (const char* call : {"QvExThrow(", "qvExFull(", "qvExErrItem item("}) {
        for (size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
          size_t from = at + std::string(call).size(), to = from;
          while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to]))) ++to;
          if (to - from >= 4 && to - from <= 5) ids.insert(std::stoi(s.substr(from, to - from)));
        }
      }
    }
  }
  EXPECT_GE(ids.size(), 8u);  // the scan found the library's raises
  for (int id : ids) {
    qvString text;
    EXPECT_EQ(text.LoadResource(static_cast<uint16_t>(id)), 1) << id;
    EXPECT_GT(text.Length(), 0u) << id;
  }
}

}  // namespace
