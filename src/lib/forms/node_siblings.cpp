// Finding nodes among their neighbours: children by class, alike siblings and their
// indexes, named children, and copies of a node or a subtree. The walks over subtrees keep
// their own stack.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/node_arrays.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

KivoNodeImpl* childAt(const qvObjArrayList& kids, uint32_t i) { return static_cast<KivoNodeImpl*>(kids.get(i).getObjPtr()); }
uint32_t childCount(const qvObjArrayList& kids) { return kids.isNull() ? 0 : kids.size(); }

// The text of an element's own text and CDATA children, joined.
qvString directText(const qvDomNode& element) {
  qvString text;
  if (element.isNull()) return text;
  for (qvDomNode c = element.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    const auto t = c.getNodeType();
    if (t == qvDomNode::TEXT_NODE || t == qvDomNode::CDATA_SECTION_NODE) text += c.getNodeValue();
  }
  return text;
}

}  // namespace

KivoNode KivoNodeImpl::getChildByType(const qvString& className) const {
  for (uint32_t i = 0, n = childCount(children_); i < n; ++i) {
    KivoNodeImpl* c = childAt(children_, i);
    if (KivoSameName(c->getClassName(), className)) return KivoNode(c);
  }
  return KivoNode();
}

qvObjArrayList KivoNodeImpl::getChildrenByType(const qvString& name) const {
  qvObjArrayList out(4);
  if (name.IsNull()) return out;
  for (uint32_t i = 0, n = childCount(children_); i < n; ++i) {
    KivoNodeImpl* c = childAt(children_, i);
    if (!c->peer_.isNull() && KivoSameName(c->peer_.getNodeName(), name)) KivoAddGrowing(out, KivoNode(c));
  }
  return out;
}

int KivoNodeImpl::isLikeNode(const KivoNode& node) {
  if (node.nodeImpl() == this) return 1;
  return KivoSameName(getName(), node.nodeImpl()->getName());
}

KivoNodeList KivoNodeImpl::getAll() {
  KivoNodeList all;
  if (!parent_) {
    all.append(KivoNode(this));
    return all;
  }
  KivoNode self(this);
  for (uint32_t i = 0, n = childCount(parent_->children_); i < n; ++i) {
    KivoNode c(childAt(parent_->children_, i));
    if (isLikeNode(c)) all.append(c);
  }
  return all;
}

// The indexes of a parent's children among their alike siblings (as isLikeNode compares
// them: by name), with what they were read from. The list is held so that its address
// cannot come back as another list's.
struct KivoLikeIndexes {
  qvObjArrayList list;
  uint64_t generation = 0;
  uint64_t names = 0;
  std::unordered_map<const KivoNodeImpl*, unsigned> index;
};

void KivoNodeImpl::forgetLikeIndexes() {
  delete likeIndexes_;
  likeIndexes_ = nullptr;
}

unsigned KivoNodeImpl::likeIndexOf(const KivoNodeImpl* child) {
  KivoNode self(this);
  if (children_.isNull()) return 0;
  KivoLikeIndexes* kept = likeIndexes_;
  if (kept && kept->list.getObjPtr() == children_.getObjPtr() && kept->generation == children_.generation() &&
      kept->names == qvNameEpoch()) {
    const auto found = kept->index.find(child);
    return found == kept->index.end() ? 0 : found->second;
  }
  // Counts are taken before the names are read: a name read that changes a name or the
  // list (a prototype resolved on the way) leaves what was read unkept.
  const uint64_t names = qvNameEpoch();
  const uint64_t generation = children_.generation();
  const qvObjArrayList list = children_;
  std::unordered_map<const KivoNodeImpl*, unsigned> index;
  std::unordered_map<std::u16string, unsigned> alike;
  unsigned nullNames = 0;
  for (uint32_t i = 0; i < childCount(list); ++i) {
    KivoNodeImpl* c = childAt(list, i);
    KivoNode hold(c);
    const qvString name = c->getName();
    // Alike as KivoSameName: a null name only with a null one, texts by their characters.
    const unsigned n = name.IsNull() ? ++nullNames
                                     : ++alike[std::u16string(static_cast<const char16_t*>(name), name.Length())];
    index.emplace(c, n);
  }
  const auto found = index.find(child);
  const unsigned answer = found == index.end() ? 0 : found->second;
  if (names == qvNameEpoch() && generation == list.generation() && list.getObjPtr() == children_.getObjPtr()) {
    if (!likeIndexes_) likeIndexes_ = new KivoLikeIndexes();
    likeIndexes_->list = list;
    likeIndexes_->generation = generation;
    likeIndexes_->names = names;
    likeIndexes_->index.swap(index);
  }
  return answer;
}

unsigned KivoNodeImpl::getIndex() {
  if (!parent_) return 1;
  KivoNode self(this);
  const unsigned index = parent_->likeIndexOf(this);
  if (index == 0) QvExThrow(KivoMsg::kNotFound);
  return index;
}

KivoNode KivoNodeImpl::getSibling(unsigned n, int raise) {
  KivoNode self(this);
  if (!parent_) {
    if (n == 1) return self;
    if (raise) QvExThrow(KivoMsg::kIndexOutOfRange);
    return KivoNode();
  }
  // Depth first over the parent's children; a node that is not alike is searched before
  // the walk goes on, and its alike descendants count too.
  unsigned count = 0;
  std::vector<std::pair<KivoNodeImpl*, uint32_t>> stack{{parent_, 0}};
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    if (next >= childCount(at->children_)) {
      stack.pop_back();
      continue;
    }
    KivoNodeImpl* c = childAt(at->children_, next++);
    KivoNode child(c);
    if (isLikeNode(child)) {
      if (++count == n) return child;
    } else {
      stack.emplace_back(c, 0);
    }
  }
  if (raise) QvExThrow(KivoMsg::kIndexOutOfRange);
  return KivoNode();
}

int KivoNodeImpl::locateChildNode(const qvString& name, KivoNode& out) const {
  for (uint32_t i = 0, n = childCount(children_); i < n; ++i) {
    out = KivoNode(childAt(children_, i));
    if (KivoSameName(out.getName(), name)) return 1;
  }
  return 0;
}

KivoNode KivoNodeImpl::clone(int deep) {
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoMsg::kNullHandle);
  KivoNode self(this);
  KivoNode copy = model->createNode(getClassName(), getName());
  KivoNodeImpl* to = copy.nodeImpl();
  if (isPlainNode()) {
    // A plain node has no schema: every attribute of its element but the id is its own.
    qvDomNamedNodeMap attrs = peer_.getNodeType() == qvDomNode::ELEMENT_NODE ? peer_.getAttributes() : qvDomNamedNodeMap();
    for (unsigned i = 0, n = attrs.isNull() ? 0 : attrs.getLength(); i < n; ++i) {
      qvDomNode a = attrs.item(i);
      if (KivoSameName(a.getNodeName(), Kivo::IDTag())) continue;
      to->updateAttribute(qvDomAttr(), a.getNodeName(), a.getNodeValue());
    }
  } else {
    const qvString* const* names = getNodeSchema().getValidAttributes();
    for (; names && *names; ++names) {
      if (KivoSameName(**names, Kivo::IDTag())) continue;
      if (isPropertySpecified(**names, 1, 1)) to->setProperty(getProperty(**names, 1), **names);
    }
  }
  if (!deep) return copy;
  // Each node of the subtree is copied shallow by its own clone, in document order; then
  // every copy takes its children, deepest first, so that no copy has a parent yet when
  // children are appended to it (an append checks the ancestors of its target).
  struct Copied {
    KivoNodeImpl* from;
    KivoNode into;
    size_t firstChild = 0;  // index in `all` of the copy of its first child
  };
  std::vector<Copied> all{{this, copy}};
  std::vector<size_t> todo{0};
  while (!todo.empty()) {
    const size_t at = todo.back();
    todo.pop_back();
    const uint32_t n = childCount(all[at].from->children_);
    all[at].firstChild = all.size();
    for (uint32_t i = 0; i < n; ++i) {
      KivoNodeImpl* c = childAt(all[at].from->children_, i);
      all.push_back({c, c->clone(0)});
    }
    for (uint32_t i = n; i-- > 0;) todo.push_back(all[at].firstChild + i);
  }
  for (size_t at = all.size(); at-- > 0;) {
    KivoNode& into = all[at].into;
    const uint32_t n = childCount(all[at].from->children_);
    KivoNodeList list = into.getNodes();
    // A plain node has no child relations to check: its children came from the document.
    const int plain = into.nodeImpl()->isPlainNode();
    for (uint32_t i = 0; i < n; ++i) {
      KivoNode& cc = all[all[at].firstChild + i].into;
      if (plain) into.appendNode(cc, 0);
      else list.append(cc);
    }
    if (KivoSameName(into.getClassName(), Kivo::textNodeTag()) && directText(into.nodeImpl()->peer_).IsEmpty()) {
      const qvString text = directText(all[at].from->peer_);
      KivoModelImpl* m = into.nodeImpl()->getModelImpl();
      if (!text.IsEmpty() && m) into.nodeImpl()->peer_.appendChild(m->newTextNode(text));
    }
  }
  return copy;
}
