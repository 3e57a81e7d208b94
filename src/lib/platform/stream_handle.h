// Stream handles: what a qvStreamFile can be attached to instead of a file it opens by
// name. The kind of the handle picks the platform implementation:
//
//   kind  handle              implementation
//   1     qvStreamStdio       qvStdioStreamFileImpl (a C run-time file, not owned)
//   2     qvStreamAdapter     qvStreamAdapterFileImpl (a byte store, cloned)
//   4     qvStreamIStream     qvMsCFStreamFileImpl (a stream inside a compound document)
//
// A qvStreamVariant owns a copy of the handle it was given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class qvStreamAdapterBase;
class qvStreamFileImpl;

class qvStreamHandle {
 public:
  qvStreamHandle() = default;
  qvStreamHandle(const qvStreamHandle&) = default;
  qvStreamHandle& operator=(const qvStreamHandle&) = default;
  // Handles own nothing; the destructor is virtual only so that a variant may delete any.
  virtual ~qvStreamHandle() = default;
  virtual int HandleType() const = 0;
  // A new handle on the same underlying object, owned by the caller.
  virtual qvStreamHandle* NewHandle() const = 0;
};

class qvStreamVariant {
 public:
  enum VarType : int { kNone = 0, kStdio = 1, kAdapter = 2, kIStream = 4 };

  qvStreamVariant() = default;
  // Keeps a copy: the caller keeps its own handle.
  explicit qvStreamVariant(const qvStreamHandle& h) : handle_(h.NewHandle()) {}
  qvStreamVariant(const qvStreamVariant& o) : handle_(o.handle_ ? o.handle_->NewHandle() : nullptr) {}
  qvStreamVariant& operator=(const qvStreamVariant& o);
  qvStreamVariant(qvStreamVariant&&) noexcept = default;
  qvStreamVariant& operator=(qvStreamVariant&&) noexcept = default;

  // 0 without a handle.
  int HandleType() const { return handle_ ? handle_->HandleType() : kNone; }
  const qvStreamHandle* Handle() const { return handle_.get(); }

 private:
  std::unique_ptr<qvStreamHandle> handle_;
};

class qvStreamStdio : public qvStreamHandle {
 public:
  explicit qvStreamStdio(std::FILE* f) : file_(f) {}
  int HandleType() const override { return qvStreamVariant::kStdio; }
  qvStreamHandle* NewHandle() const override { return new qvStreamStdio(file_); }
  std::FILE* File() const { return file_; }

 private:
  std::FILE* file_;
};

class qvStreamAdapter : public qvStreamHandle {
 public:
  explicit qvStreamAdapter(qvStreamAdapterBase* store) : store_(store) {}
  int HandleType() const override { return qvStreamVariant::kAdapter; }
  qvStreamHandle* NewHandle() const override { return new qvStreamAdapter(store_); }
  qvStreamAdapterBase* Store() const { return store_; }

 private:
  qvStreamAdapterBase* store_;  // not owned
};

// The implementation for a handle of the given kind (none, 1: stdio; 2: adapter; 4: a
// compound-document stream); none for any other kind. Owned by the caller.
qvStreamFileImpl* NewStreamFileImplForKind(int kind);
