// Path expressions: the section syntax, and the walk over a small tree of named nodes whose
// alike siblings are those of the same name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/forms/som_syntax.h"
#include "lib/forms/som_walk.h"
#include "lib/forms/tests/raised.h"

namespace {

// The result is built from a pointer into s, so callers keep the string in a named local for as
// long as the section or the walk uses it.
KivoSomText somText(const std::u16string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }

TEST(SomSyntax, Sections) {
  // A sign decides the kind of index: "[2]" is absolute 2, "[+1]" is relative 1 and "[ - 2 ]"
  // relative -2. Zero is the exception, as "[0]" and "[-0]" both equal having no bracket at all,
  // relative 0. Blanks around the name and inside the brackets are dropped, but those within a
  // name stay, as in "a b".
  const struct {
    const char16_t* text;
    // Nonzero for the first section of an expression. "$data" is accepted only there, and then
    // with no index other than 0: "$data[1]" and "$data[*]" raise.
    int first;
    const char* name;
    KivoSomBracket kind;
    // Limited to 32 bits signed: 2147483647 is accepted and 2147483648 raises. The row of twenty
    // nines would not fit in 64 bits either, so it checks that overflow is caught while the digits
    // are read, not after wrapping round.
    int32_t value;
    uint16_t error;
  } cases[] = {
      {u"a", 1, "a", KivoSomBracket::kRelative, 0, 0},
      {u"  a b  ", 0, "a b", KivoSomBracket::kRelative, 0, 0},
      {u"item[*]", 0, "item", KivoSomBracket::kAll, 0, 0},
      {u"item [ * ] ", 0, "item", KivoSomBracket::kAll, 0, 0},
      {u"item[0]", 0, "item", KivoSomBracket::kRelative, 0, 0},
      {u"item[-0]", 0, "item", KivoSomBracket::kRelative, 0, 0},
      {u"item[2]", 0, "item", KivoSomBracket::kAbsolute, 2, 0},
      {u"cell[+1]", 0, "cell", KivoSomBracket::kRelative, 1, 0},
      {u"cell[ - 2 ]", 0, "cell", KivoSomBracket::kRelative, -2, 0},
      {u"#text", 0, "#text", KivoSomBracket::kRelative, 0, 0},
      {u"$data", 1, "$data", KivoSomBracket::kRelative, 0, 0},
      {u"$data[0]", 1, "$data", KivoSomBracket::kRelative, 0, 0},
      {u"a[2147483647]", 0, "a", KivoSomBracket::kAbsolute, 2147483647, 0},
      {u"a[2147483648]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[99999999999999999999]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"   ", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[1", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[1]x", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a*", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[x]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[+]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[*1]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"a[1][2]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"[1]", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"$data", 0, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"$data[1]", 1, "", KivoSomBracket::kRelative, 0, 0x7200},
      {u"$data[*]", 1, "", KivoSomBracket::kRelative, 0, 0x7200},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The row number is traced instead of the text, because "$data" occurs twice and some texts
    // are empty or blank.
    SCOPED_TRACE(i);
    const std::u16string text(cases[i].text);
    KivoSomSection s;
    EXPECT_EQ(kivoRaised([&] { s = kivoSomParseSection(somText(text), cases[i].first); }).id, cases[i].error);
    // After an error the section was never assigned, so its fields are not compared.
    if (cases[i].error) continue;
    EXPECT_EQ(kivoText(s.name), cases[i].name);
    EXPECT_EQ(s.kind, cases[i].kind);
    EXPECT_EQ(s.value, cases[i].value);
  }
}

// A node named by a text; children in order.
struct Named {
  std::string name;
  // Does not own the parent. Null marks the root, which the functions of NamedTree treat as a node
  // without siblings.
  Named* parent = nullptr;
  std::vector<std::unique_ptr<Named>> children;
  // The returned pointer stays valid when more children are added: the vector may move its
  // unique_ptrs, but the nodes themselves stay where they are. The walk test relies on this when
  // it keeps g, row2 and data while the tree grows.
  Named* add(const std::string& n) {
    children.push_back(std::make_unique<Named>());
    children.back()->name = n;
    children.back()->parent = this;
    return children.back().get();
  }
};

// Gives KivoSomWalk its view of the tree. Nodes are plain pointers and null stands for no node, so
// the functions that search return null when nothing fits.
struct NamedTree {
  using Node = const Named*;
  Node model = nullptr;
  // The node that "$data" leads to; left null when a row runs without the model.
  Node shortCutTarget = nullptr;

  static bool isNull(Node n) { return n == nullptr; }
  static Node parent(Node n) { return n->parent; }
  static qvString name(Node n) { return qvString(n->name.c_str()); }
  static Node firstChildNamed(Node n, const qvString& name) {
    for (const auto& c : n->children)
      if (c->name == kivoText(name)) return c.get();
    return nullptr;
  }
  // Position among the siblings of the same name, from 1. For the second row of the grid the three
  // cells are skipped and the rows count 1, 2. The root has no siblings and is 1.
  static uint32_t index(Node n) {
    if (!n->parent) return 1;
    uint32_t count = 0;
    for (const auto& c : n->parent->children) {
      if (c->name == n->name) ++count;
      // Comes after the count, so that the node itself is included.
      if (c.get() == n) break;
    }
    return count;
  }
  // Includes n itself and keeps document order. The root has no sibling list to search, so it is
  // added alone.
  static void all(Node n, std::vector<Node>& out) {
    if (!n->parent) return out.push_back(n);
    for (const auto& c : n->parent->children)
      if (c->name == n->name) out.push_back(c.get());
  }
  // The inverse of index. The counter moves only for equal names, because the comparison comes
  // first in the condition. It is at least 1 when compared, so a wanted 0 finds nothing, just like
  // a number past the last sibling.
  static Node sibling(Node n, uint32_t wanted) {
    if (!n->parent) return wanted == 1 ? n : nullptr;
    uint32_t count = 0;
    for (const auto& c : n->parent->children)
      if (c->name == n->name && ++count == wanted) return c.get();
    return nullptr;
  }
  bool hasModel() const { return model != nullptr; }
  // Null for every other name, which the walk turns into error 0x7200, as the "$other" row
  // expects.
  Node shortCut(const qvString& name) const { return kivoText(name) == "$data" ? shortCutTarget : nullptr; }
  Node modelNode() const { return model; }
};

// Paths as names joined by "/" from below the root, with the 1-based index of each.
std::string pathOf(const Named* n) {
  std::string path;
  // Climbs from the node and puts each step in front: "/cell2" first, then "/grid1/cell2". The
  // loop ends at the root, whose own name is left out, so the root's path would be empty and is
  // shown as "/".
  for (; n->parent; n = n->parent) path = "/" + n->name + std::to_string(NamedTree::index(n)) + path;
  return path.empty() ? "/" : path;
}

TEST(SomWalk, ExpressionsOnOneTree) {
  // root: a(b), x(y(g)), item x3, grid(cell x3, row x2), datasets(d)
  Named root;
  root.name = "root";
  root.add("a")->add("b");
  Named* g = root.add("x")->add("y")->add("g");
  for (int i = 0; i < 3; ++i) root.add("item");
  Named* grid = root.add("grid");
  for (int i = 0; i < 3; ++i) grid->add("cell");
  grid->add("row");
  Named* row2 = grid->add("row");
  root.add("datasets")->add("d");
  // The target of the "$data" shortcut in the rows that use the model.
  Named* data = root.add("data");

  // A first section may name the start node itself: "root" gives "/" and "root.a" gives "/a1", but
  // "root[1]" matches nothing. A plain name is also searched for above the start, so "a.b" works
  // from g, while "$" pins the walk to the start and "$.a" from g is empty. "cell" from the second
  // row takes that row's index and gives cell 2.
  const struct {
    const Named* start;
    bool withModel;
    const char16_t* expression;
    const char* matches;
    uint16_t error;
  } cases[] = {
      {&root, false, u"a.b", "/a1/b1 ", 0},
      {&root, false, u" a . b ", "/a1/b1 ", 0},
      {g, false, u"a.b", "/a1/b1 ", 0},
      {&root, false, u"item[*]", "/item1 /item2 /item3 ", 0},
      {&root, false, u"item", "/item1 ", 0},
      {&root, false, u"item[0]", "/item1 ", 0},
      {&root, false, u"item[2]", "/item2 ", 0},
      {&root, false, u"item[4]", "", 0},
      {row2, false, u"cell", "/grid1/cell2 ", 0},
      {row2, false, u"cell[+1]", "/grid1/cell3 ", 0},
      {row2, false, u"cell[-2]", "", 0},
      {row2, false, u"cell[1]", "/grid1/cell1 ", 0},
      {&root, false, u"root", "/ ", 0},
      {&root, false, u"root.a", "/a1 ", 0},
      {&root, false, u"root[1]", "", 0},
      {&root, false, u"nothing", "", 0},
      {&root, false, u"a.nothing.x[1", "", 0},
      {&root, false, u"$", "/ ", 0},
      {&root, false, u"$.a", "/a1 ", 0},
      {g, false, u"$.a", "", 0},
      {&root, false, u"a..b", "", 0x7200},
      {&root, false, u"a.", "", 0x7200},
      {&root, false, u"a[1", "", 0x7200},
      {&root, false, u"a[1]x", "", 0x7200},
      {&root, false, u"a]", "", 0x7200},
      {&root, false, u"a[x]", "", 0x7200},
      {&root, false, u"a.$", "", 0x7200},
      {&root, false, u"$data", "", 0x7200},
      {&root, false, u"!d", "", 0x7200},
      {&root, true, u"$data", "/data1 ", 0},
      {&root, true, u"$other", "", 0x7200},
      {&root, true, u" !d", "/datasets1/d1 ", 0},
      {&root, true, u"!", "", 0x7200},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(kivoText(cases[i].expression));
    NamedTree tree;
    if (cases[i].withModel) {
      // The root doubles as the model. "!" then stands for the datasets node below it, so " !d"
      // gives "/datasets1/d1"; without a model the same sign is an error.
      tree.model = &root;
      tree.shortCutTarget = data;
    }
    // Working storage for the walk, declared first so that it outlives it.
    qvStorage<int32_t> stack;
    KivoSomWalk<NamedTree> walk(tree, stack);
    const std::u16string text(cases[i].expression);
    std::vector<const Named*> found;
    int answer = -1;
    EXPECT_EQ(kivoRaised([&] { answer = walk.resolve(cases[i].start, somText(text), found); }).id, cases[i].error);
    if (cases[i].error) continue;
    std::string paths;
    for (const Named* n : found) paths += pathOf(n) + " ";
    EXPECT_EQ(paths, cases[i].matches);
    // The answer has to agree with the list, also when nothing matched. Its start value of -1
    // would fail here if resolve left it unassigned.
    EXPECT_EQ(answer, !found.empty());
  }
}

}  // namespace
