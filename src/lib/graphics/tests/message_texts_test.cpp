// Every message id the library raises has one text in its catalogue fragment; the ids are
// the qvGfxMsg constants (gfx_ids.h, msdevice_ids.h) and any number written into a raise directly.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "lib/graphics/gfx_ids.h"
#include "lib/platform/tests/catalogue_text.h"

namespace {

using qvtest::CatalogueLines;
using qvtest::FileText;

// Collects the ids that have a text and the ids that can be raised, then requires the second set
// to lie within the first. Raised ids come from scanning source text, so a new constant or direct
// raise is covered as long as it keeps the spelling the two patterns expect.
TEST(GraphicsMessages, EveryRaisedIdHasAText) {
  std::set<int> texts;
  for (const std::string& line : CatalogueLines(std::filesystem::path(QV_SOURCE_DIR) / "messages" / "graphics.cat")) {
    // stoi stops at the first non-digit, and insert reports false for an id already present.
    EXPECT_TRUE(texts.insert(std::stoi(line)).second) << "twice: " << line;
    EXPECT_GT(line.size(), line.find('=') + 1) << "no text: " << line;
  }
  std::set<int> raised;
  const std::regex constant(R"(= (\d{5});)");
  for (const char* header : {"gfx_ids.h", "msdevice_ids.h"}) {
    const std::string ids = FileText(std::filesystem::path(QV_SOURCE_DIR) / header);
    const std::string messages = ids.substr(ids.find("namespace qvGfxMsg"));
    for (std::sregex_iterator m(messages.begin(), messages.end(), constant), end; m != end; ++m)
      raised.insert(std::stoi((*m)[1]));
  }
  // Guards against a pattern that no longer matches, which would leave the final loop with little
  // to check.
  EXPECT_GE(raised.size(), 20u);
  const std::regex direct(R"((QvExThrow|qvFormat)\((\d{5}))");
  // Not recursive: sources in subdirectories are not scanned.
  for (const auto& entry : std::filesystem::directory_iterator(QV_SOURCE_DIR)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string s = FileText(entry.path());
    for (std::sregex_iterator m(s.begin(), s.end(), direct), end; m != end; ++m) raised.insert(std::stoi((*m)[2]));
  }
  for (int id : raised) EXPECT_TRUE(texts.count(id)) << id;
  EXPECT_TRUE(texts.count(qvGfxMsg::kMapperNoPool));
}

}  // namespace
