// Property questions of prototype-using nodes: what the node does not specify itself is
// answered along its chain of by-reference prototypes. Chains are walked in a loop (they
// never close: linking refuses a cycle), so a long chain costs no stack.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/proto.h"

namespace {

KivoProtoableNodeImpl* protoNextInChain(const KivoProtoableNodeImpl* node) {
  return node->hasByRefProto() ? node->getByRefProto().protoImpl() : nullptr;
}

int protoSameName(const qvString& a, const qvString& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return a.CompareCase(b) == 0;
}

}  // namespace

int KivoProtoableNodeImpl::isOwnAttribute(const qvString& name) {
  return protoSameName(name, Kivo::IDTag()) || protoSameName(name, Kivo::useTag()) || protoSameName(name, Kivo::useTypeTag()) ||
         protoSameName(name, Kivo::memberOfTag());
}

int KivoProtoableNodeImpl::isPropertySpecified(const qvString& name, int inherit, unsigned index) {
  for (KivoProtoableNodeImpl* node = this;; inherit = 1) {
    if (node->KivoNodeImpl::isPropertySpecified(name, inherit, index)) return 1;
    if (!inherit || isOwnAttribute(name)) return 0;
    node = protoNextInChain(node);
    if (!node) return 0;
  }
}

KivoProperty KivoProtoableNodeImpl::getProperty(const qvString& name, unsigned index) {
  for (KivoProtoableNodeImpl* node = this;;) {
    KivoProtoableNodeImpl* next = protoNextInChain(node);
    if (node->isValidElement(name)) {
      const KivoChildReln* relation = node->getChildReln(name);
      if (relation && relation->getOccurrence() == Kivo::oneOfChoice)
        throw qvExFull(qvFormatPos(KivoMsg::kOneOfThroughGet, name));
      if (index == 0) return node->KivoNodeImpl::getProperty(name, index);
      unsigned count = 0;
      const qvObjArrayList& children = node->childNodes();
      for (uint32_t i = 0; i < children.size(); ++i) {
        const KivoNode child(children.get(i));
        if (!protoSameName(child.getClassName(), name)) continue;
        if (++count == index) return KivoProperty(child);
      }
      if (count || !next) return node->KivoNodeImpl::getProperty(name, index);
      node = next;
      continue;
    }
    if (node->isValidAttr(name)) {
      const qvDomAttr attribute = node->getAttributeNode(name);
      // Present, even empty, it is the node's own value.
      if (!attribute.isNull()) return KivoProperty(node->newAttribute(name, attribute.getValue()));
      if (!next || isOwnAttribute(name)) return KivoProperty(node->defaultAttribute(name));
      node = next;
      continue;
    }
    throw qvExFull(qvFormatPos(KivoMsg::kNoSuchProperty, node->getClassName()) << name);
  }
}

void KivoProtoableNodeImpl::setProperty(const KivoProperty& property, const qvString& name) {
  KivoNodeImpl::setProperty(property, name);
  if (protoSameName(name, Kivo::useTag()) || protoSameName(name, Kivo::useTypeTag())) {
    clearProtos();
    performResolveProtos();
  }
}

KivoNode KivoProtoableNodeImpl::getOneOfChild() {
  KivoProtoableNodeImpl* node = this;
  for (;;) {
    const KivoNode own = node->KivoNodeImpl::getOneOfChild();
    if (!own.isNull()) return own;
    KivoProtoableNodeImpl* next = protoNextInChain(node);
    if (!next) break;
    node = next;
  }
  // The end of the chain makes up the default choice, kept out of the document until it
  // changes.
  KivoNode made = node->defaultElement(qvString::EmptyString(), 1);
  if (made.isNull()) return made;
  made.nodeImpl()->isDefaultProperty(1);
  // setParent named through this class: the made node is a KivoNodeImpl of another kind.
  void (KivoNodeImpl::*setParentOf)(KivoNodeImpl*) = &KivoProtoableNodeImpl::setParent;
  (made.nodeImpl()->*setParentOf)(node);
  node->childNodes().add(made);
  return made;
}
