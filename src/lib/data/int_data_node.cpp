// The interior node: its ordered, owned children, the generic parse loop, the walks over
// the subtree, two-pass output and the archive record of a subtree.
#include <bit>
#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_node.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_walk.h"
#include "lib/platform/stream_file.h"

namespace {

// Data trees nest a few levels (data set, record, sections, nested sections); an archive
// nesting deeper than this is refused before the stack is spent.
constexpr int kMaxArchiveDepth = 64;
thread_local int g_archiveDepth = 0;

class ArchiveDepth {
 public:
  ArchiveDepth() {
    if (g_archiveDepth >= kMaxArchiveDepth) QvExThrow(qvFormat(qvDataMsg::kArchiveTooDeep) << int32_t{kMaxArchiveDepth});
    ++g_archiveDepth;
  }
  ~ArchiveDepth() { --g_archiveDepth; }
  ArchiveDepth(const ArchiveDepth&) = delete;
  ArchiveDepth& operator=(const ArchiveDepth&) = delete;
};

// Visits every node below root in pre-order without recursion, so that a tree of any
// depth is walked on a bounded stack: visit(child, inner) is given each child and, for
// an interior child, that child as an interior node (else null), and returns non-zero to
// end the walk. The children of an interior child are visited after it.
template <class Visit>
int WalkBelow(const qvIntDataNode* root, Visit visit) {
  struct Frame {
    const qvIntDataNode* node;
    uint32_t next;
  };
  std::vector<Frame> frames{{root, 0}};
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next >= top.node->Children().Count()) {
      frames.pop_back();
      continue;
    }
    qvDataNode* child = top.node->Children()[top.next++];
    qvIntDataNode* inner = child->AsInterior();
    if (visit(child, inner)) return 1;
    if (inner) frames.push_back({inner, 0});
  }
  return 0;
}

}  // namespace

// One child of an archive: its record, its type id, a node of that type reading itself.
qvDataNode* qvDataReadNodeByType(qvStreamFile* f) {
  f->BeginDeserialize();
  f->PushInCount(1);
  std::unique_ptr<qvArchObj> made(qvArchObj::CreateByType(f));
  auto* node = dynamic_cast<qvDataNode*>(made.get());
  if (!node) QvExThrow(qvFormat(qvDataMsg::kNotDataNode) << int32_t{made->Type()});
  node->Deserialize(f);
  f->EndDeserialize();
  made.release();
  return node;
}

qvIntDataNode::~qvIntDataNode() { DeleteChildren(); }

void qvIntDataNode::DeleteChildren() {
  // Every interior node is emptied before it is deleted, its children put on a list of
  // their own, so that deleting a tree of any depth takes no recursion. Children come off
  // from the back, so that each removal is at the end of a list.
  std::vector<qvDataNode*> doomed;
  auto detachChildren = [&doomed](qvIntDataNode& node) {
    while (node.children_.Count()) {
      qvDataNode* child = node.children_.Last();
      node.children_.RemoveLast();
      child->Parent(nullptr);
      doomed.push_back(child);
    }
    node.current_ = nullptr;
  };
  detachChildren(*this);
  while (!doomed.empty()) {
    qvDataNode* node = doomed.back();
    doomed.pop_back();
    if (qvIntDataNode* inner = node->AsInterior()) detachChildren(*inner);
    delete node;
  }
}

void qvIntDataNode::CopyNodePart(const qvIntDataNode& o) {
  qvDataNode::operator=(o);
  IsLoaded(o.IsLoaded());
  VersionRecorded(o.VersionRecorded());
  firstInSet_ = o.firstInSet_;
}

qvDataNode* qvIntDataNode::CurrentChild(qvDataNode* n) {
  qvDataNode* old = current_;
  current_ = n;
  return old;
}

void qvIntDataNode::MakeRoom() {
  // Doubling steps keep appending a long list linear.
  const uint32_t n = children_.Count();
  children_.SetGrowBy(n < 4 ? 4 : std::bit_ceil(n));
}

void qvIntDataNode::Adopt(qvDataNode* n) {
  current_ = n;
  n->Parent(this);
}

void qvIntDataNode::appendNode(qvDataNode* n) {
  if (!n) return;
  MakeRoom();
  children_.Append(n);
  Adopt(n);
}

void qvIntDataNode::insertBeforeNode(uint32_t index, qvDataNode* n) {
  if (!n) return;
  MakeRoom();
  children_.InsertBefore(index, n);
  Adopt(n);
}

void qvIntDataNode::addAfterNode(uint32_t index, qvDataNode* n) {
  if (!n) return;
  MakeRoom();
  children_.InsertAfter(index, n);
  Adopt(n);
}

void qvIntDataNode::removeNode(qvDataNode* n) {
  for (uint32_t i = children_.Count(); i-- > 0;) {
    if (children_[i] != n) continue;
    children_.RemoveAt(i);
    Changed(-n->ChangedVal());
    if (current_ == n) current_ = nullptr;
    return;
  }
}

// The counts of the ancestors are their own: only Changed() of a node sets them.
void qvIntDataNode::Changed(int32_t) {}

qvDataNode* qvIntDataNode::LookupNode(uint32_t index) {
  const uint32_t n = children_.Count();
  if (!n) return nullptr;
  return children_[index < n ? index : n - 1];
}

qvDataNode* qvIntDataNode::LookupType(uint16_t type, int32_t n) { return lookupType(type, n); }

qvDataFieldNode* qvIntDataNode::LookupField(const qvString& name, int32_t n) {
  return lookupField(name, HashName(name), n);
}

void qvIntDataNode::Parse(qvDataStreamFile& stream) {
  while (!stream.AtEof()) {
    const qvString word = stream.ReadNextCmd();
    if (Terminator(word, stream)) break;
    qvDataFactory factory = stream.Registry()->LookupDataCommand(word);
    qvDataNode* node = factory ? factory(stream, word) : new qvDataUnknownCmd(this, stream, word);
    appendNode(node);
    stream.SetLastParsedPos();
  }
}

// The walks below visit interior children themselves (WalkBelow) and leave leaves to
// their own overrides.
int qvIntDataNode::EnumFields(int (*fn)(qvDataFieldNode*, void*), void* context) {
  return !WalkBelow(this, [&](qvDataNode* child, qvIntDataNode* inner) { return !inner && !child->EnumFields(fn, context); });
}

int qvIntDataNode::EnumNodes(uint16_t type, int (*fn)(qvDataNode*, void*), void* context) {
  if (!qvDataNode::EnumNodes(type, fn, context)) return 0;
  return !WalkBelow(this, [&](qvDataNode* child, qvIntDataNode* inner) {
    return inner ? !inner->qvDataNode::EnumNodes(type, fn, context) : !child->EnumNodes(type, fn, context);
  });
}

qvDataNode* qvIntDataNode::lookupType(uint16_t type, int32_t& n) {
  if (qvDataNode* self = qvDataNode::lookupType(type, n)) return self;
  qvDataNode* found = nullptr;
  WalkBelow(this, [&](qvDataNode* child, qvIntDataNode* inner) {
    found = inner ? inner->qvDataNode::lookupType(type, n) : child->lookupType(type, n);
    return found != nullptr;
  });
  return found;
}

qvDataFieldNode* qvIntDataNode::lookupField(const qvString& name, uint32_t hash, int32_t& n) {
  qvDataFieldNode* found = nullptr;
  WalkBelow(this, [&](qvDataNode* child, qvIntDataNode* inner) {
    if (!inner) found = child->lookupField(name, hash, n);
    return found != nullptr;
  });
  return found;
}

void qvIntDataNode::PostProcess() {
  qvDataChildWalk(children_, [](qvDataNode* child) { child->PostProcess(); });
}

void qvIntDataNode::Matched(int m) {
  if (m == 0) WalkBelow(this, [](qvDataNode* child, qvIntDataNode* inner) {
      if (inner) inner->qvDataNode::Matched(0);
      else child->Matched(0);
      return 0;
    });
  qvDataNode::Matched(m);
}

void qvIntDataNode::ResetChanged() {
  qvDataNode::ResetChanged();
  WalkBelow(this, [](qvDataNode* child, qvIntDataNode* inner) {
    if (inner) inner->qvDataNode::ResetChanged();
    else child->ResetChanged();
    return 0;
  });
}

void qvIntDataNode::OutputChildren(qvDataStreamFile& stream, qvDataFileType type) const {
  const qvDataSet* set = DataSet();
  if (set && set->Flatten()) {
    for (uint32_t i = 0; i < children_.Count(); ++i) children_[i]->Output(stream, type);
    return;
  }
  for (uint32_t i = 0; i < children_.Count(); ++i)
    if (children_[i]->Type() != qvDataType::kSect) children_[i]->Output(stream, type);
  for (uint32_t i = 0; i < children_.Count(); ++i)
    if (children_[i]->Type() == qvDataType::kSect) children_[i]->Output(stream, type);
}

void qvIntDataNode::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  OutputStartOfCommand(stream, type);
  OutputChildren(stream, type);
  OutputEndOfCommand(stream, type);
}

void qvIntDataNode::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvDataNode::Serialize(f, flags & ~1ul);
  f->WriteNum(static_cast<int32_t>(children_.Count()));
  for (uint32_t i = 0; i < children_.Count(); ++i) children_[i]->Serialize(f, flags | 1);
  f->EndSerialize();
}

void qvIntDataNode::Deserialize(qvStreamFile* f) {
  ArchiveDepth depth;
  f->BeginDeserialize();
  qvDataNode::Deserialize(f);
  int32_t count = 0;
  f->ReadNum(&count);
  if (count < 0) QvExThrow(qvFormat(qvDataMsg::kBadArchiveCount) << count);
  // Every child takes at least its record's length byte, so the file's end bounds the loop.
  for (int32_t i = 0; i < count; ++i) {
    if (f->AtEof()) QvExThrow(qvFormat(qvDataMsg::kBadArchiveCount) << count);
    appendNode(qvDataReadNodeByType(f));
  }
  f->EndDeserialize();
}

qvDataNodeIter::qvDataNodeIter(qvIntDataNode* node) : qvDataNodeIter(&node->Children(), node) {}

qvDataNodeIter::qvDataNodeIter(qvDataNodeList* list, qvIntDataNode* node)
    : node_(node), stream_(node ? node->DataFile() : nullptr) {
  iter_.Attach(&list->Collection());
  First();
}

qvDataNodeIter::qvDataNodeIter(const qvDataNodeIter& o) : node_(o.node_), stream_(o.stream_) { *this = o; }

qvDataNodeIter& qvDataNodeIter::operator=(const qvDataNodeIter& o) {
  if (this == &o) return *this;
  node_ = o.node_;
  stream_ = o.stream_;
  iter_.Attach(o.iter_.Collection());
  if (iter_.Collection()) iter_.Collection()->CopyPosition(iter_, o.iter_);
  return *this;
}

qvDataNode* qvDataNodeIter::Loaded(void* p) {
  auto* n = static_cast<qvDataNode*>(p);
  if (n && !n->IsLoaded()) n->Load();
  return n;
}

qvDataNode* qvDataNodeIter::First() { return Loaded(iter_.First()); }

qvDataNode* qvDataNodeIter::Next() {
  if (!iter_.IsAttached()) QvIteratorUnattachedException();
  if (!iter_.OnElement()) return Loaded(iter_.Last());
  return Loaded(iter_.Next());
}

qvDataNode* qvDataNodeIter::Previous() { return Loaded(iter_.Prev()); }

qvDataNode* qvDataNodeIter::Last() {
  qvDataNode* last = nullptr;
  for (qvDataNode* n = Next(); n; n = Next()) last = n;
  return last;
}
