// Elements: attributes, the ID map's upkeep, normalize, element lists.
#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/same_text.h"

namespace {

// Takes what lies between the first colon and the second, or the end. For "a:b" the colon is at 1
// and end becomes the length 3, so one unit from index 2 is taken: "b". A name without a colon is
// returned whole.
qvString LocalPart(const qvString& qualified) {
  uint32_t colon = 0;
  if (!qualified.CharInString(u':', colon, 0)) return qualified;
  uint32_t end = 0;
  if (!qualified.CharInString(u':', end, colon + 1)) end = qualified.Length();
  return qualified.Substring(colon + 1, end - colon - 1);
}

// An attribute without a namespace has a null pointer here; it is compared as a default string
// instead of being dereferenced.
int SameUri(const qvString* a, const qvString& b) { return SameText(a ? *a : qvString(), b); }

}  // namespace

qvElementImpl::qvElementImpl(qvDocumentImpl* owner, const qvString* nsUri, const qvString& name)
    : qvNodeImpl(owner, kElement, nsUri, name, qvString()) {}

// Attributes are cloned even when deep is 0; deep only goes on to the base and the child copy. The
// clones go straight into items_ because the source map already holds no two of the same name, and
// no ID is registered for the new element here.
qvElementImpl::qvElementImpl(const qvElementImpl& o, int deep) : qvNodeImpl(o, deep) {
  if (o.hasAttributes()) {
    qvNamedNodeMapImpl* m = map();
    for (qvAttrImpl* a : o.attributeMap()->items_) {
      auto* c = static_cast<qvAttrImpl*>(a->cloneNode(1));
      c->ownerElement(this);
      m->items_.push_back(c);
    }
  }
  appendClonedChildren(o, deep);
}

// The flag spares elements without a map the lookup in the document. Flag and document entry must
// therefore change together, as they do in map() and forgetAttributeMap().
qvNamedNodeMapImpl* qvElementImpl::attributeMap() const {
  return flag(kHasAttributeMap) ? document()->attributeMapOf(this) : nullptr;
}

void qvElementImpl::forgetAttributeMap() {
  qvNamesChanged();
  document()->forgetAttributeMap(this);
  setFlag(kHasAttributeMap, 0);
}

// Makes the map on first use, even through a const element, and gives it the element's current
// read-only state. The unique_ptr owns it until the document has its entry, so a throw there leaks
// nothing, and the flag is set only once the entry exists.
qvNamedNodeMapImpl* qvElementImpl::map() const {
  if (qvNamedNodeMapImpl* kept = attributeMap()) return kept;
  auto made = std::make_unique<qvNamedNodeMapImpl>(owner_, const_cast<qvElementImpl*>(this));
  made->readOnly_ = isReadOnly();
  document()->keepAttributeMap(this, made.get());
  const_cast<qvElementImpl*>(this)->setFlag(kHasAttributeMap, 1);
  return made.release();
}

// Asks attributeMap() and not map(), so the question never creates a map. A map whose attributes
// were all removed stays in place and counts as none.
int qvElementImpl::hasAttributes() const {
  const qvNamedNodeMapImpl* m = attributeMap();
  return m && !m->items_.empty();
}

qvElementImpl::~qvElementImpl() {
  // Normally handed over by takeDown(); only a half-made element still owns its map here.
  qvNamedNodeMapImpl* m = attributeMap();
  if (!m) return;
  forgetAttributeMap();
  if (m->refCount() == 0) delete m;
}

void qvElementImpl::takeDown(std::vector<qvNodeImpl*>& orphans) {
  qvNamedNodeMapImpl* m = attributeMap();
  if (!m) return;
  // release() clears the map's element_, which is what lets the last handle free a map that is
  // still held. The pointer was fetched beforehand because attributeMap() gives null once the map
  // is forgotten.
  m->release(orphans);
  forgetAttributeMap();
  if (m->refCount() == 0) delete m;
}

void qvElementImpl::setNodeValue(const qvString&) { QvExThrow(30215); }

// The attributes follow the element with their own subtrees even when deep is 0. An element
// without a map needs nothing more: map() copies the state if one is made later.
void qvElementImpl::setReadOnly(int flag, int deep) {
  qvNodeImpl::setReadOnly(flag, deep);
  qvNamedNodeMapImpl* m = attributeMap();
  if (!m) return;
  m->readOnly_ = flag;
  for (qvAttrImpl* a : m->items_) a->setReadOnly(flag, 1);
}

qvAttrImpl* qvElementImpl::getAttributeNodeNS(const qvString& ns, const qvString& local) const {
  const qvNamedNodeMapImpl* m = attributeMap();
  return m ? m->getNamedItemNS(ns, local) : nullptr;
}

// A missing attribute gives a default string; use hasAttributeNS to tell it from an attribute with
// an empty value.
qvString qvElementImpl::getAttributeNS(const qvString& ns, const qvString& local) const {
  qvAttrImpl* a = getAttributeNodeNS(ns, local);
  return a ? a->getNodeValue() : qvString();
}

qvElementNodeListImpl* qvElementImpl::getElementsByTagNameNS(const qvString& ns, const qvString& local) {
  return new qvElementNodeListImpl(this, ns, local);
}

void qvElementImpl::setAttributeNS(const qvString& ns, const qvString& qualifiedName, const qvString& value) {
  checkWritable();
  qvDocumentImpl* doc = document();
  doc->checkStreamGuard(this);
  const qvString local = LocalPart(qualifiedName);
  const int isId = doc->isIdName(qualifiedName);
  // Both refusals come before anything is created or changed: 30219 when the document already has
  // this ID value, 30220 when a registered element would have its ID attribute replaced.
  if (isId) {
    if (doc->hasId(value)) QvExThrow(30219);
    if (flag(kRegistered) && getAttributeNodeNS(ns, local)) QvExThrow(30220);
  }
  qvAttrImpl* a = doc->createAttributeNS(ns, qualifiedName);
  a->setNodeValue(value);
  a->ownerElement(this);
  // A new node goes in even if only the value differs, so a handle on the old attribute keeps the
  // old value and loses its owner. The owner must be cleared before the old node can be let go.
  if (qvAttrImpl* old = map()->setNamedItemNS(a)) {
    old->ownerElement(nullptr);
    deleteIfDetached(old);
  }
  if (isId) {
    doc->registerId(value, this);
    setFlag(kRegistered, 1);
  }
}

qvAttrImpl* qvElementImpl::setAttributeNodeNS(qvNodeImpl* node) {
  checkWritable();
  if (!node || node->nodeType() != kAttribute) QvExThrow(30212);
  auto* attr = static_cast<qvAttrImpl*>(node);
  qvDocumentImpl* doc = document();
  doc->checkStreamGuard(this);
  const int isId = doc->isIdName(attr->nodeName());
  const qvString value = attr->getNodeValue();
  if (flag(kRegistered) && isId) {
    if (doc->hasId(value)) QvExThrow(30219);
    if (getAttributeNodeNS(attr->getNameSpaceURI(), attr->getLocalName())) QvExThrow(30220);
  }
  // An attribute that stands on another element leaves it first.
  if (qvElementImpl* e = attr->ownerElement(); e && e != this) e->removeAttributeNode(attr);
  qvAttrImpl* old = map()->setNamedItemNS(attr);
  attr->ownerElement(this);
  // Setting an attribute that already stands in this map replaces it with itself; without this
  // line its owner would be cleared and it would be returned as displaced.
  if (old == attr) old = nullptr;
  if (old) old->ownerElement(nullptr);
  if (isId) {
    doc->registerId(value, this);
    setFlag(kRegistered, 1);
  }
  return old;
}

// A missing attribute is no error here, whereas removeAttributeNode throws 30216.
void qvElementImpl::removeAttributeNS(const qvString& ns, const qvString& local) {
  checkWritable();
  qvDocumentImpl* doc = document();
  doc->checkStreamGuard(this);
  qvAttrImpl* a = getAttributeNodeNS(ns, local);
  if (!a) return;
  if (flag(kRegistered) && doc->isIdName(local)) doc->unregisterId(a->getNodeValue());
  attributeMap()->removeNamedItemNS(ns, local);
  deleteIfDetached(a);
}

// The attribute is returned and not freed, which lets setAttributeNodeNS move one from another
// element to this one.
qvAttrImpl* qvElementImpl::removeAttributeNode(qvAttrImpl* attr) {
  checkWritable();
  qvDocumentImpl* doc = document();
  doc->checkStreamGuard(this);
  if (!attr) QvExThrow(30216);
  if (flag(kRegistered) && doc->isIdName(attr->nodeName())) doc->unregisterId(attr->getNodeValue());
  if (getAttributeNodeNS(attr->getNameSpaceURI(), attr->getLocalName()) != attr) QvExThrow(30216);
  return attributeMap()->removeNamedItemNS(attr->getNameSpaceURI(), attr->getLocalName());
}

namespace {

// An element whose one child is no element (a value's text, as most are), or that has none,
// has no two texts side by side anywhere below it.
bool NothingToJoin(const qvNodeImpl* e) {
  const qvNodeImpl* first = e->getFirstChild();
  return !first || (first == e->getLastChild() && first->nodeType() != qvNodeImpl::kElement);
}

}  // namespace

void qvElementImpl::normalize() {
  if (flag(kJoined)) return;
  if (NothingToJoin(this)) {
    setFlag(kJoined, 1);
    return;
  }
  // Iterative: trees made through handles have no depth limit. The elements below this one
  // wait in work; one that has kJoined has nothing to join below it and is passed over.
  // Each element has it once its own children are joined: what is joined below it later
  // only takes texts away, and by the end every element below has it too.
  std::vector<qvNodeImpl*> work;
  qvNodeImpl* e = this;
  for (;;) {
    for (qvNodeImpl* c = e->first_; c;) {
      qvNodeImpl* next = c->next_;
      // c stays put after a join, so a run collapses into its first text: "a", "b", "c" becomes
      // "ab", then "abc". CDATA sections are not joined, and an empty text without a text
      // neighbour stays.
      if (c->nodeType() == kText && next && next->nodeType() == kText) {
        c->text_ += next->text_;
        qvNamesChanged();
        e->unlink(next);
        deleteIfDetached(next);
        continue;
      }
      if (c->nodeType() == kElement && !c->flag(kJoined)) {
        if (NothingToJoin(c)) c->setFlag(kJoined, 1);
        else work.push_back(c);
      }
      c = next;
    }
    e->setFlag(kJoined, 1);
    // The order in which waiting elements are taken does not matter, as each round joins only the
    // children of its own element.
    if (work.empty()) return;
    e = work.back();
    work.pop_back();
  }
}

// ---- the attribute map

int qvNamedNodeMapImpl::indexOf(const qvString& ns, const qvString& local) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i]->getLocalName(), local) && SameUri(items_[i]->nameSpacePtr(), ns)) return static_cast<int>(i);
  return -1;
}

qvAttrImpl* qvNamedNodeMapImpl::getNamedItemNS(const qvString& ns, const qvString& local) const {
  const int i = indexOf(ns, local);
  return i < 0 ? nullptr : items_[i];
}

// A replacement keeps the old attribute's position. Owners are not touched here: the calling
// element must set the new attribute's and clear the old one's. A map whose element is gone
// refuses with 30212.
qvAttrImpl* qvNamedNodeMapImpl::setNamedItemNS(qvNodeImpl* node) {
  if (!element_ || !node || node->getOwnerDocument() != owner_ || node->nodeType() != qvNodeImpl::kAttribute)
    QvExThrow(30212);
  auto* attr = static_cast<qvAttrImpl*>(node);
  qvNamesChanged();
  const int i = indexOf(attr->getNameSpaceURI(), attr->getLocalName());
  if (i >= 0) {
    qvAttrImpl* old = items_[i];
    items_[i] = attr;
    return old;
  }
  items_.push_back(attr);
  return nullptr;
}

// Attributes behind the removed one move down by one index, so a caller looping by index must
// allow for that. The returned node is still alive.
qvAttrImpl* qvNamedNodeMapImpl::removeNamedItemNS(const qvString& ns, const qvString& local) {
  const int i = indexOf(ns, local);
  if (i < 0) QvExThrow(30216);
  qvAttrImpl* a = items_[i];
  items_.erase(items_.begin() + i);
  qvNamesChanged();
  a->ownerElement(nullptr);
  return a;
}

void qvNamedNodeMapImpl::setReadOnly(int flag, int deep) {
  readOnly_ = flag;
  if (deep)
    for (qvAttrImpl* a : items_) a->setReadOnly(flag, deep);
}

void qvNamedNodeMapImpl::release(std::vector<qvNodeImpl*>& orphans) {
  qvNamesChanged();
  for (qvAttrImpl* a : items_) {
    a->ownerElement(nullptr);
    orphans.push_back(a);
  }
  items_.clear();
  // From here on a map still held by a handle refuses new attributes instead of reaching the
  // destroyed element.
  element_ = nullptr;
}

// ---- element lists

qvElementNodeListImpl::qvElementNodeListImpl(qvNodeImpl* root, const qvString& ns, const qvString& local) {
  const int anyLocal = SameText(local, qvString(u"*")), anyNs = SameText(ns, qvString(u"*"));
  qvNodeImpl* n = root->getFirstChild();
  while (n) {
    if (n->nodeType() == qvNodeImpl::kElement && (anyLocal || SameText(n->getLocalName(), local)) &&
        (anyNs || SameText(n->getNameSpaceURI(), ns)))
      matches_.emplace_back(n);
    if (n->getFirstChild()) {
      n = n->getFirstChild();
      continue;
    }
    while (n && n != root && !n->getNextSibling()) n = n->getParentNode();
    // The climb stops at the first ancestor with a next sibling, or at the root, where n becomes
    // null and the walk ends.
    n = (n && n != root) ? n->getNextSibling() : nullptr;
  }
}

qvNodeImpl* qvElementNodeListImpl::item(unsigned index) const {
  return index < matches_.size() ? static_cast<qvNodeImpl*>(matches_[index].getObjPtr()) : nullptr;
}
