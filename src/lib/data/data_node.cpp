// The node base: names and their hash, change and lock state, the archive record.
#include "lib/data/data_node.h"

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/data/data_application.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/platform/stream_file.h"

// The first 64 units, each in lower case, weighted by their place (no lower-case copy of
// the name is made).
uint32_t HashName(const qvString& name) {
  // Each unit counts by its place, so "ab" gives 1*97 + 2*98 = 293 but "ba" gives 292. "AB" also
  // gives 293, and names that differ only after unit 64 share a hash, so an equal hash never
  // proves an equal name.
  const uint32_t n = name.Length() < 64 ? name.Length() : 64;
  uint32_t hash = 0;
  for (uint32_t i = 0; i < n; ++i) hash += (i + 1) * static_cast<uint32_t>(qvCharConverter::ToLower(name[i]));
  return hash;
}

void qvDataObj::DataApplication(qvDataApplication* app) {
  application_ = app;
  if (app) id_ = app->NewDataId();
}

qvDataNode::qvDataNode(qvIntDataNode* parent, const qvString& name) : parent_(parent), name_(name) {
  hash_ = name.IsEmpty() ? 0 : HashName(name);
}

qvDataNode::~qvDataNode() {
  if (parent_) parent_->removeNode(this);
}

qvDataNode& qvDataNode::operator=(const qvDataNode& o) {
  // Only the name is taken over: parent, data id, application, file position and the loaded flag
  // stay those of the target.
  if (this != &o) Name(o.name_);
  matched_ = 0;
  changes_ = 0;
  locks_ = 0;
  return *this;
}

void qvDataNode::Name(const qvString& name) {
  name_ = name;
  hash_ = name.IsEmpty() ? 0 : HashName(name);
}

// Swaps the pointer alone and hands back the old parent; no child list is touched, unlike in
// moveNode.
qvIntDataNode* qvDataNode::Parent(qvIntDataNode* p) {
  qvIntDataNode* old = parent_;
  parent_ = p;
  return old;
}

const qvDataSet* qvDataNode::DataSet() const {
  for (const qvDataNode* n = this; n; n = n->parent_)
    if (n->Type() == qvDataType::kSet) return static_cast<const qvDataSet*>(n);
  return nullptr;
}

qvDataSet* qvDataNode::DataSet() { return const_cast<qvDataSet*>(static_cast<const qvDataNode*>(this)->DataSet()); }

// The result 0 means either the first child or a node without a parent, so callers must check
// Parent() to tell them apart.
uint32_t qvDataNode::Position() const {
  if (!parent_) return 0;
  const qvDataNodeList& list = parent_->Children();
  for (uint32_t i = 0; i < list.Count(); ++i)
    if (list[i] == this) return i;
  return 0;
}

void qvDataNode::moveNode(qvIntDataNode* newParent) {
  if (parent_) parent_->removeNode(this);
  if (newParent) newParent->appendNode(this);
}

void qvDataNode::Changed() {
  // Only the step from unchanged to changed goes up to the parent, so calling this repeatedly adds
  // this node to the parent's count once.
  if (changes_ != 0) return;
  changes_ = 1;
  if (parent_) parent_->Changed(1);
}

void qvDataNode::SetDataFile(qvDataStreamFile& s) { SetDataFilePos(s, s.Position()); }

void qvDataNode::SetDataFilePos(qvDataStreamFile& s, const qvFilePosition& p) {
  stream_ = &s;
  position_ = p;
}

void qvDataNode::Load() {
  if (stream_) Load(*stream_, position_);
}

void qvDataNode::Lock() {
  if (!loaded_) QvExThrow(qvDataMsg::kLockNotLoaded);
  ++locks_;
}

void qvDataNode::UnLock() {
  if (locks_ <= 0) QvExThrow(qvDataMsg::kUnlockNotLocked);
  // Locks nest: after two Lock calls the first UnLock leaves 1 and keeps the content, the second
  // reaches 0 and unloads. A node with no stream stays loaded, as Load would have nowhere to read
  // it from.
  if (--locks_ == 0 && stream_) UnLoad(*stream_);
}

int qvDataNode::EnumFields(int (*)(qvDataFieldNode*, void*), void*) { return 1; }

int qvDataNode::EnumNodes(uint16_t type, int (*fn)(qvDataNode*, void*), void* context) {
  return IsDerivedFrom(type) ? fn(this, context) : 1;
}

qvDataNode* qvDataNode::lookupType(uint16_t type, int32_t& n) {
  // The count n is shared by reference across a walk and falls only on a type match. With n = 2
  // the first match lowers it to 1 and gives null, the second reaches 0 and is returned.
  if (Type() == type && --n == 0) return this;
  return nullptr;
}

qvDataFieldNode* qvDataNode::lookupField(const qvString&, uint32_t, int32_t&) { return nullptr; }

int qvDataNode::CheckName(const qvString& name, uint32_t hash) const {
  // Different hashes rule a name out without comparing text; a 0 on either side means no hash is
  // known, so the text decides.
  if (hash != 0 && hash_ != 0 && hash != hash_) return 0;
  return name == name_;
}

void qvDataNode::FileSave(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  f->WriteNum(int32_t{0});
  StringFileSave(name_, f, 0);
  f->WriteNum(changes_);
  f->EndSerialize();
}

void qvDataNode::FileRead(qvStreamFile* f) {
  f->BeginDeserialize();
  if (versioned_) {
    uint32_t version = 0;
    f->ReadNum(&version);
  }
  qvString name;
  StringFileRead(name, f);
  // Set through Name so that the hash follows the name read.
  Name(name);
  f->ReadNum(&changes_);
  f->EndDeserialize();
}
