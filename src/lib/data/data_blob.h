// Binary data of the data services library: the blob command node, whose bytes live in a
// named sub-stream of the compound document that holds the data stream, and the block
// provider behind the library's blobs (qvVarBlobData over a qvBinaryInfo).
//
//   command line:   ^blob NAME
//
//   sub-stream NAME of a blob node:
//   part   form
//   size   signed number (variable-length, stream_file.h)
//   data   size bytes
//
//   (OLE objects write a signed 0 and a 4-byte little-endian size in front of the bytes
//   and read both layouts: data_ole.h.)
//
// Archive record: { node record | name (text line) | size (signed) | size data bytes }.
//
// Sizes read from a file are outside input: bytes are read in steps and kept only as they
// arrive, so a size larger than what the file holds fails as a short read (16649) before
// anything of that size is allocated; a negative size fails the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/core/blob.h"
#include "lib/data/data_node.h"
#include "lib/platform/stream_file.h"

// The provider of the library's blobs: a block described by a qvBinaryInfo and the three
// functions that lock, unlock and free it.
template <class Info>
class qvVarBlobData : public qvBlobData {
 public:
  using LockFn = void* (*)(Info&);
  using UnlockFn = int (*)(Info&);
  using FreeFn = int (*)(Info&);

  qvVarBlobData(uint32_t size, Info info, LockFn lock, UnlockFn unlock, FreeFn free)
      : qvBlobData(size), info_(info), lock_(lock), unlock_(unlock), free_(free) {}
  ~qvVarBlobData() override {
    if (free_) free_(info_);
  }
  void* Lock() override { return lock_ ? lock_(info_) : nullptr; }
  int Unlock() override { return unlock_ ? unlock_(info_) : 0; }

 private:
  Info info_;
  LockFn lock_;
  UnlockFn unlock_;
  FreeFn free_;
};

// A new blob that owns a new block of size bytes, copied from bytes when given.
std::unique_ptr<qvBlob> qvDataNewBlob(uint32_t size, const void* bytes = nullptr);
// size bytes read from f; 16649 when f holds fewer or size is negative.
std::vector<char> qvDataReadBytes(qvStreamFile& f, int32_t size);
// A new blob of size bytes read from f; 16649 when f holds fewer or size is negative.
std::unique_ptr<qvBlob> qvDataReadBlob(qvStreamFile& f, int32_t size);
// The blob's bytes written to f; nothing for no blob.
void qvDataWriteBlob(qvStreamFile& f, qvBlob* blob);
// The blob's size, 0 for no blob.
uint32_t qvDataBlobSize(qvBlob* blob);

class qvDataBlobCmd : public qvDataNode {
 public:
  qvDataBlobCmd() = default;
  // Takes over data (size bytes, allocated with new[]).
  qvDataBlobCmd(const qvString& name, int32_t size, char* data);
  // The copy owns a block of its own.
  qvDataBlobCmd(const qvDataBlobCmd& o) : qvDataNode() { *this = o; }
  qvDataBlobCmd& operator=(const qvDataBlobCmd& o);
  ~qvDataBlobCmd() override = default;

  qvObj* NewInstance() const override { return new qvDataBlobCmd(); }
  uint16_t Type() const override { return qvDataType::kBlobCmd; }
  qvDataNode* Clone() const override { return new qvDataBlobCmd(*this); }
  // 20490 (and nothing written) when the stream lives in no compound document.
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // Reads the node record that Serialize writes first, then its own part.
  void Deserialize(qvStreamFile* f) override;

  // The factory of "blob": none when the stream lives in no compound document.
  static qvDataNode* CmdBlob(qvDataStreamFile& stream, const qvString& word);

  const qvString& StreamName() const { return name_; }
  int32_t Size() const { return size_; }
  const char* Data() const { return data_.get(); }

 private:
  int32_t size_ = 0;
  std::unique_ptr<char[]> data_;
  qvString name_{u""};
};

// A sub-stream of a compound document, open while the object lives and closed on every
// path (errors of that close dropped); Close reports them on the normal path.
class qvDataSubStream {
 public:
  qvDataSubStream(qvStructuredFile& container, const qvString& name, const qvFileMode& mode);
  ~qvDataSubStream();
  qvDataSubStream(const qvDataSubStream&) = delete;
  qvDataSubStream& operator=(const qvDataSubStream&) = delete;
  qvStreamFile& File() { return file_; }
  void Close() { file_.Close(); }
  // The bytes from the position to the end; the position stays.
  int64_t Remaining();

 private:
  qvStreamFile file_;
};

// The compound document the data stream's file lives in; none for a plain file.
qvStructuredFile* qvDataStreamContainer(qvDataStreamFile& stream);
