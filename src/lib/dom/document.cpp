// The document: factories, the URI pool, its children, importing, cloning, the ID map.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/incremental.h"
#include "lib/dom/same_text.h"
#include "lib/dom/stream_write.h"

// The document makes nodes with itself as owner and hands them out unattached; the caller links
// them or lets them go. Namespace URIs go through a pool, so one URI is one pointer within a
// document. Because nodes and pooled URIs belong to one document, copying between documents means
// rebuilding each node with the target's factories, which is what importNode() and cloneNode() do.
// Inserting and removing children also keeps docElement_ in step with the child list.
qvDocumentImpl::qvDocumentImpl() : qvNodeImpl(nullptr, kDocument, nullptr, qvString(), qvString()) {}


void qvDocumentImpl::unreferenced() {
  // A pending streamed write is finished while the tree still stands; the parser lets go
  // of the elements it holds open.
  if (stream_) {
    try {
      finishStreamWrite();
    } catch (const qvException&) {
      stream_.reset();  // the document is going; its streams' errors have nobody to go to
    }
  }
  incremental_.reset();
  // The map holds plain element pointers, so it is emptied before the elements can go.
  idMap_.clear();
  // This may delete the document, so no member may be touched after it.
  deleteIfDetached(this);
}

void qvDocumentImpl::setNodeValue(const qvString&) { QvExThrow(30215); }

// The returned pointer stays valid while the pool grows: the vector moves its unique_ptrs, not the
// strings. An empty URI is null, which stands for no namespace.
const qvString* qvDocumentImpl::poolUri(const qvString& uri) {
  if (uri.IsEmpty()) return nullptr;
  for (const auto& p : uriPool_)
    if (SameText(*p, uri)) return p.get();
  uriPool_.push_back(std::make_unique<qvString>(uri));
  return uriPool_.back().get();
}

// Compares addresses, not text, so the argument must come from this document's poolUri(). The
// third entry (i = 2) answers 3, and pooledUri(3) reads slot 2 again; 0 stays free for "not pooled
// here".
uint32_t qvDocumentImpl::uriIndex(const qvString* pooled) const {
  for (size_t i = 0; i < uriPool_.size(); ++i)
    if (uriPool_[i].get() == pooled) return static_cast<uint32_t>(i + 1);
  return 0;
}

qvElementImpl* qvDocumentImpl::createElementNS(const qvString& ns, const qvString& qualifiedName) {
  // The unique_ptr frees the element when checkName() throws; after release() the caller has to
  // take care of it.
  auto e = std::make_unique<qvElementImpl>(this, poolUri(ns), qualifiedName);
  e->checkName();
  return e.release();
}

qvElementImpl* qvDocumentImpl::createElementOfName(const qvString& checkedName) {
  return new qvElementImpl(this, nullptr, checkedName);  // no namespace: poolUri's null
}

qvAttrImpl* qvDocumentImpl::createAttributeNS(const qvString& ns, const qvString& qualifiedName) {
  auto a = std::make_unique<qvAttrImpl>(this, poolUri(ns), qualifiedName);
  a->checkName();
  return a.release();
}

qvTextImpl* qvDocumentImpl::createTextNode(const qvString& text) { return new qvTextImpl(this, text); }
qvCommentImpl* qvDocumentImpl::createComment(const qvString& text) { return new qvCommentImpl(this, text); }
qvCDATASectionImpl* qvDocumentImpl::createCDATASection(const qvString& text) { return new qvCDATASectionImpl(this, text); }
qvProcessingInstructionImpl* qvDocumentImpl::createProcessingInstruction(const qvString& target, const qvString& data) {
  return new qvProcessingInstructionImpl(this, target, data);
}
qvDocumentFragmentImpl* qvDocumentImpl::createDocumentFragment() { return new qvDocumentFragmentImpl(this); }

qvElementNodeListImpl* qvDocumentImpl::getElementsByTagNameNS(const qvString& ns, const qvString& local) {
  return new qvElementNodeListImpl(this, ns, local);
}

qvNodeImpl* qvDocumentImpl::insertBefore(qvNodeImpl* newChild, qvNodeImpl* refChild) {
  // A second element is refused, but the present document element may be inserted again, which
  // moves it.
  if (newChild && newChild->nodeType() == kElement && docElement_ && docElement_ != newChild) QvExThrow(30211);
  if (newChild && newChild->nodeType() == kDocumentType) QvExThrow(30211);  // never made here
  qvNodeImpl::insertBefore(newChild, refChild);
  // Set only after the base class has inserted the child, so a throw leaves docElement_ as it was.
  if (newChild->nodeType() == kElement) docElement_ = static_cast<qvElementImpl*>(newChild);
  return newChild;
}

qvNodeImpl* qvDocumentImpl::removeChild(qvNodeImpl* oldChild) {
  qvNodeImpl::removeChild(oldChild);
  if (oldChild == docElement_) docElement_ = nullptr;
  return oldChild;
}

// A shallow clone is an empty document. A deep one imports each top-level child, since the nodes
// must belong to the copy.
qvNodeImpl* qvDocumentImpl::cloneNode(int deep) const {
  auto* copy = new qvDocumentImpl();
  qvDetachedHold hold(copy);
  if (deep)
    for (qvNodeImpl* c = first_; c; c = c->getNextSibling()) {
      qvNodeImpl* n = copy->importNode(c, 1);
      if (n) copy->appendChild(n);
    }
  return hold.release(copy);
}

qvNodeImpl* qvDocumentImpl::importNode(const qvNodeImpl* node, int deep) {
  if (!node) return nullptr;
  // Iterative over the source: (source, copy) pairs whose children still have to come.
  struct Step {
    const qvNodeImpl* from;
    qvNodeImpl* to;
  };
  // Copies one node without its children; only an element brings its attributes along.
  auto copyOne = [this](const qvNodeImpl* n) -> qvNodeImpl* {
    switch (n->nodeType()) {
      case kElement: {
        qvElementImpl* e = createElementNS(n->getNameSpaceURI(), n->nodeName());
        qvDetachedHold hold(e);
        qvNamedNodeMapImpl* map = n->getAttributes();
        for (unsigned i = 0; i < map->getLength(); ++i) {
          // Attributes are imported deep even for a shallow import, because their value lives in
          // their child nodes.
          qvNodeImpl* a = importNode(map->item(i), 1);
          qvDetachedHold holdAttr(a);
          e->setAttributeNodeNS(a);
          holdAttr.release(a);
        }
        return hold.release(e);
      }
      case kAttribute:
        return createAttributeNS(n->getNameSpaceURI(), n->nodeName());
      case kText:
        return createTextNode(n->getNodeValue());
      case kCData:
        return createCDATASection(n->getNodeValue());
      case kComment:
        return createComment(n->getNodeValue());
      case kProcessingInstruction:
        return createProcessingInstruction(n->nodeName(), n->getNodeValue());
      case kFragment:
        return createDocumentFragment();
      case kDocument:
        QvExThrow(30211);
      default:
        // Kinds with no factory here, such as document types, give null; below the top node they
        // are skipped with all their children.
        return nullptr;
    }
  };
  qvNodeImpl* top = copyOne(node);
  if (!top || !deep) return top;
  qvDetachedHold hold(top);
  // The top pair seeds a stack, so a deep tree costs heap and not call stack. All children of a
  // node are linked in one pass before the next pair is taken, so siblings keep their order
  // although the last one's subtree is filled first.
  std::vector<Step> work{{node, top}};
  while (!work.empty()) {
    Step s = work.back();
    work.pop_back();
    for (qvNodeImpl* c = s.from->getFirstChild(); c; c = c->getNextSibling()) {
      qvNodeImpl* n = copyOne(c);
      if (!n) continue;
      s.to->linkBefore(n, nullptr);
      work.push_back({c, n});
    }
  }
  return hold.release(top);
}

// ---- ID map

void qvDocumentImpl::addId(const qvString&, const qvString& attributeName) {
  // A name added twice would enter the same elements into the multimap again. The element name is
  // ignored: the attribute counts on every element.
  if (isIdName(attributeName)) return;
  idNames_.insert(attributeName);
  // Walks the existing tree in document order without recursion: down to the first child, else
  // across, else up until a node has a next sibling. Elements already present are registered this
  // way.
  for (qvNodeImpl* n = first_; n;) {
    if (n->nodeType() == kElement) {
      auto* e = static_cast<qvElementImpl*>(n);
      if (qvAttrImpl* a = e->getAttributeNodeNS(qvString(), attributeName)) {
        idMap_.emplace(a->getNodeValue(), e);
        e->setFlag(kRegistered, 1);
      }
    }
    if (n->getFirstChild()) {
      n = n->getFirstChild();
      continue;
    }
    while (n && !n->getNextSibling()) n = n->getParentNode();
    if (n) n = n->getNextSibling();
  }
}

// Several elements may share a value; find() then answers one of them, with no promise which.
qvElementImpl* qvDocumentImpl::getElementById(const qvString& id) const {
  auto it = idMap_.find(id);
  return it == idMap_.end() ? nullptr : it->second;
}

void qvDocumentImpl::registerId(const qvString& value, qvElementImpl* e) { idMap_.emplace(value, e); }

void qvDocumentImpl::unregisterId(const qvString& value) {
  auto it = idMap_.find(value);
  // Erasing by iterator drops one entry; erasing by key would drop every element sharing the
  // value.
  if (it != idMap_.end()) idMap_.erase(it);
}

// The value is not known here, so the whole map is searched. The loop must end after erase(),
// which invalidates the iterator.
void qvDocumentImpl::unregisterElement(const qvElementImpl* e) {
  for (auto it = idMap_.begin(); it != idMap_.end(); ++it)
    if (it->second == e) {
      idMap_.erase(it);
      return;
    }
}
