// qvStructuredFile: a file of named streams and sub-storages (a small file system inside
// one file) with property sets. Like a stream file it runs every operation through a stack
// of layers, bottom first; the bottom layer owns the platform binding (a compound file,
// compound_file.h). Streams opened inside are ordinary qvStreamFile objects whose bottom
// layer reaches a stream of the compound file. A sub-storage gets the same stack of layers
// as its container, so a security layer on a file covers everything inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/core/collection.h"
#include "lib/platform/file.h"
#include "lib/platform/stream_impl.h"
#include "lib/platform/stream_transformer.h"

class qvPropertySet;
class qvPropertySetImpl;
class qvStreamFile;
class qvStructuredFile;
class qvUniqueId;

// The platform interface of a structured file.
class qvStructFileImpl : public qvFileImpl {
 public:
  virtual void DeleteElement(const qvString& name) = 0;
  virtual void Enumerate(qvCollection<qvString>& names) = 0;
  // New implementations owned by the caller.
  virtual qvStreamFileImpl* OpenStream(const qvString& name, const qvFileMode& mode) = 0;
  virtual qvStructFileImpl* OpenStorage(const qvString& name, const qvFileMode& mode) = 0;
  virtual void RenameElement(const qvString& from, const qvString& to) = 0;
  virtual qvPropertySetImpl* OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) = 0;
};

class qvStructFileTransformer {
 public:
  qvStructFileTransformer() = default;
  qvStructFileTransformer(const qvStructFileTransformer&) = default;
  qvStructFileTransformer& operator=(const qvStructFileTransformer&) = default;
  virtual ~qvStructFileTransformer() = default;

  virtual qvStructFileTransformer* Clone() const = 0;
  virtual void Delete(const qvString& name) { next_->Delete(name); }
  virtual void Enumerate(qvCollection<qvString>& names) { next_->Enumerate(names); }
  virtual void Rename(const qvString& from, const qvString& to) { next_->Rename(from, to); }
  virtual void ClosedFile() { next_->ClosedFile(); }
  virtual void OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) {
    next_->OpenStream(name, mode, file);
  }
  // Forwards, then pushes a copy of itself onto file: the child gets this file's stack.
  virtual void OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file);
  virtual void Initialize(qvStructFileTransformer* next) { next_ = next; }
  virtual void Finalize() {}
  virtual void DeletePropertySet(const qvUniqueId& id) { next_->DeletePropertySet(id); }
  virtual qvPropertySetImpl* OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) {
    return next_->OpenPropertySet(id, mode);
  }

  qvStructFileTransformer* Next() const { return next_; }

 private:
  qvStructFileTransformer* next_ = nullptr;
};

class qvPassThroughStructTransformer : public qvStructFileTransformer {
 public:
  qvStructFileTransformer* Clone() const override { return new qvPassThroughStructTransformer(*this); }
};

// The bottom layer: made from a name and a mode (it opens the file when initialised) or
// from an implementation already open (a sub-storage). Copies share the implementation.
class qvTransparentStructTransformer : public qvStructFileTransformer {
 public:
  qvTransparentStructTransformer(const qvString& name, const qvFileMode& mode) : name_(name), mode_(mode) {}
  explicit qvTransparentStructTransformer(std::shared_ptr<qvStructFileImpl> impl) : impl_(std::move(impl)) {}

  qvStructFileTransformer* Clone() const override { return new qvTransparentStructTransformer(*this); }
  void Delete(const qvString& name) override;
  void Enumerate(qvCollection<qvString>& names) override;
  void Rename(const qvString& from, const qvString& to) override;
  void ClosedFile() override {}
  void OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) override;
  void OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file) override;
  void Initialize(qvStructFileTransformer* next) override;
  // Closes the implementation (a file written is written out here) and lets it go.
  void Finalize() override;
  // A property set is an element of the storage: deleting it deletes that element.
  void DeletePropertySet(const qvUniqueId& id) override;
  qvPropertySetImpl* OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) override;

 private:
  qvStructFileImpl& Impl() const;

  std::shared_ptr<qvStructFileImpl> impl_;
  qvString name_;
  qvFileMode mode_;
};

class qvStructuredFile : public qvFile {
 public:
  qvStructuredFile();
  // Closes when open; errors of that close are dropped.
  ~qvStructuredFile() override;

  int IsOpen() const override { return !transformers_.empty(); }

  void PushTransformer(const qvStructFileTransformer& t);
  void PopTransformer();

  // Need write access (else 16647).
  void Delete(const qvString& name);
  void Rename(const qvString& from, const qvString& to);
  // Needs read access (else 16646).
  void Enumerate(qvCollection<qvString>& names);
  void OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file);
  void OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file);
  // A child opened through this file has closed.
  void ClosedFile();
  uint32_t OpenChildren() const { return openChildren_; }
  void OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode, qvPropertySet& set);
  void DeletePropertySet(const qvUniqueId& id);

 protected:
  void DoClose() override;
  // Opens this file as the sub-storage name of container.
  void DoOpen(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) override;
  void DoOpen(const qvString& name, const qvFileMode& mode) override;

 private:
  qvStructFileTransformer& Top() const;

  std::vector<std::unique_ptr<qvStructFileTransformer>> transformers_;
  uint32_t openChildren_ = 0;
};
