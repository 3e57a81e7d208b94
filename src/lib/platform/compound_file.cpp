/*
 * Implements storages and streams over a compound document held in memory as a tree of nodes.
 * Opening a file builds the document; storages opened from it share that document and point at
 * their own nodes. A stream that may write works on a private buffer, which Flush or Close puts
 * into its node, marking the document changed. The file itself is written only when the outermost
 * storage closes, so writing streams must be flushed or closed before that.
 */
#include "lib/platform/compound_file.h"

#include <algorithm>
#include <cstring>

#include "lib/core/unique_id.h"
#include "lib/platform/compound_tree.h"
#include "lib/platform/property_store.h"

namespace {

constexpr uint16_t kCfNotOpen = 16656;
constexpr uint16_t kCfSeekFailed = 16645;
constexpr uint16_t kCfWriteFailed = 16648;
constexpr uint16_t kCfSizeFailed = 16653;
constexpr uint16_t kCfDeleteFailed = 16664;
constexpr uint16_t kCfRenameFailed = 16665;
constexpr uint16_t kCfElementFailed = 16667;
constexpr int64_t kCfLargest = INT32_MAX;  // positions are 32-bit

int AccessCode(const qvFileMode& mode) {
  return mode.Access() == qvFileMode::kRead ? 0 : mode.Access() == qvFileMode::kWrite ? 1 : 2;
}

}  // namespace

qvStructFileImpl* qvNewCompoundStructFileImpl() { return new qvMsCFStructFileImpl(); }

// Used for sub-storages: outermost_ stays 0, so closing one only lets go of its node and does not
// write the file.
qvMsCFStructFileImpl::qvMsCFStructFileImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> node,
                                           const qvString& name, const qvFileMode& mode)
    : doc_(std::move(doc)), node_(std::move(node)), mode_(mode) {
  name_ = name;
}

// A caller that must learn of a failed write has to call Close itself.
qvMsCFStructFileImpl::~qvMsCFStructFileImpl() {
  try {
    Close();
  } catch (const qvException&) {
  }
}

int qvMsCFStructFileImpl::Open(const qvString& name, const qvFileMode& mode) {
  auto doc = std::make_shared<CompoundDocument>(name, AccessCode(mode));
  // The document is built in a local first: if its constructor throws, the members keep their old
  // values.
  node_ = doc->Root();
  doc_ = std::move(doc);
  mode_ = mode;
  outermost_ = 1;
  name_ = name;
  return 1;
}

// The file is written when its outermost storage closes; the tree goes either way, and a
// failed write leaves the previous file as it was.
int qvMsCFStructFileImpl::Close() {
  // The members are cleared before WriteOut can throw, so the destructor's later Close finds no
  // document and does not try the write again.
  std::shared_ptr<CompoundDocument> doc = std::move(doc_);
  node_.reset();
  const int outermost = outermost_;
  outermost_ = 0;
  name_.Empty();
  // A file opened for write is written even when nothing was put in it, since the new empty tree
  // is its content. One opened read-write is written only after a change.
  if (doc && outermost && doc->Writable() && (mode_.Access() == qvFileMode::kWrite || doc->IsChanged())) doc->WriteOut();
  return 1;
}

CompoundNode& qvMsCFStructFileImpl::Node() const {
  if (!node_) CompoundFail(kCfNotOpen, name_, nullptr);
  return *node_;
}

void qvMsCFStructFileImpl::Fail(uint16_t id, const qvString& element) const { CompoundFail(id, element, nullptr); }

std::shared_ptr<CompoundNode> qvMsCFStructFileImpl::Element(const qvString& name, const qvFileMode& mode, int storage,
                                                             uint16_t error) {
  CompoundNode& dir = Node();
  CompoundDocument::CheckName(name);
  if (mode.Access() != qvFileMode::kRead && !doc_->Writable()) Fail(error, name);
  if (mode.Access() == qvFileMode::kWrite) {
    auto made = std::make_shared<CompoundNode>();
    made->name = name;
    made->storage = storage;
    // Removed by name, whatever its kind, before the new node goes in, so the directory does not
    // hold two elements of that name.
    dir.Remove(name);
    dir.children.push_back(made);
    doc_->Changed();
    return made;
  }
  std::shared_ptr<CompoundNode> found = dir.Child(name);
  // A stream asked for as a storage, or the reverse, fails with the same error as a missing name.
  if (!found || found->storage != storage) Fail(error, name);
  return found;
}

void qvMsCFStructFileImpl::DeleteElement(const qvString& name) {
  CompoundNode& dir = Node();
  if (!doc_->Writable() || !dir.Child(name)) Fail(kCfDeleteFailed, name);
  dir.Remove(name);
  doc_->Changed();
}

void qvMsCFStructFileImpl::RenameElement(const qvString& from, const qvString& to) {
  CompoundNode& dir = Node();
  std::shared_ptr<CompoundNode> found = dir.Child(from);
  // A new name that already finds this same element is allowed; one that finds another is refused.
  if (!doc_->Writable() || !found || (dir.Child(to) && dir.Child(to) != found)) Fail(kCfRenameFailed, from);
  try {
    CompoundDocument::CheckName(to);
  } catch (const qvExFull&) {
    // Turns CheckName's own error into the rename error, naming the new name instead of the old
    // one.
    Fail(kCfRenameFailed, to);
  }
  found->name = to;
  doc_->Changed();
}

void qvMsCFStructFileImpl::Enumerate(qvCollection<qvString>& names) {
  CompoundNode& dir = Node();
  names.SetCount(0);
  for (const auto& c : dir.children) names.Append(c->name);
}

qvStreamFileImpl* qvMsCFStructFileImpl::OpenStream(const qvString& name, const qvFileMode& mode) {
  std::shared_ptr<CompoundNode> node = Element(name, mode, 0, kCfElementFailed);
  return new qvMsCFStreamFileImpl(doc_, node, name, mode);
}

qvStructFileImpl* qvMsCFStructFileImpl::OpenStorage(const qvString& name, const qvFileMode& mode) {
  std::shared_ptr<CompoundNode> node = Element(name, mode, 1, kCfElementFailed);
  return new qvMsCFStructFileImpl(doc_, node, name, mode);
}

qvPropertySetImpl* qvMsCFStructFileImpl::OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) {
  // Called only for its check: it raises 16656 when the storage is not open.
  Node();
  return qvNewCompoundPropertySet(doc_, node_, id, mode);
}

qvMsCFStreamFileImpl::qvMsCFStreamFileImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> node,
                                           const qvString& name, const qvFileMode& mode)
    : doc_(std::move(doc)), node_(std::move(node)), writable_(mode.Access() != qvFileMode::kRead) {
  name_ = name;
  // A stream opened for reading reads the tree's bytes; one that may write has its own.
  if (mode.Access() == qvFileMode::kReadWrite) bytes_ = doc_->Bytes(*node_);
  else if (mode.Access() == qvFileMode::kRead) doc_->Bytes(*node_);
}

// A writer sees its own unflushed changes, while a reader sees whatever the node holds now,
// including what another stream has flushed to it.
const std::vector<unsigned char>& qvMsCFStreamFileImpl::Data() const { return writable_ ? bytes_ : node_->bytes; }

qvMsCFStreamFileImpl::~qvMsCFStreamFileImpl() {
  try {
    Close();
  } catch (const qvException&) {
  }
}

void qvMsCFStreamFileImpl::Held() const {
  if (!node_) Fail(kCfNotOpen);
}

void qvMsCFStreamFileImpl::Fail(uint16_t id) const { CompoundFail(id, name_, nullptr); }

// The bytes go to the tree without a copy: the stream is done with them.
int qvMsCFStreamFileImpl::Close() {
  end_ = 0;
  // A stream that may write counts as a change when it closes, even if nothing was written through
  // it.
  if (node_ && writable_) {
    node_->bytes = std::move(bytes_);
    node_->loaded = 1;
    node_->source = GsfRef();
    if (doc_) doc_->Changed();
  }
  node_.reset();
  doc_.reset();
  bytes_.clear();
  at_ = 0;
  name_.Empty();
  return 1;
}

void qvMsCFStreamFileImpl::Flush() {
  Held();
  end_ = 0;
  if (!writable_) return;
  // Copied, not moved as in Close, because the stream goes on using its buffer.
  node_->bytes = bytes_;
  node_->loaded = 1;
  node_->source = GsfRef();
  if (doc_) doc_->Changed();
}

// Worked out in 64 bits so the sum cannot wrap: 2,000,000,000 plus 2,000,000,000 gives
// 4,000,000,000, which the callers refuse. With 100 bytes, an offset of -10 from the end gives 90.
int64_t qvMsCFStreamFileImpl::Resolve(const qvFilePosition& p) const {
  const int64_t base = p.GetBase() == qvFilePosition::kStart     ? 0
                       : p.GetBase() == qvFilePosition::kCurrent ? static_cast<int64_t>(at_)
                                                                 : static_cast<int64_t>(Data().size());
  return base + p.GetOffset();
}

void qvMsCFStreamFileImpl::SetPosition(const qvFilePosition& p) {
  Held();
  end_ = 0;
  const int64_t to = Resolve(p);
  // A position past the end is allowed: Read there gives 0 bytes, and Write fills the gap.
  if (to < 0 || to > kCfLargest) Fail(kCfSeekFailed);
  at_ = static_cast<size_t>(to);
}

qvFilePosition qvMsCFStreamFileImpl::GetPosition() {
  Held();
  return qvFilePosition(static_cast<int32_t>(at_), qvFilePosition::kStart);
}

void qvMsCFStreamFileImpl::ChangeSize(const qvFilePosition& size) {
  Held();
  end_ = 0;
  const int64_t to = Resolve(size);
  if (!writable_ || to < 0 || to > kCfLargest) Fail(kCfSizeFailed);
  // Growing adds zero bytes. Shrinking may leave the position past the new end, so it is then
  // pulled back to it.
  bytes_.resize(static_cast<size_t>(to));
  if (at_ > bytes_.size()) at_ = bytes_.size();
}

uint32_t qvMsCFStreamFileImpl::Read(void* to, uint32_t n) {
  Held();
  const std::vector<unsigned char>& data = Data();
  const size_t left = at_ < data.size() ? data.size() - at_ : 0;
  const uint32_t k = static_cast<uint32_t>(std::min<size_t>(left, n));
  if (k) std::memcpy(to, data.data() + at_, k);
  at_ += k;
  // The end is noted only when a read falls short. With 10 bytes and the position at 8, asking for
  // 5 gives 2 and sets the flag; asking for exactly 2 leaves it clear.
  end_ = k < n;
  return k;
}

void qvMsCFStreamFileImpl::Write(const void* from, uint32_t n) {
  Held();
  end_ = 0;
  if (!writable_ || static_cast<int64_t>(at_) + n > kCfLargest) Fail(kCfWriteFailed);
  // resize fills with zeros: writing 2 bytes at position 10 of a 4-byte stream makes it 12 long,
  // with bytes 4 to 9 zero.
  if (at_ + n > bytes_.size()) bytes_.resize(at_ + n);
  if (n) std::memcpy(bytes_.data() + at_, from, n);
  at_ += n;
}

std::shared_ptr<CompoundNode> qvMsCFStreamFileImpl::DetachNode() {
  end_ = 0;
  // Flushed first, so the node handed out carries the stream's latest bytes.
  if (node_ && writable_) Flush();
  std::shared_ptr<CompoundNode> node = std::move(node_);
  node_.reset();
  bytes_.clear();
  at_ = 0;
  return node;
}

int qvMsCFStreamFileImpl::AttachNode(std::shared_ptr<CompoundNode> stream) {
  end_ = 0;
  // A storage, or a node whose bytes are not loaded, is not taken and whatever was held stays; the
  // answer then speaks of that older stream.
  if (stream && !stream->storage && stream->loaded) {
    node_ = std::move(stream);
    if (writable_) bytes_ = node_->bytes;
    at_ = 0;
  }
  return node_ != nullptr;
}

int qvMsCFStreamFileImpl::Attach(const qvStreamVariant& handle, const qvString&, const qvFileMode&) {
  // The cast gives null for a handle of another kind, and for none at all, so both answer 0.
  const auto* h = dynamic_cast<const qvStreamIStream*>(handle.Handle());
  return h ? AttachNode(h->Stream()) : 0;
}

void qvMsCFStreamFileImpl::Detach(qvStreamVariant& handle) { handle = qvStreamVariant(qvStreamIStream(DetachNode())); }
