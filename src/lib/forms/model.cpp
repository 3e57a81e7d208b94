// The model base: identity, alias node, root model, the base answers of the operations
// concrete models replace, DOM creation helpers, factories, the short-cut lookup and the
// routing of prefixed option names.
#include <vector>

#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

KivoModelImpl::KivoModelImpl(KivoNodeImpl* parent, const qvDomNode& node, const qvString& className,
                             const qvString& name, const qvString& shortCut)
    : KivoNodeImpl(parent, node, nullptr), className_(className), shortCut_(shortCut) {
  init(name);
}

void KivoModelImpl::init(const qvString& name) {
  name_ = qvString();
  // The extra reference covers the whole of init: a handle made on this object meanwhile could
  // otherwise drop the count to zero and delete it half built. The closing removeRef gives it back
  // without ending the object.
  addRef(this);
  setModel(this);
  if (!name.IsEmpty()) setName(name);
  // The climb ends at the topmost ancestor, which counts as the root only if it is a model. A
  // model built without a parent gets no root model, not itself.
  KivoNodeImpl* top = getParentImpl();
  while (top && top->getParentImpl()) top = top->getParentImpl();
  if (top && top->IsDerivedFrom(kTypeId)) rootModel_ = static_cast<KivoModelImpl*>(top);
  removeRef(this, 0);
}

KivoModelImpl::~KivoModelImpl() {
  errors_.Free();
  queue_.Free();
  // Handles on nodes of this tree may outlive the model: they must not keep its address.
  KivoNodeImpl::forgetModel(this);
}

qvString KivoModelImpl::getName() {
  if (!name_.IsNull()) return name_;
  return KivoNodeImpl::getName();
}

void KivoModelImpl::setName(const qvString& name) {
  name_ = name;
  qvNamesChanged();
}

KivoModel KivoModelImpl::getRootModel() const { return rootModel_ ? KivoModel(rootModel_) : KivoModel(); }

void KivoModelImpl::setAliasNode(const KivoNode& node) {
  // A counted handle on itself would keep the model alive for good, so its own node is stored as a
  // null alias, which getAliasNode turns back into the model. Passing a null node resets the alias
  // too.
  if (node.getObjPtr() == this) alias_ = KivoNode();
  else alias_ = node;
}

KivoNode KivoModelImpl::getAliasNode() const {
  if (!alias_.isNull()) return alias_;
  return KivoNode(const_cast<KivoModelImpl*>(this));
}

void KivoModelImpl::add(qvDomNode&, const qvString&) { QvExThrow(KivoMsg::kNotSupported); }
KivoNode KivoModelImpl::createNode(const qvString&, const qvString&) { QvExThrow(KivoMsg::kNotSupported); }
KivoStringList KivoModelImpl::getClassNames() { QvExThrow(KivoMsg::kNotSupported); }
qvString KivoModelImpl::getNS() { return qvString::EmptyString(); }
int KivoModelImpl::isCompatibleNS(const qvString&) const { return 0; }
const KivoSchema& KivoModelImpl::getSchema() const { QvExThrow(KivoMsg::kNotFound); }
const qvString& KivoModelImpl::getDefaultLeafClassName(int, const qvString&) const { QvExThrow(KivoMsg::kNotFound); }

// The search starts at the parent: the nearest model above answers, or by the same rule asks
// further up until an override supplies a list. The reference is to that ancestor's list; with no
// model above, the call raises.
qvStorage<KivoModelFactory>& KivoModelImpl::factories() {
  for (KivoNodeImpl* at = getParentImpl(); at; at = at->getParentImpl())
    if (at->IsDerivedFrom(kTypeId)) return static_cast<KivoModelImpl*>(at)->factories();
  QvExThrow(KivoMsg::kNullHandle);
}

void KivoModelImpl::createDOM(qvDomNode& parent) {
  qvStorage<KivoModelFactory>& list = factories();
  for (uint32_t i = 0; i < list.Count(); ++i) list[i].createDOM(parent);
}

qvDomDocument KivoModelImpl::domDocument() const {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull()) QvExThrow(KivoMsg::kNullHandle);
  // A document has no owner document in the DOM, so a peer that is one stands for itself.
  if (peer.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(peer);
  return peer.getOwnerDocument();
}

qvDomElement KivoModelImpl::newElement(const qvString& name) { return domDocument().createElementNS(qvString(), name); }
qvDomText KivoModelImpl::newTextNode(const qvString& text) { return domDocument().createTextNode(text); }
qvDomAttr KivoModelImpl::newAttribute(const qvString& name) { return domDocument().createAttributeNS(qvString(), name); }

KivoNode KivoModelImpl::lookupShortCut(const KivoModelImpl& model, const qvString& name) {
  // The starting model answers with itself, while a model found below it answers with its alias
  // node.
  if (KivoSameName(model.shortCut_, name)) return KivoNode(const_cast<KivoModelImpl*>(&model));
  // Depth first over the child models, with a stack of its own.
  std::vector<std::pair<const KivoModelImpl*, uint32_t>> stack{{&model, 0}};
  while (!stack.empty()) {
    // These refer into the top stack entry: next has to be advanced before emplace_back, which may
    // reallocate the vector and leave both dangling. The advanced index is where the walk resumes
    // after the child's subtree.
    auto& [at, next] = stack.back();
    const qvObjArrayList& kids = const_cast<KivoModelImpl*>(at)->childNodes();
    if (kids.isNull() || next >= kids.size()) {
      stack.pop_back();
      continue;
    }
    auto* child = static_cast<KivoNodeImpl*>(kids.get(next++).getObjPtr());
    // Nodes that are not models are skipped with everything below them, so a model under a plain
    // node is not found.
    if (!child->IsDerivedFrom(kTypeId)) continue;
    auto* sub = static_cast<KivoModelImpl*>(child);
    // A hit answers with its alias node, whatever kind of node that is.
    if (KivoSameName(sub->shortCut_, name)) return sub->getAliasNode();
    stack.emplace_back(sub, 0);
  }
  return KivoNode();
}

void KivoModelImpl::setOption(const qvString& name, const qvString& value, int flag) {
  uint32_t at = 0;
  if (!name.CharInString(u'_', at, 0)) throw qvExFull(qvFormatPos(KivoMsg::kOptionWithoutPrefix, name));
  // For ab_size, at is 2 and the prefix is ab; for _size, at is 0, which leaves no prefix to
  // match, so it is refused like an unknown one.
  if (at == 0) throw qvExFull(qvFormatPos(KivoMsg::kNoSuchOption, name));
  const qvString prefix = name.Substring(0, at);
  qvStorage<KivoModelFactory>& list = factories();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    // The first factory that claims the prefix takes the option, with the prefix still on its
    // name; later factories are not asked.
    if (list[i].factoryImpl()->isRootName(prefix)) {
      list[i].setOption(name, value, flag);
      return;
    }
  }
  throw qvExFull(qvFormatPos(KivoMsg::kNoSuchOption, name));
}

KivoModel::KivoModel(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoModelImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}
