// Nodes: tree links, the insertion rules, names and lifetime.
#include <string_view>
#include <vector>

#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/same_text.h"

qvNodeImpl::qvNodeImpl(qvDocumentImpl* owner, NodeType type, const qvString* nsUri, const qvString& name,
                       const qvString& value)
    : owner_(owner),
      text_(ownsName(type) ? name : value),
      flags_(static_cast<uint32_t>(type) << kTypeShift),
      ns_(nsUri && owner ? owner->uriIndex(nsUri) : 0) {}

qvNodeImpl::qvNodeImpl(const qvNodeImpl& o, int)
    : qvNodeListImpl(),
      owner_(o.owner_),
      text_(o.text_),
      flags_(o.flags_ & ((31u << kTypeShift) | kTransient)),
      ns_(o.ns_) {}

qvNodeImpl::~qvNodeImpl() {
  // A document's own index goes with the document.
  if (flag(kIndexed) && owner_) owner_->forgetChildIndex(this);
}

const qvString* qvNodeImpl::nameSpacePtr() const { return ns_ ? owner_->pooledUri(ns_) : nullptr; }

qvDocumentImpl* qvNodeImpl::document() const {
  return owner_ ? owner_ : static_cast<qvDocumentImpl*>(const_cast<qvNodeImpl*>(this));
}

void qvNodeImpl::referenced() { takeRef(owner_); }

// A node in a tree, the usual case of a handle made for a step from node to node, stays
// without asking deleteIfDetached.
void qvNodeImpl::unreferenced() {
  qvDocumentImpl* doc = owner_;
  const int attached = parent_ && nodeType() != kAttribute;
  if (attached || !deleteIfDetached(this)) clearGuard();
  dropRef(doc);
}

namespace {

// Up to this many children a list is read from its first child, without an index.
constexpr unsigned kUnindexedChildren = 8;

}  // namespace

qvChildIndex& qvNodeImpl::childIndex() const {
  qvDocumentImpl* doc = document();
  if (flag(kIndexed)) return *doc->findChildIndex(this);
  qvChildIndex& index = doc->makeChildIndex(this);
  index = qvChildIndex{};
  for (const qvNodeImpl* c = first_; c; c = c->next_) ++index.count;
  const_cast<qvNodeImpl*>(this)->setFlag(kIndexed, 1);
  return index;
}

void qvNodeImpl::loseJoin() {
  // The ancestors of a node without the flag have none either: the walk ends there.
  for (qvNodeImpl* n = this; n && n->flag(kJoined); n = n->parent_) n->setFlag(kJoined, 0);
}

void qvNodeImpl::childrenChanged(int delta) {
  // An attribute's value is the text of its children.
  if (nodeType() == kAttribute) qvNamesChanged();
  if (!flag(kIndexed)) return;
  qvChildIndex& index = *document()->findChildIndex(this);
  index.count = static_cast<unsigned>(static_cast<int>(index.count) + delta);
  index.cursor = nullptr;
}

qvNodeImpl* qvNodeImpl::item(unsigned index) const {
  if (!flag(kIndexed) && index < kUnindexedChildren) {
    qvNodeImpl* n = first_;
    for (unsigned at = 0; n && at < index; ++at) n = n->next_;
    return n;
  }
  qvChildIndex& list = childIndex();
  const unsigned count = list.count;
  if (index >= count) return nullptr;
  // From whichever of the first child, the last one and the cursor lies nearest.
  qvNodeImpl* n = first_;
  unsigned at = 0;
  if (count - 1 - index < index) n = last_, at = count - 1;
  if (list.cursor &&
      (list.cursorIndex > index ? list.cursorIndex - index : index - list.cursorIndex) < (at > index ? at - index : index - at))
    n = list.cursor, at = list.cursorIndex;
  for (; at < index; ++at) n = n->next_;
  for (; at > index; --at) n = n->prev_;
  list.cursor = n;
  list.cursorIndex = index;
  return n;
}

unsigned qvNodeImpl::getLength() const {
  if (flag(kIndexed)) return childIndex().count;
  unsigned n = 0;
  for (const qvNodeImpl* c = first_; c; c = c->next_)
    if (++n > kUnindexedChildren) return childIndex().count;
  return n;
}

void qvNodeImpl::checkWritable() const {
  if (isReadOnly()) QvExThrow(30215);
}

void qvNodeImpl::setNodeValue(const qvString& value) {
  checkWritable();
  if (qvString* v = valueSlot()) *v = value;
  qvNamesChanged();
}

void qvNodeImpl::setReadOnly(int flag, int deep) {
  setFlag(kReadOnly, flag);
  if (!deep) return;
  for (qvNodeImpl* c = first_; c; c = c->next_)
    if (c->nodeType() != kEntityReference) c->setReadOnly(flag, deep);
}

int qvNodeImpl::allowedChild(NodeType parent, NodeType child) {
  switch (parent) {
    case kElement:
    case kEntityReference:
    case kEntity:
    case kFragment:
      return child == kElement || child == kAttribute || child == kText || child == kCData ||
             child == kEntityReference || child == kProcessingInstruction || child == kComment;
    case kAttribute:
      return child == kText || child == kEntityReference;
    case kDocument:
      return child == kElement || child == kProcessingInstruction || child == kComment || child == kDocumentType;
    case kDocumentType:
      return child == kNotation || child == kEntity;
    default:
      return 0;
  }
}

int qvNodeImpl::isAncestorOrSelf(const qvNodeImpl* n) const {
  for (const qvNodeImpl* a = this; a; a = a->parent_)
    if (a == n) return 1;
  return 0;
}

qvNodeImpl* qvNodeImpl::insertBefore(qvNodeImpl* newChild, qvNodeImpl* refChild) {
  checkWritable();
  if (!newChild || newChild->owner_ != document()) QvExThrow(30212);
  // Only a node with children can be an ancestor: fresh nodes skip the walk up.
  if (newChild == this || (newChild->first_ && isAncestorOrSelf(newChild))) QvExThrow(30211);
  if (refChild && refChild->parent_ != this) QvExThrow(30216);
  document()->checkStreamGuard(this);
  if (newChild == refChild) return newChild;
  if (newChild->nodeType() == kFragment) {
    for (qvNodeImpl* c = newChild->first_; c; c = c->next_)
      if (!allowedChild(nodeType(), c->nodeType())) QvExThrow(30211);
    while (newChild->first_) insertBefore(newChild->first_, refChild);
    return newChild;
  }
  if (!allowedChild(nodeType(), newChild->nodeType())) QvExThrow(30211);
  if (newChild->parent_) newChild->parent_->removeChild(newChild);
  linkBefore(newChild, refChild);
  loseJoin();
  return newChild;
}

void qvNodeImpl::appendMade(qvNodeImpl* made) {
  checkWritable();
  document()->checkStreamGuard(this);
  // The parser joins the pieces of a text: only a text it could not join to the one
  // before (a read-only one) puts two side by side.
  if (made->nodeType() == kText && last_ && last_->nodeType() == kText) loseJoin();
  linkBefore(made, nullptr);
}

void qvNodeImpl::linkBefore(qvNodeImpl* child, qvNodeImpl* ref) {
  child->parent_ = this;
  child->next_ = ref;
  child->prev_ = ref ? ref->prev_ : last_;
  if (child->prev_)
    child->prev_->next_ = child;
  else
    first_ = child;
  if (ref)
    ref->prev_ = child;
  else
    last_ = child;
  childrenChanged(1);
}

void qvNodeImpl::unlink(qvNodeImpl* child) {
  if (child->prev_)
    child->prev_->next_ = child->next_;
  else
    first_ = child->next_;
  if (child->next_)
    child->next_->prev_ = child->prev_;
  else
    last_ = child->prev_;
  child->parent_ = child->prev_ = child->next_ = nullptr;
  childrenChanged(-1);
  loseJoin();
}

qvNodeImpl* qvNodeImpl::removeChild(qvNodeImpl* oldChild) {
  checkWritable();
  if (!oldChild || oldChild->parent_ != this) QvExThrow(30216);
  document()->checkStreamGuard(this);
  unlink(oldChild);
  return oldChild;
}

qvNodeImpl* qvNodeImpl::replaceChild(qvNodeImpl* newChild, qvNodeImpl* oldChild) {
  qvNodeImpl* after = oldChild ? oldChild->next_ : nullptr;
  if (after == newChild) after = newChild ? newChild->next_ : nullptr;
  removeChild(oldChild);
  insertBefore(newChild, after);
  return oldChild;
}

void qvNodeImpl::appendClonedChildren(const qvNodeImpl& from, int deep) {
  if (!deep) return;
  for (qvNodeImpl* c = from.first_; c; c = c->next_) linkBefore(c->cloneNode(deep), nullptr);
}

int qvNodeImpl::saveToStream(qvStreamFile&, long) { return 0; }

// ---- names

qvString qvNodeImpl::getPrefix() const {
  const NodeType t = nodeType();
  if (t != kElement && t != kAttribute) return qvString();
  uint32_t colon = 0;
  if (!text_.CharInString(u':', colon, 0)) return qvString();
  return text_.Substring(0, colon);
}

qvString qvNodeImpl::getLocalName() const {
  const NodeType t = nodeType();
  if (t != kElement && t != kAttribute) return nodeName();
  // Asked of every value's name: the name is scanned once for its colons, and a name
  // without a prefix (the usual one) is handed out as it is.
  const std::u16string_view name(static_cast<const char16_t*>(text_), text_.Length());
  const size_t colon = name.find(u':');
  if (colon == std::u16string_view::npos) return text_;
  size_t end = name.find(u':', colon + 1);
  if (end == std::u16string_view::npos) end = name.size();
  return text_.Substring(static_cast<uint32_t>(colon + 1), static_cast<uint32_t>(end - colon - 1));
}

void qvNodeImpl::checkName() const {
  const qvString& name = nodeName();
  if (!IsXmlName(name)) QvExThrow(30411);
  uint32_t colon = 0;
  if (!name.CharInString(u':', colon, 0)) return;
  if (const qvString* uri = nameSpacePtr(); uri && !uri->IsEmpty()) return;
  if (nodeType() == kAttribute && name.Length() > 6 && name.Substring(0, 6) == qvString(u"xmlns:")) return;
  QvExThrow(30411);
}

void qvNodeImpl::setNodeName(const qvString& name) {
  const NodeType t = nodeType();
  if (t != kElement && t != kAttribute) return;
  text_ = name;
  qvNamesChanged();
  checkName();
}

// ---- lifetime

void qvNodeImpl::takeDown(std::vector<qvNodeImpl*>&) {}

namespace {

// A lone text (every blank a data load drops, every value's text in a record let go) has
// no children, is in no register and hands out nothing when taken down: it can go at once,
// as the walk below would take it.
bool IsLoneText(const qvNodeImpl* n) {
  return !n->getFirstChild() && (n->nodeType() == qvNodeImpl::kText || n->nodeType() == qvNodeImpl::kCData) &&
         !n->flag(qvNodeImpl::kRegistered);
}

}  // namespace

int qvNodeImpl::deleteIfDetached(qvNodeImpl* node) {
  if (!node || node->attachedTo() || node->flag(kHeldByParser) || node->refCount() != 0) return 0;
  // Nothing holds a lone text let go: the guard only keeps temporary handles from ending it twice.
  const auto takeLoneText = [](qvNodeImpl* t) {
    if (!IsLoneText(t)) return false;
    t->setFlag(kReadOnly, 0);
    t->setGuard();
    delete t;
    return true;
  };
  if (takeLoneText(node)) return 1;
  // n is the node being taken down; work holds the ones waiting (its ancestors on the way
  // down, and orphans), so that a lone leaf, the usual case, needs no list.
  std::vector<qvNodeImpl*> work;
  // Kept across the nodes taken down: most add none, and none needs a list of its own.
  std::vector<qvNodeImpl*> orphans;
  qvNodeImpl* n = node;
  while (n) {
    if (qvNodeImpl* c = n->first_) {
      // n goes once its children are out: its first child leaves it without the upkeep
      // of n's own list (its index, its last child) that unlink would do.
      n->first_ = c->next_;
      if (c->next_) c->next_->prev_ = nullptr;
      else n->last_ = nullptr;
      c->parent_ = c->next_ = nullptr;
      if (c->refCount() == 0 && !c->flag(kHeldByParser)) {
        // A lone text goes here rather than after a turn through the list: the same steps.
        if (takeLoneText(c)) continue;
        work.push_back(n);
        n = c;
      }
      continue;
    }
    if (n->flag(kRegistered) && n->owner_) n->owner_->unregisterElement(static_cast<qvElementImpl*>(n));
    n->setFlag(kRegistered, 0);
    n->setFlag(kReadOnly, 0);
    // Its peer links go with it (the peer destructor unlinks them): nothing on the way
    // there, the attributes handed out included, follows them.
    orphans.clear();
    n->takeDown(orphans);
    for (qvNodeImpl* o : orphans)
      if (o->refCount() == 0) work.push_back(o);
    // Nothing holds it: the guard only keeps temporary handles from ending it twice.
    n->setGuard();
    delete n;
    n = nullptr;
    if (!work.empty()) {
      n = work.back();
      work.pop_back();
    }
  }
  return 1;
}
