// Forms nodes kept in step with the DOM: appending, inserting and removing move the DOM
// nodes with the forms nodes, and a refused change leaves both as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

// Checks that the forms tree and the DOM below it change together when nodes are appended,
// inserted, removed, cloned or moved between documents. Most tests load a small document, edit it
// through forms nodes, then compare the saved XML, which shows the DOM side, with child lists,
// parents or peers, which show the forms side. Others look at how nodes find alike siblings, build
// id paths, and lose their bindings when the model is released. Two of them reach protected
// members or build very deep trees to exercise paths that small documents do not touch.
const char* const kFonts =
    "<root><font name=\"f\"><fontFile name=\"a\"/><fontFile name=\"b\"/><fill/></font><font name=\"g\"/></root>";

// The members depend on their order: each initializer uses the ones declared before it, from the
// model to the root, then the fonts, then the children. Moving one up would read a node that is
// not set yet.
struct Fonts {
  KivoModel model = kivoLoad(kFonts);
  KivoNode root = kivoRoot(model);
  KivoNode f = root[1], g = root[2];
  KivoNode a = f[1], b = f[2], fill = f[3];
};

// The names of a node's children in order, as "a,b".
std::string childNames(const KivoNode& n) {
  std::string out;
  KivoNodeList kids = n.getNodes();
  // The fill has no name, so it adds an empty string after its comma. That is why the untouched
  // font gives "a,b," and not "a,b".
  for (unsigned i = 1; i <= kids.length(); ++i) out += (i > 1 ? "," : "") + kivoText(kids[i].getName());
  return out;
}

// The refused edits show which error belongs to which mistake: 16987 for a reference node that is
// not a child, 29220 and 29219 for a class the schema refuses on insert and append, 29195 for a
// node placed inside itself or its own child, and 16984 for an index out of range. They expect the
// original XML back, so nothing may change before the check fails.
TEST(KivoNodeTree, EditsMoveTheDomWithTheTree) {
  const struct {
    const char* what;
    std::function<void(Fonts&)> edit;
    uint16_t error;
    const char* saved;
    const char* fChildren;
  } cases[] = {
      {"append moves", [](Fonts& t) { t.g.appendNode(t.a, 1); }, 0,
       "<root><font name=\"f\"><fontFile name=\"b\"/><fill/></font><font name=\"g\"><fontFile name=\"a\"/></font></root>",
       "b,"},
      {"insert before a child", [](Fonts& t) { t.f.insertNode(t.b, t.a); }, 0,
       "<root><font name=\"f\"><fontFile name=\"b\"/><fontFile name=\"a\"/><fill/></font><font name=\"g\"/></root>",
       "b,a,"},
      {"insert from another parent", [](Fonts& t) {
         KivoNode c = t.model.createNode(Kivo::fontFileTag(), kivoQ("c"));
         // Gives the new node a parent first, so the insert has to take it away from there. The
         // second font ends up empty in the saved text.
         t.g.appendNode(c, 1);
         t.f.insertNode(c, t.fill);
       }, 0,
       "<root><font name=\"f\"><fontFile name=\"a\"/><fontFile name=\"b\"/><fontFile name=\"c\"/><fill/></font><font name=\"g\"/></root>",
       "a,b,c,"},
      {"insert before a node that is not a child", [](Fonts& t) { t.f.insertNode(t.a, t.g); }, 16987, kFonts, "a,b,"},
      {"insert a class the schema refuses", [](Fonts& t) { t.a.insertNode(t.fill, t.b); }, 29220, kFonts, "a,b,"},
      {"append a class the schema refuses", [](Fonts& t) { t.a.appendNode(t.fill, 1); }, 29219, kFonts, "a,b,"},
      {"append into itself", [](Fonts& t) { t.f.appendNode(t.f, 0); }, 29195, kFonts, "a,b,"},
      {"append into its own child", [](Fonts& t) { t.a.appendNode(t.f, 0); }, 29195, kFonts, "a,b,"},
      {"remove", [](Fonts& t) { t.f.getNodes().remove(t.b); }, 0,
       "<root><font name=\"f\"><fontFile name=\"a\"/><fill/></font><font name=\"g\"/></root>", "a,"},
      {"remove the document element twice", [](Fonts& t) {
         t.model.getNodes().remove(t.root);
         // The first removal already takes the element out of the DOM. With no parent left, the
         // second one raises 16987.
         EXPECT_TRUE(t.root.nodeImpl()->getDomPeer().getParentNode().isNull());
         t.root.nodeImpl()->remove();
       }, 16987, nullptr, nullptr},
      {"child 0", [](Fonts& t) { (void)t.f[0]; }, 16984, kFonts, "a,b,"},
      {"child past the end", [](Fonts& t) { (void)t.f[4]; }, 16984, kFonts, "a,b,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fonts t;
    EXPECT_EQ(kivoRaised([&] { c.edit(t); }).id, c.error);
    if (c.saved) {
      // Saves the whole document element, so a node left behind in its old place would show up as
      // well.
      EXPECT_EQ(kivoSaved(t.root), c.saved);
    }
    if (c.fChildren) {
      EXPECT_EQ(childNames(t.f), c.fChildren);
    }
  }
}

TEST(KivoNodeTree, FirstChildAndParents) {
  Fonts t;
  EXPECT_EQ(t.f[1], t.a);
  EXPECT_EQ(t.a.getParent(), t.f);
  // The model is itself a node and the parent of the document element. The chain of parents ends
  // there with a null node.
  EXPECT_EQ(t.root.getParent(), t.model);
  EXPECT_TRUE(t.model.getParent().isNull());
  EXPECT_EQ(t.a.getModel(), t.model);
  EXPECT_EQ(kivoText(t.root.getName()), "root");
  EXPECT_EQ(t.f.getClassName().SharesImpl(Kivo::fontTag()), 1);
  EXPECT_EQ(t.root.getClassName().SharesImpl(Kivo::nodeTag()), 1);
}

TEST(KivoNodeTree, AlikeSiblingsAndIndexes) {
  // Unnamed nodes are alike whatever their class; named ones when the names are equal.
  KivoModel m = kivoLoad("<root><fill/><font/><font name=\"n\"><fill/></font><fill name=\"n\"/><font/></root>");
  KivoNode root = kivoRoot(m);
  // Each row is a child, its index among its alike siblings, and how many there are. Children 1, 2
  // and 5 have no name and form one group of three. Children 3 and 4 share the name "n" and form a
  // group of two, though one is a font and the other a fill.
  const struct {
    unsigned child;
    unsigned index;
    unsigned all;
  } cases[] = {{1, 1, 3}, {2, 2, 3}, {3, 1, 2}, {4, 2, 2}, {5, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child);
    EXPECT_EQ(root[c.child].getIndex(), c.index);
    EXPECT_EQ(root[c.child].getAll().length(), c.all);
  }
  // The walk for the n-th alike node searches inside nodes that are not alike.
  KivoNode first = root[1];
  // Counting from the first child, the unnamed nodes are root[1], root[2], the fill inside the
  // named font, then root[5]. The nested fill is therefore number 3, and number 4 is back at the
  // top level.
  EXPECT_EQ(first.nodeImpl()->getSibling(3, 0), root[3][1]);
  EXPECT_EQ(first.nodeImpl()->getSibling(4, 0), root[5]);
  EXPECT_TRUE(first.nodeImpl()->getSibling(5, 0).isNull());
  // The second argument decides what happens past the last match: 0 gives a null node, 1 raises
  // 16984.
  EXPECT_EQ(kivoRaised([&] { first.nodeImpl()->getSibling(5, 1); }).id, 16984);

  // Without a parent: index 1, itself as the first sibling, alone in getAll.
  KivoNode lone = m.createNode(Kivo::fontTag(), kivoQ("x"));
  EXPECT_EQ(lone.getIndex(), 1u);
  EXPECT_EQ(lone.nodeImpl()->getSibling(1, 1), lone);
  EXPECT_TRUE(lone.nodeImpl()->getSibling(2, 0).isNull());
  EXPECT_EQ(lone.getAll().length(), 1u);
  EXPECT_EQ(kivoRaised([&] { lone.nodeImpl()->remove(); }).id, 16987);

  KivoNode out;
  // Two children have this name and the first one is returned.
  EXPECT_EQ(root.nodeImpl()->locateChildNode(kivoQ("n"), out), 1);
  EXPECT_EQ(out, root[3]);
  EXPECT_EQ(root.nodeImpl()->locateChildNode(kivoQ("zz"), out), 0);
  // A miss still writes to the output, here the last child, so callers must go by the return value
  // and not by whether the node is null.
  EXPECT_EQ(out, root[5]);
}

TEST(KivoNodeTree, NodeIdsAreFullWidthPathsFromTheRoot) {
  Fonts t;
  const KivoNodeID& id = t.a.nodeImpl()->getNodeID();
  // Four parts: the model, the root, the font and the node itself. The check comes first because
  // the lines below index into the path.
  ASSERT_EQ(id.Count(), 4u);
  EXPECT_EQ(id[0], t.model.nodeImpl()->hashcode());
  EXPECT_EQ(id[1], t.root.nodeImpl()->hashcode());
  EXPECT_EQ(id[2], t.f.nodeImpl()->hashcode());
  // The part for a node is its full address as an integer, so a narrower type would cut it off on
  // a 64-bit platform.
  EXPECT_EQ(id[3], reinterpret_cast<intptr_t>(t.a.nodeImpl()));
  // Moving a node gives it the path of its new place.
  t.g.appendNode(t.a, 1);
  EXPECT_EQ(t.a.nodeImpl()->getNodeID()[2], t.g.nodeImpl()->hashcode());
}

TEST(KivoNodeTree, ReleasingTheModelUnbindsEveryNode) {
  KivoNode held;
  qvDomNode element;
  {
    // The scope ends the life of the model while one node and one element are still held outside
    // it.
    Fonts t;
    held = t.a;
    element = t.b.nodeImpl()->getDomPeer();
    // Shows that the binding existed beforehand, so the null peer after the scope comes from the
    // release.
    EXPECT_EQ(element.getPeer(), t.b);
  }
  EXPECT_TRUE(element.getPeer().isNull());
  EXPECT_TRUE(held.nodeImpl()->getDomPeer().getPeer().isNull());
  // The node no longer knows the model that answered its schema questions.
  EXPECT_TRUE(held.getModel().isNull());
  EXPECT_EQ(kivoRaised([&] { held.getName(); }).id, 16479);
}

TEST(KivoNodeTree, AppendFromAnotherDocumentRebindsToTheCopy) {
  Fonts t;
  KivoModel other = kivoLoad("<other><fontFile name=\"z\"><link href=\"u\"/></fontFile></other>");
  KivoNode z = kivoRoot(other)[1];
  // The element has to end up owned by the target document, so the node and its nested link are
  // bound to elements there. The source document is left with an empty root.
  t.g.appendNode(z, 1);
  EXPECT_EQ(kivoSaved(other.nodeImpl()->getDomPeer()), "<other/>");
  EXPECT_EQ(z.nodeImpl()->getDomPeer().getOwnerDocument(), t.model.nodeImpl()->getDomPeer());
  EXPECT_EQ(z[1].nodeImpl()->getDomPeer().getParentNode(), z.nodeImpl()->getDomPeer());
  // Edits after the move reach the document that is saved.
  z.setName(kivoQ("zz"));
  // Edits the nested node too, because a child still bound to the old element would change a
  // document that is no longer saved.
  z[1].setProperty(KivoProperty(KivoString(kivoQ("v"))), Kivo::hrefTag());
  EXPECT_EQ(kivoSaved(t.g), "<font name=\"g\"><fontFile name=\"zz\"><link href=\"v\"/></fontFile></font>");
}

TEST(KivoNodeTree, ClonesCopyAttributesButTheId) {
  KivoModel m = kivoLoad("<root><font id=\"f1\" name=\"f\" size=\"12pt\"><fontFile name=\"a\"/><fill/></font></root>");
  KivoNode f = kivoRoot(m)[1];
  // With 0 the clone has its attributes but no children. The id is left out in both forms of
  // clone, and the clone has no parent.
  KivoNode shallow = f.clone(0);
  EXPECT_TRUE(shallow.getParent().isNull());
  EXPECT_EQ(kivoSaved(shallow), "<font name=\"f\" size=\"12pt\"/>");
  KivoNode deep = f.clone(1);
  EXPECT_EQ(kivoSaved(deep), "<font name=\"f\" size=\"12pt\"><fontFile name=\"a\"/><fill/></font>");
  EXPECT_EQ(deep.getNodes().length(), 2u);
  // The deep clone has nodes of its own and does not share children with the original.
  EXPECT_NE(deep[1], f[1]);
}

TEST(KivoNodeTree, AnElementPlacedAboveExistingOnes) {
  // A node built above nodes already in the document takes their place there and holds
  // them, as the data model does when it groups loaded values.
  struct Placer : KivoNodeImpl {
    static void connect(KivoNodeImpl* n) {
      void (KivoNodeImpl::*place)() = &Placer::connectPeerToDocument;
      (n->*place)();
    }
    // Relinks the forms nodes by hand: out of the old parent's list, then the new parent, then
    // into its list. Skipping the first step would leave the node listed under two parents.
    static void adopt(KivoNodeImpl* child, KivoNodeImpl* parent) {
      void (KivoNodeImpl::*set)(KivoNodeImpl*) = &Placer::setParent;
      if (KivoNodeImpl* old = child->getParentImpl()) old->childNodes().remove(KivoNode(child));
      (child->*set)(parent);
      parent->childNodes().add(KivoNode(child));
    }
  };
  const struct {
    const char* xml;
    const char* saved;
  } cases[] = {
      {"<root><a/><b/></root>", "<root><group><a/></group><b/></root>"},
      {"<root/>", "<root><group/></root>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    KivoModel m = kivoLoad(c.xml);
    KivoNode root = kivoRoot(m);
    KivoNode group = m.createNode(Kivo::nodeTag(), kivoQ("group"));
    // The guard is needed because indexing an empty list raises. After both adoptions the root
    // lists b before the group, yet the saved group stands first, so its place in the DOM comes
    // from the element it holds and not from the list order.
    if (root.getNodes().length() > 0) Placer::adopt(root[1].nodeImpl(), group.nodeImpl());
    Placer::adopt(group.nodeImpl(), root.nodeImpl());
    Placer::connect(group.nodeImpl());
    EXPECT_EQ(kivoSaved(root), c.saved);
  }
}

TEST(KivoNodeTree, DeepTreesAreWalkedWithoutRecursion) {
  // Far deeper than any parser lets a document nest: every walk keeps its own stack.
  constexpr unsigned kDepth = 20000;
  KivoModel m = kivoLoad("<root/>");
  KivoNode root = kivoRoot(m);
  // The chain is built from the bottom up. With the first node made here and one more per turn, it
  // reaches exactly kDepth nodes before it is hung under the root.
  KivoNode below = m.createNode(Kivo::nodeTag(), kivoQ("n"));
  for (unsigned i = 1; i < kDepth; ++i) {
    KivoNode above = m.createNode(Kivo::nodeTag(), kivoQ("n"));
    above.appendNode(below, 0);
    below = above;
  }
  root.appendNode(below, 0);
  KivoNodeList all;
  all.filterNodes(nullptr, root, 0);
  // The starting node is not counted, so the list holds just the chain. Parents come before their
  // children, which makes the last entry the deepest node.
  EXPECT_EQ(all.length(), kDepth);
  KivoNode deepest = all[kDepth];
  // The chain plus the root and the model make the two extra parts.
  EXPECT_EQ(deepest.nodeImpl()->getNodeID().Count(), kDepth + 2);
  EXPECT_EQ(deepest.nodeImpl()->getSibling(1, 1), deepest);
  KivoNode copy = root[1].clone(1);
  KivoNodeList copied;
  copied.filterNodes(nullptr, copy, 0);
  // One less than before, because the copied top node is now the starting point and is left out.
  EXPECT_EQ(copied.length(), kDepth - 1);
  const qvDomNode element = deepest.nodeImpl()->getDomPeer();
  // Drops the model and the handles on the chain, which is where a recursive teardown could run
  // out of stack. The deepest node is still held, so its element losing its peer shows that the
  // release unbinds nodes down to the bottom.
  m = KivoModel();
  root = below = KivoNode();
  all = copied = KivoNodeList();
  EXPECT_TRUE(element.getPeer().isNull());
}

}  // namespace
