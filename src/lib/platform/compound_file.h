// The compound-file binding of structured files: qvMsCFStructFileImpl is one storage of an
// open compound file (the file itself or a sub-storage), qvMsCFStreamFileImpl one stream
// in it, a buffer of its own that Flush commits to the tree. The file is written out when
// the outermost storage of a file opened for write or read-write closes.
//
//   access of the mode   opening the file          elements inside
//   read                 existing file, shared     opened, read only
//   write                a new empty tree          created (replacing one of that name)
//   read-write           existing file, exclusive  opened
#pragma once

#include <memory>
#include <vector>

#include "lib/platform/stream_handle.h"
#include "lib/platform/struct_file.h"

class CompoundDocument;
struct CompoundNode;

class qvMsCFStructFileImpl : public qvStructFileImpl {
 public:
  qvMsCFStructFileImpl() = default;
  qvMsCFStructFileImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> node, const qvString& name,
                       const qvFileMode& mode);
  // Closes when open; errors are dropped.
  ~qvMsCFStructFileImpl() override;

  int Open(const qvString& name, const qvFileMode& mode) override;
  int Close() override;
  void DeleteElement(const qvString& name) override;
  void Enumerate(qvCollection<qvString>& names) override;
  qvStreamFileImpl* OpenStream(const qvString& name, const qvFileMode& mode) override;
  qvStructFileImpl* OpenStorage(const qvString& name, const qvFileMode& mode) override;
  void RenameElement(const qvString& from, const qvString& to) override;
  qvPropertySetImpl* OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) override;

 private:
  CompoundNode& Node() const;
  [[noreturn]] void Fail(uint16_t id, const qvString& element) const;
  // The element to open in mode: created when the mode writes, else one that exists.
  std::shared_ptr<CompoundNode> Element(const qvString& name, const qvFileMode& mode, int storage, uint16_t error);

  std::shared_ptr<CompoundDocument> doc_;
  std::shared_ptr<CompoundNode> node_;
  qvFileMode mode_;
  int outermost_ = 0;
};

// A stream of a compound file. Its bytes are a buffer of its own; Flush (and Close, when
// the stream may be written) commits them to the tree.
class qvMsCFStreamFileImpl : public qvStreamFileImpl {
 public:
  // Holding no stream until one is attached; an attached stream may be written.
  qvMsCFStreamFileImpl() = default;
  qvMsCFStreamFileImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> node, const qvString& name,
                       const qvFileMode& mode);
  ~qvMsCFStreamFileImpl() override;

  // Streams are opened through their storage, never by name: answers 0.
  int Open(const qvString&, const qvFileMode&) override { return 0; }
  int Close() override;
  int AtEof() override { return end_; }
  void ChangeSize(const qvFilePosition& size) override;
  void Flush() override;
  void SetPosition(const qvFilePosition& p) override;
  qvFilePosition GetPosition() override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;

  // The stream held, for a handle of kind 4 (a compound-document stream): DetachNode hands
  // it out and forgets it, AttachNode takes one and answers whether a stream is now held.
  std::shared_ptr<CompoundNode> DetachNode();
  int AttachNode(std::shared_ptr<CompoundNode> stream);
  // The same through stream handles (qvStreamIStream); other kinds are not taken.
  int Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode) override;
  void Detach(qvStreamVariant& handle) override;

 private:
  void Held() const;
  [[noreturn]] void Fail(uint16_t id) const;
  int64_t Resolve(const qvFilePosition& p) const;
  const std::vector<unsigned char>& Data() const;

  std::shared_ptr<CompoundDocument> doc_;
  std::shared_ptr<CompoundNode> node_;
  std::vector<unsigned char> bytes_;  // the stream's own bytes when it may write
  size_t at_ = 0;
  int end_ = 0;
  int writable_ = 1;
};

// A handle of kind 4: a stream inside a compound document, shared with the tree that holds
// it, so the stream outlives the implementation that handed it out.
class qvStreamIStream : public qvStreamHandle {
 public:
  explicit qvStreamIStream(std::shared_ptr<CompoundNode> stream) : stream_(std::move(stream)) {}
  int HandleType() const override { return qvStreamVariant::kIStream; }
  qvStreamHandle* NewHandle() const override { return new qvStreamIStream(stream_); }
  const std::shared_ptr<CompoundNode>& Stream() const { return stream_; }

 private:
  std::shared_ptr<CompoundNode> stream_;
};

// A new, unopened compound-file implementation: what the environment makes for a
// structured file.
qvStructFileImpl* qvNewCompoundStructFileImpl();
