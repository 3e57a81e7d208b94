// The structured file's stack of layers and the bottom layer over the platform binding.
#include "lib/platform/struct_file.h"

#include <exception>

#include "lib/core/qvexception.h"
#include "lib/core/unique_id.h"
#include "lib/platform/compound_file.h"
#include "lib/platform/environment.h"
#include "lib/platform/property_set.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kStructReadOnWrite = 16646;
constexpr uint16_t kStructWriteOnRead = 16647;
constexpr uint16_t kStructNotOpen = 16656;

}  // namespace

void qvStructFileTransformer::OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file) {
  // Forwarding first lets the bottom layer push onto file before the layers above it do. As the
  // calls return, each pushes its copy, so a stack of bottom, A, B is rebuilt in that order, and
  // every copy is linked to the child's own layer below.
  next_->OpenStruct(name, mode, file);
  file.PushTransformer(*this);
}

// The implementation is null until Initialize has opened it and again after Finalize; calls in
// those states raise 16656 instead of following a null pointer.
qvStructFileImpl& qvTransparentStructTransformer::Impl() const {
  if (!impl_) QvExThrow(kStructNotOpen);
  return *impl_;
}

void qvTransparentStructTransformer::Delete(const qvString& name) { Impl().DeleteElement(name); }
void qvTransparentStructTransformer::Enumerate(qvCollection<qvString>& names) { Impl().Enumerate(names); }
void qvTransparentStructTransformer::Rename(const qvString& from, const qvString& to) {
  Impl().RenameElement(from, to);
}

void qvTransparentStructTransformer::OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) {
  // The pushed copy of the layer owns the stream's implementation from here on.
  file.PushTransformer(qvTransparentStructStreamTransformer(Impl().OpenStream(name, mode)));
  // Reached only once the bottom layer is in place, since an exception from opening or pushing
  // leaves earlier.
  file.Attached(name, mode);
}

void qvTransparentStructTransformer::OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file) {
  // Shared because PushTransformer stores a clone: when the temporary layer below goes, the clone
  // keeps the storage alive.
  std::shared_ptr<qvStructFileImpl> storage(Impl().OpenStorage(name, mode));
  file.PushTransformer(qvTransparentStructTransformer(std::move(storage)));
  file.Attached(name, mode);
}

// The layer below is ignored: this is the bottom of the stack.
void qvTransparentStructTransformer::Initialize(qvStructFileTransformer*) {
  // A layer made from an open sub-storage already has its implementation and must not open
  // anything by name.
  if (impl_) return;
  std::shared_ptr<qvStructFileImpl> impl(qvEnvironment::DefaultNewStructFileImpl());
  // Opened through a local, so when Open throws the new object is deleted and the layer stays
  // without an implementation.
  impl->Open(name_, mode_);
  impl_ = std::move(impl);
}

void qvTransparentStructTransformer::Finalize() {
  // Emptied before Close runs, so the layer has let go even if Close throws. Copies sharing the
  // implementation would then hold a closed one.
  std::shared_ptr<qvStructFileImpl> impl = std::move(impl_);
  impl_.reset();
  if (impl) impl->Close();
}

void qvTransparentStructTransformer::DeletePropertySet(const qvUniqueId& id) { Impl().DeleteElement(qvString(id)); }

qvPropertySetImpl* qvTransparentStructTransformer::OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode) {
  return Impl().OpenPropertySet(id, mode);
}

qvStructuredFile::qvStructuredFile() = default;

// Closing has to happen here, because once this destructor is done a virtual call to DoClose no
// longer reaches this class.
qvStructuredFile::~qvStructuredFile() {
  try {
    if (IsOpen()) Close();
  } catch (const qvException&) {
  }
}

qvStructFileTransformer& qvStructuredFile::Top() const {
  if (transformers_.empty()) QvExThrow(kStructNotOpen);
  return *transformers_.back();
}

void qvStructuredFile::PushTransformer(const qvStructFileTransformer& t) {
  std::unique_ptr<qvStructFileTransformer> layer(t.Clone());
  // Initialize runs before the layer joins the stack, so a failure deletes the clone and leaves
  // the stack as it was. The raw pointer to the layer below stays valid when the vector grows, as
  // only the unique_ptrs move.
  layer->Initialize(transformers_.empty() ? nullptr : transformers_.back().get());
  transformers_.push_back(std::move(layer));
}

void qvStructuredFile::PopTransformer() {
  std::unique_ptr<qvStructFileTransformer> top = std::move(transformers_.back());
  // Taken off the stack before Finalize, which may throw; the loop in DoClose relies on this to
  // end. The stack must not be empty on entry.
  transformers_.pop_back();
  top->Finalize();
}

void qvStructuredFile::DoOpen(const qvString& name, const qvFileMode& mode) {
  PushTransformer(qvTransparentStructTransformer(name, mode));
}

void qvStructuredFile::DoOpen(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) {
  // Going through the container lets its layers push their copies onto this file and counts this
  // file among its open children.
  container.OpenStruct(name, mode, *this);
}

// Every layer is popped; the first error goes on once they are all gone.
void qvStructuredFile::DoClose() {
  std::exception_ptr first;
  while (!transformers_.empty()) {
    try {
      // Layers go from the top down, so each is finalised while those below it still exist.
      PopTransformer();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  openChildren_ = 0;
  if (first) std::rethrow_exception(first);
}

void qvStructuredFile::Delete(const qvString& name) {
  if (!CanWrite()) Error(kStructWriteOnRead, 1, nullptr);
  Top().Delete(name);
}

void qvStructuredFile::Rename(const qvString& from, const qvString& to) {
  if (!CanWrite()) Error(kStructWriteOnRead, 1, nullptr);
  Top().Rename(from, to);
}

void qvStructuredFile::Enumerate(qvCollection<qvString>& names) {
  if (!CanRead()) Error(kStructReadOnWrite, 1, nullptr);
  Top().Enumerate(names);
}

void qvStructuredFile::OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) {
  Top().OpenStream(name, mode, file);
  // Counted only after the open has succeeded, so a failed one leaves the number unchanged.
  ++openChildren_;
}

void qvStructuredFile::OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file) {
  Top().OpenStruct(name, mode, file);
  ++openChildren_;
}

void qvStructuredFile::ClosedFile() {
  // The test keeps the unsigned count from wrapping below 0, for instance after DoClose has reset
  // it.
  if (openChildren_) --openChildren_;
  Top().ClosedFile();
}

void qvStructuredFile::OpenPropertySet(const qvUniqueId& id, const qvFileMode& mode, qvPropertySet& set) {
  // Unlike streams and sub-storages, property sets are not counted in openChildren_.
  set.Implementation(Top().OpenPropertySet(id, mode));
}

void qvStructuredFile::DeletePropertySet(const qvUniqueId& id) { Top().DeletePropertySet(id); }
