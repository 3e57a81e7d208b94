// Every message id the barcode objects raise (the qvBcMsg constants of bc_field.h) has one
// text in their catalogue fragment.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "lib/platform/tests/catalogue_text.h"
#include "lib/textlayout/bc_field.h"

namespace {

// Collects ids from the catalogue lines and from the header's own source text, then looks up each
// header id among the catalogue's, so a constant added in the matched form is covered without
// editing the test.
TEST(BarcodeMessages, EveryRaisedIdHasAText) {
  std::set<int> texts;
  for (const std::string& line : qvtest::CatalogueLines(std::filesystem::path(QV_SOURCE_DIR) / "messages" / "barcode.cat")) {
    EXPECT_TRUE(texts.insert(std::stoi(line)).second) << "twice: " << line;
    // For "12345=" the size is 6 and the '=' is at 5, so 6 > 6 fails.
    EXPECT_GT(line.size(), line.find('=') + 1) << "no text: " << line;
  }
  const std::string ids = qvtest::FileText(std::filesystem::path(QV_SOURCE_DIR) / "bc_field.h");
  const std::string messages = ids.substr(ids.find("namespace qvBcMsg"));
  const std::regex constant(R"(= (\d{5});)");
  std::set<int> raised;
  for (std::sregex_iterator m(messages.begin(), messages.end(), constant), end; m != end; ++m)
    raised.insert(std::stoi((*m)[1]));
  // These two known ids keep the loop below from passing on an empty set if the pattern stops
  // matching.
  EXPECT_TRUE(raised.count(qvBcMsg::kEmbedWithoutBarcode));
  EXPECT_TRUE(raised.count(qvBcMsg::kNotABarcode));
  for (int id : raised) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
