// Every message id the library raises, and one text per expat error, has a text in the
// library's catalogue fragment.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/platform/tests/catalogue_text.h"

namespace {

using qvtest::CatalogueIds;
using qvtest::FileText;

// Ids are gathered by searching the source text, so one is seen here when its digits directly
// follow the opening parenthesis of a listed call. Subdirectories are not entered.
TEST(DomMessages, EveryRaisedIdHasAText) {
  const std::set<int> texts = CatalogueIds(std::filesystem::path(QV_SOURCE_DIR) / "messages" / "dom.cat");
  std::set<int> raised;
  for (const auto& entry : std::filesystem::directory_iterator(QV_SOURCE_DIR)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string s = FileText(entry.path());
    for (const char* call : {"QvExThrow(", "qvExFull(", "qvFormat f(", "qvFormat("}) {
      for (size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
        size_t from = at + std::string(call).size(), to = from;
        while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to]))) ++to;
        // A first argument that is a name or an expression gives no digits here and is skipped, as
        // is a number of another length.
        if (to - from == 5) raised.insert(std::stoi(s.substr(from, to - from)));
      }
    }
  }
  // Expat codes are added by arithmetic, code 1 as 30309 and code 44 as 30352.
  for (int code = 1; code <= 44; ++code) raised.insert(30308 + code);
  for (int id : raised) {
    if (id >= 30000) {
      EXPECT_TRUE(texts.count(id)) << id;
    }
  }
}

}  // namespace
