// Node lists: the live view of a node's children, whose changes go through that node, and
// free lists that only hold handles; the subtree walk that fills a free list through a
// filter.
#include <utility>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_arrays.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

// The defaults let a filter override just what it needs: left as they are, they take each node, go
// below each node and let the walk run to its end. For each child the walk asks checkFinished
// first, then accept, then checkChildren.
int KivoNodeListFilter::accept(KivoNode&) const { return 1; }
int KivoNodeListFilter::checkChildren(KivoNode&) const { return 1; }
int KivoNodeListFilter::checkFinished() const { return 0; }
void KivoNodeListFilter::init() {}

int KivoTagnameFilter::accept(KivoNode& node) const { return node.isSameClass(tag_); }

KivoNodeListImpl::KivoNodeListImpl(const qvObjArrayList& nodes, const KivoNode& owner) : nodes_(nodes), owner_(owner) {}

const qvString& KivoNodeListImpl::getClassName() const {
  static const qvThreadSafeString kName(u"nodeList");
  return kName;
}

KivoNodeList::KivoNodeList() : KivoObject(new KivoNodeListImpl(qvObjArrayList(4), KivoNode())) {}

KivoNodeList::KivoNodeList(const qvObjArrayList& nodes) : KivoObject(new KivoNodeListImpl(nodes, KivoNode())) {}

KivoNodeList::KivoNodeList(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoNodeListImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoNodeList KivoNodeList::ownedBy(KivoNodeImpl* owner) {
  // The list shares the owner's: one made for a leaf sees the children it gets later.
  qvObjArrayList& children = owner->childNodes();
  // A leaf may have no array yet. The empty one is stored in the node through the reference first,
  // so that node and list hold the same array; one given to the list alone would stay empty when
  // children come.
  if (children.isNull()) children = qvObjArrayList(0u);
  return KivoNodeList(new KivoNodeListImpl(children, KivoNode(owner)));
}

qvObjArrayList KivoNodeList::childNodes() const { return listImpl()->nodes_; }

unsigned KivoNodeList::length() const {
  const qvObjArrayList& nodes = listImpl()->nodes_;
  return nodes.isNull() ? 0 : nodes.size();
}

// Positions count from 1: item(1) reads slot 0, and 0 or a number past length() raises
// kIndexOutOfRange.
KivoNode KivoNodeList::item(unsigned i) const {
  if (i == 0 || i > length()) QvExThrow(KivoMsg::kIndexOutOfRange);
  return KivoNode(listImpl()->nodes_.get(i - 1));
}

KivoNode KivoNodeList::getNamedItem(const qvString& name) const {
  if (name.IsNull()) return KivoNode();
  for (unsigned i = 1, n = length(); i <= n; ++i) {
    KivoNode node = item(i);
    if (KivoSameName(node.getName(), name)) return node;
  }
  return KivoNode();
}

// The result has no owner even when this list has one, so append and remove on it change its own
// array and not the tree.
KivoNodeList KivoNodeList::clone() const {
  const qvObjArrayList& nodes = listImpl()->nodes_;
  return KivoNodeList(nodes.isNull() ? qvObjArrayList(4) : nodes.clone());
}

void KivoNodeList::append(KivoNode node) {
  KivoNodeListImpl* l = listImpl();
  // A free list just takes the handle and the node keeps its parent. With an owner, the 1 asks for
  // the class check, and the node leaves its old parent.
  if (l->owner_.isNull()) KivoAddGrowing(l->nodes_, node);
  else l->owner_.appendNode(node, 1);
}

void KivoNodeList::remove(KivoNode node) {
  KivoNodeListImpl* l = listImpl();
  if (l->owner_.isNull()) {
    l->nodes_.remove(static_cast<const qvObjWrap&>(node));
    return;
  }
  // Removing a node takes it from whatever parent it has, so a node from elsewhere is refused
  // before that.
  if (node.getParent() != l->owner_) QvExThrow(KivoMsg::kListRemoveOtherParent);
  node.remove();
}

void KivoNodeList::insert(KivoNode node, const KivoNode& before) {
  KivoNodeListImpl* l = listImpl();
  KivoNode parent = before.getParent();
  if (l->owner_.isNull()) {
    if (parent.isNull()) QvExThrow(KivoMsg::kNullHandle);
    // From here on append and remove go through that parent, and filterNodes refuses the list.
    l->owner_ = parent;
  } else if (parent != l->owner_) {
    QvExThrow(KivoMsg::kListInsertOtherParent);
  }
  l->owner_.insertNode(node, before);
}

// Results are added to what the list already holds. `start` itself is not offered to the filter,
// only what lies below it. Depth 0 means no limit; with depth 1 the children are offered, but
// their own level is 2 and is popped before a grandchild is read.
void KivoNodeList::filterNodes(KivoNodeListFilter* filter, KivoNode& start, long depth) {
  KivoNodeListImpl* l = listImpl();
  // An owner's array must change together with the parent links and the DOM, which adding bare
  // handles would skip.
  if (!l->owner_.isNull()) QvExThrow(KivoMsg::kOwnedListCannotCollect);
  struct CollectAll : KivoNodeListFilter {};
  CollectAll all;
  KivoNodeListFilter* f = filter ? filter : &all;
  // Clears what an earlier walk left, such as the found_ mark of KivoProtoFilter, so that one
  // filter can serve several walks.
  f->init();
  l->filter_ = f;
  struct Level {
    KivoNodeImpl* node;
    uint32_t next;
    long level;
  };
  // Depth first with a stack of its own: a node goes in before its descendants.
  std::vector<Level> stack{{start.nodeImpl(), 0, 1}};
  try {
    while (!stack.empty()) {
      // `at` refers into the stack, which push_back may move: it is fetched anew each round and
      // not used after the push.
      Level& at = stack.back();
      const qvObjArrayList& kids = at.node->childNodes();
      if ((depth != 0 && depth < at.level) || at.next >= (kids.isNull() ? 0 : kids.size())) {
        stack.pop_back();
        continue;
      }
      if (f->checkFinished()) break;
      KivoNode child(kids.get(at.next++));
      if (f->accept(child)) KivoAddGrowing(l->nodes_, child);
      // Asked whatever accept said: a node left out can still have descendants that are taken.
      if (f->checkChildren(child)) {
        const long level = at.level + 1;
        stack.push_back({child.nodeImpl(), 0, level});
      }
    }
  } catch (...) {
    // The filter may be `all`, which ends with this call, so the pointer is cleared on this way
    // out too.
    l->filter_ = nullptr;
    throw;
  }
  l->filter_ = nullptr;
}
