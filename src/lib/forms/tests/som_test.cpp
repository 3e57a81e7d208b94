// Path expressions on a forms tree loaded from tests/data/som.xml into the test model: the
// matches of each expression from a few start nodes, with and without the model, and the
// creating resolve.
#include <gtest/gtest.h>

#include <string>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/som_parser.h"
#include "lib/forms/testing/som_paths.h"
#include "lib/forms/testing/test_model.h"
#include "lib/platform/memory_stream.h"
#include "lib/forms/tests/raised.h"

namespace {

// QV_TEST_DATA has to be a string literal, since it is joined to the file name at compile time.
KivoModel loadSomFixture() { return KivoLoadTestModel(qvString(QV_TEST_DATA "/som.xml")); }

// Each path is followed by a space, the last one too, so expected strings in the table end in a
// space and an empty list gives an empty string. List items count from 1.
std::string pathsOf(const KivoNodeList& list) {
  std::string paths;
  for (unsigned i = 1; i <= list.length(); ++i) paths += kivoNodePath(list.item(i)) + " ";
  return paths;
}

TEST(SomResolve, ExpressionsOnOneFixture) {
  const KivoModel model = loadSomFixture();
  const KivoNode top = model[1];
  // Three levels below top. Starting here shows that a plain name is also looked for further up:
  // "a.b" is found under datasets although g has no such child, while "$.a" stays at the start
  // node and finds nothing.
  const KivoNode g = top.resolve(u"x.y.g");
  // The second row gives relative indexes a position to count from. From here "cell" means cell 2
  // and "cell[+1]" cell 3, while "cell[-2]" would be cell 0 and so matches nothing.
  const KivoNode row2 = top.resolve(u"grid.row[2]");
  ASSERT_FALSE(g.isNull());
  ASSERT_FALSE(row2.isNull());
  enum Start { kTop, kGrandchild, kRow2, kModel };
  // No match is an empty result, not an error; 0x7200 is raised for bad syntax and for a "$" name
  // that cannot be resolved. Sections are parsed as the walk reaches them: in "nothing.x[1" the
  // first section already finds nothing, so the unclosed bracket after it is never reported.
  const struct {
    Start start;
    // Whether the parser is given the model. "$test" fails without it, yet "$test.datasets.a"
    // resolves with it.
    bool withModel;
    const char16_t* expression;
    // In the format of pathsOf; not looked at when an error is expected.
    const char* matches;
    uint16_t error;
  } cases[] = {
      {kTop, false, u"a.b", "datasets[1]/a[1]/b[1] ", 0},
      {kTop, false, u" a . b ", "datasets[1]/a[1]/b[1] ", 0},
      {kGrandchild, false, u"a.b", "datasets[1]/a[1]/b[1] ", 0},
      {kTop, false, u"item[*]", "datasets[1]/item[1] datasets[1]/item[2] datasets[1]/item[3] ", 0},
      {kTop, false, u"item", "datasets[1]/item[1] ", 0},
      {kTop, false, u"item[0]", "datasets[1]/item[1] ", 0},
      {kTop, false, u"item[2]", "datasets[1]/item[2] ", 0},
      {kTop, false, u"item[9]", "", 0},
      {kRow2, false, u"cell", "datasets[1]/grid[1]/cell[2] ", 0},
      {kRow2, false, u"cell[+1]", "datasets[1]/grid[1]/cell[3] ", 0},
      {kRow2, false, u"cell[-2]", "", 0},
      {kTop, false, u"datasets.a", "datasets[1]/a[1] ", 0},
      {kTop, false, u"f.ff", "datasets[1]/f[1]/ff[1] ", 0},
      {kTop, false, u"font", "", 0},
      {kTop, false, u"nothing.x[1", "", 0},
      {kTop, false, u"$", "datasets[1] ", 0},
      {kGrandchild, false, u"$.a", "", 0},
      {kTop, false, u"a..b", "", 0x7200},
      {kTop, false, u"a[1", "", 0x7200},
      {kTop, false, u"a[1]x", "", 0x7200},
      {kTop, false, u"a]", "", 0x7200},
      {kTop, false, u"a[x]", "", 0x7200},
      {kTop, false, u"a[4294967297]", "", 0x7200},
      {kTop, false, u"$test", "", 0x7200},
      {kTop, false, u"!a", "", 0x7200},
      {kGrandchild, true, u"$test.datasets.a", "datasets[1]/a[1] ", 0},
      {kGrandchild, true, u"$nobody", "", 0x7200},
      {kModel, true, u"!a.b", "datasets[1]/a[1]/b[1] ", 0},
      {kModel, true, u"!nothing", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kivoText(c.expression));
    const KivoNode start = c.start == kTop ? top : c.start == kGrandchild ? g : c.start == kRow2 ? row2 : model;
    KivoSOMParser parser;
    KivoNodeList found;
    // Neither 0 nor 1, so an answer that was never assigned fails the comparison below.
    int answer = -1;
    // kivoRaised gives id 0 when nothing is raised, so this one check covers both the good and the
    // failing rows.
    EXPECT_EQ(kivoRaised([&] { answer = parser.resolve(start, c.expression, c.withModel ? &model : nullptr, found); }).id,
              c.error);
    if (c.error) continue;
    EXPECT_EQ(pathsOf(found), c.matches);
    // The answer tells whether anything was found; the bool is promoted to 0 or 1 for the
    // comparison.
    EXPECT_EQ(answer, found.length() != 0);
    // resolveAll takes no model argument, so it is compared just for the rows that gave the parser
    // none, and must list the same nodes in the same order.
    if (!c.withModel) {
      EXPECT_EQ(pathsOf(start.resolveAll(c.expression)), c.matches);
    }
  }
}

TEST(SomResolve, OneMatchOrNone) {
  const KivoModel model = loadSomFixture();
  const KivoNode top = model[1];
  // For a single result, no match gives the null node, but several matches are an error: the
  // fixture has three items, so "item[*]" below raises 29185.
  EXPECT_TRUE(top.resolve(u"nothing").isNull());
  EXPECT_EQ(kivoNodePath(top.resolve(u"item[3]")), "datasets[1]/item[3]");
  EXPECT_EQ(kivoRaised([&] { top.resolve(u"item[*]"); }).id, 29185);
}

// Node classes for created sections: a link for a last section named "c", else a font file.
class CreatingModelImpl : public KivoTestModelImpl {
 public:
  using KivoTestModelImpl::KivoTestModelImpl;
  // In "a.b.c" the section b becomes a font file and c a link inside it. In "a.c" the link would
  // have to sit directly in the font, which is the row where nothing is made.
  const qvString& getDefaultLeafClassName(int isLast, const qvString& name) const override {
    return isLast && name.CompareCase(u"c") == 0 ? Kivo::linkTag() : Kivo::fontFileTag();
  }
};

TEST(SomResolve, CreatingResolve) {
  // The rows differ mainly in the action. With one b present, kFindOrCreate and kExactlyOne both
  // return b[1], while kCreateLast adds b[2] beside it. With no b, kExactlyOne raises 29185
  // instead of creating one. Two matches for "a[*]" raise the same id even under kFindOrCreate.
  const struct {
    const char* document;
    const char16_t* expression;
    KivoNodeImpl::KivoResolveAction action;
    const char* answer;  // the answer's path, "null" for the null node
    const char* names;   // the names below the font afterwards, in document order
    uint16_t error;
  } cases[] = {
      {"<r><font name='a'/></r>", u"a.b.c", KivoNodeImpl::kFindOrCreate, "r[1]/a[1]/b[1]/c[1]", "b c ", 0},
      {"<r><font name='a'><fontFile name='b'/></font></r>", u"a.b", KivoNodeImpl::kFindOrCreate, "r[1]/a[1]/b[1]", "b ", 0},
      {"<r><font name='a'><fontFile name='b'/></font></r>", u"a.b", KivoNodeImpl::kCreateLast, "r[1]/a[1]/b[2]", "b b ", 0},
      {"<r><font name='a'><fontFile name='b'/></font></r>", u"a.b", KivoNodeImpl::kExactlyOne, "r[1]/a[1]/b[1]", "b ", 0},
      {"<r><font name='a'/></r>", u"a.b", KivoNodeImpl::kExactlyOne, "", "", 29185},
      {"<r><font name='a'/><font name='a'/></r>", u"a[*]", KivoNodeImpl::kFindOrCreate, "", "", 29185},
      // A link is no child of a font, nor of the font's parent: nothing is made.
      {"<r><font name='a'/></r>", u"a.c", KivoNodeImpl::kFindOrCreate, "null", "", 0},
      // Bad syntax in the part to be made leaves the tree as it was.
      {"<r><font name='a'/></r>", u"a.b.[1", KivoNodeImpl::kFindOrCreate, "", "", 0x7200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.document) + " " + kivoText(c.expression));
    qvFixedMemoryStreamFile text(c.document);
    qvDomDocument doc = qvDomDocument::load(text, 0);
    // Built anew for each row, because resolving with a creating action changes the tree and would
    // affect the rows after it.
    KivoModel model(new CreatingModelImpl(doc));
    // Fills the model from the document, so it has to come before model[1] is taken.
    model.getImpl()->loadChildren(doc, qvString());
    const KivoNode top = model[1];
    KivoNode answer;
    // Called on the implementation object, whose resolve takes the action.
    EXPECT_EQ(kivoRaised([&] { answer = top.nodeImpl()->resolve(c.expression, c.action); }).id, c.error);
    if (c.error) continue;
    EXPECT_EQ(answer.isNull() ? std::string("null") : kivoNodePath(answer), c.answer);
    std::string names;
    const KivoNodeList below = top[1].getNodes();
    for (unsigned i = 1; i <= below.length(); ++i) {
      names += kivoText(below.item(i).getName()) + " ";
      // Two levels are enough, since the longest expression makes b below the font and c below b.
      // Listing each child just before its own children gives document order, "b c " for "a.b.c".
      const KivoNodeList further = below.item(i).getNodes();
      for (unsigned k = 1; k <= further.length(); ++k) names += kivoText(further.item(k).getName()) + " ";
    }
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
