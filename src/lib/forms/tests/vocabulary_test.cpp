// The vocabulary and the relations against the lists in tests/data, transcribed on their own
// from the grammar's tables: a typo in one constant would break documents without a sound.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/forms/kivo.h"
#include "lib/forms/tests/raised.h"

namespace {

// Expands the two .def files into rows of accessor name and address, in the order Kivo::init fills
// them, and sets each row beside the same row of a tab-separated table. The rows point at the
// library's own objects, so the tests can tell one constant read twice from two constants with
// equal text. The vocabulary must be filled before any of this runs, which the library's start-up
// object does. Further tests pin the irregular rows, the sharing of string blocks, and the rule by
// which a relation derives its minimum and maximum.
struct NameRow {
  std::string accessor;
  const qvString* constant;
  std::string section;
};

// Kivo::data() has no row of its own in the .def file, so the macro adds one straight after
// dataTag. That extra row holds the same address under a second accessor name, and the table must
// list it in the same place.
std::vector<NameRow> namesInFillOrder() {
  std::vector<NameRow> rows;
#define KIVO_NAME(accessor, text, section)                                      \
  rows.push_back({#accessor, &Kivo::accessor(), #section});                     \
  if (std::string(#accessor) == "dataTag") rows.push_back({"data", &Kivo::data(), #section});
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME
  return rows;
}

struct RelationRow {
  std::string accessor;
  const KivoChildReln* relation;
};

std::vector<RelationRow> relationsInFillOrder() {
  std::vector<RelationRow> rows;
// Name, occurrence and max are left unused here on purpose: the test reads them back through the
// relation object, so it sees what init stored and not what the .def file says.
#define KIVO_RELN(accessor, name, occurrence, max) rows.push_back({#accessor, &Kivo::accessor()});
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN
  return rows;
}

// A file that cannot be opened gives no rows, which the callers' size assertions turn into a
// failure.
std::vector<std::vector<std::string>> readTable(const std::string& file) {
  std::ifstream in(std::string(QV_TEST_DATA) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    // The accessor is the first column, so a text that begins with '#', such as "#text", is not
    // mistaken for a remark.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    // An empty field between two tabs is kept, but one after the last tab is dropped, so the last
    // column of a row must have text.
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

TEST(KivoVocabulary, EveryAccessorHasItsTextAndSectionInFillOrder) {
  const auto expected = readTable("vocabulary.tsv");
  const auto rows = namesInFillOrder();
  ASSERT_EQ(rows.size(), 277u);
  // Must stop the test on a mismatch, since the loop indexes the table by the row number of the
  // .def file.
  ASSERT_EQ(expected.size(), rows.size());
  std::set<const qvString*> constants;
  std::set<std::string> texts;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].accessor);
    EXPECT_EQ(rows[i].accessor, expected[i][0]);
    EXPECT_EQ(kivoText(*rows[i].constant), expected[i][1]);
    EXPECT_EQ(rows[i].section, expected[i][2]);
    EXPECT_TRUE(rows[i].constant->IsThreadSafe());
    constants.insert(rows[i].constant);
    texts.insert(kivoText(*rows[i].constant));
  }
  // 277 rows less one, because data and dataTag are the same object.
  EXPECT_EQ(constants.size(), 276u);
  // 276 constants less the six pairs with equal text that the next test lists. A new name changes
  // these counts and the row count together.
  EXPECT_EQ(texts.size(), 270u);
}

TEST(KivoVocabulary, IrregularRowsAndSharedOrDoubledTexts) {
  const struct {
    const qvString& name;
    const char* text;
  } irregular[] = {
      {Kivo::crTag(), "CR"},          {Kivo::defaultUITag(), "defaultUi"},       {Kivo::UITag(), "ui"},
      {Kivo::IDTag(), "id"},          {Kivo::charWidthTag(), "charWidths"},      {Kivo::metricsLibTag(), "metricsLibrary"},
      {Kivo::presentationAgentTag(), "pa"}, {Kivo::xhtmlNS(), "http://www.w3.org/1999/xhtml"},
  };
  for (const auto& c : irregular) EXPECT_EQ(kivoText(c.name), c.text);

  EXPECT_EQ(&Kivo::data(), &Kivo::dataTag());
  const struct {
    const qvString& first;
    const qvString& second;
  } doubled[] = {
      {Kivo::cfgValidateTag(), Kivo::validateTag()}, {Kivo::cfgFormatTag(), Kivo::formatTag()},
      {Kivo::cfgVersionTag(), Kivo::versionTag()},   {Kivo::cfgTemplateTag(), Kivo::templateTag()},
      {Kivo::cfgDescTag(), Kivo::descTag()},         {Kivo::kcsTag(), Kivo::kcsKcsTag()},
  };
  // init builds each name from its own literal, so equal texts still end up in separate blocks at
  // separate addresses.
  for (const auto& d : doubled) {
    SCOPED_TRACE(kivoText(d.first));
    EXPECT_NE(&d.first, &d.second);
    EXPECT_FALSE(d.first.SharesImpl(d.second));
    EXPECT_TRUE(d.first.Equals(d.second));
  }
}

TEST(KivoRelations, EveryRelationHasItsNameOccurrenceAndMaximumInFillOrder) {
  const auto expected = readTable("relations.tsv");
  const auto rows = relationsInFillOrder();
  ASSERT_EQ(rows.size(), 284u);
  ASSERT_EQ(expected.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].accessor);
    EXPECT_EQ(rows[i].accessor, expected[i][0]);
    EXPECT_EQ(kivoText(rows[i].relation->getName()), expected[i][1]);
    EXPECT_EQ(rows[i].relation->getOccurrence(), std::stoi(expected[i][2]));
    // The last column holds the maximum as stored, after init has applied its rule: a repeating
    // relation given 1 is listed as -1.
    EXPECT_EQ(rows[i].relation->getMax(), std::stol(expected[i][3]));
  }
  // The six runs end where the grammars' lists end.
  const struct {
    // Row numbers count from 0, so the third run covers rows 16 to 96. A relation inserted in one
    // run shifts the start of every later run.
    size_t first;
    const char* accessor;
  } runStarts[] = {{0, "charWidthProp"}, {14, "dataGroupChild"}, {16, "toChild"},
                   {97, "controlCodeChild"}, {115, "useEndGroupChild"}, {151, "alignChild"}};
  for (const auto& r : runStarts) EXPECT_EQ(rows[r.first].accessor, r.accessor);
}

TEST(KivoRelations, SpecialRowsAndSharedBlocks) {
  // Relations may share a name and differ in their limits: both corner rows read "corner", but the
  // box one keeps a maximum of 4 where the other stores -1.
  const struct {
    const KivoChildReln& relation;
    const char* name;
    int occurrence;
    long min, max;
  } cases[] = {
      {Kivo::boxCornerChild(), "corner", 2, 0, 4}, {Kivo::cornerChild(), "corner", 2, 0, -1},
      {Kivo::boxEdgeChild(), "edge", 2, 0, 4},     {Kivo::edgeChild(), "edge", 2, 0, -1},
      {Kivo::seqChild(), "seq", 3, 1, -1},         {Kivo::subformChild(), "subform", 3, 1, -1},
      {Kivo::fillProp(), "fill", 1, 0, 1},         {Kivo::solidOneOf(), "solid", 4, 0, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kivoText(cases[i].relation.getName()), cases[i].name);
    EXPECT_EQ(cases[i].relation.getOccurrence(), cases[i].occurrence);
    EXPECT_EQ(cases[i].relation.getMin(), cases[i].min);
    EXPECT_EQ(cases[i].relation.getMax(), cases[i].max);
  }
  // This holds because init fills the names first and hands each relation its name constant, not a
  // new string of the same text.
  EXPECT_TRUE(Kivo::fillProp().getName().SharesImpl(Kivo::fillTag()));
  EXPECT_TRUE(Kivo::dataProp().getName().SharesImpl(Kivo::data()));

  const KivoChildReln* textNodes[] = {&Kivo::textNodeProp(), &Kivo::textNodePropConfiguration(),
                                      &Kivo::textNodePropKcs(), &Kivo::textNodePropTemplate()};
  // The four have equal contents, so only their addresses show that each accessor has an entry of
  // its own.
  EXPECT_EQ(std::set<const KivoChildReln*>(std::begin(textNodes), std::end(textNodes)).size(), 4u);
  for (const KivoChildReln* r : textNodes) {
    EXPECT_EQ(kivoText(r->getName()), "#text");
    EXPECT_EQ(r->getOccurrence(), Kivo::zeroOrOne);
    EXPECT_EQ(r->getMax(), 1);
  }
}

// A given maximum of 1 becomes -1 for occurrences 2 and 3, while 4 given with occurrence 2 stays
// 4. The minimum is 0 for occurrences 1, 2 and 4, and 1 for the other values tried, 0 and 7 among
// them.
TEST(KivoRelations, MaximumRuleAndMinimum) {
  const qvThreadSafeString name(u"node");
  const struct {
    int occurrence;
    long given, stored, min;
  } cases[] = {
      {1, 1, 1, 0}, {2, 1, -1, 0}, {3, 1, -1, 1}, {4, 1, 1, 0}, {2, 4, 4, 0}, {0, 1, 1, 1}, {7, 3, 3, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoChildReln r;
    r.init(name, static_cast<Kivo::occursEnum>(cases[i].occurrence), cases[i].given);
    EXPECT_EQ(r.getMax(), cases[i].stored);
    EXPECT_EQ(r.getMin(), cases[i].min);
    EXPECT_TRUE(r.getName().SharesImpl(name));
  }
  // This is also how a relation reads after forgetVocabulary, which assigns default-built ones.
  const KivoChildReln fresh;
  EXPECT_TRUE(fresh.getName().IsEmpty());
  EXPECT_EQ(fresh.getOccurrence(), Kivo::zeroOrOne);
  EXPECT_EQ(fresh.getMin(), 0);
  EXPECT_EQ(fresh.getMax(), 1);
}

}  // namespace
