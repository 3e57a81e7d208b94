// Node handles: forwarding, type checks and the change events.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/dom/same_text.h"

namespace {

// getImpl, inline for the handles of this file.
inline qvNodeImpl* Impl(const qvDomNode& n) { return static_cast<qvNodeImpl*>(const_cast<qvObjImpl*>(n.getObj())); }

// The null state must agree as well as the text, so going from a null value to an empty one counts
// as a change.
int SameValue(const qvString& a, const qvString& b) { return a.IsNull() == b.IsNull() && SameText(a, b); }

// Whether the node has peers to tell of a change: most nodes of a loaded document have
// none, and then neither the event's name nor its object is made.
int HasPeers(const qvNodeImpl* n) { return !n->getPeerList().isNull(); }

// Tells the peers of parent that child came or went, under the child's name.
void NotifyChild(const qvDomNode& parent, qvPeer::eEventType type, const qvDomNode& child) {
  qvNodeImpl* p = Impl(parent);
  if (HasPeers(p)) p->notifyPeer(type, Impl(child)->getNodeName(), child);
}

}  // namespace

// Made for every step from node to node: the reference is taken here, inline.
qvDomNode::qvDomNode(qvNodeImpl* impl) { holdFirst(static_cast<qvPeerImpl*>(impl)); }

// A null wrap is accepted and changes nothing. A wrong type throws 16985 before the assignment, so
// the handle keeps what it held. The unchecked casts further down rely on a check like this one.
void qvDomNode::adopt(const qvObjWrap& w, uint16_t type) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(type)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

qvNodeImpl* qvDomNode::getImpl() const { return Impl(*this); }

// Called after the change has been made, so peers see the new state.
void qvDomNode::notify(qvPeer::eEventType type, const qvString& name, const qvObjWrap& object) const {
  qvNodeImpl* n = Impl(*this);
  if (HasPeers(n)) n->notifyPeer(type, name, object);
}

qvString qvDomNode::getNodeName() const { return Impl(*this)->getNodeName(); }
qvString qvDomNode::getLocalName() const { return Impl(*this)->getLocalName(); }
qvString qvDomNode::getPrefix() const { return Impl(*this)->getPrefix(); }
qvString qvDomNode::getNameSpaceURI() const { return Impl(*this)->getNameSpaceURI(); }
qvString qvDomNode::getNodeValue() const { return Impl(*this)->getNodeValue(); }
void qvDomNode::setNodeName(const qvString& name) { Impl(*this)->setNodeName(name); }

// Only attributes are compared and reported here; for other nodes the value goes straight to the
// implementation. Setting an attribute to the value it has is neither a change nor an event.
void qvDomNode::setNodeValue(const qvString& value) {
  qvNodeImpl* n = Impl(*this);
  if (n->nodeType() != qvNodeImpl::kAttribute) {
    n->setNodeValue(value);
    return;
  }
  if (SameValue(n->getNodeValue(), value)) return;
  n->setNodeValue(value);
  // The peers told are those of the owner element, not of the attribute. An attribute that stands
  // on no element changes without an event from here.
  if (qvElementImpl* e = static_cast<qvAttrImpl*>(n)->ownerElement())
    e->notifyPeer(qvPeer::kAttributeChanged, n->getNodeName(), qvObjWrap(n));
}

// A plain cast, so the numbers of qvNodeType and of the implementation's node kinds must stay
// equal.
qvDomNode::qvNodeType qvDomNode::getNodeType() const { return static_cast<qvNodeType>(Impl(*this)->nodeType()); }
// For this and the steps below, a null pointer from the implementation becomes a null handle,
// which is how loops over siblings find their end.
qvDomNode qvDomNode::getParentNode() const { return qvDomNode(Impl(*this)->getParentNode()); }
qvDomNode qvDomNode::getFirstChild() const { return qvDomNode(Impl(*this)->getFirstChild()); }
qvDomNode qvDomNode::getLastChild() const { return qvDomNode(Impl(*this)->getLastChild()); }
qvDomNode qvDomNode::getPreviousSibling() const { return qvDomNode(Impl(*this)->getPreviousSibling()); }
qvDomNode qvDomNode::getNextSibling() const { return qvDomNode(Impl(*this)->getNextSibling()); }
namespace {

// kinds is a set of KindBit values joined by "or". The search starts with n itself and returns
// null when no sibling from there on fits, as it also does when kinds is 0.
qvNodeImpl* OfKind(qvNodeImpl* n, unsigned kinds) {
  while (n && !(kinds & qvDomNode::KindBit(static_cast<qvDomNode::qvNodeType>(n->nodeType()))))
    n = n->getNextSibling();
  return n;
}

}  // namespace

qvDomNode qvDomNode::firstChildOfKind(unsigned kinds) const {
  return qvDomNode(OfKind(Impl(*this)->getFirstChild(), kinds));
}
// Starts one past this node; otherwise a loop over matching nodes would get the same node again
// and again.
qvDomNode qvDomNode::nextSiblingOfKind(unsigned kinds) const {
  return qvDomNode(OfKind(Impl(*this)->getNextSibling(), kinds));
}
qvDomNodeList qvDomNode::getChildNodes() const { return qvDomNodeList(Impl(*this)->getChildNodes()); }
qvDomNamedNodeMap qvDomNode::getAttributes() const { return qvDomNamedNodeMap(Impl(*this)->getAttributes()); }
qvDomDocument qvDomNode::getOwnerDocument() const { return qvDomDocument(Impl(*this)->getOwnerDocument()); }
int qvDomNode::hasChildNodes() const { return Impl(*this)->hasChildNodes(); }
int qvDomNode::hasAttributes() const { return Impl(*this)->hasAttributes(); }

qvDomNode qvDomNode::appendChild(const qvDomNode& child) {
  // Compares the objects behind the handles, so a second handle on the same node is caught too.
  if (child.getObjPtr() == getObjPtr()) QvExThrow(30211);
  Impl(*this)->appendChild(Impl(child));
  NotifyChild(*this, qvPeer::kChildAdded, child);
  return child;
}

qvDomNode qvDomNode::insertBefore(const qvDomNode& newChild, const qvDomNode& refChild) {
  Impl(*this)->insertBefore(Impl(newChild), Impl(refChild));
  NotifyChild(*this, qvPeer::kChildAdded, newChild);
  return newChild;
}

qvDomNode qvDomNode::replaceChild(const qvDomNode& newChild, const qvDomNode& oldChild) {
  Impl(*this)->replaceChild(Impl(newChild), Impl(oldChild));
  NotifyChild(*this, qvPeer::kChildRemoved, oldChild);
  return oldChild;
}

// The event goes out after the removal and still needs the child's name; the caller's handle keeps
// the node alive until then.
qvDomNode qvDomNode::removeChild(const qvDomNode& oldChild) {
  Impl(*this)->removeChild(Impl(oldChild));
  NotifyChild(*this, qvPeer::kChildRemoved, oldChild);
  return oldChild;
}

// Removes the blank texts and CDATA sections among the direct children and returns how many went.
// It works in two passes, first testing and then removing, so a single text that isBlank refuses
// leaves every child in place and gives 0. Blank, element, blank, element, blank gives 3. Other
// kinds of node, such as comments, neither prevent the removal nor go with it.
unsigned qvDomNode::removeBlankBetweenElements(int (*isBlank)(const qvString&)) {
  qvNodeImpl* p = Impl(*this);
  auto isText = [](const qvNodeImpl* c) {
    return c->nodeType() == qvNodeImpl::kText || c->nodeType() == qvNodeImpl::kCData;
  };
  int hasElement = 0;
  unsigned texts = 0;
  // The parser gives equal blanks (the indents of a record's elements) one shared string:
  // a text whose units are those (same place, same length) of the last text isBlank
  // passed is blank too, isBlank being a test of the text alone. Nothing changes the
  // children during this walk, so the units seen stay what they were.
  const char16_t* blankUnits = nullptr;
  uint32_t blankLength = 0;
  for (const qvNodeImpl* c = p->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->nodeType() == qvNodeImpl::kElement) {
      hasElement = 1;
    } else if (isText(c)) {
      const qvString& text = c->valueText();
      const char16_t* units = text;
      if (units != blankUnits || text.Length() != blankLength) {
        if (!isBlank(text)) return 0;
        blankUnits = units;
        blankLength = text.Length();
      }
      ++texts;
    }
  }
  // Without an element child the blanks are the node's own content, not space between elements,
  // and they stay.
  if (!hasElement || texts == 0) return 0;
  // A peer told of a removal may change the children: they are all held first then, as a
  // caller removing them through handles would hold them. Without peers nothing runs
  // between two removals, and each text goes (unless held elsewhere) once it is out,
  // as the last handle on it would let it go.
  if (HasPeers(p)) {
    std::vector<qvDomNode> blank;
    blank.reserve(texts);
    for (qvNodeImpl* c = p->getFirstChild(); c; c = c->getNextSibling())
      if (isText(c)) blank.emplace_back(c);
    // Uses the handle's removeChild, so each removal sends its kChildRemoved event; the loop
    // further down, for a node without peers, works on the implementation directly.
    for (const qvDomNode& c : blank) removeChild(c);
    return texts;
  }
  for (qvNodeImpl* c = p->getFirstChild(); c;) {
    // The next sibling is read first, since c may be unlinked and freed before the loop moves on.
    qvNodeImpl* next = c->getNextSibling();
    if (isText(c)) {
      p->removeChild(c);
      qvNodeImpl::deleteIfDetached(c);
    }
    c = next;
  }
  return texts;
}

qvDomNode qvDomNode::cloneNode(int deep) const { return qvDomNode(Impl(*this)->cloneNode(deep)); }

qvPeer qvDomNode::getPeer() const { return getImpl()->firstPeer(); }
void qvDomNode::setTransientFlag(int on) { getImpl()->setFlag(qvNodeImpl::kTransient, on); }
int qvDomNode::getTransientFlag() const { return getImpl()->flag(qvNodeImpl::kTransient); }

// ---- attributes, character data, processing instructions

void qvDomAttr::setValue(const qvString& value) { Impl(*this)->setNodeValue(value); }
int qvDomAttr::getSpecified() const { return static_cast<qvAttrImpl*>(Impl(*this))->getSpecified(); }
void qvDomAttr::setSpecified(int s) { static_cast<qvAttrImpl*>(Impl(*this))->setSpecified(s); }

namespace {
// The cast is unchecked: the handle must hold a character data node, and must not be null.
qvCharacterDataImpl* Data(const qvDomNode& n) { return static_cast<qvCharacterDataImpl*>(Impl(n)); }
// Shared by the documents of every thread: counted under the string lock.
const qvThreadSafeString kDataEventName(u"#text");
}  // namespace

qvString qvDomCharacterData::getData() const { return Data(*this)->getData(); }
unsigned qvDomCharacterData::getLength() const { return Data(*this)->dataLength(); }
qvString qvDomCharacterData::substringData(unsigned offset, unsigned count) const {
  return Data(*this)->substringData(offset, count);
}

// The same text again is neither stored nor reported. As in the methods below, the event follows
// the change, carries the fixed name "#text" and passes this handle as its object.
void qvDomCharacterData::setData(const qvString& text) {
  if (SameText(Data(*this)->getData(), text)) return;
  Data(*this)->setData(text);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

void qvDomCharacterData::appendData(const qvString& text) {
  if (text.IsEmpty()) return;
  Data(*this)->appendData(text);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

// An empty text returns before offset is looked at, so no offset is refused in that case.
void qvDomCharacterData::insertData(unsigned offset, const qvString& text) {
  if (text.IsEmpty()) return;
  Data(*this)->insertData(offset, text);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

// A count of 0 likewise returns without looking at offset and without an event.
void qvDomCharacterData::deleteData(unsigned offset, unsigned count) {
  if (count == 0) return;
  Data(*this)->deleteData(offset, count);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

void qvDomCharacterData::replaceData(unsigned offset, unsigned count, const qvString& text) {
  if (count == 0) return;
  Data(*this)->replaceData(offset, count, text);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

// Sends no event from here, unlike the data changes above.
qvDomText qvDomText::splitText(unsigned offset) {
  return qvDomText(static_cast<qvTextImpl*>(Impl(*this))->splitText(offset));
}

// Accepts exactly the four white space characters of XML, so a no-break space gives 0. An empty
// text gives 1.
int qvDomText::isXMLSpace() const {
  const qvString& d = Data(*this)->getData();
  for (uint32_t i = 0; i < d.Length(); ++i)
    if (d[i] != u' ' && d[i] != u'\t' && d[i] != u'\n' && d[i] != u'\r') return 0;
  return 1;
}

qvString qvDomProcessingInstruction::getData() const {
  return static_cast<qvProcessingInstructionImpl*>(Impl(*this))->getData();
}

// Processing instructions report under the same "#text" name as character data, so a peer has to
// look at the object to tell them apart.
void qvDomProcessingInstruction::setData(const qvString& text) {
  auto* pi = static_cast<qvProcessingInstructionImpl*>(Impl(*this));
  if (SameText(pi->getData(), text)) return;
  pi->setData(text);
  notify(qvPeer::kDataChanged, kDataEventName, *this);
}

// ---- lists and maps

qvDomNodeList::qvDomNodeList(qvObjImpl* list) : qvPeer(static_cast<qvPeerImpl*>(static_cast<qvNodeListImpl*>(list))) {}

// Same rule as adopt(): a null wrap leaves an empty handle, another type throws 16985. The
// unchecked casts in item() and getLength() depend on it.
qvDomNodeList::qvDomNodeList(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(kAcceptedType)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

qvDomNode qvDomNodeList::item(unsigned index) const {
  return qvDomNode(static_cast<const qvNodeListImpl*>(getObj())->item(index));
}
unsigned qvDomNodeList::getLength() const { return static_cast<const qvNodeListImpl*>(getObj())->getLength(); }

qvDomNamedNodeMap::qvDomNamedNodeMap(qvObjImpl* map) : qvObjWrap(map) {}

qvDomNamedNodeMap::qvDomNamedNodeMap(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(kAcceptedType)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

namespace {
// Unchecked as well; the wrap constructor above has tested the type, while the pointer constructor
// trusts its caller to pass a map.
qvNamedNodeMapImpl* Map(const qvObjWrap& w) {
  return static_cast<qvNamedNodeMapImpl*>(const_cast<qvObjImpl*>(w.getObj()));
}
}  // namespace

// An index past the end gives a null handle, not an error.
qvDomNode qvDomNamedNodeMap::item(unsigned index) const { return qvDomNode(Map(*this)->item(index)); }
unsigned qvDomNamedNodeMap::getLength() const { return Map(*this)->getLength(); }
qvDomNode qvDomNamedNodeMap::getNamedItemNS(const qvString& ns, const qvString& local) const {
  return qvDomNode(Map(*this)->getNamedItemNS(ns, local));
}

// Works through the owner element and not on the map alone, because the element does the writable
// check, the ID upkeep and the owner links. A map that outlived its element has none and throws
// 30212.
qvDomNode qvDomNamedNodeMap::setNamedItemNS(qvDomNode node) {
  qvNamedNodeMapImpl* m = Map(*this);
  qvElementImpl* e = m->ownerElement();
  if (!e) QvExThrow(30212);
  // The displaced attribute is put in a handle before the peers are told, so it stays alive while
  // they run. The handle is null if nothing was displaced.
  qvDomNode replaced(static_cast<qvNodeImpl*>(e->setAttributeNodeNS(Impl(node))));
  e->notifyPeer(qvPeer::kAttributeChanged, node.getNodeName(), node);
  return replaced;
}

qvDomNode qvDomNamedNodeMap::removeNamedItemNS(const qvString& ns, const qvString& local) {
  qvNamedNodeMapImpl* m = Map(*this);
  qvElementImpl* e = m->ownerElement();
  if (!e) QvExThrow(30216);
  qvAttrImpl* a = e->getAttributeNodeNS(ns, local);
  // A missing attribute throws 30216 here, while qvDomElement::removeAttributeNS lets it pass.
  if (!a) QvExThrow(30216);
  qvDomNode removed(static_cast<qvNodeImpl*>(e->removeAttributeNode(a)));
  // A removal is reported as kAttributeChanged with the local name and an empty wrap;
  // setNamedItemNS passes the node name and the attribute.
  e->notifyPeer(qvPeer::kAttributeChanged, local, qvObjWrap());
  return removed;
}

// ---- elements

namespace {
qvElementImpl* El(const qvDomNode& n) { return static_cast<qvElementImpl*>(Impl(n)); }
}  // namespace

qvString qvDomElement::getAttributeNS(const qvString& ns, const qvString& local) const {
  return El(*this)->getAttributeNS(ns, local);
}

// The event goes out on every call, even if the value is the one already there. Its object is the
// element, not the attribute, and its name is the qualified one.
void qvDomElement::setAttributeNS(const qvString& ns, const qvString& qualifiedName, const qvString& value) {
  El(*this)->setAttributeNS(ns, qualifiedName, value);
  notify(qvPeer::kAttributeChanged, qualifiedName, *this);
}

void qvDomElement::removeAttributeNS(const qvString& ns, const qvString& local) { El(*this)->removeAttributeNS(ns, local); }
qvDomAttr qvDomElement::getAttributeNodeNS(const qvString& ns, const qvString& local) const {
  return qvDomAttr(El(*this)->getAttributeNodeNS(ns, local));
}
// Nothing is reported from here. The returned handle holds the displaced attribute, or is null
// when there was none.
qvDomAttr qvDomElement::setAttributeNodeNS(qvDomAttr attr) { return qvDomAttr(El(*this)->setAttributeNodeNS(Impl(attr))); }
qvDomAttr qvDomElement::removeAttributeNode(qvDomAttr attr) {
  return qvDomAttr(El(*this)->removeAttributeNode(static_cast<qvAttrImpl*>(Impl(attr))));
}
int qvDomElement::hasAttributeNS(const qvString& ns, const qvString& local) const {
  return El(*this)->hasAttributeNS(ns, local);
}
// The handle takes over the newly made list. Elements added to the tree afterwards do not appear
// in it.
qvDomNodeList qvDomElement::getElementsByTagNameNS(const qvString& ns, const qvString& local) const {
  return qvDomNodeList(El(*this)->getElementsByTagNameNS(ns, local));
}

// The event has neither name nor object and is sent even when there was nothing to join, since the
// implementation does not say whether it changed the tree.
void qvDomElement::normalize() {
  El(*this)->normalize();
  notify(qvPeer::kNormalized, qvString(), qvObjWrap());
}

// Only the spellings "XML" and "xml" are known, and only with version "1.0"; asking for "1.1"
// gives 0.
int qvDomImplementation::hasFeature(const qvString& feature, const qvString& version) {
  return (SameText(feature, qvString(u"XML")) || SameText(feature, qvString(u"xml"))) &&
         SameText(version, qvString(u"1.0"));
}
