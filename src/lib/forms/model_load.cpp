// Generic loading of a model's node tree from the DOM. White-space-only text between
// elements is dropped unless some text child of the element says something; under the
// application model the factories are asked first whether an element is the root of
// their model. The walk keeps its own stack: a deep document is never a deep recursion.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/dom_text.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/message_ids.h"

namespace {

constexpr uint16_t kAppModelType = 0x7087;

int isLoadable(const qvDomNode& n) {
  const auto t = n.getNodeType();
  return t == qvDomNode::ELEMENT_NODE || t == qvDomNode::TEXT_NODE || t == qvDomNode::CDATA_SECTION_NODE;
}

// Drops the white-space-only text children of `node` unless one text child holds more.
void dropBlankText(qvDomNode& node) {
  std::vector<qvDomNode> blank;
  for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    if (!KivoIsTextNode(c)) continue;
    if (!KivoIsXmlSpace(c.getNodeValue())) return;
    blank.push_back(c);
  }
  for (qvDomNode& c : blank) node.removeChild(c);
}

KivoNodeImpl* makePlain(KivoModelImpl*, KivoNodeImpl* parent, const qvDomNode& node) {
  return new KivoNodeImpl(parent, node, nullptr);
}

}  // namespace

void KivoModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& generator) {
  if (parent && parent->IsDerivedFrom(kAppModelType)) {
    dropBlankText(node);
    auto* app = static_cast<KivoModelImpl*>(parent);
    qvStorage<KivoModelFactory>& list = app->factories();
    for (uint32_t i = 0; i < list.Count(); ++i) {
      if (!list[i].isRootNode(node)) continue;
      KivoNode holder(parent);
      KivoModelImpl* model = list[i].newModel(holder, node);
      model->loadChildren(node, generator);
      return;
    }
  }
  loadSubtree(parent, node, makePlain);
}

void KivoModelImpl::loadSubtree(KivoNodeImpl* parent, qvDomNode& node, NodeMaker make) {
  struct Step {
    KivoNodeImpl* parent;
    qvDomNode node;
  };
  // Nodes are kept alive by their parent's child array: without a parent nothing would.
  if (!parent) QvExThrow(KivoMsg::kNullHandle);
  std::vector<Step> work{{parent, node}};
  while (!work.empty()) {
    Step s = work.back();
    work.pop_back();
    dropBlankText(s.node);
    KivoNodeImpl* made = make(this, s.parent, s.node);
    if (!made) continue;
    // Children in document order: pushed last to first.
    std::vector<qvDomNode> kids;
    for (qvDomNode c = s.node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (isLoadable(c)) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({made, *it});
  }
}

void KivoModelImpl::loadChildren(qvDomNode&, const qvString& generator) {
  qvDomNode own = getDomPeer();
  for (qvDomNode c = own.getFirstChild(); !c.isNull();) {
    qvDomNode next = c.getNextSibling();
    if (isLoadable(c)) loadNode(this, c, generator);
    c = next;
  }
}
