// Every message id of the library has a text: in the library's catalogue fragment, or, for
// the utility library's own ids, in that library's; no id has a text in two fragments.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "lib/platform/tests/catalogue_text.h"

namespace {

using qvtest::CatalogueIds;
using qvtest::FileText;

TEST(DataMessages, EveryIdHasOneText) {
  const std::filesystem::path src(QV_SOURCE_DIR);
  const std::set<int> ours = CatalogueIds(src / "messages" / "data.cat");
  std::map<int, std::string> others;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(QV_PROJECT_DIR) / "src")) {
    if (e.path().extension() != ".cat" || e.path().parent_path() == src / "messages") continue;
    for (int id : CatalogueIds(e.path())) others[id] = e.path().string();
  }
  // The message ids of the library: the decimal constants of qvDataMsg.
  const std::string ids = FileText(src / "data_ids.h");
  const std::string messages = ids.substr(0, ids.find("namespace qvDataType"));
  const std::regex constant("constexpr uint16_t (k\\w+) = ([0-9]+);");
  int count = 0;
  for (std::sregex_iterator it(messages.begin(), messages.end(), constant), end; it != end; ++it, ++count) {
    const int id = std::stoi((*it)[2]);
    EXPECT_TRUE(ours.count(id) || others.count(id)) << (*it)[1] << " " << id << " has no text";
  }
  EXPECT_GT(count, 30);
  for (int id : ours) EXPECT_FALSE(others.count(id)) << id << " also in " << others[id];
  // Raised numbers written out in the sources have texts too.
  for (const auto& e : std::filesystem::directory_iterator(src)) {
    if (e.path().extension() != ".cpp") continue;
    const std::string s = FileText(e.path());
    const std::regex raised("(QvExThrow|qvExFull|qvFormat)\\(([0-9]{5})");
    for (std::sregex_iterator it(s.begin(), s.end(), raised), end; it != end; ++it) {
      const int id = std::stoi((*it)[2]);
      EXPECT_TRUE(ours.count(id) || others.count(id)) << e.path().filename() << " " << id;
    }
  }
}

}  // namespace
