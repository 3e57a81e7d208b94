// The handles of document types, entities and notations: plain forwarding, no events.
#include "lib/dom/declaration_impl.h"
#include "lib/dom/qvdom_handles.h"

namespace {

// Each handle method casts the node pointer it holds to the matching implementation class and
// passes the call on. The casts are static and check nothing, so a handle must hold a node of its
// own kind before these methods are called.
qvDocumentTypeImpl* DocumentTypeOf(const qvDomNode& h) { return static_cast<qvDocumentTypeImpl*>(h.getImpl()); }
qvEntityImpl* EntityOf(const qvDomNode& h) { return static_cast<qvEntityImpl*>(h.getImpl()); }
qvNotationImpl* NotationOf(const qvDomNode& h) { return static_cast<qvNotationImpl*>(h.getImpl()); }

}  // namespace

// The map belongs to the deriving class. When that keeps none, the returned handle wraps a null
// pointer.
qvDomNamedNodeMap qvDomDocumentType::getEntities() const {
  return qvDomNamedNodeMap(DocumentTypeOf(*this)->getEntities());
}
qvDomNamedNodeMap qvDomDocumentType::getNotations() const {
  return qvDomNamedNodeMap(DocumentTypeOf(*this)->getNotations());
}

qvString qvDomEntity::getPublicId() const { return EntityOf(*this)->getPublicId(); }
qvString qvDomEntity::getSystemId() const { return EntityOf(*this)->getSystemId(); }
qvString qvDomEntity::getNotationName() const { return EntityOf(*this)->getNotationName(); }
void qvDomEntity::setPublicId(const qvString& id) { EntityOf(*this)->setPublicId(id); }
void qvDomEntity::setSystemId(const qvString& id) { EntityOf(*this)->setSystemId(id); }
void qvDomEntity::setNotationName(const qvString& name) { EntityOf(*this)->setNotationName(name); }

qvString qvDomNotation::getPublicId() const { return NotationOf(*this)->getPublicId(); }
qvString qvDomNotation::getSystemId() const { return NotationOf(*this)->getSystemId(); }
// Both notation setters go through checkWritable(), so a read-only notation throws 30215 and keeps
// its old id.
void qvDomNotation::setPublicId(const qvString& id) { NotationOf(*this)->setPublicId(id); }
void qvDomNotation::setSystemId(const qvString& id) { NotationOf(*this)->setSystemId(id); }
