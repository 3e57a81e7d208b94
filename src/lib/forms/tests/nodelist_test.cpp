// Node lists (a node's live list and free lists), string lists, filters and what scripts
// can ask of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

// The node tests parse this small tree and compare what lists, filters and script calls answer
// with the error id and text written in table rows. In Operations the rows are lambdas run on a
// fresh Tree, so one row's edits do not reach the next, and names() turns the resulting lists into
// text. Lists from getNodes() write through to their parent node, while lists built empty or
// cloned change no parent until an insert ties them to one. ScriptNames instead shares one live
// list over its rows, so their order matters there.
const char* const kTree =
    "<root><font name=\"f\"><fill/><fontFile name=\"a\"><link/></fontFile></font><font name=\"g\"/><x><font name=\"h\"/></x></root>";

// Joins the nodes with commas, counting from 1 up to and including length(). A node without a name
// shows its class name instead, so the children of "f" read "fill,a".
std::string names(const KivoNodeList& l) {
  std::string out;
  for (unsigned i = 1; i <= l.length(); ++i) {
    const std::string n = kivoText(l[i].getName());
    out += (i > 1 ? "," : "") + (n.empty() ? kivoText(l[i].getClassName()) : n);
  }
  return out;
}

// Members are initialised in the order they are declared: root needs model, and f, g and x need
// root, so the order must stay. Indexes start at 1, which makes these the three children of the
// root element; the font "h" sits one level lower, under x.
struct Tree {
  KivoModel model = kivoLoad(kTree);
  KivoNode root = kivoRoot(model), f = root[1], g = root[2], x = root[3];
};

TEST(KivoNodeLists, Operations) {
  const struct {
    const char* what;
    std::function<std::string(Tree&)> run;
    // An error of 0 means that nothing may be raised, and a null answer means that the returned
    // text is not compared.
    uint16_t error;
    const char* answer;
  } cases[] = {
      {"item 0", [](Tree& t) { return kivoText(t.f.getNodes().item(0).getName()); }, 16984, nullptr},
      {"the last item", [](Tree& t) { KivoNodeList l = t.root.getNodes(); return kivoText(l.item(l.length()).getName()); }, 0, "x"},
      {"named item", [](Tree& t) { return kivoText(t.root.getNodes().getNamedItem(kivoQ("g")).getClassName()); }, 0, "font"},
      {"no named item", [](Tree& t) { return std::to_string(t.root.getNodes().getNamedItem(qvString()).isNull()); }, 0, "1"},
      {"a live list validates", [](Tree& t) { t.g.getNodes().append(t.x); return std::string(); }, 29219, nullptr},
      {"a live list appends to the node and its element", [](Tree& t) {
         // One append has to show in two places: the saved text comes from the element of "g",
         // which was empty before and now contains the new fill.
         t.g.getNodes().append(t.model.createNode(Kivo::fillTag(), kivoQ("n")));
         return kivoSaved(t.g);
       }, 0, "<font name=\"g\"><fill name=\"n\"/></font>"},
      {"a free list only holds", [](Tree& t) {
         // A list built empty belongs to no node. It keeps x twice, and x stays where it was, so
         // the root still has three children.
         KivoNodeList l;
         l.append(t.x);
         l.append(t.x);
         return names(l) + "|" + std::to_string(t.root.getNodes().length());
       }, 0, "x,x|3"},
      {"a clone of a live list is free", [](Tree& t) {
         // The clone starts with the same three nodes but is cut off from the root. The fill taken
         // from "f" joins the clone and is not moved, so the root's own list stays "f,g,x".
         KivoNodeList c = t.root.getNodes().clone();
         c.append(t.f[1]);
         return names(c) + "|" + names(t.root.getNodes());
       }, 0, "f,g,x,fill|f,g,x"},
      {"remove from a live list of another parent", [](Tree& t) { t.root.getNodes().remove(t.f[1]); return std::string(); }, 29197, nullptr},
      {"remove from a free list", [](Tree& t) {
         // Taking g out of the clone drops an entry there and does not detach g from the root.
         KivoNodeList l = t.root.getNodes().clone();
         l.remove(t.g);
         return names(l) + "|" + names(t.root.getNodes());
       }, 0, "f,x|f,g,x"},
      {"insert into a live list before another parent's node", [](Tree& t) { t.root.getNodes().insert(t.g, t.f[1]); return std::string(); },
       29196, nullptr},
      {"a free list inserting becomes the live list of the parent", [](Tree& t) {
         // Inserting before a node that has a parent sends the new node into that parent: "b"
         // lands between fill and "a" in "f". The later append follows it to the end of the same
         // node, while the length of l itself stays 0.
         KivoNodeList l;
         l.insert(t.model.createNode(Kivo::fontFileTag(), kivoQ("b")), t.f[2]);
         l.append(t.model.createNode(Kivo::fontFileTag(), kivoQ("c")));
         return names(t.f.getNodes()) + "|" + std::to_string(l.length());
       }, 0, "fill,b,a,c|0"},
      {"a free list inserting before a node without parent", [](Tree& t) {
         // The new font has no parent, so there is no child list the insert could go to.
         KivoNodeList l;
         l.insert(t.g, t.model.createNode(Kivo::fontTag(), qvString()));
         return std::string();
       }, 16986, nullptr},
      {"a live list cannot collect", [](Tree& t) { t.root.getNodes().filterNodes(nullptr, t.root, 0); return std::string(); }, 29218, nullptr},
      {"collect one level", [](Tree& t) { KivoNodeList l; l.filterNodes(nullptr, t.root, 1); return names(l); }, 0, "f,g,x"},
      {"collect two levels", [](Tree& t) { KivoNodeList l; l.filterNodes(nullptr, t.root, 2); return names(l); }, 0, "f,fill,a,g,x,h"},
      {"collect the subtree in document order", [](Tree& t) { KivoNodeList l; l.filterNodes(nullptr, t.root, 0); return names(l); }, 0,
       "f,fill,a,link,g,x,h"},
      {"collect one class", [](Tree& t) {
         // The filter decides what is kept and not where the walk goes: x is no font, yet "h"
         // below it is found.
         KivoNodeList l;
         KivoTagnameFilter fonts(Kivo::fontTag());
         l.filterNodes(&fonts, t.root, 0);
         return names(l);
       }, 0, "f,g,h"},
      {"a class name built from text collects nothing", [](Tree& t) {
         // The same letters as in the row above do not match, because the filter wants the
         // vocabulary's own string and not an equal text.
         KivoNodeList l;
         KivoTagnameFilter fonts(kivoQ("font"));
         l.filterNodes(&fonts, t.root, 0);
         return std::to_string(l.length());
       }, 0, "0"},
      {"collecting keeps what the list held", [](Tree& t) {
         // Collecting appends: x stays first and the two children of "f" follow it.
         KivoNodeList l;
         l.append(t.x);
         l.filterNodes(nullptr, t.f, 1);
         return names(l);
       }, 0, "x,fill,a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows append, insert and remove, so each one needs its own tree.
    Tree t;
    std::string answer;
    // The assignment happens inside the guarded call, so answer stays empty when the row raises.
    EXPECT_EQ(kivoRaised([&] { answer = c.run(t); }).id, c.error);
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
    }
  }
}

TEST(KivoNodeLists, StringLists) {
  // A string list built without an array has nothing to count and raises, unlike an empty node
  // list, which answers 0.
  EXPECT_EQ(kivoRaised([] { KivoStringList().length(); }).id, 16986);
  qvObjArrayList items(4);
  items.add(qvStr(kivoQ("one")));
  items.add(qvStr(kivoQ("two")));
  KivoStringList l(items);
  EXPECT_EQ(l.length(), 2u);
  EXPECT_EQ(kivoText(l[2]), "two");
  // This must come before the third add below, after which 3 would be a valid index.
  EXPECT_EQ(kivoRaised([&] { l.item(3); }).id, 16984);
  // The list reads the array it was given, so a later add shows in l. The clone has its own array
  // and stays at 2.
  KivoStringList c = l.clone();
  items.add(qvStr(kivoQ("three")));
  EXPECT_EQ(l.length(), 3u);
  EXPECT_EQ(c.length(), 2u);
  EXPECT_EQ(kivoText(l.getClassName()), "stringList");
}

TEST(KivoNodeLists, ScriptNames) {
  Tree t;
  KivoNodeList live = t.root.getNodes();
  KivoArg one;
  // The same index 2 serves both kinds of list: it finds "g" in the live list but lies beyond the
  // one entry of the string list, hence 16984.
  one.setInteger(2);
  KivoArg node;
  node.setObject(t.g);
  qvObjArrayList items(4);
  items.add(qvStr(kivoQ("w")));
  KivoStringList strings(items);
  // All rows work on the same lists. "remove" has to stay last, because it takes "g" out of the
  // tree and the rows before it count three nodes and expect "g" at 2.
  const struct {
    const char* what;
    KivoObject object;
    const char* name;
    const KivoArg* args;
    unsigned count;
    uint16_t error;
    const char* answer;
  } cases[] = {
      {"Count", live, "Count", nullptr, 0, 0, "3"},
      {"length", strings, "length", nullptr, 0, 0, "1"},
      {"className", live, "className", nullptr, 0, 0, "nodeList"},
      {"no such property", live, "size", nullptr, 0, 29187, nullptr},
      {"item by the empty name", live, "", &one, 1, 0, "g"},
      {"Item", live, "Item", &one, 1, 0, "g"},
      {"item without its argument", live, "item", nullptr, 0, 29193, nullptr},
      {"namedItem", live, "namedItem", nullptr, 0, 29193, nullptr},
      {"filterNodes", live, "filterNodes", nullptr, 0, 29193, nullptr},
      {"no such function", live, "sort", nullptr, 0, 29191, nullptr},
      {"string item", strings, "item", &one, 1, 16984, nullptr},
      {"remove", live, "remove", &node, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy still stands for the same list, which is why the removal shows in live after the
    // loop.
    KivoObject o = c.object;
    KivoArg result;
    const qvString name = kivoQ(c.name);
    // The rows without arguments that are not function calls read properties.
    const std::string n(c.name);
    // "size" must be listed here although it does not exist: it has to reach the property lookup
    // to raise 29187, while an unknown function such as "sort" raises 29191.
    const int property = n == "Count" || n == "length" || n == "className" || n == "size";
    EXPECT_EQ(kivoRaised([&] { result = property ? o.getScriptProperty(name) : o.invokeFunction(name, c.args, c.count); }).id, c.error);
    if (!c.answer) continue;
    // Numbers and nodes are turned into text so that one column can hold every answer. A result of
    // another type leaves this empty, as "remove" expects.
    std::string got;
    if (result.getArgType() == KivoArg::kInteger) got = std::to_string(result.getInteger());
    if (result.getArgType() == KivoArg::kString) got = kivoText(result.getString());
    if (result.getArgType() == KivoArg::kObject) got = kivoText(KivoNode(result.getObject()).getName());
    EXPECT_EQ(got, c.answer);
  }
  // The script call changed the real child list of the root and not a copy of it.
  EXPECT_EQ(names(live), "f,x");
}

}  // namespace
