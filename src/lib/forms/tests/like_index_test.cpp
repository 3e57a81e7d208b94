// Indexes among alike siblings stay right after the first question: renames through the
// DOM, attribute edits, prototype links, insertions, removals and moves all give the answers
// a walk over the siblings gives, read afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/proto.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"
#include "lib/platform/memory_stream.h"

namespace {

// The index counted from the first sibling on, as each question once did.
unsigned walkedIndex(const KivoNode& n) {
  KivoNodeImpl* self = n.nodeImpl();
  KivoNodeImpl* parent = self->getParentImpl();
  if (!parent) return 1;
  unsigned count = 0;
  const qvObjArrayList& kids = parent->childNodes();
  for (uint32_t i = 0; i < kids.size(); ++i) {
    const KivoNode c(kids.get(i));
    if (self->isLikeNode(c)) ++count;
    if (c.nodeImpl() == self) return count;
  }
  return 0;
}

std::vector<KivoNode> everyNode(KivoModel model) {
  KivoNodeList all;
  all.filterNodes(nullptr, model, 0);
  std::vector<KivoNode> out;
  for (unsigned i = 1; i <= all.length(); ++i) out.push_back(all[i]);
  return out;
}

// "name:index" of every node, by the walk.
std::string walkedIndexes(const KivoModel& model) {
  std::string out;
  for (const KivoNode& n : everyNode(model)) out += kivoText(n.getName()) + ":" + std::to_string(walkedIndex(n)) + " ";
  return out;
}

std::string askedIndexes(const KivoModel& model) {
  std::string out;
  for (const KivoNode& n : everyNode(model)) out += kivoText(n.getName()) + ":" + std::to_string(n.getIndex()) + " ";
  return out;
}

KivoModel loadProtos(const char* document) {
  const std::string text(document);
  qvFixedMemoryStreamFile input(text.c_str(), static_cast<uint32_t>(text.size()));
  return KivoLoadProtoTestModel(input);
}

qvDomAttr nameAttr(const KivoNode& n) {
  return qvDomElement(n.nodeImpl()->getDomPeer()).getAttributeNodeNS(qvString(), kivoQ("name"));
}

// Plain "a" and "b" nodes (named by their element), fonts named by attribute, and a font
// with font files, which it takes in any order.
const char* const kSiblings =
    "<root><a/><b/><a/><font name='x'/><font name='y'/><font name='x'/><font name='y'/><a/>"
    "<font name='f'><fontFile name='a'/><fontFile name='b'/><fontFile name='a'/></font></root>";

// The last font is named only through the font it uses.
const char* const kProtos =
    "<root><proto><font id='p' name='x'/><font id='q' name='y'/></proto>"
    "<font name='x'/><font name='y'/><font use='#p' useType='byRef'/><font name='x'/></root>";

TEST(KivoLikeIndex, AnswersAfterEditsAsTheWalkDoes) {
  const struct {
    const char* what;
    const char* document;
    bool protos;
    std::function<void(const KivoNode& root)> edit;
  } cases[] = {
      {"element renamed through the DOM", kSiblings, false,
       [](const KivoNode& root) { qvDomNode(root[2].nodeImpl()->getDomPeer()).setNodeName(kivoQ("a")); }},
      {"name set on the node", kSiblings, false, [](const KivoNode& root) { root[4].setName(kivoQ("y")); }},
      {"name attribute value set", kSiblings, false, [](const KivoNode& root) { nameAttr(root[5]).setValue(kivoQ("x")); }},
      {"name attribute text appended to", kSiblings, false,
       [](const KivoNode& root) { qvDomCharacterData(nameAttr(root[4]).getFirstChild()).appendData(kivoQ("y")); }},
      {"name attribute removed", kSiblings, false,
       [](const KivoNode& root) { qvDomElement(root[6].nodeImpl()->getDomPeer()).removeAttributeNS(qvString(), kivoQ("name")); }},
      {"name attribute added", kSiblings, false,
       [](const KivoNode& root) {
         qvDomElement(root[4].nodeImpl()->getDomPeer()).removeAttributeNS(qvString(), kivoQ("name"));
         root[1].getIndex();
         qvDomElement(root[4].nodeImpl()->getDomPeer()).setAttributeNS(qvString(), kivoQ("name"), kivoQ("y"));
       }},
      {"node inserted first", kSiblings, false,
       [](const KivoNode& root) {
         KivoNode made = root.getModel().createNode(Kivo::fontFileTag(), kivoQ("a"));
         root[9].insertNode(made, root[9][1]);
       }},
      {"node removed", kSiblings, false, [](const KivoNode& root) { root.getNodes().remove(root[4]); }},
      {"last moved to the front", kSiblings, false,
       [](const KivoNode& root) {
         KivoNode last = root[9][3];
         root[9].insertNode(last, root[9][1]);
       }},
      {"prototype renamed", kProtos, true, [](const KivoNode& root) { root[1][1].setName(kivoQ("y")); }},
      {"prototype unlinked", kProtos, true,
       [](const KivoNode& root) { KivoProtoableNode(root[4]).addByRefProto(KivoProtoableNode(), 0); }},
      {"prototype linked to another", kProtos, true,
       [](const KivoNode& root) { KivoProtoableNode(root[4]).addByRefProto(KivoProtoableNode(root[1][2]), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KivoModel model = c.protos ? loadProtos(c.document) : kivoLoad(c.document);
    std::string before, asked, after;
    EXPECT_EQ(kivoRaised([&] {
                before = walkedIndexes(model);
                asked = askedIndexes(model);
                c.edit(kivoRoot(model));
              }).id,
              0);
    EXPECT_EQ(asked, before);
    after = walkedIndexes(model);
    // Each edit changes some index: an answer kept from before it would be wrong.
    EXPECT_NE(after, before);
    EXPECT_EQ(askedIndexes(model), after);
  }
}

TEST(KivoLikeIndex, NodeMissingFromItsParentsListRaises) {
  const KivoModel model = kivoLoad(kSiblings);
  const KivoNode root = kivoRoot(model);
  KivoNode a = root[1];
  EXPECT_EQ(a.getIndex(), 1u);
  // Taken out of the list behind the tree's back, it still names its parent.
  root.nodeImpl()->childNodes().remove(uint32_t{0});
  EXPECT_EQ(kivoRaised([&] { a.getIndex(); }).id, 16479);
}

}  // namespace
