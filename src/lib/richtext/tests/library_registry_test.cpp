// What the library registers when it loads (the stream, field, position and item
// prototypes under their type ids, each of its class), and a text in the catalogue for
// every message id of the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "lib/platform/tests/catalogue_text.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_stream.h"

namespace {

TEST(TextLibrary, PrototypesOfStreamsAndTheirParts) {
  struct Case {
    uint16_t type;
    bool (*is)(const qvObj*);
  };
  // Each row pairs a type id with a check of the object's class. Both are needed: a prototype
  // registered under another class's id would still be found by the lookup. The lambdas capture
  // nothing, which lets them convert to the plain function pointer.
  const Case cases[] = {
      {qvTextType::kStream, [](const qvObj* o) { return dynamic_cast<const qvTextStream*>(o) != nullptr; }},
      {qvTextType::kField, [](const qvObj* o) { return dynamic_cast<const qvTextField*>(o) != nullptr; }},
      {qvTextType::kPosn, [](const qvObj* o) { return dynamic_cast<const qvTextPosn*>(o) != nullptr; }},
      {qvTextType::kItemText, [](const qvObj* o) { return dynamic_cast<const qvTextStrText*>(o) != nullptr; }},
      {qvTextType::kItemAttr, [](const qvObj* o) { return dynamic_cast<const qvTextStrAttr*>(o) != nullptr; }},
      {qvTextType::kItemField, [](const qvObj* o) { return dynamic_cast<const qvTextStrField*>(o) != nullptr; }},
      {qvTextType::kItemEmbed, [](const qvObj* o) { return dynamic_cast<const qvTextStrEmbed*>(o) != nullptr; }},
      {qvTextType::kItemEnd, [](const qvObj* o) { return dynamic_cast<const qvTextStrEnd*>(o) != nullptr; }},
      {qvTextType::kItemIndent, [](const qvObj* o) { return dynamic_cast<const qvTextStrIndent*>(o) != nullptr; }},
      {qvTextType::kItemPara, [](const qvObj* o) { return dynamic_cast<const qvTextStrPara*>(o) != nullptr; }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvObj* prototype = qvObj::RegistryLookup(cases[i].type);
    // Stops the test on a missing prototype, as the next lines dereference it.
    ASSERT_NE(prototype, nullptr) << i;
    EXPECT_EQ(prototype->Type(), cases[i].type) << i;
    EXPECT_TRUE(cases[i].is(prototype)) << i;
  }
}

TEST(TextLibrary, EveryMessageIdHasAText) {
  std::set<int> texts;
  for (const std::string& line :
       qvtest::CatalogueLines(std::filesystem::path(QV_SOURCE_DIR) / "messages" / "richtext.cat")) {
    // stoi reads the digits up to the "=", and insert reports false for an id already in the set,
    // which catches an id listed twice.
    EXPECT_TRUE(texts.insert(std::stoi(line)).second) << "twice: " << line;
    // For "18464=" the size is 6 and the "=" stands at 5, so 6 > 6 fails; one character of text is
    // enough to pass.
    EXPECT_GT(line.size(), line.find('=') + 1) << "no text: " << line;
  }
  const std::string ids = qvtest::FileText(std::filesystem::path(QV_SOURCE_DIR) / "text_ids.h");
  // Constants in front of the message namespace are cut off, so ids of other kinds are not looked
  // up in the catalogue.
  const std::string messages = ids.substr(ids.find("namespace qvTextMsg"));
  const std::regex constant(R"(= (\d{5});)");
  int n = 0;
  for (std::sregex_iterator m(messages.begin(), messages.end(), constant), end; m != end; ++m, ++n)
    EXPECT_TRUE(texts.count(std::stoi((*m)[1]))) << (*m)[1];
  // Guards the loop above, which would pass without checking anything if the pattern stopped
  // matching the header's way of writing constants.
  EXPECT_GE(n, 10);
}

}  // namespace
