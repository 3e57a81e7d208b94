// The in-memory tree behind a compound file: storages holding streams and storages, read
// from the file with libgsf's OLE reader (a stream's bytes on its first open) and written
// back whole with libgsf's OLE writer into a temporary file beside the target, which is
// synced and renamed over it. Element names are kept as UCS-2 and limited as the format
// limits them: 1 to 31 units, none of '/', '\', ':' and '!'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvstring.h"

struct _GsfInput;
struct _GsfInfile;

// A reference to a libgsf object, released when the holder goes.
class GsfRef {
 public:
  GsfRef() = default;
  explicit GsfRef(void* object) : object_(object) {}
  GsfRef(const GsfRef&) = delete;
  GsfRef& operator=(const GsfRef&) = delete;
  GsfRef(GsfRef&& o) noexcept : object_(o.object_) { o.object_ = nullptr; }
  GsfRef& operator=(GsfRef&& o) noexcept;
  ~GsfRef();
  void* Get() const { return object_; }

 private:
  void* object_ = nullptr;
};

struct CompoundNode {
  qvString name;
  int storage = 0;
  std::vector<std::shared_ptr<CompoundNode>> children;  // in enumeration order
  // A stream's bytes, once loaded; until then source holds the reader's stream.
  std::vector<unsigned char> bytes;
  int loaded = 1;
  GsfRef source;

  std::shared_ptr<CompoundNode> Child(const qvString& n) const;
  void Remove(const qvString& n);
};

// One open compound file: its tree, the reader it came from, the lock held on the file.
class CompoundDocument {
 public:
  static constexpr uint32_t kMaxDepth = 64;

  // Reads the tree of an existing file (readWrite: also kept for writing back) or starts
  // an empty one (create); the file is locked, shared for reading, else exclusively, and
  // a lock held by another raises 16585.
  CompoundDocument(const qvString& path, int access);
  CompoundDocument(const CompoundDocument&) = delete;
  CompoundDocument& operator=(const CompoundDocument&) = delete;
  ~CompoundDocument();

  std::shared_ptr<CompoundNode> Root() const { return root_; }
  int Writable() const { return writable_; }
  const qvString& Path() const { return path_; }
  // The bytes of a stream, read on first use; a stream larger than the file is damaged.
  std::vector<unsigned char>& Bytes(CompoundNode& node);
  // Writes the whole tree out (temporary file, sync, rename); raises 16585 on failure.
  void WriteOut();
  void Changed() { changed_ = 1; }
  int IsChanged() const { return changed_; }

  // 16667 unless name is 1 to 31 units without '/', '\', ':' or '!'.
  static void CheckName(const qvString& name);

 private:
  void Load(_GsfInfile* dir, CompoundNode& into, uint32_t depth);

  qvString path_;
  std::shared_ptr<CompoundNode> root_;
  GsfRef reader_;
  int lockFd_ = -1;
  int writable_ = 0;
  int changed_ = 0;
  int64_t fileSize_ = 0;
};

// The error id, then the file or element named, then libgsf's or the system's text.
[[noreturn]] void CompoundFail(uint16_t id, const qvString& name, const char* text);

// UTF-8 for libgsf and back.
std::string CompoundUtf8(const qvString& s);
qvString CompoundFromUtf8(const char* s);
