// Blob command nodes and the blocks behind the library's blobs.
#include "lib/data/data_blob.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"

namespace {

// A blob's bytes are read this many at a time: a size larger than the file holds fails at
// the file's end, not by allocating it all first.
constexpr uint32_t kBlobReadStep = 1u << 16;

}  // namespace

// Opens the named sub-stream for the object's life. CmdBlob and Output use it the same way: the
// command line with the name stays in the data stream, while the size and the bytes go through
// this second stream.
qvDataSubStream::qvDataSubStream(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) {
  file_.Open(container, name, mode);
}

// Covers the path on which an error skipped Close. An exception that left a destructor would end
// the program, so errors stop here.
qvDataSubStream::~qvDataSubStream() {
  try {
    if (file_.IsOpen()) file_.Close();
  } catch (...) {
  }
}

int64_t qvDataSubStream::Remaining() {
  // Seeks to the end to learn the length, then goes back: at offset 10 of 50 bytes it returns 40.
  const qvFilePosition here = file_.Position();
  file_.Position(qvFilePosition(0, qvFilePosition::kEnd));
  const int64_t end = file_.Position().GetOffset();
  file_.Position(here);
  return end - here.GetOffset();
}

std::unique_ptr<qvBlob> qvDataNewBlob(uint32_t size, const void* bytes) {
  auto blob = std::make_unique<qvBlob>(new qvVarBlobData<qvBinaryInfo>(
      size, qvBinaryInfo(size), qvBinaryInfo::Lock, qvBinaryInfo::UnLock, qvBinaryInfo::Free));
  if (bytes && size) {
    std::memcpy(blob->Lock(), bytes, size);
    blob->Unlock();
  }
  return blob;
}

std::vector<char> qvDataReadBytes(qvStreamFile& f, int32_t size) {
  // Must come before the cast: -1 would turn into 4294967295 wanted bytes.
  if (size < 0) f.Error(qvDataMsg::kFileReadFailed, 1, nullptr);
  std::vector<char> bytes;
  const uint32_t want = static_cast<uint32_t>(size);
  while (bytes.size() < want) {
    // Whole steps, then the rest: 150000 bytes are read as 65536, 65536 and 18928.
    const uint32_t step = std::min<uint32_t>(kBlobReadStep, want - static_cast<uint32_t>(bytes.size()));
    const size_t at = bytes.size();
    bytes.resize(at + step);
    if (f.Read(bytes.data() + at, step) != step) f.Error(qvDataMsg::kFileReadFailed, 1, nullptr);
  }
  return bytes;
}

std::unique_ptr<qvBlob> qvDataReadBlob(qvStreamFile& f, int32_t size) {
  const std::vector<char> bytes = qvDataReadBytes(f, size);
  return qvDataNewBlob(static_cast<uint32_t>(bytes.size()), bytes.data());
}

namespace {

// A block of its own holding the bytes; none for no bytes.
std::unique_ptr<char[]> Block(const std::vector<char>& bytes) {
  // A null block goes with size 0, which is why Output and Serialize test size_ before they touch
  // data_.
  if (bytes.empty()) return nullptr;
  auto block = std::make_unique<char[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

}  // namespace

void qvDataWriteBlob(qvStreamFile& f, qvBlob* blob) {
  const uint32_t size = qvDataBlobSize(blob);
  if (!size) return;
  // The lock is released on both ways out; a failed write unlocks first and then passes the error
  // on.
  const void* bytes = blob->Lock();
  try {
    f.Write(bytes, size);
  } catch (...) {
    blob->Unlock();
    throw;
  }
  blob->Unlock();
}

uint32_t qvDataBlobSize(qvBlob* blob) { return blob && blob->Data() ? static_cast<uint32_t>(blob->Size()) : 0; }

qvStructuredFile* qvDataStreamContainer(qvDataStreamFile& stream) {
  qvStreamFile* file = stream.File();
  return file ? file->Container() : nullptr;
}

qvDataBlobCmd::qvDataBlobCmd(const qvString& name, int32_t size, char* data)
    : size_(size < 0 ? 0 : size), data_(data), name_(name) {}

qvDataBlobCmd& qvDataBlobCmd::operator=(const qvDataBlobCmd& o) {
  // Without this test, self-assignment would free the block at the reset below and then have
  // nothing to copy.
  if (this == &o) return *this;
  qvDataNode::operator=(o);
  size_ = o.size_;
  name_ = o.name_;
  data_.reset();
  if (o.data_ && size_ > 0) {
    data_ = std::make_unique<char[]>(static_cast<size_t>(size_));
    std::memcpy(data_.get(), o.data_.get(), static_cast<size_t>(size_));
  }
  return *this;
}

qvDataNode* qvDataBlobCmd::CmdBlob(qvDataStreamFile& stream, const qvString&) {
  qvStructuredFile* container = qvDataStreamContainer(stream);
  // This function has read nothing yet, so the name is still in the stream when null is returned.
  if (!container) return nullptr;
  qvString name;
  stream.Read(name);
  qvDataSubStream sub(*container, name, qvFileMode::ReadBinary());
  int32_t size = 0;
  sub.File().ReadNum(&size);
  const std::vector<char> bytes = qvDataReadBytes(sub.File(), size);
  sub.Close();
  // release() hands the block to the node, whose unique_ptr frees it from then on.
  auto* node = new qvDataBlobCmd(name, size, Block(bytes).release());
  node->qvDataObj::DataApplication(stream.DataApplication());
  return node;
}

void qvDataBlobCmd::Output(qvDataStreamFile& stream, qvDataFileType) const {
  qvStructuredFile* container = qvDataStreamContainer(stream);
  if (!container) QvExThrow(qvFormat(qvDataMsg::kBlobOutsideCompound) << name_);
  stream.WriteCommandName(qvDataWords::Blob() + qvString(u" "));
  stream.WriteNL(name_);
  qvDataSubStream sub(*container, name_, qvFileMode::WriteBinary());
  sub.File().WriteNum(size_);
  if (size_ > 0) sub.File().Write(data_.get(), static_cast<uint32_t>(size_));
  // Closed by hand so that a failed close reaches the caller; the destructor would drop the error.
  sub.Close();
}

void qvDataBlobCmd::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  // Clears bit 0 for the node record only: flags 3 go on as 2, while the call above got 3.
  qvDataNode::FileSave(f, flags & ~1ul);
  f->Write(name_, 1);
  f->WriteNum(size_);
  if (size_ > 0) f->Write(data_.get(), static_cast<uint32_t>(size_));
  f->EndSerialize();
}

void qvDataBlobCmd::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataNode::FileRead(f);
  qvString name;
  f->Read(name);
  int32_t size = 0;
  f->ReadNum(&size);
  const std::vector<char> bytes = qvDataReadBytes(*f, size);
  f->EndDeserialize();
  // Block, size and name change only after the whole record has been read, so a short read leaves
  // the old three in place.
  data_ = Block(bytes);
  size_ = size;
  name_ = name;
}
