// Foreign nodes, their application objects and the node made from a binary block.
#include "lib/data/foreign_node.h"

#include <memory>

#include "lib/core/blob.h"
#include "lib/core/collection.h"
#include "lib/core/qvexception.h"
#include "lib/data/data_note.h"
#include "lib/data/data_ole.h"
#include "lib/platform/memory_stream.h"

qvDataForeignNode::qvDataForeignNode(qvDataForeignAppObj* app) {
  if (app) AttachDependent(app);
}

qvDataForeignNode::qvDataForeignNode(const qvDataForeignNode& o) : qvDataNode(o), format_(o.format_) {}

qvDataForeignNode& qvDataForeignNode::operator=(const qvDataForeignNode& o) {
  if (this == &o) return *this;
  qvDataNode::operator=(o);
  format_ = o.format_;
  return *this;
}

// The application object is looked up first, since it can't be found through the dependents once
// they are broken. Breaking the tie before the delete makes its destructor find no subject and
// return, so it does not delete this node a second time.
qvDataForeignNode::~qvDataForeignNode() {
  qvDataForeignAppObj* app = ForeignAppObj();
  BreakDependencies();
  delete app;
}

// The binding has no member of its own; it lives in the dependency list. Only the first dependent
// is looked at, so one of another class there gives null. The cast is needed because
// EnumDependents is not const.
qvDataForeignAppObj* qvDataForeignNode::ForeignAppObj() const {
  qvPtrArray<qvDependentBase*> dependents;
  const_cast<qvDataForeignNode*>(this)->EnumDependents(dependents);
  return dependents.Count() ? dynamic_cast<qvDataForeignAppObj*>(dependents[0]) : nullptr;
}

void qvDataForeignNode::UpdateFromApp() const {
  if (qvDataForeignAppObj* app = ForeignAppObj()) app->UpdateForeignNode();
}

void qvDataForeignNode::FileSave(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  // Bit 0 asks for the type id, which the line above has already handled. It is cleared here so
  // that the node part does not write the id again.
  qvDataNode::FileSave(f, flags & ~1ul);
  f->WriteNum(int32_t{0});
  f->WriteNum(static_cast<int32_t>(format_));
  f->EndSerialize();
}

void qvDataForeignNode::FileRead(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataNode::FileRead(f);
  // The older binary form holds no version numbers, so SetBinary turns this off while it reads
  // one. Reading a version there would swallow the data format.
  if (VersionRecorded()) {
    uint32_t version = 0;
    f->ReadNum(&version);
  }
  int32_t format = 0;
  f->ReadNum(&format);
  // Keeps the enum within 0 to 3: a stored 7, for example, becomes kDataFormatNone.
  format_ = format >= kDataFormatNone && format <= kDataFormatBoth ? static_cast<qvDataFormat>(format) : kDataFormatNone;
  f->EndDeserialize();
}

namespace {

// Unlocks the blob when the reading ends, however it ends.
class BlobLock {
 public:
  explicit BlobLock(qvBlob& blob) : blob_(blob), bytes_(static_cast<const char*>(blob.Lock())) {}
  ~BlobLock() { blob_.Unlock(); }
  BlobLock(const BlobLock&) = delete;
  BlobLock& operator=(const BlobLock&) = delete;
  const char* Bytes() const { return bytes_; }

 private:
  qvBlob& blob_;
  const char* bytes_;
};

constexpr unsigned char kOlderForm = 0x0E;

}  // namespace

// The first byte picks the form. The new node stays in a unique_ptr until the return, so an
// exception during reading frees it, while BlobLock gives the bytes back.
qvDataForeignNode* qvDataForeignNode::SetBinary(qvBlob* blob) {
  if (!blob) QvExThrow(qvFormat(qvDataMsg::kNotForeignBlock) << int32_t{0});
  const uint32_t size = static_cast<uint32_t>(blob->Size());
  BlobLock lock(*blob);
  if (!lock.Bytes() || size == 0) QvExThrow(qvFormat(qvDataMsg::kNotForeignBlock) << int32_t{0});
  qvFixedMemoryStreamFile in(lock.Bytes(), size);
  unsigned char first = 0;
  in.Read(&first);
  if (first == kOlderForm) {
    unsigned char ignored = 0;
    in.Read(&ignored);
    auto ole = std::make_unique<qvDataOle>();
    ole->VersionRecorded(0);
    ole->FileRead(&in);
    // Later reads of this node expect the version number that FileSave writes.
    ole->VersionRecorded(1);
    return ole.release();
  }
  // Both values are read only to move on: 1 + 4 + 4 bytes bring the stream to offset 9, where the
  // record starts.
  uint32_t length = 0, constant = 0;
  in >> length >> constant;
  in.BeginDeserialize();
  in.PushInCount(1);
  // FileRead does not read the type id, so it is taken here, where it also chooses the class to
  // make.
  uint16_t type = 0;
  in >> type;
  std::unique_ptr<qvDataForeignNode> node;
  if (type == qvDataType::kOle) node = std::make_unique<qvDataOle>();
  else if (type == qvDataType::kVorlNote) node = std::make_unique<qvDataVorlNote>();
  else QvExThrow(qvFormat(qvDataMsg::kNotForeignBlock) << int32_t{type});
  node->FileRead(&in);
  in.EndDeserialize();
  return node.release();
}

qvDataForeignAppObj::qvDataForeignAppObj(qvDataForeignNode* node) {
  if (node) node->AttachDependent(this);
}

// Mirrors the node's destructor: detaching first keeps the node from finding this object and
// deleting it again.
qvDataForeignAppObj::~qvDataForeignAppObj() {
  qvDataForeignNode* node = DataForeignNode();
  if (!node) return;
  node->DetachDependent(this);
  delete node;
}

qvDataForeignNode* qvDataForeignAppObj::DataForeignNode() const {
  return HasSubject() ? dynamic_cast<qvDataForeignNode*>(Subject()) : nullptr;
}

void qvDataForeignAppObj::Serialize(qvStreamFile* f, unsigned long) const {
  qvDataForeignNode* node = DataForeignNode();
  if (!node) QvExThrow(qvDataMsg::kAppObjUnbound);
  // The caller's flags are ignored: the type id is always asked for, because Deserialize chooses
  // the class by it.
  node->Serialize(f, 1);
}

void qvDataForeignAppObj::Deserialize(qvStreamFile* f) {
  std::unique_ptr<qvArchObj> made(qvArchObj::DeserializeByType(f));
  auto* node = dynamic_cast<qvDataForeignNode*>(made.get());
  // Thrown before the old node is touched, so a wrong type leaves the present binding as it was.
  if (!node) QvExThrow(qvFormat(qvDataMsg::kNotDataNode) << int32_t{made->Type()});
  made.release();
  if (qvDataForeignNode* old = DataForeignNode()) {
    // Without this the old node's destructor would delete this object in the middle of its own
    // call.
    old->DetachDependent(this);
    delete old;
  }
  node->AttachDependent(this);
}
