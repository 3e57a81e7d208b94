// The handles of prototype-using nodes and proto elements, the proto element's node, and
// the filter that finds prototypes and the users of prototypes.
#include "lib/forms/proto.h"

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/message_ids.h"

namespace {

int isProtoClass(const qvString& className) {
  return !className.IsNull() && className.CompareCase(Kivo::protoTag()) == 0;
}

}  // namespace

KivoProtoableNode::KivoProtoableNode(const qvObjWrap& object) : KivoNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoProtoableNodeImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}

KivoObject KivoProtoableNode::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoObject(qvObjWrap(new KivoProtoableNodeImpl(nullptr, node, model)));
}

const qvString& KivoProtoImpl::getClassName() const { return Kivo::protoTag(); }

qvObjArrayList KivoProtoImpl::getProtos() {
  qvObjArrayList protos;
  const qvObjArrayList& children = childNodes();
  for (uint32_t i = 0; i < children.size(); ++i)
    if (children.get(i).IsDerivedFrom(KivoProtoableNodeImpl::kTypeId)) protos.add(children.get(i));
  return protos;
}

KivoProto::KivoProto(const qvObjWrap& object) : KivoNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoProtoImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}

KivoObject KivoProto::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoObject(qvObjWrap(new KivoProtoImpl(nullptr, node, model)));
}

KivoProtoFilter::KivoProtoFilter(const qvString& className, const qvString& id) : id_(id), className_(className) {}

KivoProtoFilter::KivoProtoFilter(const KivoUseTypeEnum& useType) : useType_(useType) {
  id_.SetNull(1);
  className_.SetNull(1);
}

int KivoProtoFilter::accept(KivoNode& node) const {
  if (found_) return 0;
  if (className_.Length()) {
    if (node.getClassName().CompareCase(className_) != 0 || node.getID().CompareCase(id_) != 0) return 0;
    found_ = 1;
    for (KivoNodeImpl* up = node.nodeImpl()->getParentImpl(); up && !up->IsDerivedFrom(0x7067); up = up->getParentImpl())
      if (isProtoClass(up->getClassName())) return 1;
    return 0;
  }
  // Only a node that can use prototypes is a user of one.
  if (!node.IsDerivedFrom(KivoProtoableNodeImpl::kTypeId) || !node.isPropertySpecified(Kivo::useTag(), 1, 1)) return 0;
  try {
    return node.getProperty(Kivo::useTypeTag(), 1) == useType_;
  } catch (const qvExFull&) {
    // A "useType" that is no use type: reported once, in the by-reference pass the model
    // runs first, and the node takes no prototype.
    if (useType_ == KivoUseTypeEnum::BYREF) {
      const KivoNodeImpl* impl = node.nodeImpl();
      const qvDomNode& peer = impl->getDomPeer();
      qvString text;
      if (!peer.isNull() && peer.getNodeType() == 1) text = qvDomElement(peer).getAttributeNS(qvString(), Kivo::useTypeTag());
      impl->foundBadAttribute(Kivo::useTypeTag(), text);
    }
    return 0;
  }
}

int KivoProtoFilter::checkChildren(KivoNode&) const { return !found_; }

int KivoProtoFilter::checkFinished() const { return found_; }

void KivoProtoFilter::init() { found_ = 0; }
