// Path expressions over forms nodes: the forms tree as the walk sees it, the parser, and
// the nodes' resolveAll and resolve.
#include "lib/forms/som_parser.h"

#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/som_proto_ids.h"
#include "lib/forms/som_walk.h"

namespace {

// Alike siblings, indexes and names are the nodes' own; short cuts go through the model.
struct KivoFormsTree {
  using Node = KivoNode;
  const KivoModel* model = nullptr;

  static bool isNull(const Node& n) { return n.isNull(); }
  static Node parent(const Node& n) { return n.getParent(); }
  static qvString name(const Node& n) { return n.getName(); }
  static Node firstChildNamed(const Node& n, const qvString& name) {
    Node out;
    return n.nodeImpl()->locateChildNode(name, out) ? out : Node();
  }
  static uint32_t index(const Node& n) { return n.getIndex(); }
  // What getAll answers, collected straight into the walk's list: a free node list grows
  // by a fixed step, which made "item[*]" over many siblings cost their square.
  static void all(const Node& n, std::vector<Node>& out) {
    KivoNodeImpl* impl = n.nodeImpl();
    const KivoNodeImpl* parent = impl->getParentImpl();
    if (!parent) return out.push_back(n);
    const qvObjArrayList& siblings = const_cast<KivoNodeImpl*>(parent)->childNodes();
    for (uint32_t i = 0, count = siblings.size(); i < count; ++i) {
      const KivoNode sibling(siblings.get(i));
      if (impl->isLikeNode(sibling)) out.push_back(sibling);
    }
  }
  static Node sibling(const Node& n, uint32_t wanted) { return n.nodeImpl()->getSibling(wanted, 0); }
  bool hasModel() const { return model != nullptr; }
  Node shortCut(const qvString& name) const { return KivoModel::lookupShortCut(*model, name); }
  Node modelNode() const { return *model; }
};

}  // namespace

int KivoSOMParser::resolve(const KivoNode& start, const qvString& expression, const KivoModel* model,
                           KivoNodeList& result) {
  result = KivoNodeList();
  KivoFormsTree tree;
  tree.model = model;
  std::vector<KivoNode> current;
  KivoSomWalk<KivoFormsTree> walk(tree, stack_);
  const char16_t* text = expression;
  if (!walk.resolve(start, {text, expression.Length()}, current)) return 0;
  qvObjArrayList nodes(static_cast<uint32_t>(current.size()));
  for (const KivoNode& n : current) nodes.add(n);
  result = KivoNodeList(nodes);
  return 1;
}

KivoNodeList KivoNodeImpl::resolveAll(const qvString& expression) {
  KivoSOMParser parser;
  KivoNodeList found;
  // The walk holds this node by a handle of its own while it runs.
  parser.resolve(KivoNode(this), expression, nullptr, found);
  return found;
}

KivoNode KivoNodeImpl::resolve(const qvString& expression) {
  const KivoNodeList found = resolveAll(expression);
  if (found.length() == 0) return KivoNode();
  if (found.length() > 1) QvExThrow(KivoMsg::kSomAmbiguous);
  return found.item(1);
}

KivoNode KivoNode::resolve(const qvString& expr) const { return nodeImpl()->resolve(expr); }

KivoNodeList KivoNode::resolveAll(const qvString& expr) const { return nodeImpl()->resolveAll(expr); }
