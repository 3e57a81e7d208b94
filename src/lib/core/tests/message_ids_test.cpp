// Every message id the library raises has a text in the catalogue beside the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "lib/core/qvstring.h"

namespace fs = std::filesystem;

namespace {

TEST(MessageIds, EveryRaisedIdHasAText) {
  const std::regex raised(R"((?:QvExThrow|qvExFull|qvExErrItem \w+)\((\d{4,5})[,)])");
  std::set<int> ids;
  for (const char* dir : {"core", "platform"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR).parent_path() / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (std::sregex_iterator m(s.begin(), s.end(), raised), end; m != end; ++m) ids.insert(std::stoi((*m)[1]));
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
